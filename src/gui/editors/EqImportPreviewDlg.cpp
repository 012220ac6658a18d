#include "EqImportPreviewDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ChannelEditor.h"
#include "EditorMessage.h"
#include "FormFont.h"
#include "GraphPainter.h"

namespace {

constexpr double Rates[] = {44100, 48000, 88200, 96000};
constexpr int FlatGainCode = 300;
enum Column { Now, After, FromList, Columns };
enum Row { HighPassRow = CEQ::BandCount, LowPassRow, GainRow, Rows };

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

EqBandCodes CodesOf(const CFilter& band) {
    EqBandCodes c;
    c.Type = band.Type();
    c.Freq = band.Freq();
    c.GainCode = band.GainCode();
    c.BandwidthCode = band.BandwidthCode();
    c.Slope = band.Slope();
    return c;
}

QString BandNow(const CFilter& band) {
    if (band.Type() > CFilter::HighShelf)
        return QStringLiteral("?");
    return Text(BandCodesText(CodesOf(band))) + (band.Bypass() ? QStringLiteral(", bypassed") : QString());
}

QString PassText(const CFilter& pass, bool highPass) {
    if (pass.Freq() == (highPass ? 20 : 20000))
        return QStringLiteral("off");
    if (pass.XoverType() < 0 || pass.XoverType() > 2 || pass.Slope() < 0 || pass.Slope() > 3)
        return QStringLiteral("%1 Hz").arg(pass.Freq());
    return QStringLiteral("%1 %2 %3 Hz")
        .arg(QString::fromLatin1(XoverTypeText(pass.XoverType())),
             QString::fromLatin1(XoverSlopeText(pass.Slope())))
        .arg(pass.Freq());
}

QString Within(double db) {
    return QStringLiteral(" (within %1 dB)").arg(Text(DeviationText(db)));
}

QString Asked(const EqImport& import, int source) {
    const EqWrittenFilter& f = import.Written.Filters[static_cast<std::size_t>(source)];
    return (f.On ? QString() : QStringLiteral("OFF ")) + Text(f.Asked);
}

} // namespace

EqPreviewGraph::EqPreviewGraph(QWidget* parent) : QWidget(parent) {
    setMinimumSize(480, 200);
}

void EqPreviewGraph::SetCurves(const ResponseArray& channel, const ResponseArray& list) {
    Channel = channel;
    List = list;
    update();
}

void EqPreviewGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const GraphLayout layout = GraphLayout::For(width(), height());
    GraphPaint::StaticLayer(p, layout, font());
    const GRect& plot = layout.Plot;
    p.setClipRect(QRect(plot.Left, plot.Top, plot.Width(), plot.Height()));
    p.setRenderHint(QPainter::Antialiasing);
    const auto& grid = FreqGrid();
    const auto draw = [&](const ResponseArray& curve, const QPen& pen) {
        QPolygonF line;
        for (std::size_t i = 0; i < grid.size(); ++i)
            line << QPointF(plot.Left + FreqToX(grid[i], plot.Width()),
                            plot.Top + DbToY(curve[i], plot.Height()));
        p.setPen(pen);
        p.drawPolyline(line);
    };
    // The channel as the import leaves it, broad, the list's curve thin over it.
    const QColor channelColour(0, 200, 0);
    const QColor listColour(255, 210, 0);
    draw(Channel, QPen(channelColour, 4));
    draw(List, QPen(listColour, 1.5));
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int x = plot.Left + 8;
    const int y = plot.Top + 6 + p.fontMetrics().ascent();
    const int step = p.fontMetrics().height();
    p.setPen(channelColour);
    p.drawText(x, y, QStringLiteral("the channel after the import"));
    p.setPen(listColour);
    p.drawText(x, y + step, QStringLiteral("the list as exported"));
}

EqImportPreviewDlg::EqImportPreviewDlg(ChannelEditor& editor, int wire, QByteArray list, QString shown,
                                       QWidget* parent)
    : QDialog(parent), Editor(editor), Wire(wire), List(std::move(list)), Shown(std::move(shown)) {
    setObjectName(QStringLiteral("eqImportPreview"));
    setWindowTitle(QStringLiteral("Import EQ filters"));
    setFont(FormFont());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("%1 into %2").arg(Shown, QString::fromLatin1(ChannelNames::Of(wire))), this));
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("The list was made at"), this));
    Rate = new QComboBox(this);
    Rate->setObjectName(QStringLiteral("rate"));
    for (const double r : Rates)
        Rate->addItem(QStringLiteral("%1 Hz").arg(r, 0, 'f', 0), r);
    Rate->setCurrentIndex(Rate->findData(DefaultListRate));
    rateRow->addWidget(Rate);
    rateRow->addStretch();
    layout->addLayout(rateRow);

    Table = new QTableWidget(Rows, Columns, this);
    Table->setObjectName(QStringLiteral("bands"));
    Table->setHorizontalHeaderLabels(
        {QStringLiteral("Now"), QStringLiteral("After import"), QStringLiteral("From the list")});
    QStringList rows;
    for (int k = 0; k < CEQ::BandCount; ++k)
        rows << QStringLiteral("EQ%1").arg(k + 1);
    rows << QStringLiteral("High-pass") << QStringLiteral("Low-pass") << QStringLiteral("Gain");
    Table->setVerticalHeaderLabels(rows);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row in sight: the table is what the preview is for.
    Table->setMinimumHeight(Table->horizontalHeader()->sizeHint().height() +
                            Rows * Table->verticalHeader()->defaultSectionSize() + 2 * Table->frameWidth() +
                            2);
    layout->addWidget(Table);

    Deviation = new QLabel(this);
    Deviation->setObjectName(QStringLiteral("deviation"));
    layout->addWidget(Deviation);
    Graph = new EqPreviewGraph(this);
    Graph->setObjectName(QStringLiteral("graph"));
    layout->addWidget(Graph, 1);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &EqImportPreviewDlg::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &EqImportPreviewDlg::reject);
    connect(Rate, &QComboBox::activated, this, [this] { SetRate(Rate->currentData().toDouble()); });
    resize(860, 640);

    IsPlanned = Replan(DefaultListRate);
    Show();
}

void EqImportPreviewDlg::SetRate(double rate) {
    const int at = Rate->findData(rate);
    if (at >= 0)
        Rate->setCurrentIndex(at);
    IsPlanned = Replan(rate);
    Show();
}

bool EqImportPreviewDlg::Replan(double rate) {
    std::string error;
    EqImport plan;
    const std::string_view bytes(List.constData(), static_cast<std::size_t>(List.size()));
    if (!ReadEqImport(bytes, ChannelNames::IsInput(Wire), plan, error, rate) ||
        !CheckEqImport(Editor.Image(), Wire, plan, error)) {
        Why = Shown + QStringLiteral(": ") + Text(error);
        return false;
    }
    Import = std::move(plan);
    Why.clear();
    return true;
}

void EqImportPreviewDlg::Show() {
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(IsPlanned);
    const CAudio_Channel& now = Editor.Image().Channel(Wire);
    const CEQ& eq = now.Eq();
    const auto set = [&](int row, int column, const QString& text) {
        Table->setItem(row, column, new QTableWidgetItem(text));
    };
    for (int k = 0; k < CEQ::BandCount; ++k)
        set(k, Now, BandNow(eq.Filter(k)));
    set(HighPassRow, Now, PassText(eq.HighPass(), true));
    set(LowPassRow, Now, PassText(eq.LowPass(), false));
    set(GainRow, Now, Text(LinearText(GainScale, ModeLinear, now.Gain())) + QStringLiteral(" dB"));
    if (!IsPlanned) {
        for (int row = 0; row < Rows; ++row) {
            set(row, After, QString());
            set(row, FromList, QString());
        }
        Deviation->setText(Why);
        return;
    }

    for (int k = 0; k < CEQ::BandCount; ++k) {
        const EqPlannedBand& band = Import.Bands[static_cast<std::size_t>(k)];
        if (!band.Named) {
            set(k, After, QStringLiteral("flat, bypassed"));
            set(k, FromList, QStringLiteral("not in the list"));
            continue;
        }
        QString after = Text(BandCodesText(band.Codes));
        if (band.Off || band.Codes.GainCode == FlatGainCode)
            after += QStringLiteral(", bypassed");
        else
            after += Within(band.Deviation);
        set(k, After, after);
        set(k, FromList, Asked(Import, band.Source));
    }
    for (const bool highPass : {true, false}) {
        const EqPlannedPass& pass = highPass ? Import.HighPass : Import.LowPass;
        const int row = highPass ? HighPassRow : LowPassRow;
        if (!pass.Named) {
            set(row, After, QStringLiteral("as now"));
            set(row, FromList, QStringLiteral("not in the list"));
            continue;
        }
        set(row, After, QStringLiteral("BTWorth 12dB %1 Hz").arg(pass.Freq) + Within(pass.Deviation));
        set(row, FromList, Asked(Import, pass.Source));
    }
    if (Import.SetsGain) {
        set(GainRow, After, Text(LinearText(GainScale, ModeLinear, Import.GainCode)) + QStringLiteral(" dB"));
        set(GainRow, FromList, QStringLiteral("Preamp ") + Text(Import.Written.PreampText));
    } else {
        set(GainRow, After, QStringLiteral("as now"));
        set(GainRow, FromList, QStringLiteral("no Preamp"));
    }
    QString left;
    for (const int source : Import.LeftOut)
        left += QStringLiteral("; line %1 left out (off, no band taken)")
                    .arg(Import.Written.Filters[static_cast<std::size_t>(source)].Line);
    Deviation->setText(QStringLiteral("max deviation %1 dB").arg(Text(DeviationText(Import.Deviation))) +
                       left);

    // The channel's curve as the import leaves it; the list's curve with the
    // parts of the channel the list leaves alone (crossovers it does not
    // name, the gain without a Preamp), so the two differ by the deviation.
    CAudio_Data after = Editor.Image();
    ApplyEqImport(after, AppState{}, Wire, Import);
    const CAudio_Channel& channel = after.Channel(Wire);
    const double gain = LinearValue(GainScale, ModeLinear, channel.Gain());
    ResponseArray curve{};
    ResponseArray listCurve{};
    for (std::size_t i = 0; i < curve.size(); ++i) {
        for (int f = 0; f < CEQ::FilterCount; ++f)
            curve[i] += channel.Eq().Filter(f).Response()[i];
        curve[i] += gain;
        listCurve[i] = Import.Exported[i] + curve[i] - Import.Held[i];
    }
    Graph->SetCurves(curve, listCurve);
}

void EqImportPreviewDlg::accept() {
    // The device may have changed the channel while the preview was open.
    std::string error;
    if (!IsPlanned || !CheckEqImport(Editor.Image(), Wire, Import, error)) {
        ShowEditorMessage(this, Shown + QStringLiteral(": ") + Text(error));
        return;
    }
    Editor.ApplyEqImport(Wire, Import);
    QDialog::accept();
}
