// Filter lists into a channel: the codes that match the exported filters,
// the deviation, the refusals and the edits.

#include "EqImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "Audio_Data.h"

namespace {

EqImport Read(const std::string& text, bool input = false) {
    EqImport import;
    std::string error;
    EXPECT_TRUE(ReadEqImport(text, input, import, error)) << error;
    return import;
}

std::string Line(const char* format, double a, double b, double c) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

constexpr double Gains[] = {3, 6, 12};

// Measured worst deviations, in dB, of a single peak from its cookbook
// filter at 48 kHz, by |gain| 3, 6 and 12 dB (both signs), each rounded up
// to the next hundredth with at least 0.005 dB to spare. Up to 1 kHz the
// device holds every peak to the tenth of a dB; what is left there is the
// bandwidth's step of 0.01 octave. Higher up, a 48 kHz filter squeezes its
// upper skirt towards half the rate where the device's 96 kHz one does not,
// and the broadest peaks cannot follow.
struct PeakFamily {
    double Freq;
    double Q;
    double Bound[3];
};
constexpr PeakFamily PeakFamilies[] = {
    {50, 0.5, {0.01, 0.01, 0.02}},   {50, 1, {0.02, 0.03, 0.04}},     {50, 2, {0.02, 0.03, 0.05}},
    {50, 4, {0.01, 0.01, 0.01}},     {50, 8, {0.01, 0.01, 0.02}},     {200, 0.5, {0.01, 0.01, 0.02}},
    {200, 1, {0.02, 0.03, 0.04}},    {200, 2, {0.02, 0.03, 0.05}},    {200, 4, {0.01, 0.01, 0.01}},
    {200, 8, {0.01, 0.01, 0.02}},    {1000, 0.5, {0.03, 0.05, 0.11}}, {1000, 1, {0.02, 0.02, 0.04}},
    {1000, 2, {0.03, 0.04, 0.07}},   {1000, 4, {0.02, 0.02, 0.03}},   {1000, 8, {0.01, 0.02, 0.02}},
    {3000, 0.5, {0.13, 0.25, 0.56}}, {3000, 1, {0.05, 0.10, 0.21}},   {3000, 2, {0.03, 0.04, 0.09}},
    {3000, 4, {0.05, 0.09, 0.11}},   {3000, 8, {0.05, 0.08, 0.11}},   {10000, 0.5, {0.35, 0.66, 1.31}},
    {10000, 1, {0.23, 0.45, 0.95}},  {10000, 2, {0.11, 0.20, 0.45}},  {10000, 4, {0.06, 0.10, 0.19}},
    {10000, 8, {0.09, 0.12, 0.22}},
};

TEST(EqImport, PeaksLieWithinTheMeasuredBoundsOfTheirExportedFilters) {
    for (const PeakFamily& family : PeakFamilies) {
        for (int g = 0; g < 3; ++g) {
            for (const double sign : {-1.0, 1.0}) {
                const std::string line =
                    Line("Filter 1: ON PK Fc %g Hz Gain %g dB Q %g", family.Freq, sign * Gains[g], family.Q);
                SCOPED_TRACE(line);
                const EqImport import = Read(line);
                EXPECT_LE(import.Deviation, family.Bound[g]);
                EXPECT_EQ(import.Deviation, import.Bands[0].Deviation); // one band: its own fit is all
            }
        }
    }
}

// The same for each kind of shelf. The device's shelves have S 0.5 ("6")
// and 1.3 ("12", with its overshoot); a list's S 0.9 or 1 lies between and
// stays some tenths of a dB off, while "6 dB" shelves are held closely.
TEST(EqImport, ShelvesOfEachKindLieWithinTheirMeasuredBounds) {
    const struct {
        const char* Head; // type, slope and Fc
        const char* Tail; // a Q, if any
        double Bound[3];
    } shelves[] = {
        {"LS Fc 100 Hz", "", {0.24, 0.46, 0.95}},          {"LS Fc 1000 Hz", "", {0.23, 0.46, 0.98}},
        {"LS 6dB Fc 100 Hz", "", {0.02, 0.03, 0.02}},      {"LS 6dB Fc 1000 Hz", "", {0.02, 0.03, 0.11}},
        {"LS 12dB Fc 100 Hz", "", {0.19, 0.35, 0.73}},     {"LS 12dB Fc 1000 Hz", "", {0.18, 0.34, 0.71}},
        {"LSC Fc 100 Hz", " Q 0.71", {0.18, 0.34, 0.71}},  {"LSC 6 dB Fc 300 Hz", "", {0.01, 0.01, 0.01}},
        {"HS Fc 3000 Hz", "", {0.22, 0.45, 0.94}},         {"HS Fc 10000 Hz", "", {0.16, 0.30, 0.65}},
        {"HS 6dB Fc 3000 Hz", "", {0.04, 0.06, 0.05}},     {"HS 6dB Fc 10000 Hz", "", {0.22, 0.10, 0.08}},
        {"HS 12dB Fc 3000 Hz", "", {0.18, 0.33, 0.71}},    {"HS 12dB Fc 10000 Hz", "", {0.11, 0.23, 0.55}},
        {"HSC Fc 5000 Hz", " Q 0.71", {0.15, 0.28, 0.61}}, {"HSC 6 dB Fc 5000 Hz", "", {0.11, 0.10, 0.08}},
    };
    for (const auto& shelf : shelves) {
        for (int g = 0; g < 3; ++g) {
            for (const double sign : {-1.0, 1.0}) {
                char line[160];
                std::snprintf(line, sizeof line, "Filter 1: ON %s Gain %g dB%s", shelf.Head, sign * Gains[g],
                              shelf.Tail);
                SCOPED_TRACE(line);
                const EqImport import = Read(line);
                const EqBandCodes& codes = import.Bands[0].Codes;
                EXPECT_EQ(codes.Type, shelf.Head[0] == 'L' ? CFilter::LowShelf : CFilter::HighShelf);
                EXPECT_LE(import.Deviation, shelf.Bound[g]);
            }
        }
    }
}

// Where the two rates agree, the codes are the plain conversion: B =
// asinh(1/(2Q)) / ln 2 from Q, half of BW Oct, each to the nearest step.
TEST(EqImport, LowPeaksTakeTheirHalfWidthInOctaves) {
    const struct {
        const char* Line;
        int Freq, GainCode, BandwidthCode;
    } cases[] = {
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2", 100, 270, 31},         // 0.357: Q 2 is 0.36 octave
        {"Filter 1: ON PK Fc 63 Hz Gain -5.0 dB Q 4.00", 63, 250, 13},      // 0.180
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB BW Oct 0.72", 100, 270, 31}, // the same peak by its width
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 14.4", 100, 270, 0},       // 0.050
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 0.5", 100, 270, 122},      // 1.272
        {"Filter 1: ON PK Fc 1000 Hz Gain 15.04 dB Q 1", 1000, 450, 64},    // 0.694
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const EqImport import = Read(c.Line);
        const EqBandCodes& codes = import.Bands[0].Codes;
        EXPECT_EQ(codes.Type, CFilter::Peaking);
        EXPECT_EQ(codes.Freq, c.Freq);
        EXPECT_EQ(codes.GainCode, c.GainCode);
        EXPECT_EQ(codes.BandwidthCode, c.BandwidthCode);
    }
    EXPECT_NEAR(BandwidthFromQ(2), 0.357, 0.001);
    EXPECT_NEAR(QFromBandwidth(BandwidthFromQ(2)), 2, 1e-12);
}

TEST(EqImport, CrossoversAreTakenWhereTheyAre12dBButterworth) {
    const struct {
        const char* Line;
        bool HighPass;
        int Freq;
    } taken[] = {
        {"Filter 1: ON HP Fc 30 Hz", true, 30},
        {"Filter 1: ON HPQ Fc 80.4 Hz Q 0.707", true, 80},
        {"Filter 1: ON HP Fc 80 Hz Q 0.7071", true, 80},
        {"Filter 1: ON LP Fc 12000 Hz", false, 12000},
        {"Filter 1: ON LPQ Fc 8000 Hz Q 0.71", false, 8000},
        {"Filter 1: ON LPQ Fc 8000 Hz Q 0.7", false, 8000},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.Line);
        const EqImport import = Read(c.Line, true);
        const EqPlannedPass& pass = c.HighPass ? import.HighPass : import.LowPass;
        EXPECT_TRUE(pass.Named);
        EXPECT_FALSE((c.HighPass ? import.LowPass : import.HighPass).Named);
        EXPECT_EQ(pass.Freq, c.Freq);
        for (const EqPlannedBand& band : import.Bands)
            EXPECT_FALSE(band.Named);
    }
    // The device's Butterworth has Q 0.71. A low-pass at 48 kHz falls away
    // towards its zero at 24 kHz, far below the device's 96 kHz one: tens of
    // dB down, but all of it counts.
    EXPECT_LT(Read("Filter 1: ON HP Fc 80 Hz").Deviation, 0.05);
    EXPECT_GT(Read("Filter 1: ON LP Fc 2000 Hz").Deviation, 10);
}

TEST(EqImport, RefusalsSayWhatTheChannelTakes) {
    using namespace std::string_literals;
    std::string sevenPeaks = "Filter Settings file\n";
    for (int k = 1; k <= 8; ++k)
        sevenPeaks += "Filter " + std::to_string(k) + (k == 4 ? ": OFF" : ": ON") + " PK Fc " +
                      std::to_string(100 * k) + " Hz Gain 1 dB Q 1\n";
    const struct {
        std::string Text;
        bool Input;
        const char* Refusal;
    } cases[] = {
        {sevenPeaks, false,
         "line 9: more than six peaks and shelves are on (7); a channel has six bands: "
         "PK Fc 800 Hz Gain 1 dB Q 1"},
        {"Filter Settings file\nPreamp: -3 dB\n"s, false, "no filter lines: nothing to import"},
        {""s, false, "no filter lines: nothing to import"},
        {"Filter 1: ON None\nFilter 2: OFF PK Fc 100 Hz Gain 1 dB Q 1\n"s, false,
         "every filter of the list is OFF: nothing to import"},
        {"Filter 1: ON LS Fc 100 Hz Gain 3 dB"s, true,
         "line 1: inputs have peaking bands only; shelves go to Out1 .. Out4: LS Fc 100 Hz Gain 3 dB"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 20"s, false,
         "line 1: Q 20 is narrower than the device's bands go (it takes Q from about 0.13 to 14.4)"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 0.12"s, false,
         "line 1: Q 0.12 is wider than the device's bands go (it takes Q from about 0.13 to 14.4)"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB BW Oct 6.02"s, false,
         "line 1: BW Oct 6.02 is wider than the device's bands go (it takes BW Oct 0.10 to 6.00)"},
        {"Filter 1: ON PK Fc 19.4 Hz Gain 1 dB Q 1"s, false, "line 1: Fc 19.4 Hz is outside 20 to 20000 Hz"},
        {"Filter 1: ON PK Fc 25 kHz Gain 1 dB Q 1"s, false, "line 1: Fc 25000 Hz is outside 20 to 20000 Hz"},
        {"Filter 1: ON PK Fc 100 Hz Gain 15.06 dB Q 1"s, false,
         "line 1: Gain 15.06 dB is outside -30.0 to 15.0"},
        {"Filter 1: ON HPQ Fc 80 Hz Q 0.5"s, false,
         "line 1: HPQ with Q 0.5 is no 12 dB Butterworth; the channel's high-pass takes HP or LP (Q 0.7071) "
         "only"},
        {"Filter 1: ON LPQ Fc 8000 Hz Q 0.72"s, false, "line 1: LPQ with Q 0.72 is no 12 dB Butterworth"},
        {"Filter 1: ON HP Fc 20 Hz"s, false,
         "line 1: Fc 20 Hz is outside 21 to 20000 Hz (the high-pass at 20 Hz is off): HP Fc 20 Hz"},
        {"Filter 1: ON HP Fc 30 Hz\nFilter 2: ON HPQ Fc 40 Hz Q 0.707\n"s, false,
         "line 2: a second high-pass (line 1 has one already); a channel has one"},
        {"Filter 1: ON LP Fc 300 Hz\nFilter 2: ON HP Fc 400 Hz\n"s, false,
         "line 2 and line 1: the high-pass lies above the low-pass"},
        {"Filter 1: ON LS 6dB Fc 15000 Hz Gain 15 dB"s, false,
         "line 1: its centre, 35570.6 Hz, lies at or above half the sample rate of 48000 Hz: LS 6 dB Fc "
         "15000 Hz Gain "
         "15 dB"},
        {"Filter 1: ON LS 48 dB Fc 100 Hz Gain 15 dB"s, false,
         "line 1: the slope is too steep for the shelf's gain"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nPreamp: 12.1 dB"s, false,
         "line 2: Preamp 12.1 dB is outside -40.0 to 12.0 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Refusal);
        EqImport import;
        std::string error;
        EXPECT_FALSE(ReadEqImport(c.Text, c.Input, import, error));
        EXPECT_EQ(error.rfind(c.Refusal, 0), 0u) << error;
    }
}

// An OFF filter keeps its band, bypassed with its own codes, while there
// are bands for every filter; otherwise the filters that are on go first.
TEST(EqImport, OffFiltersHoldABandWhileThereIsRoom) {
    const std::string some = "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n"
                             "Filter 2: OFF PK Fc 200 Hz Gain 4 dB Q 2\n"
                             "Filter 3: ON PK Fc 300 Hz Gain -5 dB Q 2\n";
    EqImport import = Read(some);
    EXPECT_TRUE(import.Bands[1].Named);
    EXPECT_TRUE(import.Bands[1].Off);
    EXPECT_EQ(import.Bands[1].Codes.Freq, 200);
    EXPECT_EQ(import.Bands[1].Codes.GainCode, 340);
    EXPECT_EQ(import.Bands[2].Codes.Freq, 300);
    EXPECT_TRUE(import.LeftOut.empty());

    std::string crowded = some;
    for (int k = 4; k <= 7; ++k)
        crowded +=
            "Filter " + std::to_string(k) + ": ON PK Fc " + std::to_string(100 * k) + " Hz Gain 1 dB Q 1\n";
    import = Read(crowded);
    ASSERT_EQ(import.LeftOut.size(), 1u);
    EXPECT_EQ(import.Written.Filters[static_cast<std::size_t>(import.LeftOut[0])].Line, 2);
    EXPECT_EQ(import.Bands[1].Codes.Freq, 300);
    EXPECT_EQ(import.Bands[5].Codes.Freq, 700);
    for (const EqPlannedBand& band : import.Bands)
        EXPECT_FALSE(band.Off);
}

// The deviation compares the list with what the channel then holds: after
// the import, the channel's own curve is the held curve, point for point.
TEST(EqImport, TheDeviationIsMeasuredAgainstWhatTheChannelHolds) {
    const std::string list = "Preamp: -3.26 dB\n"
                             "Filter 1: ON PK Fc 31.7 Hz Gain -7.3 dB Q 5.13\n"
                             "Filter 2: ON LS 12dB Fc 118 Hz Gain 4.6 dB\n"
                             "Filter 3: ON PK Fc 722.5 Hz Gain 2.35 dB Q 0.66\n"
                             "Filter 4: ON HSC Fc 6150 Hz Gain -3.1 dB Q 0.8\n"
                             "Filter 5: ON HP Fc 25 Hz\n";
    const EqImport import = Read(list);
    CAudio_Data image;
    ApplyEqImport(image, AppState{}, 4, import);
    const CAudio_Channel& channel = image.Channel(4);
    double worst = 0;
    for (std::size_t i = 0; i < GridPoints; ++i) {
        double curve = LinearValue(GainScale, ModeLinear, channel.Gain());
        for (int f = 0; f < CEQ::FilterCount; ++f)
            curve += channel.Eq().Filter(f).Response()[i];
        EXPECT_NEAR(curve, import.Held[i], 1e-9) << i;
        worst = std::max(worst, std::fabs(curve - import.Exported[i]));
    }
    EXPECT_NEAR(import.Deviation, worst, 1e-9);
    // Most of it is the narrow peak's frequency in whole hertz: 31.7 Hz is
    // 1% from 32 Hz, high on its flank.
    EXPECT_LT(import.Deviation, 0.6);
    const auto lines = EqImportReport(import);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0],
              "band 1: PK Fc 31.7 Hz Gain -7.3 dB Q 5.13 -> PEQ 32 Hz -7.3 dB bw 0.14 (within 0.46 dB)");
    EXPECT_EQ(lines[4], "band 5: not in the list -> flat, bypassed");
    EXPECT_EQ(lines[6], "high-pass: HP Fc 25 Hz -> BTWorth 12dB 25 Hz (within 0.04 dB)");
    EXPECT_EQ(lines[7], "gain: Preamp -3.26 dB -> -3.3 dB");
    EXPECT_EQ(lines[8], "max deviation " + DeviationText(import.Deviation) + " dB");
}

TEST(EqImport, ApplyingSetsTheChannelAndMarksWhatChangedForSending) {
    CAudio_Data image;
    CAudio_OutData& out = image.Output(1);
    for (int k = 0; k < CEQ::BandCount; ++k) {
        out.Eq().Filter(k).SetFreq(1000 + k);
        out.Eq().Filter(k).SetGainCode(350);
        out.Eq().Filter(k).SetBandwidthCode(50);
    }
    out.Eq().LowPass().SetXoverType(0);
    out.Eq().LowPass().SetSlope(2);
    out.Eq().LowPass().SetFreq(500);
    out.Eq().HighPass().SetFreq(300);
    out.SetGain(380);
    image.ClearAllMarks();

    // A high-pass above the low-pass the channel has now: refused whole.
    std::string error;
    EXPECT_FALSE(CheckEqImport(image, 3, Read("Filter 1: ON HP Fc 800 Hz"), error));
    EXPECT_EQ(error, "line 1: the high-pass at 800 Hz lies above Out2's low-pass at 500 Hz");
    EXPECT_FALSE(CheckEqImport(image, 3, Read("Filter 1: ON LP Fc 200 Hz"), error));
    EXPECT_EQ(error, "line 1: the low-pass at 200 Hz lies below Out2's high-pass at 300 Hz");

    // With the low-pass in the list too, the passes go in an order that never crosses.
    const EqImport import = Read("Filter: ON HS Fc 4000 Hz Gain -2 dB\n"
                                 "Filter: OFF PK Fc 250 Hz Gain 3 dB Q 2\n"
                                 "Filter: ON HP Fc 800 Hz\n"
                                 "Filter: ON LP Fc 16000 Hz\n");
    ASSERT_TRUE(CheckEqImport(image, 3, import, error)) << error;
    ApplyEqImport(image, AppState{}, 3, import);

    const CFilter& shelf = out.Eq().Filter(0);
    EXPECT_EQ(shelf.Type(), CFilter::HighShelf);
    EXPECT_EQ(shelf.Bypass(), 0);
    const CFilter& off = out.Eq().Filter(1);
    EXPECT_EQ(off.Type(), CFilter::Peaking);
    EXPECT_EQ(off.Freq(), 250);
    EXPECT_EQ(off.GainCode(), 330);
    EXPECT_EQ(off.Bypass(), 1);
    for (int k = 2; k < CEQ::BandCount; ++k) {
        const CFilter& band = out.Eq().Filter(k);
        EXPECT_EQ(band.Gain(), 0.0) << k;
        EXPECT_EQ(band.Bypass(), 1) << k;
        EXPECT_EQ(band.Freq(), 1000 + k) << k; // the rest as it was
    }
    for (const CFilter* pass : {&out.Eq().HighPass(), &out.Eq().LowPass()}) {
        EXPECT_EQ(pass->XoverType(), 2);
        EXPECT_EQ(pass->Slope(), 0);
    }
    EXPECT_EQ(out.Eq().HighPass().Freq(), 800);
    EXPECT_EQ(out.Eq().LowPass().Freq(), 16000);
    for (int f = 0; f < CEQ::FilterCount; ++f)
        EXPECT_EQ(out.Eq().Filter(f).Dirty(), 1) << f;
    // No Preamp: the channel gain stays, unmarked; no other channel changes.
    EXPECT_EQ(out.Gain(), 380);
    EXPECT_EQ(out.BasicDirty(), 0);
    EXPECT_EQ(image.Output(0).Eq().Filter(0).Dirty(), 0);

    ApplyEqImport(image, AppState{}, 3, Read("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nPreamp: -6.8 dB"));
    EXPECT_EQ(out.Gain(), 332);
    EXPECT_EQ(out.BasicDirty(), 1);
    // A list that names no crossover leaves them as they are.
    EXPECT_EQ(out.Eq().HighPass().Freq(), 800);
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

    const EqImport import =
        Read("Filter 1: ON PK Fc 63 Hz Gain -5 dB Q 4\nFilter 2: ON HP Fc 40 Hz\nPreamp: -2 dB\n");
    const EditStep step = ApplyEqImport(image, links, 2, import);
    for (int o : {0, 1}) {
        SCOPED_TRACE(o);
        const CFilter& band = image.Output(o).Eq().Filter(0);
        EXPECT_EQ(band.Freq(), 63);
        EXPECT_EQ(band.GainCode(), 250);
        EXPECT_EQ(band.Bypass(), 0);
        EXPECT_EQ(image.Output(o).Eq().Filter(3).Bypass(), 1);
        EXPECT_EQ(image.Output(o).Eq().HighPass().Freq(), 40);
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

// A list this program wrote names the codes of a line that would not read
// back as them by itself; the codes hold while the line is as written.
TEST(EqImport, TheCodesAListNamesHoldOnlyForItsLineAsWritten) {
    const std::string line = "PK Fc 12697.3 Hz Gain -13.13 dB Q 0.1266";
    const std::string note = "# QB760 band 1: PEQ 15530 Hz -12.1 dB bw 2.88, written as " + line + "\n";
    const EqImport searched = Read("Filter 1: ON " + line + "\n");
    EXPECT_NE(searched.Bands[0].Codes.Freq, 15530);

    EqImport noted = Read(note + "Filter 1: ON " + line + "\n");
    EXPECT_EQ(noted.Bands[0].Codes.Freq, 15530);
    EXPECT_EQ(noted.Bands[0].Codes.GainCode, 179);
    EXPECT_EQ(noted.Bands[0].Codes.BandwidthCode, 283);
    EXPECT_GE(noted.Deviation, searched.Deviation); // honest: measured for the codes it holds
    EXPECT_EQ(Read(note + "Filter 1: OFF " + line + "\nFilter 2: ON PK Fc 100 Hz Gain 1 dB Q 1\n")
                  .Bands[0]
                  .Codes.Freq,
              15530);

    // Edited, not right above its line, or no codes the editor would write: searched.
    const EqImport edited = Read(note + "Filter 1: ON PK Fc 12697.3 Hz Gain -13.0 dB Q 0.1266\n");
    EXPECT_EQ(edited.Bands[0].Codes,
              Read("Filter 1: ON PK Fc 12697.3 Hz Gain -13.0 dB Q 0.1266").Bands[0].Codes);
    for (const std::string& other : {
             note + "\nFilter 1: ON " + line + "\n",
             "# QB760 band 1: Hi 15530 Hz -12.1 dB slope 12, written as " + line + "\nFilter 1: ON " + line +
                 "\n",
             "# QB760 band 1: PEQ 15530 Hz -12.15 dB bw 2.88, written as " + line + "\nFilter 1: ON " + line +
                 "\n",
         }) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Read(other).Bands[0].Codes, searched.Bands[0].Codes);
    }
}

} // namespace
