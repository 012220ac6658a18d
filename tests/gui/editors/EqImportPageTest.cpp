// The EQ page's import of a measurement program's filter list, with its
// preview, and its export.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>

#include "ChannelEditor.h"
#include "EQDlg.h"
#include "EditorRig.h"
#include "EqImportPreviewDlg.h"
#include "FStatic.h"
#include "NumEdit.h"

namespace {

constexpr int CHA = 0, Out2 = 3;

const char* const SixFilters = "Filter Settings file\n"
                               "Filter 1: ON PK Fc 31.7 Hz Gain -7.3 dB Q 5.13\n"
                               "Filter 2: ON PK Fc 118 Hz Gain -4.6 dB Q 2.00\n"
                               "Filter 3: ON LS Fc 90 Hz Gain 3.0 dB\n"
                               "Filter 4: ON PK Fc 3150 Hz Gain -3.1 dB BW Oct 0.4\n"
                               "Filter 5: ON HP Fc 30 Hz\n"
                               "Filter 6: ON HS Fc 12000 Hz Gain -2 dB\n"
                               "Preamp: -3.3 dB\n";

class EqImportPageTest : public EditorRig {
protected:
    void SetUp() override {
        EditorRig::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Graph.Attach(Image);
        Page = new CEQDlg(&Window);
        Page->setGeometry(0, 0, 300, 140);
        Page->SetFileChooser([this](QWidget*) {
            ++Asked;
            return Chosen;
        });
        Page->SetExportChooser([this](QWidget*, EqListFormat& format) {
            format = ExportFormat;
            return Chosen;
        });
        Editor.SetListener([this](const EditStep&) { ++Told; });
        // Bands that are not flat, so that an import that leaves one shows.
        for (int k = 0; k < CEQ::BandCount; ++k) {
            Image.Output(1).Eq().Filter(k).SetGainCode(320 + k);
            Image.Output(1).Eq().Filter(k).SetBypass(0);
            Image.Input(0).Eq().Filter(k).SetGainCode(320 + k);
        }
        Image.ClearAllMarks();
        ShowWindow();
    }
    void TearDown() override {
        delete Preview();
        EditorRig::TearDown();
    }

    void Open(int wire) {
        Request.IsInput = ChannelNames::IsInput(wire);
        Request.Channel = ChannelNames::Index(wire);
        Page->SetContext(Request, Editor, &Graph);
        Page->Refresh();
    }
    QString Write(const char* name, const QByteArray& text) {
        const QString path = Dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The page's context menu holds the import and the export.
    void Choose(const char* name) {
        ASSERT_EQ(Page->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction* action = Page->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(Page->actions().contains(action));
        action->trigger();
    }
    static EqImportPreviewDlg* Preview() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<EqImportPreviewDlg*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    static void Press(EqImportPreviewDlg* preview, QDialogButtonBox::StandardButton which) {
        preview->findChild<QDialogButtonBox*>()->button(which)->click();
        QApplication::processEvents();
    }

    QTemporaryDir Dir;
    CAudio_Data Image;
    AppState Links;
    ChannelEditor Editor{Image, Links};
    EditRequest Request;
    CFStatic Graph;
    CEQDlg* Page = nullptr;
    QString Chosen;
    EqListFormat ExportFormat = EqListFormat::Apo;
    int Asked = 0;
    int Told = 0;
};

TEST_F(EqImportPageTest, APreviewShowsWhatTheImportDoesAndOkMakesItOneStep) {
    Open(Out2);
    const ImageStored before = Image.Stored();
    Chosen = Write("room.txt", SixFilters);
    Choose("importFilters");
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
    EqImportPreviewDlg* preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isModal());

    // Nothing has changed yet; the preview says what will.
    EXPECT_EQ(Image.Stored(), before);
    EXPECT_EQ(Told, 0);
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(SixFilters, false, import, error)) << error;
    const auto* table = preview->findChild<QTableWidget*>(QStringLiteral("bands"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("PEQ 20 Hz 2.1 dB bw 0.05"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("PEQ 118 Hz -4.6 dB bw 0.36 (within 0.02 dB)"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("PK Fc 118 Hz Gain -4.6 dB Q 2.00"));
    EXPECT_EQ(table->item(4, 0)->text(), QStringLiteral("PEQ 20 Hz 2.4 dB bw 0.05"));
    EXPECT_EQ(table->item(4, 1)->text(),
              QString::fromStdString(BandCodesText(import.Bands[4].Codes)) + QStringLiteral(" (within ") +
                  QString::fromStdString(DeviationText(import.Bands[4].Deviation)) + QStringLiteral(" dB)"));
    EXPECT_EQ(table->item(6, 0)->text(), QStringLiteral("off"));
    EXPECT_TRUE(table->item(6, 1)->text().startsWith(QStringLiteral("BTWorth 12dB 30 Hz")));
    EXPECT_EQ(table->item(7, 1)->text(), QStringLiteral("as now"));
    EXPECT_EQ(table->item(8, 1)->text(), QStringLiteral("-3.3 dB"));
    const auto* deviation = preview->findChild<QLabel*>(QStringLiteral("deviation"));
    EXPECT_EQ(deviation->text().toStdString(), "max deviation " + DeviationText(import.Deviation) + " dB");
    // The two curves differ by the deviation, no more.
    const auto* graph = preview->findChild<EqPreviewGraph*>();
    ASSERT_NE(graph, nullptr);
    double worst = 0;
    for (std::size_t i = 0; i < GridPoints; ++i)
        worst = std::max(worst, std::fabs(graph->ChannelCurve()[i] - graph->ListCurve()[i]));
    EXPECT_NEAR(worst, import.Deviation, 1e-9);

    Press(preview, QDialogButtonBox::Ok);
    EXPECT_EQ(Preview(), nullptr);
    CAudio_Data expected;
    expected.AssignStored(before);
    ApplyEqImport(expected, AppState{}, Out2, import);
    EXPECT_EQ(Image.Stored(), expected.Stored());
    EXPECT_EQ(Image.Output(1).Eq().Filter(1).BandwidthCode(), 31); // Q 2: 0.36 octave
    EXPECT_EQ(Page->Controls(0).Freq->text(), QStringLiteral("32"));
    EXPECT_EQ(Page->Controls(1).Bandwidth->text(), QStringLiteral("0.36"));
    EXPECT_EQ(Page->Controls(2).Type->currentIndex(), CFilter::LowShelf);
    // Every edit went through the edit layer, which told the window; all of
    // them are one step.
    EXPECT_GT(Told, 0);
    EXPECT_EQ(Editor.Steps().Size(), 1u);
    EXPECT_FALSE(Editor.Steps().InGroup());

    const ImageStored imported = Image.Stored();
    ASSERT_TRUE(Editor.Undo());
    EXPECT_EQ(Image.Stored(), before);
    EXPECT_FALSE(Editor.Steps().CanUndo());
    ASSERT_TRUE(Editor.Redo());
    EXPECT_EQ(Image.Stored(), imported);
}

TEST_F(EqImportPageTest, CancelChangesNothingAndTheRateCanBeChosen) {
    Open(Out2);
    const ImageStored before = Image.Stored();
    Chosen = Write("high.txt", "Filter 1: ON PK Fc 8000 Hz Gain 6 dB Q 1\n");
    Choose("importFilters");
    EqImportPreviewDlg* preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Plan().Rate, 48000);
    const double at48 = preview->Plan().Deviation;
    auto* rate = preview->findChild<QComboBox*>(QStringLiteral("rate"));
    ASSERT_NE(rate, nullptr);
    rate->setCurrentIndex(rate->findData(96000.0));
    emit rate->activated(rate->currentIndex());
    EXPECT_EQ(preview->Plan().Rate, 96000);
    EXPECT_LT(preview->Plan().Deviation, at48);

    Press(preview, QDialogButtonBox::Cancel);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_EQ(Image.Stored(), before);
    EXPECT_EQ(Told, 0);
    EXPECT_EQ(Editor.Steps().Size(), 0u);
}

TEST_F(EqImportPageTest, ARefusedOrUnreadableListChangesNothingAndSaysWhy) {
    Image.Output(1).Eq().LowPass().SetFreq(300);
    Image.ClearAllMarks();
    const struct {
        int Wire;
        const char* File; // null: no such file
        QByteArray Text;
        const char* Message;
    } cases[] = {
        {CHA, "room.txt", SixFilters,
         "room.txt: line 4: inputs have peaking bands only; shelves go to Out1 .. Out4: LS Fc 90 Hz Gain 3.0 "
         "dB"},
        {Out2, "typo.txt",
         "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter 2: ON PK Fc 1OO Hz Gain 1 dB Q 1\n",
         "typo.txt: line 2: cannot read 1OO: Filter 2: ON PK Fc 1OO Hz Gain 1 dB Q 1"},
        {Out2, "notes.txt", "Filter Settings file\nNotes: nothing measured yet\n",
         "notes.txt: no filter lines: nothing to import"},
        {Out2, "image.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "image.png: not a text file (character 7 is 0x1A)"},
        {Out2, "hp.txt", "Filter 1: ON HP Fc 400 Hz\n",
         "hp.txt: line 1: the high-pass at 400 Hz lies above Out2's low-pass at 300 Hz"},
        {Out2, nullptr, {}, "Cannot read gone.txt: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        Open(c.Wire);
        const ImageStored before = Image.Stored();
        Messages.clear();
        Told = 0;
        Chosen = c.File ? Write(c.File, c.Text) : Dir.filePath(QStringLiteral("gone.txt"));
        Choose("importFilters");
        EXPECT_EQ(Preview(), nullptr);
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_TRUE(Messages[0].startsWith(QString::fromUtf8(c.Message))) << Messages[0].toStdString();
        EXPECT_EQ(Image.Stored(), before);
        EXPECT_EQ(Told, 0);
        EXPECT_EQ(Editor.Steps().Size(), 0u);
    }

    // Cancelling the chooser does nothing at all.
    Messages.clear();
    Chosen.clear();
    const ImageStored before = Image.Stored();
    Choose("importFilters");
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_EQ(Image.Stored(), before);
}

TEST_F(EqImportPageTest, ExportWritesTheBandsAsAListThatImportsBackUnchanged) {
    Open(Out2);
    Image.Output(1).SetGain(355);
    Image.ClearAllMarks();
    Chosen = Dir.filePath(QStringLiteral("out2.txt"));
    Choose("exportFilters");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
    QFile file(Chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.toStdString(), ExportEqList(Image, Out2, {EqListFormat::Apo, DefaultListRate}));
    EXPECT_TRUE(text.contains("\nPreamp: -4.5 dB\n"));
    EXPECT_EQ(Editor.Steps().Size(), 0u);

    // Through the preview and OK: nothing to change.
    const ImageStored before = Image.Stored();
    Choose("importFilters");
    EqImportPreviewDlg* preview = Preview();
    ASSERT_NE(preview, nullptr);
    Press(preview, QDialogButtonBox::Ok);
    EXPECT_EQ(Image.Stored(), before);
    EXPECT_EQ(Editor.Steps().Size(), 0u);

    // A place that cannot be written says so and leaves the old file.
    Chosen = Dir.path();
    Choose("exportFilters");
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("Cannot write "))) << Messages[0].toStdString();
}

} // namespace
