// A spin arrow held with the mouse, on the path real input takes: through
// the window, where a modal box blocks the window and Qt drops the events
// that would end the hold. No recorder here: the boxes are the program's own.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>

#include "EQDlg.h"
#include "EditorMessage.h"
#include "EditorWindow.h"
#include "NumEdit.h"
#include "NumSpin.h"
#include "gui/GuiRig.h"

namespace {

class HeldArrowTest : public ShownView {
protected:
    void SetUp() override {
        ShownView::SetUp();
        if (HasFatalFailure())
            return;
        Click(Btn(QStringLiteral("eq_Out1")));
        ASSERT_NE(View.OutputEditor(), nullptr);
        Eq = View.OutputEditor()->findChild<CEQDlg*>();
        ASSERT_NE(Eq, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View.OutputEditor()));
        Doc.Device().ClearAllMarks();
    }

    // Band k's gain up-arrow, and the band's gain code.
    CNumSpin* Spin(int k) const { return Eq->Controls(k).GainSpin; }
    static QPoint Up(CNumSpin* s) { return {s->width() / 2, s->height() / 4}; }
    int Gain(int k) const { return Doc.Device().Output(0).Eq().Filter(k).GainCode(); }
    // Text typed into a box that keeps the focus: nothing taken yet.
    void TypeOnly(CNumEdit* box, const char* text) {
        QApplication::setActiveWindow(box->window());
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    static std::vector<QMessageBox*> Boxes() { return OpenBoxes(QStringLiteral("message")); }

    CEQDlg* Eq = nullptr;
};

// Band 1 refuses 99 when band 2's arrow takes the focus: the box that opens
// blocks the window, and the press that opened it steps nothing.
TEST_F(HeldArrowTest, APressThatOpensARefusalStartsNoHold) {
    TypeOnly(Eq->Controls(0).Gain, "99");
    CNumSpin* spin = Spin(1);
    WindowPress(spin, Up(spin));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0]->text(), OutOfRangeText);
    EXPECT_FALSE(spin->IsHeld());
    WindowRelease(spin, Up(spin)); // dropped: the window is blocked
    spin->AutoRepeatTick();
    spin->ThrottleTick();
    EXPECT_EQ(Gain(1), 300);
    EXPECT_EQ(Gain(0), 300);
    EXPECT_FALSE(View.Editor().Steps().InGroup());

    Boxes()[0]->close();
    // The next click steps once, and is one step to undo.
    WindowPress(spin, Up(spin));
    WindowRelease(spin, Up(spin));
    QTest::qWait(0);
    EXPECT_EQ(Gain(1), 301);
    EXPECT_FALSE(spin->IsHeld());
    EXPECT_FALSE(View.Editor().Steps().InGroup());
    View.Undo();
    EXPECT_EQ(Gain(1), 300);
}

// A box that opens over a held arrow ends the hold: what was stepped is told
// once, and no tick steps again, during the box or after it.
TEST_F(HeldArrowTest, ABoxThatBlocksTheWindowEndsTheHold) {
    CNumSpin* spin = Spin(2);
    spin->SetRepeatInterval(24 * 3600 * 1000); // the test stands in for the timers
    WindowPress(spin, Up(spin));
    ASSERT_TRUE(spin->IsHeld());
    spin->AutoRepeatTick();
    ASSERT_EQ(Gain(2), 300) << "a held arrow waits for its tick";
    ShowEditorMessage(Eq, OutOfRangeText);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(spin->IsHeld());
    EXPECT_EQ(Gain(2), 302);
    EXPECT_FALSE(View.Editor().Steps().InGroup());
    WindowRelease(spin, Up(spin));
    Boxes()[0]->close();
    spin->AutoRepeatTick();
    spin->ThrottleTick();
    EXPECT_EQ(Gain(2), 302);
    View.Undo();
    EXPECT_EQ(Gain(2), 300) << "the hold is one step";
}

// A release that went elsewhere (another widget had grabbed the mouse)
// still ends the hold: the next tick finds the button up.
TEST_F(HeldArrowTest, AHoldEndsWhenTheButtonIsNoLongerDown) {
    CNumSpin* spin = Spin(3);
    WindowPress(spin, Up(spin));
    ASSERT_TRUE(spin->IsHeld());
    QWidget* grabber = Find<QWidget>(QStringLiteral("moduleEdit"));
    grabber->grabMouse();
    WindowRelease(spin, Up(spin));
    grabber->releaseMouse();
    ASSERT_TRUE(spin->IsHeld()) << "the release went to the grabber";
    spin->AutoRepeatTick();
    EXPECT_FALSE(spin->IsHeld());
    spin->AutoRepeatTick();
    spin->ThrottleTick();
    EXPECT_EQ(Gain(3), 301) << "the press's own step, and nothing after the button went up";
    EXPECT_FALSE(View.Editor().Steps().InGroup());
}

// The page closes its edit group when it goes away or is refreshed, so undo
// is never refused for a hold that lost its release.
TEST_F(HeldArrowTest, HidingOrRefreshingThePageEndsItsHold) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "refreshed");
        Click(Btn(QStringLiteral("eq_Out1")));
        CNumSpin* spin = Spin(4);
        WindowPress(spin, Up(spin));
        ASSERT_TRUE(spin->IsHeld());
        if (hide)
            View.CloseEditors();
        else
            View.OutputEditor()->Refresh();
        EXPECT_FALSE(spin->IsHeld());
        EXPECT_FALSE(View.Editor().Steps().InGroup());
        if (!hide)
            WindowRelease(spin, Up(spin));
        Eq = View.OutputEditor() ? View.OutputEditor()->findChild<CEQDlg*>() : nullptr;
        if (!Eq) {
            Click(Btn(QStringLiteral("eq_Out1")));
            Eq = View.OutputEditor()->findChild<CEQDlg*>();
        }
    }
}

} // namespace
