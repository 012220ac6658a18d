/*
 * Drives the Qt main form through its widgets, found by object name, and checks both the document
 * it edits and what those widgets show. ViewFixture covers the form alone on a fresh document.
 * ConnectedFixture adds a simulated device served on a free loopback port, so connecting, syncing,
 * queued frames and closing run over a real network session. Parameterised suites walk small
 * tables of source checkbox clicks, polarity links, save-question answers and notice closings.
 * Connected tests reach the device's program through Connect, or ChooseNetwork followed by
 * AwaitSync, and call UseMainWindow before connecting when the main window's own close behaviour
 * is under test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AppState.h"
#include "Command.h"
#include "ConnectDlg.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "DownUpFileDlg.h"
#include "DynamicLED.h"
#include "EditorWindow.h"
#include "FrameBuilders.h"
#include "GuiRig.h"
#include "MainFrm.h"
#include "NameEdit.h"
#include "NumEdit.h"
#include "SLamp.h"
#include "SimDevice.h"
#include "SimServer.h"
#include "SuccesUpDownDlg.h"

namespace {
// Object name suffixes of the four output strips, indexed 0 to 3; the document's Output(i) uses
// the same zero-based index.
const char* const OutNames[] = {"Out1", "Out2", "Out3", "Out4"};

// The main form on a fresh document, shown offscreen.
class ViewFixture : public ShownView {
protected:
    // Maps a zero-based output index to its widget suffix, so Out(2) is "Out3" and pairs with
    // Doc.Device().Output(2).
    QString Out(int i) const { return QString::fromLatin1(OutNames[i]); }
};

// One row of the source table: the output's source before the click, which checkbox is clicked,
// and the source expected after it.
struct SourceCase {
    int Old;
    bool ClickA;
    int New;
    // Lets gtest print a readable case description instead of raw bytes when a parameterised case
    // fails.
    friend void PrintTo(const SourceCase& c, std::ostream* os) {
        *os << "source " << c.Old << ", " << (c.ClickA ? "A" : "B") << " clicked";
    }
};

class SourceTest : public ViewFixture, public ::testing::WithParamInterface<SourceCase> {};

// The assertions read source 0 as A only, 1 as B only and 2 as both. Clicking the only checked box
// leaves the source unchanged, so one input stays selected; for example, source 0 with A clicked
// stays 0, while source 0 with B clicked becomes 2.
TEST_P(SourceTest, CheckBoxesFollowTheTable) {
    const SourceCase c = GetParam();
    CAudio_OutData& out = Doc.Device().Output(2);
    out.SetSource(c.Old);
    // Clearing the dirty flag first lets the last check tell a real change (flag 1) from a refused
    // click (flag 0).
    out.SetBasicDirty(0);
    // RefreshStrips pulls the new source into the checkboxes before the click; otherwise the click
    // would act on the fresh document's boxes.
    View.RefreshStrips();
    Click(Find<QCheckBox>((c.ClickA ? QStringLiteral("sourceA_") : QStringLiteral("sourceB_")) + Out(2)));
    EXPECT_EQ(out.Source(), c.New);
    EXPECT_EQ(Find<QCheckBox>(QStringLiteral("sourceA_") + Out(2))->isChecked(), c.New != 1);
    EXPECT_EQ(Find<QCheckBox>(QStringLiteral("sourceB_") + Out(2))->isChecked(), c.New != 0);
    EXPECT_EQ(out.BasicDirty(), c.New != c.Old ? 1 : 0);
    // Output(3) is the Out4 strip, Out3's pair partner, so this also checks that the click reached
    // only Out3.
    EXPECT_EQ(Doc.Device().Output(3).Source(), 0) << "sources are never mirrored";
}

INSTANTIATE_TEST_SUITE_P(Table, SourceTest,
                         ::testing::Values(SourceCase{0, true, 0}, SourceCase{0, false, 2},
                                           SourceCase{1, true, 2}, SourceCase{1, false, 1},
                                           SourceCase{2, true, 1}, SourceCase{2, false, 0}));

// A row of the polarity table: the optional link to switch on first, the zero-based output whose
// POL button is pressed, its pair partner, and whether the partner should follow.
struct PolarityCase {
    const char* Link; // link button pressed first, or ""
    int Pressed;
    int Partner;
    bool Mirrored;
    friend void PrintTo(const PolarityCase& c, std::ostream* os) {
        *os << (*c.Link ? c.Link : "no link") << ", POL of Out" << c.Pressed + 1;
    }
};

class PolarityTest : public ViewFixture, public ::testing::WithParamInterface<PolarityCase> {};

// Outputs pair as 0 with 1 and 2 with 3, and only the pressed output's own pair link mirrors the
// flip. With linkOut12 on and output 3 pressed, output 2 stays at polarity 0 and its button still
// reads POL+.
TEST_P(PolarityTest, MirroredOnlyWithThePairsLink) {
    const PolarityCase c = GetParam();
    // Testing the first character skips the click for the empty-link rows.
    if (*c.Link)
        Click(Btn(QString::fromLatin1(c.Link)));
    Click(Btn(QStringLiteral("pol_") + Out(c.Pressed)));
    // A fresh output starts at polarity 0, so one press gives 1 and the button text POL-.
    EXPECT_EQ(Doc.Device().Output(c.Pressed).Polarity(), 1);
    EXPECT_EQ(Btn(QStringLiteral("pol_") + Out(c.Pressed))->text(), QStringLiteral("POL-"));
    EXPECT_EQ(Doc.Device().Output(c.Partner).Polarity(), c.Mirrored ? 1 : 0);
    EXPECT_EQ(Btn(QStringLiteral("pol_") + Out(c.Partner))->text(),
              c.Mirrored ? QStringLiteral("POL-") : QStringLiteral("POL+"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PolarityTest,
    ::testing::Values(PolarityCase{"linkOut34", 3, 2, true}, PolarityCase{"linkOut12", 3, 2, false},
                      PolarityCase{"linkOut12", 0, 1, true}, PolarityCase{"linkOut12", 1, 0, true},
                      PolarityCase{"", 0, 1, false}, PolarityCase{"linkOut34", 1, 0, false}));

// Unlike polarity, mute stays per output even with linkOut12 on. The button reads Mute while On()
// is 0, and reads On again after the second click.
TEST_F(ViewFixture, MuteIsNeverMirrored) {
    Click(Btn(QStringLiteral("linkOut12")));
    // ASSERT stops here if the link did not latch, since the check on Out2 below would otherwise
    // pass for the wrong reason.
    ASSERT_TRUE(State.LinkOut12);
    Click(Btn(QStringLiteral("mute_Out1")));
    EXPECT_EQ(Doc.Device().Output(0).On(), 0);
    EXPECT_EQ(Btn(QStringLiteral("mute_Out1"))->text(), QStringLiteral("Mute"));
    EXPECT_EQ(Doc.Device().Output(1).On(), 1);
    EXPECT_EQ(Btn(QStringLiteral("mute_Out2"))->text(), QStringLiteral("On"));
    Click(Btn(QStringLiteral("mute_Out1")));
    EXPECT_EQ(Btn(QStringLiteral("mute_Out1"))->text(), QStringLiteral("On"));
}

TEST_F(ViewFixture, NameEditsCommitOnFocusLossOnlyWhenTyped) {
    CAudio_OutData& out = Doc.Device().Output(1);
    // Cleared so the first focus change can be shown to leave it at 0.
    out.SetNameDirty(0);
    CNameEdit* edit = Find<CNameEdit>(QStringLiteral("name_Out2"));
    QLineEdit* other = Find<QLineEdit>(QStringLiteral("name_Out3"));

    // Focus goes in and out without typing; a focus-out commits typed names only, so nothing may
    // change here.
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(out.NameDirty(), 0) << "leaving an untouched box changes nothing";

    edit->setFocus();
    edit->selectAll();
    // Ten characters are typed. The edit keeps the first eight and stores nothing until focus
    // leaves it.
    QTest::keyClicks(edit, QStringLiteral("Bass Bin 2"));
    EXPECT_EQ(edit->text(), QStringLiteral("Bass Bin")) << "eight characters at most";
    EXPECT_EQ(out.Name(), "Out2") << "nothing is stored while typing";
    other->setFocus();
    EXPECT_EQ(out.Name(), "Bass Bin");
    EXPECT_EQ(out.NameDirty(), 1);
}

TEST_F(ViewFixture, NameEditRefusesWhatIsNotOneByteWithANote) {
    CNameEdit* edit = Find<CNameEdit>(QStringLiteral("name_CHA"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Mic"));
    int refused = 0;
    // Counts Refused signals. It is connected after Mic is typed, so only the two characters sent
    // below can be counted.
    QObject::connect(edit, &CNameEdit::Refused, edit, [&refused] { ++refused; });
    // A Chinese character arrives from the input method, an accented one as a key.
    QInputMethodEvent composed;
    // Committed through the input method rather than as a key press, which covers the second path
    // into the edit.
    composed.setCommitString(QString::fromUtf8("\xE4\xB8\xAD"));
    QApplication::sendEvent(edit, &composed);
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(edit, &accented);
    EXPECT_EQ(edit->text(), QStringLiteral("Mic"));
    EXPECT_EQ(refused, 2);
    // insert is the paste path: the multi-byte character is dropped, and the digits around it are
    // kept, giving Mic12.
    edit->insert(QString::fromUtf8("1\xE4\xB8\xAD"
                                   "2")); // pasted
    EXPECT_EQ(edit->text(), QStringLiteral("Mic12"));
}

// Names the program fills in keep their single-byte characters, also after
// the user types into them.
TEST_F(ViewFixture, NamesFromAFileKeepTheirBytesAbove0x7F) {
    // The stored name holds one byte above 0x7F. The edit shows it as one character (the literal
    // below is its UTF-8 form), and after typing and leaving focus it must be written back as the
    // same single byte plus the new s.
    Doc.Device().Output(0).SetName("Caf\xE9");
    View.RefreshStrips();
    CNameEdit* edit = Find<CNameEdit>(QStringLiteral("name_Out1"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("Caf\xC3\xA9"));
    edit->setFocus();
    // end(false) moves the cursor to the end without selecting, so the s is appended instead of
    // replacing the text.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("s"));
    // Moving focus to another edit is what commits the typed name.
    Find<QLineEdit>(QStringLiteral("name_CHA"))->setFocus();
    EXPECT_EQ(Doc.Device().Output(0).Name(), "Caf\xE9s");
}

// With no link open, the module name is only kept in the view's DeviceNames at DeviceNameIndex,
// and the command queue stays empty. ModuleNameIsSentToTheDevice covers the sending side.
TEST_F(ViewFixture, ModuleNameIsKeptAndQueuedOnlyWithAnOpenLink) {
    CNameEdit* module = Find<CNameEdit>(QStringLiteral("moduleEdit"));
    module->setFocus();
    QTest::keyClicks(module, QStringLiteral("Stage 1"));
    Find<QLineEdit>(QStringLiteral("name_CHA"))->setFocus();
    EXPECT_EQ(View.DeviceNames()[DeviceNameIndex], "Stage 1");
    EXPECT_TRUE(View.GetSession().Command().Queue().Empty());
}

// Curves start shown (1), and each click flips CurveShown.
TEST_F(ViewFixture, ColourButtonsToggleTheCurveAndTheirFace) {
    auto* b = Find<QPushButton>(QStringLiteral("colour_Out3"));
    Click(b);
    EXPECT_EQ(Doc.Device().Output(2).CurveShown(), 0);
    Click(b);
    EXPECT_EQ(Doc.Device().Output(2).CurveShown(), 1);
}

// Out3 is given values that differ from a fresh Out4, so the copy on linking is visible. Gain, EQ
// filter gain and polarity follow, while Out4's name and source stay.
TEST_F(ViewFixture, LinkSwitchedOnCopiesTheFirstChannelAndSwitchedOffCopiesNothing) {
    CAudio_Data& d = Doc.Device();
    d.Output(2).SetGain(350);
    d.Output(2).Eq().Filter(1).SetGainCode(380);
    d.Output(2).SetPolarity(1);
    d.Output(3).SetSource(1);
    Click(Btn(QStringLiteral("linkOut34")));
    EXPECT_TRUE(State.LinkOut34);
    EXPECT_TRUE(Btn(QStringLiteral("linkOut34"))->isChecked());
    EXPECT_EQ(d.Output(3).Gain(), 350);
    EXPECT_EQ(d.Output(3).Eq().Filter(1).GainCode(), 380);
    EXPECT_EQ(Btn(QStringLiteral("pol_Out4"))->text(), QStringLiteral("POL-"));
    EXPECT_EQ(d.Output(3).Name(), "Out4") << "the second keeps its name";
    EXPECT_EQ(d.Output(3).Source(), 1) << "and its source";
    EXPECT_TRUE(View.GetSession().Command().Queue().Empty()) << "no link open, nothing queued";

    // Out3 is changed directly in the document while linked, then the link is switched off; Out4
    // keeping 350 shows that switching off copies nothing.
    d.Output(2).SetGain(300);
    Click(Btn(QStringLiteral("linkOut34")));
    EXPECT_FALSE(State.LinkOut34);
    EXPECT_EQ(d.Output(3).Gain(), 350);
}

// A refresh drops every link the user set and shows every curve again, undoing both linkInputs and
// CHB's hidden curve here.
TEST_F(ViewFixture, RefreshReleasesLinksAndShowsEveryCurve) {
    Click(Btn(QStringLiteral("linkInputs")));
    Click(Find<QPushButton>(QStringLiteral("colour_CHB")));
    View.RefreshStrips();
    EXPECT_FALSE(State.LinkInputs);
    EXPECT_FALSE(Btn(QStringLiteral("linkInputs"))->isChecked());
    EXPECT_EQ(Doc.Device().Input(1).CurveShown(), 1);
    EXPECT_EQ(Find<QLabel>(QStringLiteral("programLabel"))->text(), QStringLiteral("Program(1):"));
}

// Strip buttons only record an editor request as IsInput, a zero-based channel and a page. CHB is
// therefore channel 1 and Out3 channel 2.
TEST_F(ViewFixture, StripButtonsAskForTheirEditorPage) {
    Click(Btn(QStringLiteral("gate_CHB")));
    EXPECT_TRUE(View.Request().IsInput);
    EXPECT_EQ(View.Request().Channel, 1);
    EXPECT_EQ(View.Request().Page, CCorvanView::InGate);
    Click(Btn(QStringLiteral("limit_Out3")));
    EXPECT_FALSE(View.Request().IsInput);
    EXPECT_EQ(View.Request().Channel, 2);
    EXPECT_EQ(View.Request().Page, CCorvanView::OutLimit);
}

// Levels go to CHA, CHB, Out1..Out4 in order; the cells follow the level.
TEST_F(ViewFixture, StatusRepliesLightTheMetersByTheCellRules) {
    // Each row pairs a level with the five cells expected lit; the all-false row is level 0.
    struct {
        int Level;
        std::array<bool, 5> Lit;
    } const cases[] = {{0, {}},
                       {3, {true, true, true, false, false}},
                       {12, {true, true, false, true, false}},
                       {10, {false, false, false, true, false}},
                       {5, {true, true, true, true, true}},
                       {15, {true, true, true, true, true}},
                       {9, {true, true, true, true, true}}};
    const char* meters[] = {"meter_CHA", "meter_CHB", "meter_Out1", "meter_Out2", "meter_Out3", "meter_Out4"};
    // Each pass rotates the table by one, so meter m gets row (m + shift) % 7. Over six passes,
    // each meter sees six different levels.
    for (int shift = 0; shift < 6; ++shift) {
        // Only the first six of the LevelCount slots are set; the rest stay zero.
        std::array<int, SessionHost::LevelCount> levels{};
        for (int m = 0; m < 6; ++m)
            levels[static_cast<std::size_t>(m)] = cases[(m + shift) % 7].Level;
        // Feeding levels straight into StatusArrived tests the meter rules without a device.
        View.StatusArrived(levels, 0);
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(Find<CSLamp>(QString::fromLatin1(meters[m]))->Lit(), cases[(m + shift) % 7].Lit)
                << meters[m] << " at level " << cases[(m + shift) % 7].Level;
    }
    CSLamp* meter = Find<CSLamp>(QStringLiteral("meter_Out2"));
    meter->SetLevel(7);
    // The redraw count is taken after the first SetLevel(7). Repeating 7 and then 15, which lights
    // the same five cells, must add no redraws.
    const int before = meter->RedrawRequests();
    meter->SetLevel(7);
    meter->SetLevel(15); // the same five cells
    EXPECT_EQ(meter->RedrawRequests(), before) << "the same cells again are not redrawn";
    // ClearLevels turns every cell of the meter off.
    View.ClearLevels();
    EXPECT_EQ(meter->LitCount(), 0);
}

TEST_F(ViewFixture, ARedLampStopsChangingAfterOneMoreTick) {
    // A fresh lamp is red. It is then set green and blinking to check that shades change only on
    // timer ticks.
    CDynamicLED* lamp = Find<CDynamicLED>(QStringLiteral("linkLamp"));
    EXPECT_EQ(lamp->Colour(), CDynamicLED::LedColour::Red);
    lamp->SetLED(CDynamicLED::LedColour::Green, CDynamicLED::Shape::Round, 600);
    lamp->SetSteady(false);
    const QColor first = lamp->NextShade();
    // grab forces a paint; painting must read the shade, not advance it.
    lamp->grab();
    EXPECT_EQ(lamp->NextShade(), first) << "a repaint alone does not change the shade";
    // A transfer sets the lamp at every frame: that must not restart the blink.
    lamp->SetLED(CDynamicLED::LedColour::Green, CDynamicLED::Shape::Round, 600);
    lamp->SetSteady(false);
    EXPECT_EQ(lamp->NextShade(), first);
    lamp->Tick();
    EXPECT_NE(lamp->NextShade(), first) << "a blinking lamp alternates with the timer";
    // After switching to steady red, one more tick settles the shade. From then on the interval is
    // 0, further ticks leave the shade alone, and the blink timer is stopped.
    View.SetLamp(LampColour::Red, false);
    lamp->Tick();
    EXPECT_EQ(lamp->Interval(), 0);
    const QColor settled = lamp->NextShade();
    lamp->Tick();
    EXPECT_EQ(lamp->NextShade(), settled);
    EXPECT_FALSE(lamp->findChild<QTimer*>(QStringLiteral("blinkTimer"))->isActive());
}

TEST_F(ViewFixture, MusicFolderIsMadeInTheWorkingDirectory) {
    // InitialUpdate on the fixture's working directory creates MusicFile there and raises no
    // message box.
    EXPECT_TRUE(QDir(Work.path()).exists(QStringLiteral("MusicFile")));
    EXPECT_TRUE(OpenBoxes(QStringLiteral("message")).empty());
}

TEST_F(ViewFixture, AFolderThatCannotBeMadeIsReportedOnceAndTheFormWorks) {
    // A separate state, document and view, so that InitialUpdate can be given a path two levels
    // below a folder that does not exist.
    AppState state;
    CCorvanDoc doc;
    CCorvanView view(state, doc);
    const QString nowhere = Work.filePath(QStringLiteral("gone/deeper"));
    view.InitialUpdate(nowhere);
    const auto boxes = OpenBoxes(QStringLiteral("message"));
    ASSERT_EQ(boxes.size(), 1u);
    // Exactly one box must be open, and its text must match MusicFolderFailed built from the
    // absolute path.
    EXPECT_EQ(boxes[0]->text(), CCorvanView::MusicFolderFailed(QDir(nowhere).absolutePath()));
    boxes[0]->close();
    // After the box is closed, the form still takes clicks: POL of Out1 flips polarity to 1.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("pol_Out1")), Qt::LeftButton);
    EXPECT_EQ(doc.Device().Output(0).Polarity(), 1);
}

TEST_F(ViewFixture, ProgressWindowStaysAtItsPlaceAboveOthers) {
    // The form is moved first, so the check shows that the progress window ignores the form's
    // position and goes to its fixed ScreenX, ScreenY.
    View.move(500, 300);
    View.ShowProgress(0, 35);
    CDownUpFileDlg& progress = View.ProgressWindow();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.pos(), QPoint(CDownUpFileDlg::ScreenX, CDownUpFileDlg::ScreenY));
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    // ShowProgress(0, 35) sets the upper bound to 35, and SetProgressPos then moves the bar within
    // it.
    EXPECT_EQ(progress.GetUpper(), 35);
    View.SetProgressPos(20);
    EXPECT_EQ(progress.Pos(), 20);
    View.HideProgress();
    EXPECT_FALSE(progress.isVisible());
}

// The real network link and session against the simulated device on a free
// loopback port, reached through the Connect dialog's network choice.
class ConnectedFixture : public ViewFixture {
protected:
    // Server is built over Device, which is declared before it and is therefore constructed first.
    ConnectedFixture() : Server(Device, LoopbackSim()) {}

    void SetUp() override {
        QString error;
        // A failed start aborts SetUp with the server's error text.
        ASSERT_TRUE(Server.Start(error)) << qPrintable(error);
        // The device's contents are set before the view exists, so after sync they show whether
        // the device's program reached the document: Out2 named Sub with source 2, Out4 at
        // polarity 1, CHA named Mic, module Hall A, and program 0 named Speech.
        Device.Program(0).Output(1).SetName("Sub");
        Device.Program(0).Output(1).SetSource(2);
        Device.Program(0).Output(3).SetPolarity(1);
        Device.Program(0).Input(0).SetName("Mic");
        Device.SetName(DeviceNameIndex, "Hall A");
        Device.SetName(0, "Speech");
        // This view uses the loopback driver; the base fixture's View is left unconnected.
        Viewed = std::make_unique<CCorvanView>(State, Doc, Driver());
        Viewed->InitialUpdate(Work.path());
        Viewed->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Viewed.get()));
    }

    DriverSettings Driver() const { return LoopbackDriver(Server); }

    // Once UseMainWindow has run, tests act on the frame's own view instead of Viewed.
    CCorvanView& V() { return Frame ? Frame->View() : *Viewed; }

    // The form inside a main window, for what the window itself does.
    void UseMainWindow() {
        // The frame gets its own view over the same State and Doc, so both views edit one
        // document.
        Frame = std::make_unique<CMainFrame>(State, Doc, Driver());
        Frame->View().InitialUpdate(Work.path());
        Frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
    }
    template <typename T> T* Child(const QString& name) { return V().findChild<T*>(name); }

    // What a user does: UnConnect, then OK in the NetWork group.
    void Connect() {
        // ChooseNetwork opens the link through the Connect dialog, and AwaitSync then waits for
        // program 0.
        ASSERT_NO_FATAL_FAILURE(ChooseNetwork(V(), State));
        AwaitSync();
    }
    // Synchronised once program 0 has arrived and its label is shown.
    void AwaitSync() {
        // Waits up to 10 s for the session to open and for the device's program name and Out2 name
        // to land in the view and document.
        QTRY_VERIFY_WITH_TIMEOUT(V().GetSession().IsOpen() && V().DeviceNames()[0] == "Speech" &&
                                     Doc.Device().Output(1).Name() == "Sub",
                                 10000);
    }

    // The upload notice that follows the synchronisation, closed as a user does.
    void DismissNotice() {
        // Waits up to 5 s for the notice to appear, then presses its OK as a user would.
        CSuccesUpDownDlg& notice = V().NoticeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible(), 5000);
        QTest::mouseClick(notice.findChild<QPushButton*>(QStringLiteral("noticeOk")), Qt::LeftButton);
    }

    CSimDevice Device;
    CSimServer Server;
    std::unique_ptr<CCorvanView> Viewed;
    std::unique_ptr<CMainFrame> Frame;
};

TEST_F(ConnectedFixture, ConnectFillsNamesProgramLabelAndStripsAndTurnsTheLampGreen) {
    // After sync, the strips show the device's names, source 2 as both boxes checked, and Out4 as
    // POL-. The lamp is green and steady.
    Connect();
    EXPECT_EQ(Child<QLineEdit>(QStringLiteral("moduleEdit"))->text(), QStringLiteral("Hall A"));
    EXPECT_EQ(Child<QLineEdit>(QStringLiteral("programName"))->text(), QStringLiteral("Speech"));
    EXPECT_EQ(Child<QLabel>(QStringLiteral("programLabel"))->text(), QStringLiteral("Program(1):"));
    EXPECT_EQ(Child<QLineEdit>(QStringLiteral("name_Out2"))->text(), QStringLiteral("Sub"));
    EXPECT_EQ(Child<QLineEdit>(QStringLiteral("name_CHA"))->text(), QStringLiteral("Mic"));
    EXPECT_TRUE(Child<QCheckBox>(QStringLiteral("sourceA_Out2"))->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(QStringLiteral("sourceB_Out2"))->isChecked());
    EXPECT_EQ(Child<QPushButton>(QStringLiteral("pol_Out4"))->text(), QStringLiteral("POL-"));
    EXPECT_EQ(Child<QPushButton>(QStringLiteral("connectButton"))->text(), QStringLiteral("Connecting"));
    EXPECT_EQ(Child<CDynamicLED>(QStringLiteral("linkLamp"))->Colour(), CDynamicLED::LedColour::Green);
    EXPECT_TRUE(Child<CDynamicLED>(QStringLiteral("linkLamp"))->Steady()) << "nothing is being transferred";
    EXPECT_TRUE(State.LinkIsNetwork);
    // Status polls follow and reach the meters.
    Device.ClearReceivedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(
        !Device.ReceivedFrames().empty() && Device.ReceivedFrames().back()[3] == TypeStatus, 5000);
}

TEST_F(ConnectedFixture, LinkSwitchWithAnOpenLinkQueuesTheSecondChannelsWholeFrameOnce) {
    // With the link open, switching linkInputs on both copies CHA's gain 333 to CHB and queues
    // exactly one frame, equal to what BuildInputStoreFrame builds from the document.
    Connect();
    CAudio_Data& d = Doc.Device();
    d.Input(0).SetGain(333);
    CCommand& cmd = V().GetSession().Command();
    const int before = cmd.Queue().Count();
    QTest::mouseClick(Child<QPushButton>(QStringLiteral("linkInputs")), Qt::LeftButton);
    EXPECT_EQ(d.Input(1).Gain(), 333);
    ASSERT_EQ(cmd.Queue().Count(), before + 1);
    EXPECT_EQ(cmd.Queue().At(before).Bytes, BuildInputStoreFrame(d, 0, 1));
}

// Every connect recalls program 0 a second or more after the link opens; an
// editor page opened meanwhile shows what the device sent once it arrives,
// caption too, and steps from there.
TEST_F(ConnectedFixture, AnEditorOpenAcrossAConnectShowsWhatTheDeviceSent) {
    // The device holds 460 while the document still has its fresh value, so the editor first shows
    // 0.0 and later 6.0. With 400 as 0.0, the numbers give 10 codes per dB.
    Device.Program(0).Output(1).SetGain(460); // +6.0 dB
    // Switching linkOut12 on before connecting makes the editor open for the Out1&&2 pair, so the
    // later caption change shows that the refresh released the link.
    QTest::mouseClick(Child<QPushButton>(QStringLiteral("linkOut12")), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(ChooseNetwork(V(), State));
    // The editor is opened right after choosing the network, before AwaitSync, so it is on screen
    // when program 0 arrives.
    QTest::mouseClick(Child<QPushButton>(QStringLiteral("gain_Out2")), Qt::LeftButton);
    COutPutDlg* editor = V().OutputEditor();
    ASSERT_NE(editor, nullptr);
    auto* box = editor->findChild<CNumEdit*>(QStringLiteral("gainBox"));
    auto* bar = editor->findChild<QScrollBar*>(QStringLiteral("gainScroll"));
    ASSERT_TRUE(box && bar);
    ASSERT_EQ(box->text(), QStringLiteral("0.0")) << "opened before the device's program arrived";
    ASSERT_EQ(editor->windowTitle(), QStringLiteral("Out1&&2"));

    AwaitSync();
    EXPECT_EQ(Doc.Device().Output(1).Gain(), 460);
    EXPECT_EQ(box->text(), QStringLiteral("6.0"));
    // The bar runs inverted: its value is 520 minus the gain code, so 460 gives 60.
    EXPECT_EQ(bar->value(), 520 - 460);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Out2")) << "the refresh released the link";

    // One click on the bar's upper arrow: +6.1 dB reaches the device.
    DismissNotice();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // A point 2 pixels from the top hits the upper arrow. One click lowers the bar value to 59,
    // which is gain code 461, shown as 6.1.
    const QPoint up(bar->width() / 2, 2);
    WindowPress(bar, up);
    WindowRelease(bar, up);
    EXPECT_EQ(box->text(), QStringLiteral("6.1"));
    QTRY_COMPARE_WITH_TIMEOUT(Device.Program(0).Output(1).Gain(), 461, 5000);
    // Out1 keeps 400 because the refresh released the link, so the step was not mirrored.
    EXPECT_EQ(Device.Program(0).Output(0).Gain(), 400) << "the link is off";
}

TEST_F(ConnectedFixture, ModuleNameIsSentToTheDevice) {
    Connect();
    DismissNotice();
    auto* module = Child<QLineEdit>(QStringLiteral("moduleEdit"));
    // The window is activated first so that the key clicks reach the focused edit.
    V().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&V()));
    module->setFocus();
    module->selectAll();
    QTest::keyClicks(module, QStringLiteral("Stage 2"));
    Child<QLineEdit>(QStringLiteral("name_CHA"))->setFocus();
    // Polls up to 5 s for the device's own copy of the module name.
    QTRY_COMPARE_WITH_TIMEOUT(Device.Name(DeviceNameIndex), std::string("Stage 2"), 5000);
}

// Closing the window must not lose an edit still on its way to the device.
TEST_F(ConnectedFixture, ClosingTheWindowFirstSendsWhatIsStillMarked) {
    UseMainWindow();
    Connect();
    // Edits made straight in the document after sync are marked but not yet sent, so close must
    // flush them.
    Doc.Device().Output(2).SetGain(250);
    Doc.Device().Input(1).SetName("Late");
    // close returns false while the frame flushes. It disables the view and then hides itself
    // within FlushLimitMs.
    EXPECT_FALSE(Frame->close()) << "the window waits for the link";
    EXPECT_TRUE(Frame->isVisible());
    EXPECT_TRUE(Frame->Flushing());
    EXPECT_FALSE(Frame->View().isEnabled()) << "no more edits while it waits";
    QTRY_VERIFY_WITH_TIMEOUT(!Frame->isVisible(), CMainFrame::FlushLimitMs + 2000);
    EXPECT_EQ(Device.Program(0).Output(2).Gain(), 250);
    EXPECT_EQ(Device.Program(0).Input(1).Name(), "Late");
}

// A name typed and not yet taken when the window closes is taken and sent.
TEST_F(ConnectedFixture, ClosingTheWindowTakesANameStillBeingTyped) {
    UseMainWindow();
    Connect();
    // Waiting for Settled means nothing from the sync is still pending, so the only thing to send
    // at close is the typed name.
    QTRY_VERIFY_WITH_TIMEOUT(V().GetSession().Settled(), 5000);
    DismissNotice();
    auto* name = Child<QLineEdit>(QStringLiteral("name_Out3"));
    Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Fill"));
    // The name was never committed by a focus change; close itself takes it, sends it, and then
    // closes.
    EXPECT_FALSE(Frame->close()) << "the typed name is on its way";
    QTRY_VERIFY_WITH_TIMEOUT(!Frame->isVisible(), CMainFrame::FlushLimitMs + 2000);
    EXPECT_EQ(Device.Program(0).Output(2).Name(), "Fill");
}

TEST_F(ConnectedFixture, ClosingWithNothingToSendClosesAtOnce) {
    UseMainWindow();
    // Without a link, close succeeds at once; a second frame is then made and connected.
    EXPECT_TRUE(Frame->close()) << "no link";
    UseMainWindow();
    Connect();
    QTRY_VERIFY_WITH_TIMEOUT(V().GetSession().Settled(), 5000);
    // Once the session has settled with nothing marked, close also succeeds at once.
    EXPECT_TRUE(Frame->close());
}

TEST_F(ViewFixture, ARefusedConnectionSaysSoAndStaysClosed) {
    quint16 port = 0;
    {
        QTcpServer probe; // a port that was free a moment ago and has no listener now
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        // The probe closes at the end of the block, leaving a port with no listener.
        port = probe.serverPort();
    }
    DriverSettings driver;
    driver.Network.Port = port;
    CCorvanView view(State, Doc, driver);
    view.InitialUpdate(Work.path());
    view.show();
    ASSERT_NO_FATAL_FAILURE(ChooseNetwork(view, State));
    // The refusal arrives asynchronously, so the test waits up to 10 s for the single message box.
    QTRY_COMPARE_WITH_TIMEOUT(OpenBoxes(QStringLiteral("message")).size(), std::size_t{1}, 10000);
    EXPECT_EQ(OpenBoxes(QStringLiteral("message"))[0]->text(), QStringLiteral("Unable to Open NetWork"));
    EXPECT_FALSE(view.GetSession().IsOpen());
    // The button is back to UnConnect and the lamp is red, which is the form's closed state.
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("connectButton"))->text(),
              QStringLiteral("UnConnect"));
    EXPECT_EQ(view.findChild<CDynamicLED*>(QStringLiteral("linkLamp"))->Colour(),
              CDynamicLED::LedColour::Red);
}

TEST_F(ViewFixture, APortThatCannotBeOpenedIsAnErrorAndStaysClosed) {
    // The port list is replaced by one entry whose device path does not exist, so choosing comOk
    // tries to open a port that fails.
    View.SetPortSource([] {
        return std::vector<SerialPortEntry>{MakeSerialPortEntry(
            QStringLiteral("ttyQB760missing"), QStringLiteral("/dev/ttyQB760missing"), true, {})};
    });
    ASSERT_NO_FATAL_FAILURE(ChooseConnection(View, QStringLiteral("comOk")));
    QTRY_COMPARE_WITH_TIMEOUT(OpenBoxes(QStringLiteral("message")).size(), std::size_t{1}, 5000);
    QMessageBox* box = OpenBoxes(QStringLiteral("message"))[0];
    EXPECT_EQ(box->text(), QStringLiteral("Unable to open COM-port"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_FALSE(View.GetSession().IsOpen());
    EXPECT_EQ(Btn(QStringLiteral("connectButton"))->text(), QStringLiteral("UnConnect"));
}

struct QuestionCase {
    QMessageBox::StandardButton Answer;
    friend void PrintTo(const QuestionCase& c, std::ostream* os) {
        *os << (c.Answer == QMessageBox::Ok ? "OK" : "Cancel");
    }
};

class ProgramChangeTest : public ConnectedFixture, public ::testing::WithParamInterface<QuestionCase> {};

// Cancel closes the link; OK opens the program manager, and closing that
// without a store closes the link too.
TEST_P(ProgramChangeTest, AsksOnceAndCloses) {
    Connect();
    // ChangeProgramAtNextStatus makes the simulated device report program 2 in a later status
    // reply, and the view answers with the save question.
    Device.ChangeProgramAtNextStatus(2);
    QTRY_COMPARE_WITH_TIMEOUT(OpenBoxes(QStringLiteral("saveQuestion")).size(), std::size_t{1}, 5000);
    // Time passes with the question open: it is not asked again.
    QTest::qWait(400);
    // Status polls keep arriving during the 400 ms wait, yet only one question box may be open.
    const auto boxes = OpenBoxes(QStringLiteral("saveQuestion"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Do you want to save the data?"));
    EXPECT_TRUE(V().GetSession().IsOpen());
    QTest::mouseClick(boxes[0]->button(GetParam().Answer), Qt::LeftButton);
    // With OK, the link stays open while the program manager is shown. Closing the manager without
    // a store ends the link, reaching the same end state as Cancel.
    if (GetParam().Answer == QMessageBox::Ok) {
        ASSERT_NE(V().ProgramManager(), nullptr);
        EXPECT_TRUE(V().GetSession().IsOpen());
        V().ProgramManager()->close();
    }
    EXPECT_FALSE(V().GetSession().IsOpen());
    // ProgramChangeClose is clear again once the link has closed.
    EXPECT_FALSE(State.ProgramChangeClose);
    EXPECT_EQ(Child<QPushButton>(QStringLiteral("connectButton"))->text(), QStringLiteral("UnConnect"));
    EXPECT_EQ(Child<CDynamicLED>(QStringLiteral("linkLamp"))->Colour(), CDynamicLED::LedColour::Red);
    // The meters are cleared along with the close.
    EXPECT_EQ(Child<CSLamp>(QStringLiteral("meter_CHA"))->LitCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramChangeTest,
                         ::testing::Values(QuestionCase{QMessageBox::Ok}, QuestionCase{QMessageBox::Cancel}));

TEST_F(ConnectedFixture, DisconnectWithCancelClosesWithoutSendingAnything) {
    Connect();
    // Pressing connectButton while connected opens the save question before the click returns, so
    // the box is found with no wait.
    QTest::mouseClick(Child<QPushButton>(QStringLiteral("connectButton")), Qt::LeftButton);
    const auto boxes = OpenBoxes(QStringLiteral("saveQuestion"));
    ASSERT_EQ(boxes.size(), 1u);
    int sent = 0;
    // The trace is set after the question opens and counts only sent frames, so it measures what
    // Cancel triggers.
    V().Driver().SetTrace([&sent](bool isSent, std::span<const std::uint8_t>) { sent += isSent ? 1 : 0; });
    QTest::mouseClick(boxes[0]->button(QMessageBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(V().GetSession().IsOpen());
    // 300 ms gives any late frame time to go out before counting; the driver must also have
    // stopped ticking.
    QTest::qWait(300);
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(V().Driver().IsTicking());
}
// A row of the notice table: which notice is shown, whether OK or the close box closes it, and
// which armed flags are expected afterwards.
struct NoticeCase {
    NoticeKind Kind;
    bool ByOk;
    bool UpArmed;
    bool DownArmed;
    friend void PrintTo(const NoticeCase& c, std::ostream* os) {
        *os << (c.Kind == NoticeKind::Upload ? "upload" : "download")
            << (c.ByOk ? " closed by OK" : " closed by close box");
    }
};

class NoticeTest : public ConnectedFixture, public ::testing::WithParamInterface<NoticeCase> {};

// The upload notice follows the recall after connecting; a download notice
// follows a store. Both shown disarmed, so what closing re-arms is visible.
TEST_P(NoticeTest, ClosingReArmsByTheRules) {
    const NoticeCase c = GetParam();
    Connect();
    CSuccesUpDownDlg& notice = V().NoticeWindow();
    QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible(), 5000);
    // The upload notice from the sync is closed with OK; storing program 0 then brings up the
    // download notice in the same window.
    if (c.Kind == NoticeKind::Download) {
        QTest::mouseClick(notice.findChild<QPushButton*>(QStringLiteral("noticeOk")), Qt::LeftButton);
        V().GetSession().StoreProgramToDevice(0);
        QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible(), 5000);
    }
    EXPECT_EQ(notice.Message(), CSuccesUpDownDlg::Text(c.Kind));
    EXPECT_TRUE(State.NoticeOpen);
    EXPECT_TRUE(notice.windowFlags() & Qt::WindowStaysOnTopHint);
    // Both flags are cleared just before closing, so whatever is set afterwards was set by the
    // close itself.
    State.UpNoticeArmed = State.DownNoticeArmed = false;
    if (c.ByOk)
        QTest::mouseClick(notice.findChild<QPushButton*>(QStringLiteral("noticeOk")), Qt::LeftButton);
    else
        notice.close();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(State.NoticeOpen);
    // By the table, the close box re-arms only the flag of the notice's own kind, and OK re-arms
    // both.
    EXPECT_EQ(State.UpNoticeArmed, c.UpArmed);
    EXPECT_EQ(State.DownNoticeArmed, c.DownArmed);
}

INSTANTIATE_TEST_SUITE_P(Rules, NoticeTest,
                         ::testing::Values(NoticeCase{NoticeKind::Download, false, false, true},
                                           NoticeCase{NoticeKind::Upload, false, true, false},
                                           NoticeCase{NoticeKind::Download, true, true, true},
                                           NoticeCase{NoticeKind::Upload, true, true, true}));

} // namespace
