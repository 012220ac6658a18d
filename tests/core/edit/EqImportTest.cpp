// Filter lists of measurement programs into a channel's six bands.

#include "EqImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Audio_Data.h"
#include "CookbookMath.h"
#include "ProgramFiles.h"

namespace {

// What the first band holds after one line, or the start of the refusal.
struct LineCase {
    const char* Line;
    bool Input = false;
    // Taken: the first band's codes (Slope is not checked: see the shelf test).
    int Type = 0, Freq = 0, GainCode = 0, BandwidthCode = -1;
    // Refused: the message after "line N: ".
    const char* Refusal = nullptr;
};

TEST(EqImport, EachKindOfFilterLineBecomesTheNearestCodes) {
    const LineCase cases[] = {
        // Peaks: the bandwidth 2 asinh(1/(2Q)) / ln 2 octaves (or BW Oct as
        // written) to the nearest 0.01 octave; code 0 is 0.05 octave.
        {"Filter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00", false, 0, 63, 250, 31}, // 0.360
        {"Filter: ON PK Fc 100 Gain -3 Q 2", false, 0, 100, 270, 66},                            // 0.714
        {"Filter 2: ON PEQ Fc 1 kHz Gain +1.0 dB BW Oct 0.5", false, 0, 1000, 310, 45},
        {"Filter 2: ON PK Fc 1 kHz Gain 1 dB BW Oct 0.33", false, 0, 1000, 310, 28},
        {"filter 3 : on pk fc 1000.4hz gain 2.04db q 1.41", true, 0, 1000, 320, 95}, // 1.003
        {"Filter 4: ON PK Fc 19.6 Hz Gain 15.04 dB Q 1", false, 0, 20, 450, 134},    // 1.388
        {"Filter 4: ON PK Fc 20000.4 Hz Gain -30.04 dB BW Oct 3", false, 0, 20000, 0, 295},
        {"Filter 4: ON PK Fc 100 Hz Gain -3 dB Q 30", false, 0, 100, 270, 0}, // 0.048
        {"Filter 5: ON PK Fc 500 Hz Gain 0.0 dB Q 1", false, 0, 500, 300, 134},
        // Shelves: low up to 2000 Hz, high from 2000 Hz, as the editor keeps them.
        {"Filter 1: ON LS Fc 80 Hz Gain 4.0 dB", false, 1, 80, 340},
        {"Filter 1: ON LSC Fc 150 Hz Gain -2 dB Q 0.9", false, 1, 150, 280},
        {"Filter 1: ON LS Fc 3000 Hz Gain 3 dB", false, 1, 2000, 330},
        {"Filter 1: ON HS Fc 8000 Hz Gain -3.0 dB", false, 2, 8000, 270},
        {"Filter 1: ON HSC Fc 1500 Hz Gain 6 dB Q 0.71", false, 2, 2000, 360},
        // Refusals.
        {"Filter 1: ON HP Fc 30 Hz", false, 0, 0, 0, 0, "unknown filter type HP"},
        {"Filter 1: ON LS 6dB Fc 100 Hz Gain 3 dB", false, 0, 0, 0, 0, "cannot read 6dB"},
        {"Filter 1: ON PK Fc abc Hz Gain 1 dB Q 1", false, 0, 0, 0, 0, "Fc wants a number, not abc"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB", false, 0, 0, 0, 0, "a peak wants either Q or BW Oct"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 BW Oct 1", false, 0, 0, 0, 0,
         "a peak wants either Q or BW Oct"},
        {"Filter 1: ON PK Fc 100 Hz Q 1", false, 0, 0, 0, 0, "a peak wants Fc, Gain and Q or BW Oct"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2 Q 3", false, 0, 0, 0, 0, "Q given twice"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q -2", false, 0, 0, 0, 0, "Fc, Q and BW Oct must be above 0"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2 T60 300", false, 0, 0, 0, 0, "cannot read T60"},
        {"Filter 1: PK Fc 100 Hz Gain -3 dB Q 2", false, 0, 0, 0, 0, "expected ON or OFF, not PK"},
        {"Filter 1:", false, 0, 0, 0, 0, "no filter after the colon"},
        {"Filter 1: ON LS Fc 100 Hz Gain 3 dB BW Oct 1", false, 0, 0, 0, 0, "a shelf takes Q, not BW Oct"},
        {"Filter 1: ON LS Fc 100 Hz Gain 3 dB", true, 0, 0, 0, 0, "inputs have peaking bands only"},
        {"Filter 1: ON PK Fc 19.4 Hz Gain 1 dB Q 1", false, 0, 0, 0, 0,
         "Fc 19.4 Hz is outside 20 to 20000 Hz"},
        {"Filter 1: ON PK Fc 25 kHz Gain 1 dB Q 1", false, 0, 0, 0, 0, "Fc 25000 Hz is outside"},
        {"Filter 1: ON PK Fc 100 Hz Gain 15.06 dB Q 1", false, 0, 0, 0, 0, "Gain 15.06 dB is outside"},
        {"Filter 1: ON PK Fc 100 Hz Gain -31 dB Q 1", false, 0, 0, 0, 0, "Gain -31 dB is outside"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 40", false, 0, 0, 0, 0,
         "narrower than the device's bands go (0.0360664 octaves; the device takes 0.05 to 3.00)"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 0.4", false, 0, 0, 0, 0,
         "wider than the device's bands go (3.02271 octaves"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB BW Oct 3.01", false, 0, 0, 0, 0, "wider than"},
        {"Preamp: 12.1 dB", false, 0, 0, 0, 0, "Preamp 12.1 dB is outside -40.0 to 12.0 dB"},
        {"Preamp: loud", false, 0, 0, 0, 0, "Preamp wants a number, not loud"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EqImport import;
        std::string error;
        const bool ok = ReadEqImport(c.Line, c.Input, import, error);
        if (c.Refusal) {
            ASSERT_FALSE(ok);
            EXPECT_EQ(error.rfind("line 1: " + std::string(c.Refusal), 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        const EqBandCodes& b = import.Bands[0];
        EXPECT_TRUE(b.Named);
        EXPECT_EQ(b.Type, c.Type);
        EXPECT_EQ(b.Freq, c.Freq);
        EXPECT_EQ(b.GainCode, c.GainCode);
        if (c.BandwidthCode >= 0) {
            EXPECT_EQ(b.BandwidthCode, c.BandwidthCode);
        }
        for (int k = 1; k < CEQ::BandCount; ++k)
            EXPECT_FALSE(import.Bands[static_cast<std::size_t>(k)].Named);
    }
}

// A whole export as a measurement program writes it, with the lines that are
// no filters, a byte-order mark and Windows line ends.
const char* const RewExport = "\xEF\xBB\xBF"
                              "Filter Settings file\r\n"
                              "\r\n"
                              "Room EQ V5.20.13\r\n"
                              "Dated: 12-Dec-2026 10:15:00\r\n"
                              "\r\n"
                              "Notes:Filter 9: ON HP Fc 30 Hz is a note\r\n"
                              "\r\n"
                              "Equaliser: Generic\r\n"
                              "# Filter 8: ON XX (a comment)\r\n"
                              "Average 1\r\n"
                              "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00\r\n"
                              "Filter  2: ON  None\r\n"
                              "Filter  3: OFF PK       Fc   1000 Hz  Gain   9.9 dB  Q  1.00\r\n"
                              "Filter  4: ON  LS       Fc     90 Hz  Gain   3.0 dB\r\n"
                              "Filter  5: OFF HP       Fc     30 Hz\r\n"
                              "Filter  6: ON  HS       Fc  10000 Hz  Gain  -2.0 dB\r\n"
                              "Filters above, from the measurement of 12 December\r\n"
                              "Preamp: -4.5 dB\r\n";

TEST(EqImport, OnlyFilterAndPreampLinesAreReadAndOffOrNoneFiltersAreSkipped) {
    EqWrittenList list;
    std::string error;
    ASSERT_TRUE(ParseEqList(RewExport, list, error)) << error;
    ASSERT_EQ(list.Filters.size(), 3u);
    EXPECT_EQ(list.Filters[0].Line, 11);
    EXPECT_EQ(list.Filters[0].Asked, "PK Fc 63.0 Hz Gain -5.0 dB Q 4.00");
    EXPECT_EQ(list.Filters[1].Kind, EqWrittenKind::LowShelf);
    EXPECT_EQ(list.Filters[1].Line, 14);
    EXPECT_EQ(list.Filters[2].Kind, EqWrittenKind::HighShelf);
    EXPECT_TRUE(list.HasPreamp);
    EXPECT_DOUBLE_EQ(list.Preamp, -4.5);
    EXPECT_EQ(list.PreampLine, 18);

    EXPECT_TRUE(ParseEqList("", list, error)) << error;
    EXPECT_TRUE(list.Filters.empty());
    EXPECT_FALSE(list.HasPreamp);
}

TEST(EqImport, ListRefusalsNameTheirLine) {
    using namespace std::string_literals;
    const struct {
        std::string Text;
        const char* Refusal;
    } cases[] = {
        {"Filter Settings file\n"
         "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 200 Hz Gain 1 dB Q 1\n"
         "Filter 3: ON PK Fc 300 Hz Gain 1 dB Q 1\nFilter 4: OFF PK Fc 350 Hz Gain 1 dB Q 1\n"
         "Filter 5: ON PK Fc 400 Hz Gain 1 dB Q 1\nFilter 6: ON PK Fc 500 Hz Gain 1 dB Q 1\n"
         "Filter 7: ON PK Fc 600 Hz Gain 1 dB Q 1\nFilter 8: ON PK Fc 700 Hz Gain 1 dB Q 1\n"s,
         "line 9: more than six filters (a channel has six bands): PK Fc 700 Hz Gain 1 dB Q 1"},
        {"Preamp: -3 dB\n\nPreamp: -1 dB\n"s,
         "line 3: a second Preamp (line 1 has one already): Preamp: -1 dB"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\r\n  Filter 2: ON NO Fc 50 Hz  \r\n"s,
         "line 2: unknown filter type NO: Filter 2: ON NO Fc 50 Hz"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 100 Hz Gain 1 dB Q 1\0\n"s,
         "line 2: not text"},
    };
    for (const auto& c : cases) {
        EqImport import;
        std::string error;
        EXPECT_FALSE(ReadEqImport(c.Text, false, import, error));
        EXPECT_EQ(error, c.Refusal);
    }
}

TEST(EqImport, ApplyingSetsTheNamedBandsFlattensTheOthersAndMarksThemForSending) {
    CAudio_Data image;
    CAudio_OutData& out = image.Output(1);
    for (int k = 0; k < CEQ::BandCount; ++k) {
        out.Eq().Filter(k).SetFreq(1000 + k);
        out.Eq().Filter(k).SetGainCode(350);
        out.Eq().Filter(k).SetBandwidthCode(50);
    }
    out.SetGain(380);
    image.ClearAllMarks();

    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport("Filter: ON HS Fc 4000 Hz Gain -2 dB\nFilter: ON PK Fc 250 Hz Gain 3 dB Q 2\n",
                             false, import, error))
        << error;
    ApplyEqImport(image, AppState{}, 3, import);

    const CFilter& shelf = out.Eq().Filter(0);
    EXPECT_EQ(shelf.Type(), CFilter::HighShelf);
    EXPECT_EQ(shelf.Freq(), 4000);
    EXPECT_EQ(shelf.GainCode(), 280);
    EXPECT_EQ(shelf.Bypass(), 0);
    const CFilter& peak = out.Eq().Filter(1);
    EXPECT_EQ(peak.Type(), CFilter::Peaking);
    EXPECT_EQ(peak.Freq(), 250);
    EXPECT_EQ(peak.BandwidthCode(), 66);
    for (int k = 2; k < CEQ::BandCount; ++k) {
        const CFilter& band = out.Eq().Filter(k);
        EXPECT_EQ(band.Gain(), 0.0) << k;
        EXPECT_EQ(band.Bypass(), 1) << k;
        EXPECT_EQ(band.Freq(), 1000 + k) << k; // the rest as it was
    }
    for (int k = 0; k < CEQ::BandCount; ++k)
        EXPECT_EQ(out.Eq().Filter(k).Dirty(), 1) << k;
    // No Preamp: the channel gain stays, unmarked; no other channel changes.
    EXPECT_EQ(out.Gain(), 380);
    EXPECT_EQ(out.BasicDirty(), 0);
    EXPECT_EQ(image.Output(0).Eq().Filter(0).Dirty(), 0);

    ASSERT_TRUE(ReadEqImport("Preamp: -6.8 dB", false, import, error)) << error;
    ApplyEqImport(image, AppState{}, 3, import);
    EXPECT_EQ(out.Gain(), 332);
    EXPECT_EQ(out.BasicDirty(), 1);
}

TEST(EqImport, IsOneStepThatTakesItAllBackAndALinkedPartnerFollows) {
    CAudio_Data image;
    AppState links;
    links.LinkOut12 = true;
    // Band 1 already at the gain to come, but bypassed by hand.
    for (int o : {0, 1}) {
        image.Output(o).Eq().Filter(0).SetGainCode(250);
        image.Output(o).Eq().Filter(0).SetBypass(1);
        image.Output(o).Eq().Filter(3).SetGainCode(330);
    }
    image.ClearAllMarks();
    const ImageStored before = image.Stored();

    EqImport import;
    std::string error;
    ASSERT_TRUE(
        ReadEqImport("Filter 1: ON PK Fc 63 Hz Gain -5 dB Q 4\nPreamp: -2 dB\n", false, import, error))
        << error;
    const EditStep step = ApplyEqImport(image, links, 2, import);
    for (int o : {0, 1}) {
        SCOPED_TRACE(o);
        const CFilter& band = image.Output(o).Eq().Filter(0);
        EXPECT_EQ(band.Freq(), 63);
        EXPECT_EQ(band.GainCode(), 250);
        EXPECT_EQ(band.Bypass(), 0);
        EXPECT_EQ(image.Output(o).Eq().Filter(3).Bypass(), 1);
        EXPECT_EQ(image.Output(o).Gain(), 380);
    }
    EXPECT_TRUE(step.Touches(2));
    EXPECT_TRUE(step.Touches(3));
    EXPECT_FALSE(step.Touches(4));

    const ImageStored imported = image.Stored();
    Replay(image, step, true);
    EXPECT_EQ(image.Stored(), before);
    Replay(image, step, false);
    EXPECT_EQ(image.Stored(), imported);
}

// The written filters come back from the stored bands (through a program
// file) within the device's steps, and the responses agree.
TEST(EqImport, StoredBandsGiveBackTheWrittenFiltersWithinTheDevicesSteps) {
    const char* const list = "Preamp: -3.3 dB\n"
                             "Filter 1: ON PK Fc 31.7 Hz Gain -7.3 dB Q 5.13\n"
                             "Filter 2: ON PK Fc 118 Hz Gain -4.6 dB Q 1.87\n"
                             "Filter 3: ON PK Fc 722.5 Hz Gain 2.35 dB Q 0.66\n"
                             "Filter 4: ON PK Fc 3150 Hz Gain -3.1 dB BW Oct 0.4\n"
                             "Filter 5: ON PK Fc 9876 Hz Gain 1.8 dB Q 2.9\n"
                             "Filter 6: ON PK Fc 15000 Hz Gain -2 dB Q 1.2\n";
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(list, false, import, error)) << error;
    CAudio_Data image;
    ApplyEqImport(image, AppState{}, 4, import);
    ImageStored decoded;
    ASSERT_TRUE(DecodeProgram(EncodeProgram(image.Stored()), decoded).Ok);
    CAudio_Data back;
    back.AssignStored(decoded);
    const CAudio_OutData& out = back.Output(2);

    for (std::size_t k = 0; k < import.Written.Filters.size(); ++k) {
        const EqWrittenFilter& f = import.Written.Filters[k];
        const CFilter& band = out.Eq().Filter(static_cast<int>(k));
        SCOPED_TRACE(f.Asked);
        EXPECT_LE(std::fabs(band.Freq() - f.Freq), 0.5);
        EXPECT_LE(std::fabs(band.Gain() - f.Gain), 0.05 + 1e-9);
        // The whole bandwidth in octaves, within half a step of 0.01 octave.
        const double whole = f.Q > 0 ? 2 * std::asinh(1 / (2 * f.Q)) / std::log(2.0) : f.Octaves;
        EXPECT_LE(std::fabs(band.Bandwidth() - whole), 0.005 + 1e-9);
    }
    EXPECT_NEAR(out.Gain() * 0.1 - 40, -3.3, 1e-9);
    // Steps this small move no curve far; a band twice as wide as written
    // would be more than a decibel off. What is left comes mostly from the
    // two high peaks, whose Q the device's sample rate bends a little.
    EXPECT_LT(EqImportDeviation(import, out), 0.5);
}

TEST(EqImport, ListOnTheDevicesStepsComesBackWithoutDeviation) {
    // Whole hertz, 0.1 dB and bandwidths of whole 0.01 octaves.
    const char* const list = "Filter: ON PK Fc 40 Hz Gain -6.0 dB BW Oct 0.30\n"
                             "Filter: ON PK Fc 1234 Hz Gain 4.5 dB BW Oct 1.90\n"
                             "Filter: ON PK Fc 16000 Hz Gain -12.0 dB BW Oct 0.12\n"
                             "Preamp: -2.0 dB\n";
    EqImport import;
    std::string error;
    ASSERT_TRUE(ReadEqImport(list, true, import, error)) << error;
    CAudio_Data image;
    ApplyEqImport(image, AppState{}, 0, import);
    EXPECT_LT(EqImportDeviation(import, image.Input(0)), 1e-9);
    const auto lines = EqImportReport(import, image.Input(0));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "band 1: PK Fc 40 Hz Gain -6.0 dB BW Oct 0.30 -> PEQ 40 Hz -6.0 dB bw 0.30");
    EXPECT_EQ(lines[3], "band 4: not in the list -> flat, bypassed");
    EXPECT_EQ(lines[6], "gain: Preamp -2.0 dB -> -2.0 dB");
    EXPECT_EQ(lines[7], "max deviation 0.00 dB");
}

TEST(EqImport, AShelfTakesTheDeviceSlopeNearerTheWrittenOne) {
    for (const char* line :
         {"Filter: ON LS Fc 100 Hz Gain 6 dB", "Filter: ON LSC Fc 300 Hz Gain -4 dB Q 0.5",
          "Filter: ON HS Fc 6000 Hz Gain 5 dB", "Filter: ON HSC Fc 3000 Hz Gain -8 dB Q 1.2"}) {
        SCOPED_TRACE(line);
        EqImport import;
        std::string error;
        ASSERT_TRUE(ReadEqImport(line, false, import, error)) << error;
        const EqWrittenFilter& f = import.Written.Filters[0];
        SectionCascade drawn;
        drawn.Count = 1;
        drawn.Sections[0] = CookbookShelf(f.Kind == EqWrittenKind::LowShelf, f.Freq, f.Gain,
                                          f.Q > 0 ? f.Q : 0.70710678118654752);
        ResponseArray written{};
        EvaluateCascade(drawn, written);
        double deviation[2] = {};
        for (int slope = 0; slope <= 1; ++slope) {
            EqImport forced = import;
            forced.Bands[0].Slope = slope;
            CAudio_Data image;
            ApplyEqImport(image, AppState{}, 2, forced);
            const ResponseArray& band = image.Output(0).Eq().Filter(0).Response();
            for (std::size_t i = 0; i < band.size(); ++i)
                deviation[slope] = std::max(deviation[slope], std::fabs(band[i] - written[i]));
        }
        EXPECT_LE(deviation[import.Bands[0].Slope], deviation[1 - import.Bands[0].Slope]);
    }
}

} // namespace
