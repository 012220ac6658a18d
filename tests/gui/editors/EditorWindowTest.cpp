#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ChCopy.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "EQDlg.h"
#include "EditorMessage.h"
#include "EditorWindow.h"
#include "FStatic.h"
#include "GraphPainter.h"
#include "NumEdit.h"
#include "NumSpin.h"
#include "XOverDlg.h"
#include "gui/GuiRig.h"

namespace {

constexpr int Out3 = 4, Out4 = 5;

// The main form with its editors, on a fresh document.
class EditorWindowTest : public ShownView {
protected:
    void SetUp() override {
        ShownView::SetUp();
        if (HasFatalFailure())
            return;
        Doc.Device().ClearAllMarks();
    }

    void Strip(const char* button, const char* channel) {
        Click(Btn(QString::fromLatin1(button) + QString::fromLatin1(channel)));
    }
    int GraphMode() { return View.Graph().ViewMode(); }
    CEQDlg* OutEq() { return View.OutputEditor()->findChild<CEQDlg*>(); }
    CXOverDlg* OutXover() { return View.OutputEditor()->findChild<CXOverDlg*>(); }
    void Type(CNumEdit* box, const char* text) {
        // The user clicks into the editor, which makes it the active window.
        // (A tool window counts as active with its owner; give it the focus itself.)
        QWidget* window = box->window();
        if (QApplication::activeWindow() != window) {
            QApplication::setActiveWindow(window);
            ASSERT_EQ(QApplication::activeWindow(), window);
        }
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The window's shortcut for a key, as the key press would trigger it.
    static void Key(QWidget* window, QKeyCombination key) {
        for (QShortcut* s : window->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
            if (s->key() == QKeySequence(key) && s->context() == Qt::WindowShortcut) {
                emit s->activated();
                return;
            }
        }
        ADD_FAILURE() << "no shortcut for " << qPrintable(QKeySequence(key).toString());
    }
    const CFilter& OutFilter(int out, int f) { return Doc.Device().Output(out).Eq().Filter(f); }

    QStringList Messages;
    ScopedEditorMessageSink Recorder{[this](QWidget*, const QString& text) { Messages << text; }};
};

TEST_F(EditorWindowTest, StripButtonsOpenTheRightPageAndTheGraphFollows) {
    Strip("delay_", "Out3");
    COutPutDlg* out = View.OutputEditor();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isVisible());
    EXPECT_EQ(out->Tabs().tabText(out->ShownPage()), QStringLiteral("Delay"));
    EXPECT_EQ(GraphMode(), ModeOutputCurve);
    EXPECT_EQ(View.Graph().OutputIndex(), 2);
    Strip("eq_", "Out3");
    EXPECT_EQ(View.OutputEditor(), out) << "the same window switches its tab";
    EXPECT_EQ(out->Tabs().tabText(out->ShownPage()), QStringLiteral("EQ"));
    EXPECT_EQ(GraphMode(), ModeOutputEq);
    EXPECT_EQ(out->windowTitle(), QStringLiteral("Out3"));

    // A tab chosen by the user is written back to the request.
    out->Tabs().setCurrentIndex(CCorvanView::OutXover);
    EXPECT_EQ(View.Request().Page, CCorvanView::OutXover);
    EXPECT_EQ(GraphMode(), ModeOutputXover);

    // An input request hides and drops the output editor.
    Strip("gain_", "CHB");
    ASSERT_NE(View.InputEditor(), nullptr);
    EXPECT_TRUE(View.InputEditor()->isVisible());
    EXPECT_EQ(View.OutputEditor(), nullptr);
    EXPECT_EQ(GraphMode(), ModeInputGain);
    EXPECT_EQ(View.Graph().InputIndex(), 1);
    // An output request hides the input editor, which stays known.
    Strip("limit_", "Out1");
    EXPECT_FALSE(View.InputEditor()->isVisible());
    EXPECT_TRUE(View.OutputEditor()->isVisible());
}

TEST_F(EditorWindowTest, TheInputGatePageKeepsTheGraphUnlessRefreshedWhereItIs) {
    Strip("gain_", "CHA");
    ASSERT_EQ(GraphMode(), ModeInputGain);
    View.InputEditor()->Tabs().setCurrentIndex(CCorvanView::InGate);
    EXPECT_EQ(GraphMode(), ModeInputGain);
    Strip("gate_", "CHA");
    EXPECT_EQ(GraphMode(), ModeOutputCurve);
}

TEST_F(EditorWindowTest, CaptionsFollowTheLinkFlags) {
    Strip("gain_", "Out2");
    EXPECT_EQ(View.OutputEditor()->windowTitle(), QStringLiteral("Out2"));
    Click(Btn(QStringLiteral("linkOut12")));
    EXPECT_EQ(View.OutputEditor()->windowTitle(), QStringLiteral("Out1&&2"));
    Strip("gain_", "Out4");
    EXPECT_EQ(View.OutputEditor()->windowTitle(), QStringLiteral("Out4"));
    Strip("gain_", "CHB");
    Click(Btn(QStringLiteral("linkInputs")));
    EXPECT_EQ(View.InputEditor()->windowTitle(), QStringLiteral("CHA&&B"));
}

TEST_F(EditorWindowTest, TheCloseBoxDropsTheOutputEditorAndTheNextRequestBuildsANewOne) {
    Strip("xover_", "Out2");
    QPointer<COutPutDlg> first = View.OutputEditor();
    first->close();
    EXPECT_EQ(GraphMode(), ModeOverview);
    EXPECT_EQ(View.OutputEditor(), nullptr);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    Strip("delay_", "Out2");
    ASSERT_NE(View.OutputEditor(), nullptr);
    EXPECT_EQ(View.OutputEditor()->ShownPage(), CCorvanView::OutDelay);
    // CH_Copy closes the editors before its dialog opens.
    bool closedFirst = false;
    QTimer::singleShot(0, [&] {
        closedFirst = View.OutputEditor() == nullptr && GraphMode() == ModeOverview;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CChCopy*>(w); c && c->isVisible())
                c->reject();
    });
    Click(Btn(QStringLiteral("chCopyButton")));
    EXPECT_TRUE(closedFirst);
}

TEST_F(EditorWindowTest, EqPageTypesShelvesAndBypass) {
    Strip("eq_", "CHA");
    auto* inEq = View.InputEditor()->findChild<CEQDlg*>();
    ASSERT_NE(inEq, nullptr);
    EXPECT_EQ(inEq->Controls(0).Type->count(), 1) << "input bands are peaking bands only";
    Strip("eq_", "Out1");
    CEQDlg* eq = OutEq();
    ASSERT_NE(eq, nullptr);
    const CEQDlg::Band& b = eq->Controls(1);
    ASSERT_EQ(b.Type->count(), 3);

    Type(b.Freq, "5000");
    EXPECT_TRUE(View.OutputEditor()->isVisible()) << "Enter closes nothing";
    ASSERT_EQ(OutFilter(0, 1).Freq(), 5000);
    b.Type->setCurrentIndex(1); // "Lo", chosen by the user
    emit b.Type->activated(1);
    EXPECT_EQ(OutFilter(0, 1).Type(), CFilter::LowShelf);
    EXPECT_EQ(OutFilter(0, 1).Freq(), 2000);
    EXPECT_EQ(b.FreqSpin->GetRange(), std::make_pair(20, 2000));
    EXPECT_FALSE(b.Bandwidth->isVisible());
    EXPECT_TRUE(b.Slope->isVisible());
    EXPECT_EQ(b.BandwidthLabel->text(), QStringLiteral("dB"));
    // Typed, a low shelf may sit above 2 kHz.
    Type(b.Freq, "5000");
    EXPECT_EQ(OutFilter(0, 1).Freq(), 5000);
    EXPECT_TRUE(Messages.isEmpty()) << qPrintable(Messages.join(','));

    // 0.0 dB bypasses, and the box cannot take it out of bypass.
    const CEQDlg::Band& g = eq->Controls(2);
    Type(g.Gain, "0");
    EXPECT_EQ(g.On->text(), QStringLiteral("Bypass")) << "the gain it had: nothing changes";
    g.On->click();
    EXPECT_EQ(OutFilter(0, 2).Bypass(), 1);
    EXPECT_TRUE(g.On->isChecked());
    EXPECT_EQ(g.On->text(), QStringLiteral("Bypass"));
    // -3 dB: On; the box bypasses it with the gain kept, and back.
    Type(g.Gain, "-3");
    EXPECT_EQ(g.On->text(), QStringLiteral("On"));
    EXPECT_EQ(OutFilter(0, 2).GainCode(), 270);
    g.On->click();
    EXPECT_EQ(g.On->text(), QStringLiteral("ByPass"));
    EXPECT_EQ(g.Gain->text(), QStringLiteral("0.0"));
    EXPECT_EQ(OutFilter(0, 2).GainCode(), 270);
    EXPECT_EQ(OutFilter(0, 2).Bypass(), 1);
    g.On->click();
    EXPECT_EQ(g.Gain->text(), QStringLiteral("-3.0"));
    EXPECT_EQ(OutFilter(0, 2).Bypass(), 0);
}

// The program's own captions: "Bypass" when the page is refreshed, "ByPass"
// after a gain change, a click of the box and a drag on the graph.
TEST_F(EditorWindowTest, TheBypassCaptionsAreTheProgramsOwn) {
    Strip("eq_", "Out1");
    const CEQDlg::Band& b = OutEq()->Controls(1);
    EXPECT_EQ(b.On->text(), QStringLiteral("Bypass")) << "a fresh band, refreshed";
    Type(b.Gain, "-3");
    ASSERT_EQ(b.On->text(), QStringLiteral("On"));
    Type(b.Gain, "0");
    EXPECT_EQ(b.On->text(), QStringLiteral("ByPass")) << "gain change";
    View.OutputEditor()->Refresh();
    EXPECT_EQ(b.On->text(), QStringLiteral("Bypass")) << "refresh";
    Type(b.Gain, "-3");
    b.On->click();
    EXPECT_EQ(b.On->text(), QStringLiteral("ByPass")) << "toggle";
    View.OutputEditor()->Refresh();
    View.OutputEditor()->GraphFilterChanged(1);
    EXPECT_EQ(b.On->text(), QStringLiteral("ByPass")) << "reload after a drag";
}

TEST_F(EditorWindowTest, LinkedOutputsFollowEveryBandEdit) {
    Click(Btn(QStringLiteral("linkOut34")));
    Strip("eq_", "Out4");
    const CEQDlg::Band& b = OutEq()->Controls(2);
    Type(b.Freq, "800");
    Type(b.Gain, "4.5");
    Type(b.Bandwidth, "1.5");
    for (int out : {2, 3}) {
        EXPECT_EQ(OutFilter(out, 2).Freq(), 800) << out;
        EXPECT_EQ(OutFilter(out, 2).GainCode(), 345) << out;
        EXPECT_EQ(OutFilter(out, 2).BandwidthCode(), 145) << out;
    }
    EXPECT_EQ(OutFilter(0, 2).Freq(), OutFilter(1, 2).Freq());
    EXPECT_NE(OutFilter(0, 2).Freq(), 800) << "Out1 follows LinkOut12, which is off";
    (void)Out3;
    (void)Out4;
}

TEST_F(EditorWindowTest, CrossoverKeepsItsOrderAndAlignmentsActAsOneChoice) {
    Click(Btn(QStringLiteral("linkOut12")));
    Strip("xover_", "Out1");
    CXOverDlg* x = OutXover();
    ASSERT_NE(x, nullptr);
    Type(x->Controls(1).Freq, "1000");
    EXPECT_EQ(OutFilter(0, 7).Freq(), 1000);
    EXPECT_EQ(OutFilter(1, 7).Freq(), 1000);
    Type(x->Controls(0).Freq, "2000");
    EXPECT_EQ(OutFilter(0, 6).Freq(), 20) << "a high-pass above the low-pass is refused";
    EXPECT_EQ(x->Controls(0).Freq->text(), QStringLiteral("20"));
    Type(x->Controls(0).Freq, "1000");
    EXPECT_EQ(OutFilter(0, 6).Freq(), 1000) << "equal is allowed";

    Click(x->Controls(1).AlignButtons[0]); // L_R
    EXPECT_EQ(OutFilter(0, 7).XoverType(), 0);
    EXPECT_EQ(OutFilter(1, 7).XoverType(), 0);
    EXPECT_TRUE(x->Controls(1).AlignButtons[0]->isChecked());
    EXPECT_FALSE(x->Controls(1).AlignButtons[2]->isChecked());
    EXPECT_FALSE(x->Controls(1).AlignButtons[1]->isChecked());
    // The slope already chosen is still sent.
    Doc.Device().ClearAllMarks();
    emit x->Controls(1).Slope->activated(x->Controls(1).Slope->currentIndex());
    EXPECT_TRUE(OutFilter(0, 7).Dirty());
}

TEST_F(EditorWindowTest, ChannelCopyCopiesWithBothOkButtonsAndStaysOpen) {
    Doc.Device().Input(0).SetGain(123);
    Doc.Device().Output(0).SetPolarity(1);
    Doc.Device().Output(0).SetDelay(77);
    Doc.Device().Output(1).SetName("Keep");
    CChCopy* dialog = nullptr;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CChCopy*>(w); c && c->isVisible())
                dialog = c;
        ASSERT_NE(dialog, nullptr);
        Click(dialog->findChild<QPushButton*>(QStringLiteral("inputOk")));
        Click(dialog->findChild<QPushButton*>(QStringLiteral("outputOk")));
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    Click(Btn(QStringLiteral("chCopyButton")));
    EXPECT_EQ(Doc.Device().Input(1).Gain(), 123);
    EXPECT_EQ(Doc.Device().Output(1).Delay(), 77);
    EXPECT_EQ(Doc.Device().Output(1).Name(), "Keep");
    EXPECT_EQ(Btn(QStringLiteral("pol_Out2"))->text(), QStringLiteral("POL-"));
}

} // namespace

namespace {

TEST_F(EditorWindowTest, UndoAndRedoInTheEditorAndTheMainWindow) {
    Click(Btn(QStringLiteral("linkOut12")));
    Strip("eq_", "Out1");
    const CEQDlg::Band& b = OutEq()->Controls(3);
    Type(b.Gain, "-6");
    Type(b.Freq, "500");
    ASSERT_EQ(OutFilter(0, 3).Freq(), 500);
    ASSERT_EQ(OutFilter(1, 3).GainCode(), 240);
    Doc.Device().ClearAllMarks();
    // Ctrl+Z in the editor: the frequency goes back on both linked outputs,
    // the box shows it and the bands are marked for the device.
    Key(View.OutputEditor(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(OutFilter(0, 3).Freq(), 20);
    EXPECT_EQ(OutFilter(1, 3).Freq(), 20);
    EXPECT_EQ(b.Freq->text(), QStringLiteral("20"));
    EXPECT_TRUE(OutFilter(0, 3).Dirty());
    EXPECT_TRUE(OutFilter(1, 3).Dirty());
    // Ctrl+Z in the main window takes back the gain; Ctrl+Y brings it back.
    Key(&View, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(OutFilter(0, 3).GainCode(), 300);
    EXPECT_EQ(OutFilter(0, 3).Bypass(), 1);
    Key(&View, Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(OutFilter(0, 3).GainCode(), 240);
    Key(View.OutputEditor(), Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(OutFilter(0, 3).Freq(), 500);
    EXPECT_EQ(b.Freq->text(), QStringLiteral("500"));
    // A strip's polarity is one step too.
    Click(Btn(QStringLiteral("pol_Out3")));
    Key(&View, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Doc.Device().Output(2).Polarity(), 0);
    EXPECT_EQ(Btn(QStringLiteral("pol_Out3"))->text(), QStringLiteral("POL+"));
}

// Undoing a link switch releases the pair: the button, the flag and the
// caption go back with the channel the switch had copied over.
TEST_F(EditorWindowTest, UndoingALinkSwitchReleasesThePair) {
    Doc.Device().Output(0).SetGain(350);
    Strip("gain_", "Out2");
    Click(Btn(QStringLiteral("linkOut12")));
    ASSERT_EQ(Doc.Device().Output(1).Gain(), 350);
    ASSERT_EQ(View.OutputEditor()->windowTitle(), QStringLiteral("Out1&&2"));
    Key(View.OutputEditor(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Doc.Device().Output(1).Gain(), 400);
    EXPECT_FALSE(State.LinkOut12);
    EXPECT_FALSE(Btn(QStringLiteral("linkOut12"))->isChecked());
    EXPECT_EQ(View.OutputEditor()->windowTitle(), QStringLiteral("Out2"));
    EXPECT_EQ(View.OutputEditor()->findChild<CNumEdit*>(QStringLiteral("gainBox"))->text(),
              QStringLiteral("0.0"));
    Key(&View, Qt::CTRL | Qt::Key_Y);
    EXPECT_TRUE(State.LinkOut12);
    EXPECT_TRUE(Btn(QStringLiteral("linkOut12"))->isChecked());
    EXPECT_EQ(View.OutputEditor()->windowTitle(), QStringLiteral("Out1&&2"));
    EXPECT_EQ(Doc.Device().Output(1).Gain(), 350);
    // Switched off and undone: linked again, the pair's edits follow.
    Click(Btn(QStringLiteral("linkOut12")));
    ASSERT_FALSE(State.LinkOut12);
    Key(&View, Qt::CTRL | Qt::Key_Z);
    EXPECT_TRUE(State.LinkOut12);
    EXPECT_TRUE(Btn(QStringLiteral("linkOut12"))->isChecked());
}

// An arrow key held in a value box repeats; the whole hold is one step, as a
// held mouse arrow is.
TEST_F(EditorWindowTest, AnArrowKeyHeldDownIsOneStep) {
    Strip("eq_", "Out1");
    CNumEdit* box = OutEq()->Controls(0).Gain;
    QWidget* window = box->window();
    QApplication::setActiveWindow(window);
    box->setFocus(Qt::OtherFocusReason);
    // As the window system reports a held key: presses and releases marked
    // as repeats between the first press and the last release.
    const auto key = [&](QEvent::Type type, bool repeat) {
        QTest::simulateEvent(window->windowHandle(), type == QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier,
                             QString(), repeat);
    };
    key(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        key(QEvent::KeyRelease, true);
        key(QEvent::KeyPress, true);
    }
    key(QEvent::KeyRelease, false);
    ASSERT_EQ(OutFilter(0, 0).GainCode(), 304) << "each repeat steps";
    // A second press is a step of its own.
    key(QEvent::KeyPress, false);
    key(QEvent::KeyRelease, false);
    ASSERT_EQ(OutFilter(0, 0).GainCode(), 305);
    View.Undo();
    EXPECT_EQ(OutFilter(0, 0).GainCode(), 304);
    View.Undo();
    EXPECT_EQ(OutFilter(0, 0).GainCode(), 300);
}

// A press on an arrow takes the text typed in another box: that box's value
// and the arrow's step are two steps, whether the box gives up its text as
// the press moves the focus (the same window) or while the arrow is held
// (another window, deactivated when the window system gets to it).
TEST_F(EditorWindowTest, AnArrowPressThatCommitsAnotherBoxMakesTwoSteps) {
    Strip("eq_", "Out1");
    CNumSpin* spin = OutEq()->Controls(1).GainSpin;
    const QPoint up(spin->width() / 2, spin->height() / 4);

    CNumEdit* typed = OutEq()->Controls(0).Gain;
    QApplication::setActiveWindow(typed->window());
    typed->setFocus(Qt::MouseFocusReason);
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("-6"));
    WindowPress(spin, up);
    WindowRelease(spin, up);
    QTest::qWait(0);
    ASSERT_EQ(OutFilter(0, 0).GainCode(), 240);
    ASSERT_EQ(OutFilter(0, 1).GainCode(), 301);

    QLineEdit* name = Find<QLineEdit>(QStringLiteral("name_Out3"));
    QApplication::setActiveWindow(&View);
    name->setFocus(Qt::MouseFocusReason);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Sub"));
    WindowPress(spin, up);
    QApplication::setActiveWindow(spin->window()); // the name is taken now
    WindowRelease(spin, up);
    QTest::qWait(0);
    ASSERT_EQ(Doc.Device().Output(2).Name(), "Sub");
    ASSERT_EQ(OutFilter(0, 1).GainCode(), 302);

    View.Undo();
    EXPECT_EQ(OutFilter(0, 1).GainCode(), 301);
    EXPECT_EQ(Doc.Device().Output(2).Name(), "Sub");
    View.Undo();
    EXPECT_EQ(Doc.Device().Output(2).Name(), "Out3");
    View.Undo();
    EXPECT_EQ(OutFilter(0, 1).GainCode(), 300);
    EXPECT_EQ(OutFilter(0, 0).GainCode(), 240);
    View.Undo();
    EXPECT_EQ(OutFilter(0, 0).GainCode(), 300);
}

TEST_F(EditorWindowTest, AnArrowHeldDownIsOneStep) {
    Strip("eq_", "Out2");
    const CEQDlg::Band& b = OutEq()->Controls(0);
    CNumSpin* spin = b.GainSpin;
    spin->SetRepeatInterval(24 * 3600 * 1000); // the test stands in for the throttle's timer
    const QPoint up(spin->width() / 2, spin->height() / 4);
    QTest::mousePress(spin, Qt::LeftButton, {}, up);
    for (int i = 0; i < 3; ++i) {
        spin->AutoRepeatTick();
        spin->AutoRepeatTick();
        spin->ThrottleTick(); // the owner hears a change, the device is sent it
    }
    spin->AutoRepeatTick();
    QTest::mouseRelease(spin, Qt::LeftButton, {}, up);
    QTest::qWait(0);
    const int held = OutFilter(1, 0).GainCode();
    ASSERT_GT(held, 300);
    View.Undo();
    EXPECT_EQ(OutFilter(1, 0).GainCode(), 300);
    View.Redo();
    EXPECT_EQ(OutFilter(1, 0).GainCode(), held);
}

} // namespace

namespace {

// A drag in the editor's graph goes through the edit layer: the linked
// partner follows, the page's boxes follow at the next notification, and the
// whole drag is one undo step.
TEST_F(EditorWindowTest, AGraphDragReachesThePartnerThePageAndTheHistoryAsOneStep) {
    Click(Btn(QStringLiteral("linkOut12")));
    Strip("eq_", "Out2");
    CFStatic& graph = View.Graph();
    ASSERT_EQ(GraphMode(), ModeOutputEq);
    const CFilter& band = OutFilter(1, 0); // fresh bands share one spot: the first is picked
    const GPoint c = band.MainHandle().Centre();
    const QPoint from(c.X, c.Y);
    const QPoint to = from + QPoint(60, -40);
    QTest::mouseMove(&graph, from);
    QTest::mousePress(&graph, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(&graph, from + (to - from) * i / 4);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, to);
    const int freq = OutFilter(1, 0).Freq();
    const int gain = OutFilter(1, 0).GainCode();
    ASSERT_NE(freq, 20);
    ASSERT_NE(gain, 300);
    EXPECT_EQ(OutFilter(0, 0).Freq(), freq) << "the linked partner follows";
    EXPECT_EQ(OutFilter(0, 0).GainCode(), gain);
    graph.NotifyTick(); // one 300 ms tick of the graph's notification
    EXPECT_EQ(OutEq()->Controls(0).Freq->text(), QString::number(freq));
    View.Undo();
    EXPECT_EQ(OutFilter(1, 0).Freq(), 20);
    EXPECT_EQ(OutFilter(0, 0).Freq(), 20);
    EXPECT_EQ(OutFilter(1, 0).GainCode(), 300);
    EXPECT_EQ(OutEq()->Controls(0).Freq->text(), QStringLiteral("20"));
}

// A box that blocks the window in the middle of a drag (the device switched
// programs and the save question opened) eats the release: the drag ends
// there, as one step, and undo is not refused afterwards.
TEST_F(EditorWindowTest, ABoxThatBlocksTheWindowEndsADrag) {
    Strip("eq_", "Out1");
    CFStatic& graph = View.Graph();
    const GPoint c = OutFilter(0, 0).MainHandle().Centre();
    const QPoint from(c.X, c.Y);
    // Onto the handle from elsewhere (the cursor may already be where an
    // earlier test left it, and a move to the same place is no move).
    WindowMove(&graph, from + QPoint(100, 40));
    WindowMove(&graph, from);
    WindowPress(&graph, from);
    WindowMove(&graph, from + QPoint(30, -20));
    ASSERT_NE(OutFilter(0, 0).Freq(), 20);
    ASSERT_TRUE(View.Editor().Steps().InGroup());
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("QB760"), QStringLiteral("?"),
                                QMessageBox::Ok, &View);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    EXPECT_FALSE(View.Editor().Steps().InGroup());
    WindowMove(&graph, from + QPoint(60, -40)); // blocked: nothing moves
    WindowRelease(&graph, from + QPoint(60, -40));
    box->close();
    const int dragged = OutFilter(0, 0).Freq();
    WindowMove(&graph, from + QPoint(90, 0)); // the button is up: no drag
    EXPECT_EQ(OutFilter(0, 0).Freq(), dragged);
    View.Undo();
    EXPECT_EQ(OutFilter(0, 0).Freq(), 20);
}
} // namespace
