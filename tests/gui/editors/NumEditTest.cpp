#include <gtest/gtest.h>

#include <QMessageBox>
#include <QSignalSpy>

#include <vector>

#include "EditorRig.h"
#include "NumEdit.h"

namespace {

// How an owner sets up a box for one kind of parameter.
struct BoxKind {
    const char* Name;
    DisplayMode Mode;
    int Min;
    int Max;
    double Step;
    double Offset;
};

constexpr BoxKind DelayMs{"delay ms", ModeDelayMs, 0, 3799, 0, 0};
constexpr BoxKind DelayCm{"delay cm", ModeDelayCm, 0, 3799, 0, 0};
constexpr BoxKind DelayFt{"delay ft", ModeDelayFt, 0, 3799, 0, 0};
constexpr BoxKind EqFreq{"EQ frequency", ModeEqFreq, 20, 20000, 0, 0};
constexpr BoxKind LowShelfFreq{"low shelf frequency", ModeEqFreq, 20, 2000, 0, 0};
constexpr BoxKind HighPass{"high-pass frequency", ModeHighPassFreq, 20, 20000, 0, 0};
constexpr BoxKind LowPass{"low-pass frequency", ModeLowPassFreq, 20, 20000, 0, 0};
constexpr BoxKind Attack{"attack", ModeAttack, 0, 106, 0, 0};
constexpr BoxKind Release{"release", ModeRelease, 0, 5, 0, 0};
constexpr BoxKind Bandwidth{"bandwidth", ModeBandwidth, 0, 295, 0, 0};
constexpr BoxKind Gain{"channel gain", ModeLinear, 0, 520, 0.1, 40};
constexpr BoxKind EqGain{"EQ gain", ModeLinear, 0, 450, 0.1, 30};
constexpr BoxKind LimThreshold{"limiter threshold", ModeLinear, 0, 400, 0.1, 20};
constexpr BoxKind GateThreshold{"gate threshold", ModeLinearInt, 0, 120, 1, 120};

void SetUpBox(CNumEdit& box, const BoxKind& kind, int code) {
    box.SetRange(kind.Min, kind.Max);
    box.SetStep(kind.Step);
    box.SetOffset(kind.Offset);
    box.SetMode(kind.Mode);
    box.SetValue(code);
}

struct TypedCase {
    const BoxKind* Kind;
    int Start;
    const char* Typed;
    int Code;          // the code held afterwards
    const char* Shown; // the text afterwards
    bool OutOfRange;
};

// What a box holds and shows after typed text and a focus loss.
const std::vector<TypedCase> TypedCases = {
    {&DelayMs, 0, "150", 1950, "150.0", false},
    {&DelayMs, 0, "50", 1400, "50.00", false},
    {&DelayMs, 0, "0.29", 29, "0.29", false}, // on a step: that step, not one below
    {&DelayMs, 0, "10.1", 1001, "10.10", false},
    {&DelayMs, 0, "1999", 3799, "1999.0", false},
    {&DelayMs, 0, "12 ms", 1020, "12.00", false},
    {&DelayMs, 700, "2000", 700, "7.00", true},
    {&DelayMs, 700, "-1", 700, "7.00", true},
    {&DelayMs, 700, "abc", 700, "7.00", true},
    {&DelayCm, 0, "1720", 1400, "1720.00", false},
    {&DelayCm, 0, "70000", 3799, "68765.6", true}, // beyond the range: the far end, reported
    {&DelayCm, 100, "-5", 0, "0.000", true},
    {&DelayFt, 0, "56.43", 1400, "56.430", false},
    {&DelayFt, 0, "3000", 3799, "2256.1", true},
    {&EqFreq, 1000, "20", 20, "20", false},
    {&EqFreq, 1000, "1234.9", 1234, "1234", false},
    {&EqFreq, 1000, "20001", 1000, "1000", true},
    {&EqFreq, 1000, "19", 1000, "1000", true},
    {&LowShelfFreq, 1000, "2000", 2000, "2000", false},
    {&LowShelfFreq, 1000, "5000", 5000, "5000", false}, // the shelf range binds stepping only
    {&HighPass, 20, "OFF", 20, "OFF", false},           // left as typed
    {&HighPass, 20, "120", 120, "120", false},
    {&LowPass, 20000, "8000", 8000, "8000", false},
    {&LowPass, 20000, "30000", 20000, "20000", true},
    {&Attack, 0, "0.6", 3, "0.6", false}, // on a step: that step
    {&Attack, 0, "100", 106, "100", false},
    {&Attack, 0, "1.5", 7, "1", false},
    {&Attack, 10, "0.95", 10, "4", false}, // between the two pieces: nothing, silently
    {&Attack, 10, "105", 10, "4", true},
    {&Attack, 10, "0.2", 10, "4", true},
    {&Bandwidth, 0, "0.1", 5, "0.10", false},
    {&Bandwidth, 0, "3", 295, "3.00", false},
    {&Bandwidth, 10, "3.5", 10, "0.15", true},
    {&Bandwidth, 10, "0.01", 10, "0.15", true},
    {&Gain, 400, "12", 520, "12.0", false},
    {&Gain, 400, "-3.3", 367, "-3.3", false},
    {&Gain, 400, "-39.7", 3, "-39.7", false}, // on a step: that step
    {&Gain, 400, "-40", 0, "-40.0", false},
    {&Gain, 400, "12.05", 400, "0.0", true},
    {&Gain, 400, "13", 400, "0.0", true},
    {&Gain, 400, "-40.1", 400, "0.0", true},
    {&EqGain, 300, "15", 450, "15.0", false},
    {&EqGain, 300, "15.1", 300, "0.0", true},
    {&LimThreshold, 300, "-20", 0, "-20.0", false},
    {&LimThreshold, 300, "20.5", 300, "10.0", true},
    {&GateThreshold, 0, "-60", 60, "-60", false},
    {&GateThreshold, 0, "-60.7", 60, "-60", false},
    {&GateThreshold, 0, "0", 120, "0", false},
    {&GateThreshold, 60, "1", 60, "-60", true},
    {&GateThreshold, 60, "-121", 60, "-60", true},
    {&Release, 2, "xyz", 2, "xyz", false}, // the owner's text: never read
};

class NumEditTest : public EditorRig {
protected:
    void SetUp() override {
        EditorRig::SetUp();
        Box = new CNumEdit(&Window);
        Box->setGeometry(10, 10, 100, 20);
        ShowWindow();
    }
    CNumEdit* Box = nullptr;
};

TEST_F(NumEditTest, TypedTextIsTakenOnFocusLossOrRefusedWithTheMessage) {
    for (const TypedCase& c : TypedCases) {
        SCOPED_TRACE(std::string(c.Kind->Name) + " typed " + c.Typed);
        SetUpBox(*Box, *c.Kind, c.Start);
        Messages.clear();
        QSignalSpy committed(Box, &CNumEdit::Committed);
        TypeInto(Box, QString::fromLatin1(c.Typed));
        EXPECT_TRUE(Box->IsModified());
        LeaveBox();
        EXPECT_EQ(Box->GetValue(), c.Code);
        EXPECT_EQ(Box->text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(Messages, c.OutOfRange ? QStringList{QStringLiteral("Out of Range")} : QStringList{});
        // The owner hears of a changed code only.
        EXPECT_EQ(committed.count(), c.Code != c.Start ? 1 : 0);
    }
}

TEST_F(NumEditTest, GetValueReadsTypedTextSilentlyAndKeepsTheCodeForWhatItRefuses) {
    struct Case {
        const BoxKind* Kind;
        int Start;
        const char* Typed;
        int Code;
    };
    const Case cases[] = {
        {&Gain, 400, "-3.3", 367},      {&Gain, 400, "13", 400},       {&DelayMs, 5, "2000", 5},
        {&DelayCm, 5, "70000", 5},      {&DelayFt, 5, "56.43", 1400},  {&Attack, 10, "0.95", 10},
        {&HighPass, 100, "500", 500},   {&LowPass, 9000, "OFF", 9000}, {&LowShelfFreq, 100, "3000", 3000},
        {&GateThreshold, 0, "-1", 119}, {&Bandwidth, 0, "0.5", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind->Name) + " typed " + c.Typed);
        SetUpBox(*Box, *c.Kind, c.Start);
        Messages.clear();
        QSignalSpy committed(Box, &CNumEdit::Committed);
        TypeInto(Box, QString::fromLatin1(c.Typed));
        EXPECT_EQ(Box->GetValue(), c.Code);
        EXPECT_FALSE(Box->IsModified());
        EXPECT_TRUE(Messages.isEmpty());
        EXPECT_EQ(committed.count(), 0);
    }
}

TEST_F(NumEditTest, SetValueOutsideTheRangeIsIgnored) {
    SetUpBox(*Box, Gain, 400);
    Box->SetValue(521);
    Box->SetValue(-1);
    EXPECT_EQ(Box->GetValue(), 400);
    EXPECT_EQ(Box->text(), QStringLiteral("0.0"));
    Box->SetValue(520);
    EXPECT_EQ(Box->text(), QStringLiteral("12.0"));
}

TEST_F(NumEditTest, AFocusLossWithoutTypingTakesNothing) {
    // The feet text of code 1 reads back below the step; an untouched box
    // must not drift.
    SetUpBox(*Box, DelayFt, 1);
    QSignalSpy committed(Box, &CNumEdit::Committed);
    Box->setFocus();
    LeaveBox();
    EXPECT_EQ(Box->GetValue(), 1);
    EXPECT_EQ(committed.count(), 0);
}

TEST_F(NumEditTest, AValueShownByTheProgramReplacesTypingNotYetTaken) {
    SetUpBox(*Box, Gain, 400);
    TypeInto(Box, QStringLiteral("5"));
    Box->SetValue(300); // e.g. the page reloads after a drag on the graph
    EXPECT_FALSE(Box->IsModified());
    LeaveBox();
    EXPECT_EQ(Box->GetValue(), 300);
}

} // namespace

namespace {

// Without a recorder the message is a box with the program's caption, opened
// without waiting, over the box's window.
TEST(NumEditMessageBox, OutOfRangeOpensAMessageBoxCaptionedQB760) {
    GuiTestApp();
    QWidget window;
    window.resize(200, 80);
    auto* box = new CNumEdit(&window);
    box->setGeometry(10, 10, 80, 20);
    SetUpBox(*box, Gain, 400);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 40, 80, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("99"));
    other->setFocus();
    auto* message = window.findChild<QMessageBox*>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->windowTitle(), QStringLiteral("QB760"));
    EXPECT_EQ(message->text(), QStringLiteral("Out of Range"));
    EXPECT_EQ(box->text(), QStringLiteral("0.0"));
    message->close();
}

} // namespace
