#include "ProgramDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Audio_Data.h"
#include "CorvanView.h"
#include "FormFont.h"
#include "Latin1.h"
#include "NameEdit.h"

namespace {
const QColor ListBackground(247, 247, 255);
const QColor ListText(0, 0, 255);

QPushButton* OkButton(const QString& name) {
    auto* b = new QPushButton(QStringLiteral("OK"));
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

const QString& CProgramDlg::EmptyNameText() {
    static const QString text = QStringLiteral("Program Name is not empty");
    return text;
}

const QString& CProgramDlg::VerifySetting() {
    static const QString key = QStringLiteral("ProgramManager/VerifyStore");
    return key;
}

CProgramDlg::CProgramDlg(CAudio_Data& device, CCorvanView& view, QWidget* parent)
    : QDialog(parent), Device(device), View(view) {
    setWindowTitle(QStringLiteral("ProgramDlg"));
    setFont(FormFont(13));

    auto* programs = new QGroupBox(QStringLiteral("Program"));
    auto* programsBox = new QVBoxLayout(programs);
    auto* store = new QRadioButton(QStringLiteral("Store program to Device"));
    store->setObjectName(QStringLiteral("storeToDevice"));
    store->setChecked(true); // the only device action
    // Verify reads the program back after the store and tells what differs.
    Verify = new QCheckBox(QStringLiteral("Verify"));
    Verify->setObjectName(QStringLiteral("verifyStore"));
    Verify->setToolTip(QStringLiteral("Read the program back after storing it and compare every field"));
    Verify->setChecked(QSettings().value(VerifySetting(), false).toBool());
    connect(Verify, &QCheckBox::toggled, this, [](bool on) { QSettings().setValue(VerifySetting(), on); });
    auto* storeRow = new QHBoxLayout;
    storeRow->addWidget(store);
    storeRow->addStretch(1);
    storeRow->addWidget(Verify);
    programsBox->addLayout(storeRow);

    List = new QTableWidget(ProgramCount, 2);
    List->setObjectName(QStringLiteral("programList"));
    List->setHorizontalHeaderLabels({QStringLiteral("Program"), QStringLiteral("Name")});
    List->verticalHeader()->hide();
    List->setColumnWidth(0, ProgramColumnWidth);
    List->setColumnWidth(1, NameColumnWidth);
    List->setShowGrid(true);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = List->palette();
    colours.setColor(QPalette::Base, ListBackground);
    colours.setColor(QPalette::Text, ListText);
    List->setPalette(colours);
    List->setMinimumWidth(ProgramColumnWidth + NameColumnWidth + 2 * List->frameWidth() + 4);
    programsBox->addWidget(List);

    auto* nameRow = new QHBoxLayout;
    Number = new QLabel;
    Number->setObjectName(QStringLiteral("programNumber"));
    Number->setMinimumWidth(20);
    Name = new CNameEdit;
    Name->setObjectName(QStringLiteral("programNameEdit"));
    QPushButton* deviceOk = OkButton(QStringLiteral("deviceOk"));
    nameRow->addWidget(Number);
    nameRow->addWidget(Name, 1);
    nameRow->addWidget(deviceOk);
    programsBox->addLayout(nameRow);

    auto* pc = new QGroupBox(QStringLiteral("PC Program"));
    auto* pcBox = new QVBoxLayout(pc);
    const struct {
        const char* Text;
        const char* Name;
    } actions[] = {{"Store ALL Program to PC", "pcStoreAll"},
                   {"Recall ALL Program From PC", "pcRecallAll"},
                   {"Store Program to PC", "pcStoreProgram"},
                   {"Recall Program From PC", "pcRecallProgram"}};
    for (std::size_t i = 0; i < PcButtons.size(); ++i) {
        PcButtons[i] = new QRadioButton(QString::fromLatin1(actions[i].Text));
        PcButtons[i]->setObjectName(QString::fromLatin1(actions[i].Name));
        pcBox->addWidget(PcButtons[i]);
    }
    PcButtons[0]->setChecked(true);
    QPushButton* pcOk = OkButton(QStringLiteral("pcOk"));
    pcBox->addWidget(pcOk, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(programs);
    layout->addWidget(pc);

    connect(List, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });
    connect(List, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { ShowRow(row); });
    connect(deviceOk, &QPushButton::clicked, this, &CProgramDlg::DeviceAction);
    connect(pcOk, &QPushButton::clicked, this, &CProgramDlg::PcActionChosen);

    FillList();
    SelectRow(0);
}

void CProgramDlg::FillList() {
    const auto& names = View.DeviceNames();
    for (int i = 0; i < ProgramCount; ++i) {
        for (int column = 0; column < 2; ++column) {
            const QString text =
                column == 0 ? QString::number(i + 1) : Latin1(names[static_cast<std::size_t>(i)]);
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            List->setItem(i, column, item);
        }
    }
}

void CProgramDlg::SelectRow(int row) {
    if (row < 0 || row >= List->rowCount())
        return;
    List->selectRow(row);
    ShowRow(row);
    Name->setFocus();
}

void CProgramDlg::ShowRow(int row) {
    if (row < 0 || row >= List->rowCount())
        return;
    Row = row;
    Number->setText(List->item(row, 0)->text());
    Name->setText(List->item(row, 1)->text());
}

void CProgramDlg::Warn(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("QB760"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("message"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CProgramDlg::DeviceAction() {
    if (!View.GetSession().IsOpen()) {
        Warn(Latin1(View.GetSession().NoLinkText()));
        return;
    }
    QString name = Name->text();
    qsizetype lead = 0;
    while (lead < name.size() && name[lead].isSpace())
        ++lead;
    name.remove(0, lead);
    if (name.isEmpty()) {
        Warn(EmptyNameText());
        return;
    }
    const std::string bytes = ToLatin1(name);
    View.SetDeviceName(Row, bytes);
    List->item(Row, 1)->setText(name);
    Device.SetProgramName(bytes);
    View.GetSession().StoreProgramToDevice(Row);
    if (Verify->isChecked())
        View.VerifyStore(Row);
    accept();
}

// Ends with OK whatever the action's outcome, a cancelled file dialog included.
void CProgramDlg::PcActionChosen() {
    PcAction action = PcAction::StoreAll;
    for (std::size_t i = 0; i < PcButtons.size(); ++i)
        if (PcButtons[i]->isChecked())
            action = static_cast<PcAction>(i);
    switch (action) {
    case PcAction::StoreAll:
        View.GetSession().ReadAllPrograms(); // the file is asked for when the sixth program is in
        break;
    case PcAction::RecallAll:
        View.LoadProgramSetFile(this);
        FillList();
        break;
    case PcAction::StoreProgram:
        View.StoreProgramFile(this);
        break;
    case PcAction::RecallProgram:
        View.LoadProgramFile(this);
        break;
    }
    accept();
}
