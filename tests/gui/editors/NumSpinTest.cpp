#include <gtest/gtest.h>

#include <QSignalSpy>

#include "EditorRig.h"
#include "NumEdit.h"
#include "NumSpin.h"

namespace {

// A gain box (0 .. 520, -40.0 .. +12.0 dB) with its spin. The timers are set
// so far out that only the ticks a test calls happen.
class NumSpinTest : public EditorRig {
protected:
    static constexpr int Never = 24 * 3600 * 1000;

    void SetUp() override {
        EditorRig::SetUp();
        Box = new CNumEdit(&Window);
        Box->setGeometry(10, 10, 100, 22);
        Spin = new CNumSpin(&Window);
        Spin->SetBuddy(Box);
        Spin->SetRange(0, 520);
        Box->SetStep(0.1);
        Box->SetOffset(40);
        Box->SetMode(ModeLinear);
        Spin->SetRepeatInterval(Never);
        Spin->SetAutoRepeat(Never, Never);
        ASSERT_TRUE(Spin->SetPos(400));
        ShowWindow();
    }

    QPoint Arrow(int delta) const { return delta > 0 ? QPoint(8, 3) : QPoint(8, Spin->height() - 3); }
    void Press(int delta) { QTest::mousePress(Spin, Qt::LeftButton, {}, Arrow(delta)); }
    void Release(int delta) { QTest::mouseRelease(Spin, Qt::LeftButton, {}, Arrow(delta)); }

    CNumEdit* Box = nullptr;
    CNumSpin* Spin = nullptr;
};

TEST_F(NumSpinTest, SitsAtTheRightEndOfItsBuddy) {
    EXPECT_EQ(Spin->parentWidget(), Box->parentWidget());
    EXPECT_EQ(Spin->geometry().left(), Box->geometry().right() + 1);
    EXPECT_EQ(Spin->geometry().right(), 109);
    EXPECT_EQ(Spin->geometry().top(), Box->geometry().top());
    EXPECT_EQ(Box->GetMin(), 0);
    EXPECT_EQ(Box->GetMax(), 520);
}

TEST_F(NumSpinTest, StepsStayInsideTheRangeAndAnEndStepSaysNothing) {
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    ASSERT_TRUE(Spin->SetPos(519));
    Spin->Step(1);
    EXPECT_EQ(Spin->GetPos(), 520);
    EXPECT_EQ(Box->text(), QStringLiteral("12.0"));
    Spin->Step(1);
    EXPECT_EQ(Spin->GetPos(), 520);
    EXPECT_EQ(changed.count(), 1);

    ASSERT_TRUE(Spin->SetPos(0));
    Spin->Step(-1);
    EXPECT_EQ(Spin->GetPos(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(NumSpinTest, SetPosRefusesAPositionOutsideTheRange) {
    EXPECT_FALSE(Spin->SetPos(521));
    EXPECT_FALSE(Spin->SetPos(-1));
    EXPECT_EQ(Messages, (QStringList{QStringLiteral("Pos设定错误"), QStringLiteral("Pos设定错误")}));
    EXPECT_EQ(Spin->GetPos(), 400);
    EXPECT_EQ(Box->text(), QStringLiteral("0.0"));
}

TEST_F(NumSpinTest, ArrowKeysInTheBuddyStepAndTellTheOwnerAtOnce) {
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    Box->setFocus();
    QTest::keyClick(Box, Qt::Key_Up);
    QTest::keyClick(Box, Qt::Key_Up);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Spin->GetPos(), 402);
    EXPECT_EQ(Box->text(), QStringLiteral("0.2"));
    QTest::keyClick(Box, Qt::Key_Down);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(Box->GetValue(), 401);
}

TEST_F(NumSpinTest, AStepStartsFromTypedTextAndReportsItEvenAtAnEnd) {
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    TypeInto(Box, QStringLiteral("-6"));
    QTest::keyClick(Box, Qt::Key_Up);
    EXPECT_EQ(Spin->GetPos(), 341);
    EXPECT_EQ(Box->text(), QStringLiteral("-5.9"));
    EXPECT_EQ(changed.count(), 1);

    // Typed at the top: the step cannot move it, the typed value is still news.
    TypeInto(Box, QStringLiteral("12"));
    QTest::keyClick(Box, Qt::Key_Up);
    EXPECT_EQ(Spin->GetPos(), 520);
    EXPECT_EQ(changed.count(), 2);

    // A value the box took on its own counts too.
    TypeInto(Box, QStringLiteral("-6"));
    LeaveBox();
    Spin->Step(1);
    EXPECT_EQ(Spin->GetPos(), 341);
    Box->SetValue(100);
    Spin->Step(1);
    EXPECT_EQ(Spin->GetPos(), 101);
    EXPECT_EQ(changed.count(), 4);

    // Refused typing leaves the step where the box stood.
    ASSERT_TRUE(Spin->SetPos(520));
    TypeInto(Box, QStringLiteral("99"));
    QTest::keyClick(Box, Qt::Key_Down);
    EXPECT_EQ(Spin->GetPos(), 519);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(NumSpinTest, AClickOnAnArrowTellsTheOwnerOnceAtRelease) {
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    Press(1);
    EXPECT_TRUE(Spin->IsHeld());
    EXPECT_EQ(Box->text(), QStringLiteral("0.1"));
    EXPECT_EQ(changed.count(), 0);
    Release(1);
    EXPECT_FALSE(Spin->IsHeld());
    EXPECT_EQ(changed.count(), 1);

    Press(-1);
    Release(-1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Spin->GetPos(), 400);
}

// Holding an arrow: the box follows every auto-repeat step, the owner hears
// at most once a throttle tick and once more at release.
TEST_F(NumSpinTest, AHeldArrowIsToldAtMostOnceATickAndAtRelease) {
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    Press(1);
    for (int i = 0; i < 3; ++i)
        Spin->AutoRepeatTick();
    EXPECT_EQ(Box->text(), QStringLiteral("0.4"));
    EXPECT_EQ(changed.count(), 0);

    Spin->ThrottleTick();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Spin->GetPos(), 404);
    Spin->ThrottleTick(); // nothing new since
    EXPECT_EQ(changed.count(), 1);

    Spin->AutoRepeatTick();
    Spin->AutoRepeatTick();
    EXPECT_EQ(Box->text(), QStringLiteral("0.6"));
    EXPECT_EQ(changed.count(), 1);
    Release(1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Spin->GetPos(), 406);

    // After release the ticks are over.
    Spin->AutoRepeatTick();
    Spin->ThrottleTick();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Spin->GetPos(), 406);
}

TEST_F(NumSpinTest, AnArrowHeldAtTheEndOfTheRangeTellsNothing) {
    ASSERT_TRUE(Spin->SetPos(0));
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    Press(-1);
    Spin->AutoRepeatTick();
    Spin->ThrottleTick();
    Release(-1);
    EXPECT_EQ(Spin->GetPos(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(NumSpinTest, TheTimersAreWiredToTheTicks) {
    Spin->SetRepeatInterval(20);
    Spin->SetAutoRepeat(5, 5);
    QSignalSpy changed(Spin, &CNumSpin::Changed);
    Press(1);
    QTRY_VERIFY_WITH_TIMEOUT(Spin->GetPos() > 402 && changed.count() >= 1, 10000);
    Release(1);
    EXPECT_FALSE(Spin->IsHeld());
    EXPECT_EQ(Box->GetValue(), Spin->GetPos());
}

} // namespace
