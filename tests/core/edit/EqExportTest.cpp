// A channel's EQ as a filter list, and back.

#include "EqExport.h"

#include <gtest/gtest.h>

#include <regex>

#include "EqImport.h"

namespace {

struct BandSet {
    int Type, Freq, GainCode, BandwidthCode, Slope, Bypass;
};

void Set(CFilter& band, const BandSet& b) {
    band.SetType(b.Type);
    band.SetFreq(b.Freq);
    band.SetBandwidthCode(b.BandwidthCode);
    band.SetSlope(b.Slope);
    band.SetGainCode(b.GainCode);
    if (b.Bypass)
        band.SetBypass(1);
}

// A room correction as a user would have it, and bands no 48 kHz filter
// follows closely (broad and high up, a shelf near the top).
const BandSet Room[CEQ::BandCount] = {
    {CFilter::Peaking, 42, 215, 13, 0, 0},    {CFilter::Peaking, 118, 262, 31, 0, 0},
    {CFilter::LowShelf, 80, 340, 0, 1, 0},    {CFilter::Peaking, 1276, 335, 18, 0, 1},
    {CFilter::HighShelf, 9000, 270, 0, 0, 0}, {CFilter::Peaking, 3150, 280, 45, 0, 0},
};
const BandSet Hard[CEQ::BandCount] = {
    {CFilter::Peaking, 15530, 179, 283, 0, 0}, {CFilter::HighShelf, 17517, 202, 0, 0, 0},
    {CFilter::Peaking, 20, 450, 0, 0, 0},      {CFilter::Peaking, 2165, 359, 150, 0, 0},
    {CFilter::LowShelf, 2000, 150, 0, 0, 0},   {CFilter::Peaking, 20000, 0, 295, 0, 1},
};

CAudio_Data Image(const BandSet (&bands)[CEQ::BandCount]) {
    CAudio_Data image;
    CAudio_OutData& out = image.Output(1);
    for (int k = 0; k < CEQ::BandCount; ++k)
        Set(out.Eq().Filter(k), bands[k]);
    out.Eq().HighPass().SetFreq(40);
    out.Eq().LowPass().SetXoverType(0);
    out.Eq().LowPass().SetSlope(2);
    out.Eq().LowPass().SetFreq(18000);
    out.SetGain(355);
    image.ClearAllMarks();
    return image;
}

TEST(EqExport, WritesAListThatReadsBackToTheSameChannel) {
    for (const auto* bands : {&Room, &Hard}) {
        SCOPED_TRACE(bands == &Room ? "room" : "hard");
        for (const EqListFormat format : {EqListFormat::Rew, EqListFormat::Apo}) {
            const CAudio_Data before = Image(*bands);
            const std::string text = ExportEqList(before, 3, {format, DefaultListRate});
            SCOPED_TRACE(text);
            EXPECT_EQ(text.rfind("Filter Settings file\n", 0), 0u);
            EXPECT_EQ(text.find("Preamp: -4.5 dB\n") != std::string::npos, format == EqListFormat::Apo);
            // The 24 dB Linkwitz-Riley low-pass is no filter of these lists.
            EXPECT_NE(text.find("\n# low-pass L_R 24dB at 18000 Hz: these lists have no such filter\n"),
                      std::string::npos);
            EXPECT_NE(text.find("\nFilter 7: ON HP Fc 40 Hz\n"), std::string::npos);

            EqImport import;
            std::string error;
            ASSERT_TRUE(ReadEqImport(text, false, import, error)) << error;
            CAudio_Data after = before;
            ASSERT_TRUE(CheckEqImport(after, 3, import, error)) << error;
            const EditStep step = ApplyEqImport(after, AppState{}, 3, import);
            if (format == EqListFormat::Apo) {
                // Every code comes back: the import changes nothing at all.
                EXPECT_TRUE(step.Empty());
                EXPECT_EQ(after.Stored(), before.Stored());
            } else {
                // Without a Preamp only the gain is not the list's.
                for (const Change& c : step.Changes)
                    ADD_FAILURE() << "changed " << static_cast<int>(c.Key.Id) << " of filter "
                                  << c.Key.Filter;
            }
        }
    }
}

TEST(EqExport, WritesEachBandAsTheNearestCookbookFilter) {
    const CAudio_Data room = Image(Room);
    const std::string text = ExportEqList(room, 3, {EqListFormat::Apo, DefaultListRate});
    // Readers take 22.123 for 22123 Hz: no Fc has exactly three decimals.
    const std::regex fc("Fc ([0-9.,]+) Hz");
    int lines = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), fc); it != std::sregex_iterator(); ++it) {
        const std::string number = (*it)[1];
        const std::size_t point = number.find('.');
        EXPECT_TRUE(point == std::string::npos || number.size() - point - 1 <= 2) << number;
        ++lines;
    }
    EXPECT_GE(lines, 7);
    // Low down the rates agree: a peak is its own codes, Q from the half-width.
    EXPECT_NE(text.find("\nFilter 1: ON PK Fc 42 Hz Gain -8.5 dB Q 3.99"), std::string::npos) << text;
    // A shelf is a cookbook shelf at its mid-gain point, with its Q.
    EXPECT_NE(text.find("\nFilter 3: ON LSC Fc 10"), std::string::npos) << text;
    EXPECT_NE(text.find("\nFilter 5: ON HSC Fc 4"), std::string::npos) << text;
    // Bypassed: OFF, with its values.
    EXPECT_NE(text.find("\nFilter 4: OFF PK Fc 1276"), std::string::npos) << text;
    // The peaks low down read back by themselves: no codes noted for them.
    EXPECT_EQ(text.find("# QB760 band 1:"), std::string::npos) << text;
    EXPECT_EQ(text.find("# QB760 band 2:"), std::string::npos) << text;

    // The list's curve and the channel's lie close where the rates agree.
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(text, false, import, error)) << error;
    for (int k : {0, 1, 2})
        EXPECT_LT(import.Bands[static_cast<std::size_t>(k)].Deviation, 0.01) << k;

    // The bands no such filter follows carry their codes in a comment.
    const std::string hard = ExportEqList(Image(Hard), 3, {EqListFormat::Rew, DefaultListRate});
    EXPECT_NE(hard.find("\n# QB760 band 1: PEQ 15530 Hz -12.1 dB bw 2.88, written as PK Fc "),
              std::string::npos)
        << hard;
    // Off crossovers are not written.
    CAudio_Data flat;
    const std::string plain = ExportEqList(flat, 0, {EqListFormat::Rew, DefaultListRate});
    EXPECT_EQ(plain.find("HP"), std::string::npos);
    EXPECT_EQ(plain.find("LP"), std::string::npos);
    EXPECT_NE(plain.find("\nFilter 6: OFF PK Fc 20 Hz Gain 0.0 dB Q 14.4241\n"), std::string::npos) << plain;
}

} // namespace
