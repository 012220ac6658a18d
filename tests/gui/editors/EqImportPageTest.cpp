// The EQ page's import of a measurement program's filter list.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "ChannelEditor.h"
#include "EQDlg.h"
#include "EditorRig.h"
#include "FStatic.h"
#include "NumEdit.h"

namespace {

constexpr int CHA = 0, Out2 = 3;

const char* const SixPeaks = "Filter Settings file\n"
                             "Filter 1: ON PK Fc 31.7 Hz Gain -7.3 dB Q 5.13\n"
                             "Filter 2: ON PK Fc 118 Hz Gain -4.6 dB Q 2.00\n"
                             "Filter 3: ON LS Fc 90 Hz Gain 3.0 dB\n"
                             "Filter 4: ON PK Fc 3150 Hz Gain -3.1 dB BW Oct 0.4\n"
                             "Filter 5: ON PK Fc 9876 Hz Gain 1.8 dB Q 2.9\n"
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
    // The page's context menu holds the import.
    void ChooseImport() {
        ASSERT_EQ(Page->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction* action = Page->findChild<QAction*>(QStringLiteral("importFilters"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(Page->actions().contains(action));
        action->trigger();
    }

    QTemporaryDir Dir;
    CAudio_Data Image;
    AppState Links;
    ChannelEditor Editor{Image, Links};
    EditRequest Request;
    CFStatic Graph;
    CEQDlg* Page = nullptr;
    QString Chosen;
    int Asked = 0;
    int Told = 0;
};

TEST_F(EqImportPageTest, AListSetsTheSixBandsAsOneStepThatUndoTakesBackWhole) {
    Open(Out2);
    const ImageStored before = Image.Stored();
    Chosen = Write("room.txt", SixPeaks);
    ChooseImport();
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();

    // The bands hold what the core's import plans, and the page shows them.
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(SixPeaks, false, import, error)) << error;
    CAudio_Data expected;
    expected.AssignStored(before);
    ApplyEqImport(expected, AppState{}, Out2, import);
    EXPECT_EQ(Image.Stored(), expected.Stored());
    const CAudio_OutData& out = Image.Output(1);
    EXPECT_EQ(out.Eq().Filter(1).BandwidthCode(), 31); // Q 2: 0.36 octave
    EXPECT_EQ(out.Eq().Filter(2).Type(), CFilter::LowShelf);
    EXPECT_EQ(out.Gain(), 367);
    EXPECT_EQ(Page->Controls(0).Freq->text(), QStringLiteral("32"));
    EXPECT_EQ(Page->Controls(1).Bandwidth->text(), QStringLiteral("0.36"));
    EXPECT_EQ(Page->Controls(2).Type->currentIndex(), CFilter::LowShelf);
    EXPECT_EQ(Page->Controls(5).Gain->text(), QStringLiteral("-2.0"));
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

TEST_F(EqImportPageTest, ARefusedOrUnreadableListChangesNothingAndSaysWhy) {
    const struct {
        int Wire;
        const char* File; // null: no such file
        QByteArray Text;
        const char* Message;
    } cases[] = {
        {CHA, "room.txt", SixPeaks,
         "room.txt: line 4: inputs have peaking bands only; shelves go to Out1 .. Out4: LS Fc 90 Hz Gain 3.0 "
         "dB"},
        {Out2, "typo.txt",
         "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter 2: ON PK Fc 1OO Hz Gain 1 dB Q 1\n",
         "typo.txt: line 2: cannot read 1OO: Filter 2: ON PK Fc 1OO Hz Gain 1 dB Q 1"},
        {Out2, nullptr, {}, "Cannot read gone.txt: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        Open(c.Wire);
        const ImageStored before = Image.Stored();
        Messages.clear();
        Told = 0;
        Chosen = c.File ? Write(c.File, c.Text) : Dir.filePath(QStringLiteral("gone.txt"));
        ChooseImport();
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
    ChooseImport();
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(Image.Stored(), before);
}

} // namespace
