#include "DataDefine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

// ---- Frequency grid ----

TEST(DataDefineGrid, HoldsRuleEntriesAndTheThirteenExceptions) {
    const auto& grid = FreqGrid();
    ASSERT_EQ(grid.size(), 241u);
    struct Case {
        int Index;
        double Hz;
    };
    const Case cases[] = {
        // On the rule: 0.1 Hz below 100 Hz, whole Hz from there on.
        {0, 19.7},
        {1, 20.3},
        {56, 99.2},
        {57, 102},
        {136, 1000},
        {239, 19585},
        // Exceptions.
        {72, 158},
        {76, 179},
        {99, 344},
        {105, 409},
        {137, 1030},
        {138, 1060},
        {139, 1090},
        {140, 1123},
        {142, 1190},
        {182, 3776},
        {217, 10374},
        {222, 11987},
        {240, 20000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(grid[static_cast<std::size_t>(c.Index)], c.Hz) << "index " << c.Index;
    for (std::size_t i = 1; i < grid.size(); ++i)
        EXPECT_LT(grid[i - 1], grid[i]) << "index " << i;
    EXPECT_EQ(&FreqGrid(), &grid);
}

// ---- Graph conversions ----

TEST(DataDefineGraph, FrequencyAxisEndsAtTwentyAndTwentyThousand) {
    for (int width : {300, 301, 302, 600, 871}) {
        const int perDecade = width / 3;
        SCOPED_TRACE(width);
        EXPECT_EQ(XToFreq(0, width), 20);
        EXPECT_EQ(XToFreq(3 * perDecade, width), 20000);
        EXPECT_EQ(XToFreq(perDecade, width), 200);
        EXPECT_EQ(XToFreq(-50, width), 20);
        EXPECT_EQ(XToFreq(width + 50, width), 20000);
        EXPECT_EQ(FreqToX(20, width), 0);
        EXPECT_EQ(FreqToX(2000, width), 2 * perDecade);
        EXPECT_EQ(FreqToX(20000, width), 3 * perDecade);
    }
    // Truncated, not rounded: 1000 Hz sits at 169.9 pixels, x = 20 at 31.7 Hz.
    EXPECT_EQ(FreqToX(1000, 300), 169);
    EXPECT_EQ(XToFreq(20, 300), 31);
}

TEST(DataDefineGraph, AGraphWithNoPixelADecadePutsEveryFrequencyAtZero) {
    for (int width : {0, 2})
        for (double freq : {20.0, 1000.0, 20000.0, 1e300, 1e-320})
            EXPECT_EQ(FreqToX(freq, width), 0) << width << " " << freq;
    EXPECT_EQ(FreqToX(20000, 3), 3);
}

TEST(DataDefineGraph, LevelAxis) {
    struct Case {
        double Db;
        int Height;
        int Y;
    };
    const Case toY[] = {
        {20, 300, 0},  {0, 300, 100}, {-40, 300, 300}, {-40, 299, 299},
        {0, 299, 100}, {10, 299, 50}, {15, 100, 8}, // 8.33 truncated
        {-1, 100, 35},                              // 35.0 + 0.5
    };
    for (const auto& c : toY)
        EXPECT_EQ(DbToY(c.Db, c.Height), c.Y) << c.Db << " dB, height " << c.Height;

    struct Back {
        int Y;
        int Height;
        double Db;
    };
    // Half a dB away from zero, so that truncation rounds to whole dB; zero itself goes down.
    const Back toDb[] = {
        {0, 300, 20.5}, {300, 300, -40.5}, {100, 300, -0.5}, {95, 300, 1.5}, {110, 300, -2.5}, {30, 120, 5.5},
    };
    for (const auto& c : toDb)
        EXPECT_DOUBLE_EQ(YToDb(c.Y, c.Height), c.Db) << "y " << c.Y << ", height " << c.Height;
}

TEST(DataDefineSpeed, ItIs344MetresASecondAtTheFixedTemperature) {
    EXPECT_EQ(SpeedOfSound(), 344.0);
    EXPECT_EQ(SpeedOfSound(TemperatureCode), 344.0);
    EXPECT_DOUBLE_EQ(SpeedOfSound(50), 331.4);
}

// ---- Linear scales ----

struct LinearTextCase {
    const char* Name;
    LinearScale Scale;
    int Mode;
    int Code;
    const char* Text;
};

TEST(DataDefineLinear, Texts) {
    const LinearTextCase cases[] = {
        {"gain min", GainScale, ModeLinear, 0, "-40.0"},
        {"gain unity", GainScale, ModeLinear, 400, "0.0"},
        {"gain max", GainScale, ModeLinear, 520, "12.0"},
        {"gain -3.0", GainScale, ModeLinear, 370, "-3.0"},
        {"eq gain zero", EqGainScale, ModeLinear, 300, "0.0"},
        {"eq gain max", EqGainScale, ModeLinear, 450, "15.0"},
        {"limiter default", LimThresholdScale, ModeLinear, 300, "10.0"},
        {"limiter zero", LimThresholdScale, ModeLinear, 200, "0.0"},
        {"gate min", GateThresholdScale, ModeLinearInt, 0, "-120"},
        {"gate max", GateThresholdScale, ModeLinearInt, 120, "0"},
        {"gate mid", GateThresholdScale, ModeLinearInt, 70, "-50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinearText(c.Scale, c.Mode, c.Code), c.Text) << c.Name;
    EXPECT_NEAR(LinearValue(GainScale, ModeLinear, 367), -3.3, 1e-9);
    EXPECT_EQ(LinearValue(GateThresholdScale, ModeLinearInt, 70), -50.0);
}

// Tenths written out with integer arithmetic, to check every code's text
// (and that none of them comes out as "-0.0").
std::string TenthsText(int tenths) {
    const std::string sign = tenths < 0 ? "-" : "";
    const int a = std::abs(tenths);
    return sign + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

TEST(DataDefineLinear, EveryCodeShowsItsValueAndReadsBackToItself) {
    struct Case {
        const char* Name;
        LinearScale Scale;
        int Mode;
        int OffsetTenths;
    };
    const Case cases[] = {
        {"gain", GainScale, ModeLinear, 400},
        {"eq gain", EqGainScale, ModeLinear, 300},
        {"limiter threshold", LimThresholdScale, ModeLinear, 200},
        {"gate threshold", GateThresholdScale, ModeLinearInt, 0},
    };
    for (const auto& c : cases) {
        for (int code = c.Scale.Min; code <= c.Scale.Max; ++code) {
            SCOPED_TRACE(std::string(c.Name) + " code " + std::to_string(code));
            const std::string text = LinearText(c.Scale, c.Mode, code);
            if (c.Mode == ModeLinear)
                EXPECT_EQ(text, TenthsText(code - c.OffsetTenths));
            else
                EXPECT_EQ(text, std::to_string(code - 120));
            const ParseResult r = ParseLinear(c.Scale, c.Mode, text, -1);
            EXPECT_TRUE(r.Changed);
            EXPECT_FALSE(r.OutOfRange);
            EXPECT_EQ(r.Code, code);
        }
    }
}

struct ParseCase {
    const char* Text;
    bool Changed;
    bool OutOfRange;
    int Code;
};

void ExpectParse(const ParseResult& r, const ParseCase& c) {
    EXPECT_EQ(r.Changed, c.Changed) << '"' << c.Text << '"';
    EXPECT_EQ(r.OutOfRange, c.OutOfRange) << '"' << c.Text << '"';
    EXPECT_EQ(r.Code, c.Code) << '"' << c.Text << '"';
}

constexpr int Old = 123;

TEST(DataDefineLinear, TypedGain) {
    const ParseCase cases[] = {
        {"-3.3", true, false, 367},
        {"-39.7", true, false, 3},   // on a step: 2.99999... must not truncate to
                                     // 2
        {"-3.35", true, false, 366}, // between steps: truncates down
        {"-3.39", true, false, 366},
        {"12", true, false, 520},
        {"12.0 dB", true, false, 520},
        {"-40", true, false, 0},
        {" +1.5", true, false, 415},
        {"12.05", false, true, Old},
        {"-40.01", false, true, Old},
        {"1e3", false, true, Old},
        {"dB", false, true, Old},
        {"", false, true, Old},
    };
    for (const auto& c : cases)
        ExpectParse(ParseLinear(GainScale, ModeLinear, c.Text, Old), c);
}

TEST(DataDefineLinear, TypedGateThresholdIsReadAsAnInteger) {
    const ParseCase cases[] = {
        {"-120", true, false, 0},   {"0", true, false, 120},   {"-50.7", true, false, 70},
        {"-0.5", true, false, 120}, {"1", false, true, Old},   {"-121", false, true, Old},
        {"-", false, true, Old},    {"x-5", false, true, Old},
    };
    for (const auto& c : cases)
        ExpectParse(ParseLinear(GateThresholdScale, ModeLinearInt, c.Text, Old), c);
}

// ---- Delay ----

TEST(DataDefineDelay, Texts) {
    struct Case {
        int Mode;
        int Code;
        const char* Text;
    };
    const Case cases[] = {
        {ModeDelayMs, 0, "0.00"},       {ModeDelayMs, 29, "0.29"},      {ModeDelayMs, 1000, "10.00"},
        {ModeDelayMs, 1001, "10.10"},   {ModeDelayMs, 1900, "100.00"},  {ModeDelayMs, 1901, "101.0"},
        {ModeDelayMs, 3799, "1999.0"},  {ModeDelayCm, 1000, "344.000"}, {ModeDelayCm, 1001, "347.44"},
        {ModeDelayCm, 1900, "3440.00"}, {ModeDelayCm, 1901, "3474.4"},  {ModeDelayCm, 3799, "68765.6"},
        {ModeDelayFt, 1000, "11.286"},  {ModeDelayFt, 1900, "112.860"}, {ModeDelayFt, 1901, "114.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DelayText(c.Mode, c.Code), c.Text) << "mode " << c.Mode << " code " << c.Code;
    EXPECT_DOUBLE_EQ(DelayMs(1400), 50.0);
}

TEST(DataDefineDelay, TypedTimesAndDistances) {
    struct Case {
        int Mode;
        ParseCase Expect;
    };
    const Case cases[] = {
        {ModeDelayMs, {"50", true, false, 1400}},
        {ModeDelayCm, {"1720", true, false, 1400}},
        {ModeDelayFt, {"56.43", true, false, 1400}},
        {ModeDelayMs, {"0.29", true, false, 29}},  // on a step
        {ModeDelayMs, {"0.295", true, false, 29}}, // between steps
        {ModeDelayMs, {"10", true, false, 1000}},
        {ModeDelayMs, {"10.1", true, false, 1001}},
        {ModeDelayMs, {"100", true, false, 1900}},
        {ModeDelayMs, {"100.5", true, false, 1900}},
        {ModeDelayMs, {"101", true, false, 1901}},
        {ModeDelayMs, {"1999", true, false, 3799}},
        {ModeDelayMs, {"0", true, false, 0}},
        {ModeDelayMs, {"2000", false, true, Old}},
        {ModeDelayMs, {"-0.01", false, true, Old}},
        {ModeDelayMs, {"ms", false, true, Old}},
        // Distances beyond the range are clamped and still applied.
        {ModeDelayCm, {"70000", true, true, 3799}},
        {ModeDelayCm, {"68765.6", true, false, 3799}}, // the largest distance as shown is in range
        {ModeDelayCm, {"-5", true, true, 0}},
        {ModeDelayFt, {"3000", true, true, 3799}},
        {ModeDelayFt, {"-1", true, true, 0}},
        {ModeDelayCm, {"cm", false, true, Old}},
        {ModeDelayFt, {"", false, true, Old}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        ExpectParse(ParseDelay(c.Mode, c.Expect.Text, Old), c.Expect);
    }
}

TEST(DataDefineDelay, EveryCodeReadsBackFromItsMsAndCmText) {
    for (int mode : {ModeDelayMs, ModeDelayCm}) {
        for (int code = 0; code <= DelayMaxCode; ++code) {
            const ParseResult r = ParseDelay(mode, DelayText(mode, code), -1);
            ASSERT_TRUE(r.Changed && !r.OutOfRange && r.Code == code)
                << "mode " << mode << " code " << code << " text " << DelayText(mode, code) << " -> "
                << r.Code;
        }
    }
}

// ---- Attack and release ----

TEST(DataDefineAttack, Texts) {
    struct Case {
        int Code;
        const char* Text;
    };
    const Case cases[] = {{0, "0.3"}, {3, "0.6"}, {6, "0.9"}, {7, "1"}, {56, "50"}, {106, "100"}};
    for (const auto& c : cases)
        EXPECT_EQ(AttackText(c.Code), c.Text) << c.Code;
}

TEST(DataDefineAttack, Typed) {
    const ParseCase cases[] = {
        {"0.3", true, false, 0},   {"0.6", true, false, 3}, // on a step
        {"0.65", true, false, 3},  {"0.9", true, false, 6},     {"1", true, false, 7},
        {"1.9", true, false, 7},   {"100", true, false, 106},   {"0.95", false, false, Old},
        {"101", false, true, Old}, {"100.5", false, true, Old}, {"0.29", false, true, Old},
        {"-1", false, true, Old},  {"fast", false, true, Old},
    };
    for (const auto& c : cases)
        ExpectParse(ParseAttack(c.Text, Old), c);
    for (int code = 0; code <= AttackMaxCode; ++code)
        EXPECT_EQ(ParseAttack(AttackText(code), -1).Code, code) << code;
}

TEST(DataDefineRelease, TextIsTheMultipleOfTheShownAttack) {
    struct Case {
        int Release;
        int Attack;
        const char* Text;
    };
    const Case cases[] = {
        {1, 7, "4X (4ms)"},   {0, 0, "2X (0.6ms)"}, {4, 0, "16X (4.8ms)"},    {5, 6, "32X (28.8ms)"},
        {2, 3, "6X (3.6ms)"}, {3, 16, "8X (80ms)"}, {5, 106, "32X (3200ms)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseText(c.Release, c.Attack), c.Text);
    const int multipliers[] = {2, 4, 6, 8, 16, 32};
    for (int code = 0; code <= ReleaseMaxCode; ++code)
        EXPECT_EQ(ReleaseMultiplier(code), multipliers[code]);
}

// ---- EQ bandwidth and gain ----

TEST(DataDefineBandwidth, TextsAndTyped) {
    EXPECT_EQ(BandwidthText(0), "0.05");
    EXPECT_EQ(BandwidthText(5), "0.10");
    EXPECT_EQ(BandwidthText(295), "3.00");
    const ParseCase cases[] = {
        {"0.1", true, false, 5},    {"0.05", true, false, 0},    {"3", true, false, 295},
        {"0.155", true, false, 10}, {"0.049", false, true, Old}, {"3.01", false, true, Old},
        {"wide", false, true, Old},
    };
    for (const auto& c : cases)
        ExpectParse(ParseBandwidth(c.Text, Old), c);
}

TEST(DataDefineBandwidth, EveryCodeSurvivesTextAndStoredValue) {
    for (int code = 0; code <= BandwidthMaxCode; ++code) {
        EXPECT_EQ(ParseBandwidth(BandwidthText(code), -1).Code, code) << code;
        EXPECT_EQ(BandwidthCodeOf(BandwidthOctaves(code)), code) << code;
    }
    // A stored value off the grid truncates to the step below.
    EXPECT_EQ(BandwidthCodeOf(1.0), 95);
    EXPECT_EQ(BandwidthCodeOf(0.0549), 0);
}

TEST(DataDefineEqGain, StoredGainAndCode) {
    EXPECT_EQ(EqGainDb(300), 0.0); // exactly zero: a band at 0 dB is marked bypassed
    EXPECT_DOUBLE_EQ(EqGainDb(450), 15.0);
    EXPECT_DOUBLE_EQ(EqGainDb(0), -30.0);
    for (int code = 0; code <= EqGainMaxCode; ++code)
        EXPECT_EQ(EqGainCodeOf(EqGainDb(code)), code) << code;
    // Rounded to the nearest step.
    EXPECT_EQ(EqGainCodeOf(-3.04), 270);
    EXPECT_EQ(EqGainCodeOf(-2.96), 270);
    EXPECT_EQ(EqGainCodeOf(2.0), 320);
}

// ---- Frequencies ----

TEST(DataDefineFreq, Texts) {
    EXPECT_EQ(FreqText(ModeHighPassFreq, 20), "20");
    EXPECT_EQ(FreqText(ModeHighPassFreq, 20000), "20000");
    EXPECT_EQ(FreqText(ModeLowPassFreq, 20000), "20000");
    EXPECT_EQ(FreqText(ModeEqFreq, 1000), "1000");
}

TEST(DataDefineFreq, Typed) {
    struct Case {
        int MinFreq;
        ParseCase Expect;
    };
    const Case cases[] = {
        {20, {"1000", true, false, 1000}},   {20, {"1000Hz", true, false, 1000}},
        {20, {"999.9", true, false, 999}},   {20, {"20", true, false, 20}},
        {20, {"20000", true, false, 20000}}, {2000, {"2000", true, false, 2000}},
        {20, {"OFF", false, false, Old}},    {20, {"off", false, true, Old}},
        {20, {"OFF ", false, true, Old}},    {20, {"20001", false, true, Old}},
        {20, {"19", false, true, Old}},      {2000, {"1999", false, true, Old}},
        {20, {"-20", false, true, Old}},     {20, {"", false, true, Old}},
    };
    for (const auto& c : cases)
        ExpectParse(ParseFreq(c.Expect.Text, c.MinFreq, Old), c.Expect);
}

// ---- Leading-number readers ----

TEST(DataDefineReaders, LeadingDecimal) {
    struct Case {
        const char* Text;
        bool Ok;
        double Value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5}, {"  -3.3dB", true, -3.3},
        {"+4", true, 4},      {".5", true, 0.5},
        {"5.", true, 5},      {"1e2", true, 100},
        {"2e", true, 2},      {"7,5", true, 7},
        {"0x10", true, 0},    {"1e999", true, std::numeric_limits<double>::infinity()},
        {"1e-999", true, 0},  {"", false, 0},
        {"abc", false, 0},    {"-", false, 0},
        {".", false, 0},      {"inf", false, 0},
        {"nan", false, 0},    {"--1", false, 0},
        {"- 1", false, 0},
    };
    for (const auto& c : cases) {
        double v = -777;
        EXPECT_EQ(ReadLeadingDecimal(c.Text, v), c.Ok) << '"' << c.Text << '"';
        if (c.Ok)
            EXPECT_EQ(v, c.Value) << '"' << c.Text << '"';
        else
            EXPECT_EQ(v, -777) << "untouched on failure: \"" << c.Text << '"';
    }
    // Reads only the view, not what follows it in memory.
    const std::string buffer = "12345";
    double v = 0;
    ASSERT_TRUE(ReadLeadingDecimal(std::string_view(buffer).substr(0, 2), v));
    EXPECT_EQ(v, 12);
}

TEST(DataDefineReaders, LeadingInteger) {
    struct Case {
        const char* Text;
        bool Ok;
        int Value;
    };
    const Case cases[] = {
        {"42", true, 42},
        {" -7 dB", true, -7},
        {"+8", true, 8},
        {"12.9", true, 12},
        {"007", true, 7},
        {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},
        {"", false, 0},
        {"x1", false, 0},
        {".5", false, 0},
        {"+", false, 0},
    };
    for (const auto& c : cases) {
        int v = -777;
        EXPECT_EQ(ReadLeadingInteger(c.Text, v), c.Ok) << '"' << c.Text << '"';
        EXPECT_EQ(v, c.Ok ? c.Value : -777) << '"' << c.Text << '"';
    }
    int v = 0;
    ASSERT_TRUE(ReadLeadingInteger(std::string_view("2000").substr(0, 3), v));
    EXPECT_EQ(v, 200);
}

// ---- Enumerations ----

TEST(DataDefineEnums, Texts) {
    struct Case {
        const char* (*Text)(int);
        int Code;
        const char* Expected;
    };
    const Case cases[] = {
        {OnText, 1, "On"},
        {OnText, 0, "Mute"},
        {PolarityText, 0, "POL+"},
        {PolarityText, 1, "POL-"},
        {SourceText, 0, "A"},
        {SourceText, 1, "B"},
        {SourceText, 2, "AB"},
        {BandTypeText, 0, "PEQ"},
        {BandTypeText, 1, "Lo"},
        {BandTypeText, 2, "Hi"},
        {ShelfSlopeText, 0, "6"},
        {ShelfSlopeText, 1, "12"},
        {XoverSlopeText, 0, "12dB"},
        {XoverSlopeText, 1, "18dB"},
        {XoverSlopeText, 2, "24dB"},
        {XoverSlopeText, 3, "48dB"},
        {XoverTypeText, 0, "L_R"},
        {XoverTypeText, 1, "Bessel"},
        {XoverTypeText, 2, "BTWorth"},
        {BypassText, 1, "Bypass"},
        {BypassText, 0, "On"},
        // Codes outside the table show nothing rather than reading past it.
        {SourceText, 3, ""},
        {XoverSlopeText, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.Text(c.Code), c.Expected) << c.Expected << " (code " << c.Code << ")";
}

} // namespace
