#include "EQDlg.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QSaveFile>

#include "DialogUnits.h"
#include "EditorMessage.h"
#include "EqImportPreviewDlg.h"
#include "FStatic.h"
#include "NumEdit.h"
#include "NumSpin.h"

namespace {
constexpr int ColumnX[CEQ::BandCount] = {4, 76, 148, 220, 292, 365};
// Filter lists are a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxListBytes = 1 << 20;

QString AskForList(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Import EQ filters"), QString(),
                                        QStringLiteral("Filter lists (*.txt);;All files (*)"));
}

const QString RewFilter = QStringLiteral("Filter settings (*.txt)");
const QString ApoFilter = QStringLiteral("Equalizer APO configuration, with Preamp (*.txt)");

QString AskWhereToExport(QWidget* parent, EqListFormat& format) {
    QString chosen = RewFilter;
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export EQ filters"), QString(),
                                                      RewFilter + QStringLiteral(";;") + ApoFilter, &chosen);
    format = chosen == ApoFilter ? EqListFormat::Apo : EqListFormat::Rew;
    return path;
}
} // namespace

CEQDlg::CEQDlg(QWidget* parent) : CEditorPage(parent), Choose(AskForList), ChooseExport(AskWhereToExport) {
    for (int k = 0; k < CEQ::BandCount; ++k)
        BuildBand(k);
    // The bands fill the page; a context menu hides none of them.
    ImportAction = new QAction(QStringLiteral("Import EQ filters..."), this);
    ImportAction->setObjectName(QStringLiteral("importFilters"));
    connect(ImportAction, &QAction::triggered, this, &CEQDlg::ImportFilters);
    addAction(ImportAction);
    ExportAction = new QAction(QStringLiteral("Export EQ filters..."), this);
    ExportAction->setObjectName(QStringLiteral("exportFilters"));
    connect(ExportAction, &QAction::triggered, this, &CEQDlg::ExportFilters);
    addAction(ExportAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CEQDlg::ImportFilters() {
    if (!HasContext())
        return;
    const QString path = Choose ? Choose(this) : QString();
    if (path.isEmpty())
        return;
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowEditorMessage(this, QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()));
        return;
    }
    const QByteArray text = file.read(MaxListBytes + 1);
    if (text.size() > MaxListBytes) {
        ShowEditorMessage(this, QStringLiteral("%1 is too large for a filter list").arg(shown));
        return;
    }
    auto* preview = new EqImportPreviewDlg(Editor(), Wire(), text, shown, this);
    if (!preview->Planned()) {
        ShowEditorMessage(this, preview->Refusal());
        delete preview;
        return;
    }
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QDialog::accepted, this, &CEQDlg::Refresh);
    preview->setWindowModality(Qt::ApplicationModal);
    preview->show();
}

void CEQDlg::ExportFilters() {
    if (!HasContext())
        return;
    EqListFormat format = EqListFormat::Rew;
    const QString path = ChooseExport ? ChooseExport(this, format) : QString();
    if (path.isEmpty())
        return;
    const std::string text = ExportEqList(Editor().Image(), Wire(), {format, DefaultListRate});
    // Written whole to a temporary file that replaces the old one only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        ShowEditorMessage(
            this, QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    }
}

void CEQDlg::BuildBand(int k) {
    const DialogUnits du(font());
    Band& b = Bands[static_cast<std::size_t>(k)];
    const int x = ColumnX[k];
    b.Group = new QGroupBox(QStringLiteral("EQ%1").arg(k + 1), this);
    b.Group->setGeometry(du.Rect(x, 6, 70, 95));

    b.Type = new QComboBox(this);
    b.Type->setObjectName(QStringLiteral("type%1").arg(k));
    b.Type->setGeometry(du.Rect(x + 6, 17, 58, 12));

    b.Freq = new CNumEdit(this);
    b.Freq->setObjectName(QStringLiteral("freq%1").arg(k));
    b.Freq->setGeometry(du.Rect(x + 6, 33, 42, 12));
    b.FreqSpin = new CNumSpin(this);
    b.FreqSpin->SetBuddy(b.Freq);
    SetUpBox(b.Freq, b.FreqSpin, InfoOf(Param::BandFreq));
    b.FreqSpin->SetPos(InfoOf(Param::BandFreq).Min);
    auto* hz = new QLabel(QStringLiteral("Hz"), this);
    hz->setGeometry(du.Rect(x + 51, 35, 14, 9));

    b.Bandwidth = new CNumEdit(this);
    b.Bandwidth->setObjectName(QStringLiteral("bw%1").arg(k));
    b.Bandwidth->setGeometry(du.Rect(x + 6, 49, 42, 12));
    b.BandwidthSpin = new CNumSpin(this);
    b.BandwidthSpin->SetBuddy(b.Bandwidth);
    SetUpBox(b.Bandwidth, b.BandwidthSpin, InfoOf(Param::BandBandwidth));
    b.BandwidthLabel = new QLabel(QStringLiteral("BW"), this);
    b.BandwidthLabel->setObjectName(QStringLiteral("bwLabel%1").arg(k));
    b.BandwidthLabel->setGeometry(du.Rect(x + 51, 51, 16, 9));
    b.Slope = new QComboBox(this);
    b.Slope->setObjectName(QStringLiteral("slope%1").arg(k));
    b.Slope->addItems({QString::fromLatin1(ShelfSlopeText(0)), QString::fromLatin1(ShelfSlopeText(1))});
    b.Slope->setGeometry(du.Rect(x + 6, 49, 42, 12));
    b.Slope->hide();

    b.Gain = new CNumEdit(this);
    b.Gain->setObjectName(QStringLiteral("gain%1").arg(k));
    b.Gain->setGeometry(du.Rect(x + 6, 65, 42, 12));
    b.GainSpin = new CNumSpin(this);
    b.GainSpin->SetBuddy(b.Gain);
    SetUpBox(b.Gain, b.GainSpin, InfoOf(Param::BandGain));
    auto* db = new QLabel(QStringLiteral("dB"), this);
    db->setGeometry(du.Rect(x + 51, 67, 14, 9));

    b.On = new QCheckBox(QString::fromLatin1(BypassText(0)), this);
    b.On->setObjectName(QStringLiteral("on%1").arg(k));
    b.On->setGeometry(du.Rect(x + 6, 82, 50, 10));
    b.On->setChecked(true);

    connect(b.Freq, &CNumEdit::Committed, this, [this, k] { FreqChanged(k); });
    connect(b.FreqSpin, &CNumSpin::Changed, this, [this, k] { FreqChanged(k); });
    connect(b.Bandwidth, &CNumEdit::Committed, this, [this, k] { BandwidthChanged(k); });
    connect(b.BandwidthSpin, &CNumSpin::Changed, this, [this, k] { BandwidthChanged(k); });
    connect(b.Gain, &CNumEdit::Committed, this, [this, k] { GainChanged(k); });
    connect(b.GainSpin, &CNumSpin::Changed, this, [this, k] { GainChanged(k); });
    connect(b.Type, &QComboBox::activated, this, [this, k] { TypeChanged(k); });
    connect(b.Slope, &QComboBox::activated, this, [this, k] { SlopeChanged(k); });
    connect(b.On, &QCheckBox::clicked, this, [this, k] { BypassClicked(k); });
}

void CEQDlg::Refresh() {
    if (!HasContext())
        return;
    if (CFStatic* g = Graph())
        IsInput() ? g->SelectInput(Channel()) : g->SelectOutput(Channel());
    Filling = true;
    for (int k = 0; k < CEQ::BandCount; ++k) {
        Band& b = Bands[static_cast<std::size_t>(k)];
        // Input bands are peaking bands only (the edit layer's rule): the
        // list offers no other.
        b.Type->clear();
        const int types = IsInput() ? 1 : 3;
        for (int t = 0; t < types; ++t)
            b.Type->addItem(QString::fromLatin1(BandTypeText(t)));
        b.Type->setCurrentIndex(Code(Param::BandType, k));
        b.Slope->setCurrentIndex(Code(Param::BandSlope, k));
        b.BandwidthSpin->SetPos(Code(Param::BandBandwidth, k));
        ShowType(k, Code(Param::BandType, k));
        ShowFreq(k);
        b.GainSpin->SetPos(Code(Param::BandGain, k));
        ShowBypass(k, false);
    }
    Filling = false;
}

void CEQDlg::ReloadBand(int k) {
    if (!HasContext() || k < 0 || k >= CEQ::BandCount)
        return;
    Band& b = Bands[static_cast<std::size_t>(k)];
    ShowFreq(k);
    b.BandwidthSpin->SetPos(Code(Param::BandBandwidth, k));
    b.GainSpin->SetPos(Code(Param::BandGain, k));
    ShowBypass(k, true);
}

// A peaking band shows its bandwidth in octaves; a shelf its slope. The
// frequency's range for the type is set by ShowFreq, which every caller runs
// next.
void CEQDlg::ShowType(int k, int type) {
    Band& b = Bands[static_cast<std::size_t>(k)];
    const bool peaking = type == CFilter::Peaking;
    b.Slope->setVisible(!peaking);
    b.Bandwidth->setVisible(peaking);
    b.BandwidthSpin->setVisible(peaking);
    b.BandwidthLabel->setText(peaking ? QStringLiteral("Oct") : QStringLiteral("dB"));
}

// The spin steps within the type's range; a shelf typed beyond it keeps its
// frequency, and the range reaches out to it.
void CEQDlg::ShowFreq(int k) {
    Band& b = Bands[static_cast<std::size_t>(k)];
    const int type = Code(Param::BandType, k);
    const int freq = Code(Param::BandFreq, k);
    b.FreqSpin->SetRange(std::min(BandFreqMin(type), freq), std::max(BandFreqStepMax(type), freq));
    b.FreqSpin->SetPos(freq);
}

// The box stays ticked; its caption carries the state, in the program's two
// spellings. A bypassed band shows 0.0 in place of its gain.
void CEQDlg::ShowBypass(int k, bool edited) {
    Band& b = Bands[static_cast<std::size_t>(k)];
    b.On->setChecked(true);
    const int bypass = Code(Param::BandBypass, k);
    b.On->setText(QString::fromLatin1(edited ? BypassEditText(bypass) : BypassText(bypass)));
    if (Code(Param::BandBypass, k))
        b.Gain->setText(QStringLiteral("0.0"));
    else
        b.Gain->ShowValue();
}

void CEQDlg::FreqChanged(int k) {
    if (Filling || !HasContext())
        return;
    Band& b = Bands[static_cast<std::size_t>(k)];
    Apply(Param::BandFreq, b.FreqSpin->GetPos(), k);
    ShowFreq(k);
}

void CEQDlg::BandwidthChanged(int k) {
    if (Filling || !HasContext())
        return;
    Band& b = Bands[static_cast<std::size_t>(k)];
    Apply(Param::BandBandwidth, b.BandwidthSpin->GetPos(), k);
    b.BandwidthSpin->SetPos(Code(Param::BandBandwidth, k));
}

void CEQDlg::GainChanged(int k) {
    if (Filling || !HasContext())
        return;
    Band& b = Bands[static_cast<std::size_t>(k)];
    Apply(Param::BandGain, b.GainSpin->GetPos(), k);
    b.GainSpin->SetPos(Code(Param::BandGain, k));
    ShowBypass(k, true);
}

void CEQDlg::TypeChanged(int k) {
    if (Filling || !HasContext())
        return;
    Band& b = Bands[static_cast<std::size_t>(k)];
    const int type = b.Type->currentIndex();
    if (type < 0)
        return;
    Apply(Param::BandType, type, k);
    ShowType(k, Code(Param::BandType, k));
    ShowFreq(k);
}

void CEQDlg::SlopeChanged(int k) {
    if (Filling || !HasContext())
        return;
    const int slope = Bands[static_cast<std::size_t>(k)].Slope->currentIndex();
    if (slope >= 0)
        Apply(Param::BandSlope, slope, k);
}

void CEQDlg::BypassClicked(int k) {
    if (!HasContext())
        return;
    // The edit layer keeps a band at 0.0 dB bypassed; then the box only
    // stays ticked.
    Bands[static_cast<std::size_t>(k)].On->setChecked(true);
    if (Apply(Param::BandBypass, Code(Param::BandBypass, k) ? 0 : 1, k).Applied())
        ShowBypass(k, true);
}
