// A/B compare, EQ bypass, the recall of a device program and the mark of
// settings changed since stored, in the window against the simulated device
// over the loopback network: what the device receives, and what the form
// shows after each press.
#include <gtest/gtest.h>

#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "FrameBuilders.h"
#include "GuiRig.h"
#include "NameEdit.h"
#include "NumEdit.h"
#include "ProgramDlg.h"
#include "SimDevice.h"
#include "SuccesUpDownDlg.h"

namespace {

// Answers the file dialog of a program file save with one path.
class OnePathChooser final : public FileChooser {
public:
    explicit OnePathChooser(QString path) : Path(std::move(path)) {}
    QString ChooseStore(QWidget*, const QString&, PresetKind) override { return Path; }
    QString ChooseRecall(QWidget*, const QString&, PresetKind) override { return {}; }

private:
    QString Path;
};

// Bands of every channel in mixed states: the first played, the second
// bypassed by its own state, the third played at a gain of its own.
void MixedBands(CAudio_Data& image) {
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire) {
        CEQ& eq = image.Channel(wire).Eq();
        eq.Filter(0).SetGainCode(360);
        eq.Filter(0).SetBypass(0);
        eq.Filter(1).SetGainCode(250);
        eq.Filter(1).SetBypass(1);
        eq.Filter(2).SetGainCode(310 + wire);
        eq.Filter(2).SetBypass(0);
    }
}

void ExpectOwnBands(const CAudio_Data& stored, const CAudio_Data& own) {
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire)
        for (int k = 0; k < CEQ::BandCount; ++k) {
            const CFilter& band = stored.Channel(wire).Eq().Filter(k);
            const CFilter& wanted = own.Channel(wire).Eq().Filter(k);
            EXPECT_EQ(band.Bypass(), wanted.Bypass()) << "channel " << wire << " band " << k;
            EXPECT_EQ(band.GainCode(), wanted.GainCode()) << "channel " << wire << " band " << k;
        }
}

class Listening : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Work.isValid());
        Device.SetName(0, "Music");
        Device.SetName(3, "Speech");
        MixedBands(Device.Program(0));
        Device.Program(3).Output(2).SetName("Sub");
        Device.Program(3).Output(0).SetGain(300);
        Server = std::make_unique<CSimServer>(Device, LoopbackSim());
        QString error;
        ASSERT_TRUE(Server->Start(error)) << qPrintable(error);
        View = std::make_unique<CCorvanView>(State, Doc, LoopbackDriver(*Server));
        View->SetFileChooser(std::make_unique<OnePathChooser>(Work.filePath(QStringLiteral("kept.dat"))));
        View->InitialUpdate(Work.path());
        View->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
    }
    void TearDown() override { CloseDialogs(); }

    // Synchronised once program 1 is in and the upload notice is closed;
    // what the connect sent is left out of Sent().
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(ChooseNetwork(*View, State));
        QTRY_VERIFY_WITH_TIMEOUT(View->GetSession().IsOpen() && View->DeviceNames()[0] == "Music", 20000);
        CloseNoticeAndSettle();
        Sent();
    }
    void CloseNoticeAndSettle() {
        CSuccesUpDownDlg& notice = View->NoticeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible(), 10000);
        Click(notice.findChild<QPushButton*>(QStringLiteral("noticeOk")));
        Settle();
    }
    void Settle() { QTRY_VERIFY_WITH_TIMEOUT(View->GetSession().Settled(), 10000); }

    // What the device received since the last call, status polls left out.
    std::vector<FrameBytes> Sent() {
        Settle();
        std::vector<FrameBytes> frames;
        for (const FrameBytes& f : Device.ReceivedFrames())
            if (f[3] != TypeStatus)
                frames.push_back(f);
        Device.ClearReceivedFrames();
        return frames;
    }

    template <typename T> T* Find(const QString& name) { return In<T>(View.get(), name); }
    QPushButton* Btn(const char* name) { return Find<QPushButton>(QString::fromLatin1(name)); }
    QLineEdit* ProgramName() { return Find<QLineEdit>(QStringLiteral("programName")); }

    CProgramDlg* OpenManager(int row) {
        Click(Btn("programButton"));
        CProgramDlg* dlg = View->ProgramManager();
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return nullptr;
        auto* list = In<QTableWidget>(dlg, QStringLiteral("programList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row, 1)).center());
        return dlg;
    }

    CAudio_Data& Image() { return Doc.Device(); }

    QApplication& App = GuiTestApp();
    QTemporaryDir Work;
    AppState State;
    CCorvanDoc Doc;
    CSimDevice Device;
    std::unique_ptr<CSimServer> Server;
    std::unique_ptr<CCorvanView> View;
};

struct AbCase {
    const char* Name;
    std::function<void(ChannelEditor&)> EditB;
    // What one switch sends, either way, built from the side going live.
    std::function<std::vector<FrameBytes>(const CAudio_Data&)> Frames;
};

// Each press switches the device between A and B with only the groups that
// differ; the button says which side is live, the strips show it, and no
// switch is a step to undo.
TEST_F(Listening, ASwitchSendsOnlyTheDifferencesAndTheFormShowsTheLiveSide) {
    const AbCase cases[] = {
        {"OutputGain",
         [](ChannelEditor& e) {
             e.Apply({2, Param::Gain, 0}, 340);
         },
         [](const CAudio_Data& d) { return std::vector<FrameBytes>{BuildOutputBasicFrame(d, 0)}; }},
        {"BandAndName",
         [](ChannelEditor& e) {
             e.Apply({1, Param::BandFreq, 2}, 140);
             e.Name(5, "Fill");
         },
         [](const CAudio_Data& d) {
             return std::vector<FrameBytes>{BuildInputBandFrame(d, 1, 2), BuildOutputNameFrame(d, 3)};
         }},
    };
    Connect();
    QPushButton* ab = Btn("abButton");
    QPushButton* end = Btn("endAbButton");
    Click(Btn("gain_Out1"));
    ASSERT_NE(View->OutputEditor(), nullptr);
    CNumEdit* gainBox = View->OutputEditor()->findChild<CNumEdit*>(QStringLiteral("gainBox"));
    ASSERT_NE(gainBox, nullptr);
    for (const AbCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ab->text(), QStringLiteral("A/B"));
        EXPECT_FALSE(ab->isChecked());
        EXPECT_FALSE(end->isEnabled());
        Click(ab);
        EXPECT_EQ(ab->text(), QStringLiteral("A/B: B"));
        EXPECT_TRUE(ab->isChecked());
        EXPECT_TRUE(end->isEnabled());
        const CAudio_Data a = Image();
        const QString gainA = gainBox->text();
        c.EditB(View->Editor());
        const CAudio_Data b = Image();
        Sent();

        Click(ab);
        EXPECT_EQ(ab->text(), QStringLiteral("A/B: A"));
        EXPECT_EQ(Image().Stored(), a.Stored());
        EXPECT_EQ(Sent(), c.Frames(a));
        EXPECT_EQ(Find<QLineEdit>(QStringLiteral("name_Out4"))->text(),
                  QString::fromLatin1(a.Output(3).Name()));
        EXPECT_FALSE(View->Editor().Steps().CanUndo()) << "A has no step of B's, and a switch is none";
        EXPECT_EQ(gainBox->text(), gainA) << "the open page shows the live side";

        // F9 in the window does what the button does.
        View->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(View.get()));
        QTest::keyClick(View->windowHandle(), Qt::Key_F9);
        EXPECT_EQ(ab->text(), QStringLiteral("A/B: B"));
        EXPECT_EQ(Image().Stored(), b.Stored());
        EXPECT_EQ(Sent(), c.Frames(b));
        EXPECT_EQ(Find<QLineEdit>(QStringLiteral("name_Out4"))->text(),
                  QString::fromLatin1(b.Output(3).Name()));
        EXPECT_TRUE(View->Editor().Steps().CanUndo()) << "B's own edits";
        EXPECT_EQ(gainBox->text() != gainA, a.Output(0).Gain() != b.Output(0).Gain());

        // Leaving keeps B, with its steps; undo takes B's edits back as edits.
        Click(end);
        EXPECT_EQ(ab->text(), QStringLiteral("A/B"));
        EXPECT_FALSE(ab->isChecked());
        EXPECT_EQ(Image().Stored(), b.Stored());
        EXPECT_TRUE(Sent().empty());
        while (View->Editor().Steps().CanUndo())
            View->Undo();
        EXPECT_EQ(Image().Stored(), a.Stored());
        Sent();
    }
}

// On: every band of every channel bypassed, each band's frame sent once.
// Off: each band back to its own state. Neither is a step or a change.
TEST_F(Listening, EqBypassBypassesEveryBandAndReleasedGivesEachItsOwnState) {
    Connect();
    const CAudio_Data own = Image();
    QPushButton* bypass = Btn("eqBypassButton");
    Click(bypass);
    EXPECT_TRUE(bypass->isChecked());
    std::vector<FrameBytes> expected;
    for (int i = 0; i < CAudio_Data::InputCount(); ++i)
        for (int k = 0; k < CEQ::BandCount; ++k)
            if (own.Input(i).Eq().Filter(k).Bypass() == 0)
                expected.push_back(BuildInputBandFrame(Image(), i, k));
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o)
        for (int k = 0; k < CEQ::BandCount; ++k)
            if (own.Output(o).Eq().Filter(k).Bypass() == 0)
                expected.push_back(BuildOutputBandFrame(Image(), o, k));
    ASSERT_FALSE(expected.empty());
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire)
        for (int k = 0; k < CEQ::BandCount; ++k)
            EXPECT_EQ(Image().Channel(wire).Eq().Filter(k).Bypass(), 1) << wire << " " << k;
    std::vector<FrameBytes> sent = Sent();
    std::sort(sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(View->Editor().Steps().CanUndo());
    EXPECT_EQ(ProgramName()->text(), QStringLiteral("Music")) << "listening is no change";

    Click(bypass);
    EXPECT_FALSE(bypass->isChecked());
    EXPECT_EQ(Image().Stored(), own.Stored());
    EXPECT_EQ(Sent().size(), expected.size());

    // A band edit while it is on ends it first: the edit lands on the bands'
    // own states.
    Click(bypass);
    View->Editor().Apply({3, Param::BandFreq, 0}, 150);
    EXPECT_FALSE(bypass->isChecked());
    EXPECT_EQ(Image().Output(1).Eq().Filter(2).Bypass(), 0);
    EXPECT_EQ(Image().Output(1).Eq().Filter(1).Bypass(), 1);
}

// While EQ bypass is on, a store to the device and a program file save ask
// first; OK stores each band's own state, Cancel nothing.
TEST_F(Listening, StoringWhileBypassedAsksAndStoresTheBandsOwnStates) {
    const struct {
        const char* Name;
        bool ToDevice;
        QMessageBox::StandardButton Answer;
    } cases[] = {{"DeviceCancel", true, QMessageBox::Cancel},
                 {"DeviceOk", true, QMessageBox::Ok},
                 {"FileCancel", false, QMessageBox::Cancel},
                 {"FileOk", false, QMessageBox::Ok}};
    Connect();
    const CAudio_Data own = Image();
    Click(Btn("eqBypassButton"));
    Sent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool ok = c.Answer == QMessageBox::Ok;
        CProgramDlg* dlg = OpenManager(4);
        ASSERT_NE(dlg, nullptr);
        QPointer<CProgramDlg> watch(dlg);
        if (c.ToDevice) {
            CNameEdit* edit = In<CNameEdit>(dlg, QStringLiteral("programNameEdit"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Kept"));
            WindowClick(In<QPushButton>(dlg, QStringLiteral("deviceOk")));
        } else {
            WindowClick(In<QRadioButton>(dlg, QStringLiteral("pcStoreProgram")));
            WindowClick(In<QPushButton>(dlg, QStringLiteral("pcOk")));
        }
        QTRY_COMPARE(OpenBoxes(QStringLiteral("bypassStoreQuestion")).size(), std::size_t{1});
        QMessageBox* box = OpenBoxes(QStringLiteral("bypassStoreQuestion"))[0];
        EXPECT_EQ(box->text(), CCorvanView::BypassStoreQuestion());
        // The manager waits under the question.
        WindowClick(In<QPushButton>(dlg, QStringLiteral("pcOk")));
        EXPECT_EQ(OpenBoxes(QStringLiteral("bypassStoreQuestion")).size(), 1u);
        WindowClick(box->button(c.Answer));
        QTRY_VERIFY(OpenBoxes(QStringLiteral("bypassStoreQuestion")).empty());
        EXPECT_EQ(!watch || !watch->isVisible(), ok) << "the manager ends with the store only";
        if (watch && watch->isVisible())
            watch->close();
        if (c.ToDevice) {
            std::vector<FrameBytes> sent = Sent();
            EXPECT_EQ(sent.empty(), !ok);
            if (ok) {
                QTRY_COMPARE_WITH_TIMEOUT(Device.Name(4), std::string("Kept"), 20000);
                ExpectOwnBands(Device.Program(4), own);
                CloseNoticeAndSettle();
            }
        } else {
            const QString path = Work.filePath(QStringLiteral("kept.dat"));
            ASSERT_EQ(QFileInfo::exists(path), ok);
            if (ok) {
                CAudio_Data read;
                ASSERT_TRUE(LoadProgramFile(path.toStdString(), read).Ok);
                ExpectOwnBands(read, own);
            }
        }
        EXPECT_TRUE(Btn("eqBypassButton")->isChecked()) << "the device still plays the bands bypassed";
        EXPECT_EQ(Image().Input(0).Eq().Filter(0).Bypass(), 1);
    }
}

// "Music *" while the settings differ from program 1 as last read or
// stored, back to "Music" by undo and by a store; nothing before a link.
TEST_F(Listening, TheStoredMarkFollowsEditUndoStoreAndRecall) {
    QLineEdit* name = ProgramName();
    View->Editor().Apply({2, Param::Gain, 0}, 340);
    EXPECT_FALSE(name->text().endsWith(QStringLiteral(" *"))) << "nothing known before a link";
    View->Undo();

    Connect();
    EXPECT_EQ(name->text(), QStringLiteral("Music"));
    EXPECT_EQ(name->toolTip(), QString());
    View->Editor().Apply({2, Param::Gain, 0}, 340);
    EXPECT_EQ(name->text(), QStringLiteral("Music *"));
    EXPECT_EQ(name->toolTip(), QStringLiteral("changed since stored"));
    View->Undo();
    EXPECT_EQ(name->text(), QStringLiteral("Music"));
    View->Redo();
    EXPECT_EQ(name->text(), QStringLiteral("Music *"));

    CProgramDlg* dlg = OpenManager(0);
    ASSERT_NE(dlg, nullptr);
    Click(In<QPushButton>(dlg, QStringLiteral("deviceOk")));
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("Music"), 20000);
    EXPECT_EQ(Device.Program(0).Output(0).Gain(), 340);
    CloseNoticeAndSettle();
    View->Undo();
    EXPECT_EQ(name->text(), QStringLiteral("Music *")) << "program 1 now holds the edit";

    // A recall replaces the settings: the program's own, unmarked.
    dlg = OpenManager(3);
    ASSERT_NE(dlg, nullptr);
    Click(In<QPushButton>(dlg, QStringLiteral("recallFromDevice")));
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("Speech"), 20000);
}

// The program manager's recall: the six recall requests of the program
// chosen, then the device plays it and the form shows it, with a new undo
// history and neither A/B nor EQ bypass on.
TEST_F(Listening, RecallFromTheManagerSwitchesTheDeviceAndShowsItsProgram) {
    Connect();
    Click(Btn("abButton"));
    View->Editor().Apply({3, Param::Gain, 0}, 340);
    Click(Btn("eqBypassButton"));
    Sent();
    CProgramDlg* dlg = OpenManager(3);
    ASSERT_NE(dlg, nullptr);
    QPushButton* recall = In<QPushButton>(dlg, QStringLiteral("recallFromDevice"));
    EXPECT_EQ(recall->text(), QStringLiteral("Recall program from Device"));
    Click(recall);
    EXPECT_EQ(View->ProgramManager(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(Find<QLineEdit>(QStringLiteral("name_Out3"))->text(), QStringLiteral("Sub"),
                              20000);
    CloseNoticeAndSettle();

    const CAudio_Data layout;
    std::vector<FrameBytes> requests;
    for (int i = 0; i < CAudio_Data::InputCount(); ++i)
        requests.push_back(BuildChannelRequest(3, layout.Input(i).ChannelNumber(), TypeRecall));
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o)
        requests.push_back(BuildChannelRequest(3, layout.Output(o).ChannelNumber(), TypeRecall));
    EXPECT_EQ(Sent(), requests);
    EXPECT_EQ(Device.CurrentProgram(), 3);
    EXPECT_EQ(State.CurrentProgram, 3);
    EXPECT_EQ(Find<QLabel>(QStringLiteral("programLabel"))->text(), QStringLiteral("Program(4):"));
    EXPECT_EQ(ProgramName()->text(), QStringLiteral("Speech"));
    EXPECT_EQ(Image().Output(0).Gain(), 300);
    EXPECT_EQ(Image().Stored().Outputs, Device.Program(3).Stored().Outputs);
    EXPECT_FALSE(View->Editor().Steps().CanUndo()) << "a recalled image starts a new history";
    EXPECT_EQ(Btn("abButton")->text(), QStringLiteral("A/B")) << "compare ends over a new image";
    EXPECT_FALSE(Btn("eqBypassButton")->isChecked());
}

// The manager shown to store before a close offers no recall.
TEST_F(Listening, NoRecallWhenTheManagerIsShownToStoreBeforeAClose) {
    Connect();
    Click(Btn("connectButton"));
    QTRY_COMPARE(OpenBoxes(QStringLiteral("saveQuestion")).size(), std::size_t{1});
    WindowClick(OpenBoxes(QStringLiteral("saveQuestion"))[0]->button(QMessageBox::Ok));
    QTRY_VERIFY(View->ProgramManager() != nullptr);
    EXPECT_FALSE(In<QPushButton>(View->ProgramManager(), QStringLiteral("recallFromDevice"))->isVisible());
}

} // namespace
