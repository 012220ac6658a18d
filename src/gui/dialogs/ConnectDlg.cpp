#include "ConnectDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "AppState.h"
#include "FormFont.h"
#include "Session.h"

namespace {
// Shown without waiting, so the dialog keeps running under it.
void Warn(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("QB760"), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("message"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QPushButton* AddButton(QBoxLayout* row, const QString& text, const QString& name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}
} // namespace

CConnectDlg::CConnectDlg(AppState& state, const QString& portName, PortSource ports, QWidget* parent)
    : QDialog(parent), State(state), Ports(std::move(ports)), Port(portName) {
    setWindowTitle(QStringLiteral("Connect"));
    setFont(FormFont(13));

    auto* usb = new QGroupBox(QStringLiteral("USB"));
    auto* usbRow = new QHBoxLayout(usb);
    usbRow->addStretch();
    QPushButton* usbOk = AddButton(usbRow, QStringLiteral("OK"), QStringLiteral("usbOk"));
    QPushButton* usbCancel = AddButton(usbRow, QStringLiteral("Cancel"), QStringLiteral("usbCancel"));

    auto* com = new QGroupBox(QStringLiteral("Com"));
    auto* comGrid = new QVBoxLayout(com);
    auto* pick = new QHBoxLayout;
    pick->addWidget(new QLabel(QStringLiteral("Com Select:")));
    PortList = new QComboBox;
    PortList->setObjectName(QStringLiteral("portList"));
    PortList->setMinimumContentsLength(12);
    pick->addWidget(PortList, 1);
    comGrid->addLayout(pick);
    auto* comRow = new QHBoxLayout;
    QPushButton* search = AddButton(comRow, QStringLiteral("Search_Com "), QStringLiteral("searchCom"));
    comRow->addStretch();
    QPushButton* comOk = AddButton(comRow, QStringLiteral("OK"), QStringLiteral("comOk"));
    QPushButton* comCancel = AddButton(comRow, QStringLiteral("Cancel"), QStringLiteral("comCancel"));
    comOk->setDefault(true);
    comGrid->addLayout(comRow);

    auto* net = new QGroupBox(QStringLiteral("NetWork"));
    auto* netGrid = new QVBoxLayout(net);
    auto* ipRow = new QHBoxLayout;
    ipRow->addWidget(new QLabel(QStringLiteral("IP :")));
    Address = new QLineEdit(QString::fromStdString(State.DeviceAddress));
    Address->setObjectName(QStringLiteral("ipAddress"));
    Address->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^([0-9]{1,3}\\.){0,3}[0-9]{0,3}$")), Address));
    ipRow->addWidget(Address, 1);
    netGrid->addLayout(ipRow);
    auto* netRow = new QHBoxLayout;
    netRow->addStretch();
    QPushButton* netOk = AddButton(netRow, QStringLiteral("OK"), QStringLiteral("networkOk"));
    QPushButton* netCancel = AddButton(netRow, QStringLiteral("Cancel"), QStringLiteral("networkCancel"));
    netGrid->addLayout(netRow);

    auto* all = new QVBoxLayout(this);
    all->addWidget(usb);
    all->addWidget(com);
    all->addWidget(net);

    connect(usbOk, &QPushButton::clicked, this, &CConnectDlg::UsbOk);
    connect(comOk, &QPushButton::clicked, this, &CConnectDlg::ComOk);
    connect(netOk, &QPushButton::clicked, this, &CConnectDlg::NetworkOk);
    for (QPushButton* cancel : {usbCancel, comCancel, netCancel})
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search, &QPushButton::clicked, this, &CConnectDlg::FillPortList);
    connect(PortList, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!Filling && row >= 0)
            Port = PortList->itemText(row);
    });

    Session::ChooseLink(State, std::nullopt);
    FillPortList();
}

void CConnectDlg::FillPortList() {
    const PortListChoice choice = ::FillPortList(Ports ? Ports() : std::vector<SerialPortEntry>{}, Port);
    Filling = true;
    PortList->clear();
    PortList->addItems(choice.Entries);
    PortList->setCurrentIndex(choice.Selected);
    Filling = false;
    Port = choice.PortName;
}

const QString& CConnectDlg::NoComMessage() {
    static const QString text = QStringLiteral("can't Open the Com");
    return text;
}

const QString& CConnectDlg::BadAddressMessage() {
    static const QString text = QStringLiteral("The IP address must be four numbers from 0 to 255 separated "
                                               "by full stops, for example 10.10.100.254.");
    return text;
}

QString CConnectDlg::NormalisedAddress(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {};
    QStringList out;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || v < 0 || v > 255)
            return {};
        out << QString::number(v);
    }
    return out.join(QLatin1Char('.'));
}

void CConnectDlg::UsbOk() {
    Session::ChooseLink(State, LinkKind::Usb);
    Result = Choice::Usb;
    accept();
}

void CConnectDlg::ComOk() {
    if (Port == NoPortEntry) {
        Warn(this, NoComMessage());
        return;
    }
    Session::ChooseLink(State, LinkKind::Serial);
    Result = Choice::Serial;
    accept();
}

void CConnectDlg::NetworkOk() {
    const QString address = NormalisedAddress(Address->text());
    if (address.isEmpty()) {
        // The text stays as typed so it can be corrected.
        Warn(this, BadAddressMessage());
        Address->setFocus();
        return;
    }
    State.DeviceAddress = address.toStdString();
    Session::ChooseLink(State, LinkKind::Network);
    Result = Choice::Network;
    accept();
}
