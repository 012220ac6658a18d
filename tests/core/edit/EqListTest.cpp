// Reading filter lists as measurement programs in several locales write them.

#include "EqList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string Utf16(std::string_view ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        if (bigEndian)
            out += '\0';
        out += c;
        if (!bigEndian)
            out += '\0';
    }
    return out;
}

// One filter line in its variants, as it reads.
struct Variant {
    std::string Text;
    EqWrittenKind Kind;
    double Freq, Gain;
    EqWrittenWidth Width;
    double WidthValue;
    bool Corner = false;
};

TEST(EqList, ReadsTheVariantsOfRealExports) {
    using K = EqWrittenKind;
    using W = EqWrittenWidth;
    const Variant cases[] = {
        // Fixed columns, and the same at other precisions.
        {"Filter  1: ON  PK       Fc    56.0 Hz  Gain -14.7 dB  Q  2.00", K::Peak, 56, -14.7, W::Q, 2},
        {"Filter 1: ON PK Fc 56 Hz Gain -14.70 dB Q 2.000", K::Peak, 56, -14.7, W::Q, 2},
        {"Filter 12: ON PK Fc 56.05 Hz Gain -14.7 dB Q 2.0000", K::Peak, 56.05, -14.7, W::Q, 2},
        {"Filter:\tON\tPEQ\tFc\t100\tHz\tGain\t+3\tdB\tBW Oct\t0.33", K::Peak, 100, 3, W::Octaves, 0.33},
        {"filter 3 : on pk fc 1000.4hz gain 2.04db q 1.41", K::Peak, 1000.4, 2.04, W::Q, 1.41},
        // Comma decimals; thousands with a space, a no-break space (UTF-8,
        // narrow, Latin-1) or a point.
        {"Filter  1: ON  PK       Fc    20,0 Hz  Gain  -3,5 dB  Q  4,00", K::Peak, 20, -3.5, W::Q, 4},
        {"Filter  2: ON  PK       Fc   1 276 Hz  Gain   2,0 dB  Q  1,41", K::Peak, 1276, 2, W::Q, 1.41},
        {"Filter 2: ON PK Fc 1\xC2\xA0"
         "276,5 Hz Gain 2 dB Q 1",
         K::Peak, 1276.5, 2, W::Q, 1},
        {"Filter 2: ON PK Fc 12\xE2\x80\xAF"
         "500 Hz Gain 2 dB Q 1",
         K::Peak, 12500, 2, W::Q, 1},
        {"Filter 2: ON PK Fc 1\xA0"
         "276 Hz Gain 2 dB Q 1",
         K::Peak, 1276, 2, W::Q, 1},
        {"Filter 2: ON PK Fc 1.276 Hz Gain 2 dB Q 1", K::Peak, 1276, 2, W::Q, 1},
        {"Filter 2: ON PK Fc 1.276,5 Hz Gain 2 dB Q 1", K::Peak, 1276.5, 2, W::Q, 1},
        {"Filter 2: ON PK Fc 1,276.5 Hz Gain 2 dB Q 2.500", K::Peak, 1276.5, 2, W::Q, 2.5},
        {"Filter 2: ON PK Fc 8 kHz Gain 2 dB Q 1", K::Peak, 8000, 2, W::Q, 1},
        // A modal filter's decay target is passed over.
        {"Filter 3: ON Modal Fc 45.2 Hz Gain -10.5 dB Q 5.41 T60 target 300 ms", K::Peak, 45.2, -10.5, W::Q,
         5.41},
        // Shelves: S 0.9 without a slope, a slope in dB, a Q.
        {"Filter 4: ON LS Fc 80 Hz Gain 4.0 dB", K::LowShelf, 80, 4, W::None, 0},
        {"Filter 4: ON LS 6dB Fc 80 Hz Gain 4.0 dB", K::LowShelf, 80, 4, W::Slope, 6, true},
        {"Filter 4: ON LS 12 dB Fc 80 Hz Gain 4.0 dB", K::LowShelf, 80, 4, W::Slope, 12, true},
        {"Filter 4: ON LSC 10,8 dB Fc 80 Hz Gain 4.0 dB", K::LowShelf, 80, 4, W::Slope, 10.8},
        {"Filter 4: ON LSC Fc 105 Hz Gain 6.5 dB Q 0.70", K::LowShelf, 105, 6.5, W::Q, 0.7},
        {"Filter 5: ON HS 12dB Fc 8000 Hz Gain -3 dB", K::HighShelf, 8000, -3, W::Slope, 12, true},
        {"Filter 5: ON HSC Fc 8000 Hz Gain -3 dB", K::HighShelf, 8000, -3, W::None, 0},
        // Passes, with or without their Q.
        {"Filter 6: ON HP Fc 30 Hz", K::HighPass, 30, 0, W::None, 0},
        {"Filter 6: ON LPQ Fc 12000 Hz Q 0.707", K::LowPass, 12000, 0, W::Q, 0.707},
    };
    for (const Variant& c : cases) {
        SCOPED_TRACE(c.Text);
        EqWrittenList list;
        std::string error;
        ASSERT_TRUE(ParseEqList(c.Text, list, error)) << error;
        ASSERT_EQ(list.Filters.size(), 1u);
        const EqWrittenFilter& f = list.Filters[0];
        EXPECT_TRUE(f.On);
        EXPECT_EQ(f.Kind, c.Kind);
        EXPECT_NEAR(f.Freq, c.Freq, 1e-9);
        EXPECT_NEAR(f.Gain, c.Gain, 1e-9);
        EXPECT_EQ(f.Width, c.Width);
        if (c.Width != EqWrittenWidth::None) {
            EXPECT_NEAR(f.WidthValue, c.WidthValue, 1e-9);
        }
        EXPECT_EQ(f.Corner, c.Corner);
    }
}

// The whole file in every encoding and line end, with the lines that are no
// filters: the same three filters and Preamp each time.
TEST(EqList, ReadsEveryEncodingAndLineEnd) {
    const std::string lines[] = {
        "Filter Settings file",
        "",
        "Room EQ V5.20.13",
        "Notes:Filter 9: ON HP Fc 30 Hz is a note",
        "Equaliser: Generic",
        "# Filter 8: ON XX (a comment)",
        "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00",
        "Filter  2: ON  None",
        "Filter  3: OFF PK       Fc   1000 Hz  Gain   9.9 dB  Q  1.00",
        "Filter  4: OFF XX this is off and does not read",
        "Filter  5: ON  LS       Fc     90 Hz  Gain   3.0 dB",
        "Filters above, from the measurement of 12 December",
        "Preamp: -4,5 dB",
    };
    const auto joined = [&](std::string_view end) {
        std::string text;
        for (const std::string& line : lines)
            text += line + std::string(end);
        return text;
    };
    const std::string files[] = {
        joined("\n"),
        joined("\r\n"),
        joined("\r"),
        "\xEF\xBB\xBF" + joined("\r\n"),
        Utf16(joined("\r\n"), false),
        Utf16(joined("\n"), true),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(testing::PrintToString(file.substr(0, 12)));
        EqWrittenList list;
        std::string error;
        ASSERT_TRUE(ParseEqList(file, list, error)) << error;
        ASSERT_EQ(list.Filters.size(), 3u);
        EXPECT_EQ(list.Filters[0].Line, 7);
        EXPECT_EQ(list.Filters[0].Asked, "PK Fc 63.0 Hz Gain -5.0 dB Q 4.00");
        EXPECT_FALSE(list.Filters[1].On);
        EXPECT_EQ(list.Filters[1].Line, 9);
        EXPECT_EQ(list.Filters[2].Kind, EqWrittenKind::LowShelf);
        EXPECT_EQ(list.Filters[2].Line, 11);
        EXPECT_TRUE(list.HasPreamp);
        EXPECT_DOUBLE_EQ(list.Preamp, -4.5);
        EXPECT_EQ(list.PreampLine, 13);
    }
}

TEST(EqList, RefusalsNameTheirLine) {
    using namespace std::string_literals;
    const struct {
        std::string Text;
        const char* Refusal;
    } cases[] = {
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\r\n  Filter 2: ON NO Fc 50 Hz  \r\n"s,
         "line 2: NO (notch) is no filter of the QB760: a channel takes six peaks or shelves, a high-pass "
         "and a "
         "low-pass (HP, LP: 12 dB Butterworth): Filter 2: ON NO Fc 50 Hz"},
        {"Filter 1: ON AP Fc 50 Hz Q 1"s, "line 1: AP (all-pass) is no filter of the QB760"},
        {"Filter 1: ON LP1 Fc 50 Hz"s, "line 1: LP1 (6 dB low-pass) is no filter of the QB760"},
        {"Filter 1: ON HP1 Fc 50 Hz"s, "line 1: HP1 (6 dB high-pass) is no filter of the QB760"},
        {"Filter 1: ON XY Fc 50 Hz"s, "line 1: unknown filter type XY"},
        {"Filter 1: ON PK Fc abc Hz Gain 1 dB Q 1"s, "line 1: Fc wants a number, not abc"},
        {"Filter 1: ON PK Fc 100Hz,, Gain 1 dB Q 1"s, "line 1: cannot read 100Hz,,"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1.5.0 dB Q 1"s, "line 1: Gain wants a number, not 1.5.0"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB"s, "line 1: a peak wants either Q or BW Oct"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 BW Oct 1"s, "line 1: give one of Q, BW Oct and a slope"},
        {"Filter 1: ON LS 6dB Fc 100 Hz Gain 1 dB Q 1"s, "line 1: give one of Q, BW Oct and a slope"},
        {"Filter 1: ON PK 6dB Fc 100 Hz Gain 1 dB Q 1"s, "line 1: PK takes no slope"},
        {"Filter 1: ON PK Fc 100 Hz Q 1"s, "line 1: a peak wants Fc, Gain and Q or BW Oct"},
        {"Filter 1: ON HP Gain 3 dB"s, "line 1: a high-pass or low-pass wants Fc"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2 Q 3"s, "line 1: Q given twice"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q -2"s, "line 1: Fc, Q, BW Oct and a slope must be above 0"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2 Width 3"s, "line 1: cannot read Width"},
        {"Filter 1: PK Fc 100 Hz Gain -3 dB Q 2"s, "line 1: expected ON or OFF, not PK"},
        {"Filter 1:"s, "line 1: no filter after the colon"},
        {"Filter 1: ON LS Fc 100 Hz Gain 3 dB BW Oct 1"s, "line 1: a shelf takes no BW Oct"},
        {"Preamp: -3 dB\n\nPreamp: -1 dB\n"s,
         "line 3: a second Preamp (line 1 has one already): Preamp: -1 dB"},
        {"Preamp: loud"s, "line 1: Preamp wants a number, not loud"},
        // No text: a NUL, a control character, UTF-16 without its mark or cut short.
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 100 Hz Gain 1 dB Q 1\0\n"s,
         "not a text file (character 80 is 0x00)"},
        {"\x7F"
         "ELF\x02\x01\x01"s,
         "not a text file (character 5 is 0x02)"},
        {"F\0i\0l\0t\0e\0r\0"s, "not a text file (character 2 is 0x00)"},
        {"\xFF\xFE"
         "F\0i\0l"s,
         "not a text file (UTF-16 with an odd number of bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Refusal);
        EqWrittenList list;
        std::string error;
        EXPECT_FALSE(ParseEqList(c.Text, list, error));
        EXPECT_EQ(error.rfind(c.Refusal, 0), 0u) << error;
    }
}

// LS and HS with a slope name their corner, LSC and HSC their centre; S is
// the slope over 12 dB, 0.9 where none is given.
TEST(EqList, ShelvesGoToTheCookbookAtTheirCentre) {
    const struct {
        const char* Line;
        CookbookShape Shape;
        double Centre;
        CookbookWidth Width;
        double WidthValue;
    } cases[] = {
        {"Filter: ON LS Fc 100 Hz Gain 6 dB", CookbookShape::LowShelf, 100, CookbookWidth::Slope, 0.9},
        {"Filter: ON LS 12dB Fc 100 Hz Gain 6 dB", CookbookShape::LowShelf, 100 * std::pow(10.0, 6.0 / 80),
         CookbookWidth::Slope, 1},
        {"Filter: ON LS 6dB Fc 100 Hz Gain -6 dB", CookbookShape::LowShelf, 100 * std::pow(10.0, 6.0 / 40),
         CookbookWidth::Slope, 0.5},
        {"Filter: ON HS 12dB Fc 8000 Hz Gain 6 dB", CookbookShape::HighShelf, 8000 / std::pow(10.0, 6.0 / 80),
         CookbookWidth::Slope, 1},
        {"Filter: ON HSC 6 dB Fc 8000 Hz Gain 6 dB", CookbookShape::HighShelf, 8000, CookbookWidth::Slope,
         0.5},
        {"Filter: ON LSC Fc 100 Hz Gain 6 dB Q 0.71", CookbookShape::LowShelf, 100, CookbookWidth::Q, 0.71},
        {"Filter: ON HP Fc 80 Hz", CookbookShape::HighPass, 80, CookbookWidth::Q, 0.70710678118654752},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EqWrittenList list;
        std::string error;
        ASSERT_TRUE(ParseEqList(c.Line, list, error)) << error;
        const CookbookFilter f = CookbookOf(list.Filters[0]);
        EXPECT_EQ(f.Shape, c.Shape);
        EXPECT_NEAR(f.Freq, c.Centre, 1e-9);
        EXPECT_EQ(f.Width, c.Width);
        EXPECT_NEAR(f.WidthValue, c.WidthValue, 1e-12);
    }
}

} // namespace
