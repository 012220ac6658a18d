// Channel records, the device image and their persistent bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "Audio_Data.h"
#include "ProgramFiles.h"

namespace {

// Each int is cut to its low byte, so expected tables can mix numbers and character literals.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Serialises only the stored fields, through the same static Write the archive uses, and returns
// the writer's buffer.
std::vector<std::uint8_t> InputBytes(const CAudio_InData& in) {
    ArchiveWriter ar;
    CAudio_InData::Write(ar, in.Stored());
    return ar.Take();
}

// Same as InputBytes, for an output record.
std::vector<std::uint8_t> OutputBytes(const CAudio_OutData& out) {
    ArchiveWriter ar;
    CAudio_OutData::Write(ar, out.Stored());
    return ar.Take();
}

TEST(RecordsTest, FreshInputSerialisesFieldByField) {
    const CAudio_Data image;
    const auto bytes = InputBytes(image.Input(0));
    // The leading 0x03 is the one-byte count of the name "CHA", so the name takes 4 bytes. Only
    // the first 32 bytes are pinned; the size check covers the length of the rest.
    const auto expected =
        Bytes({0x03, 'C', 'H',  'A', 0, 0, 0, 0,    0x01, 0x00, 0, 0, 0,    0,    0x90, 0x01,
               0,    0,   0x00, 0,   0, 0, 0, 0x08, 0,    0,    0, 0, 0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(bytes.size(), 4u + 28u + 352u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 32), expected);
}

TEST(RecordsTest, FreshOutputCarriesItsGroupCodesAndLimiterThreshold) {
    const CAudio_Data image;
    const auto bytes = OutputBytes(image.Output(0));
    // The 5 in front is the one-byte count plus the four characters of "Out1".
    ASSERT_EQ(bytes.size(), 5u + 29u + 352u);
    // "Out1", ReservedA, then the name group 09 ...
    EXPECT_EQ(bytes[9], 0x09);
    // ... basic group after On, Gain, Polarity, Source, Delay ...
    EXPECT_EQ(bytes[9 + 1 + 1 + 4 + 1 + 1 + 4], 0x08);
    // ... then ReservedB, the limiter threshold 300, attack, release and the limiter group 07.
    const std::size_t lim = 9 + 1 + 1 + 4 + 1 + 1 + 4 + 1 + 4;
    // lim works out to 26. The threshold is stored low byte first: 0x2C + 0x01 × 256 = 300.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + lim, bytes.begin() + lim + 4),
              Bytes({0x2C, 0x01, 0, 0}));
    EXPECT_EQ(bytes[lim + 4], 7);    // attack 1 ms
    EXPECT_EQ(bytes[lim + 6], 0x07); // limiter group
    // Output 0 is channel 2 of the image, after the two inputs 0 and 1.
    EXPECT_EQ(bytes[lim + 7], 2);    // channel number
}

TEST(RecordsTest, SettersStoreAndMarkTheirGroup) {
    CAudio_Data image;
    // Marks are cleared first, so every mark checked below comes from the setter just called.
    image.ClearAllMarks();
    CAudio_InData& in = image.Input(0);
    // Only the low byte of 0x1FF, 0xFF, is kept.
    in.SetDeviceByte(0x1FF);
    EXPECT_EQ(in.DeviceByte(), 0xFF);
    EXPECT_EQ(in.BasicDirty() + in.NameDirty() + in.DynamicsDirty(), 0) << "the device byte is never sent";

    // Ten characters come back as the first eight.
    in.SetName("ABCDEFGHIJ");
    EXPECT_EQ(in.Name(), "ABCDEFGH");
    EXPECT_EQ(in.NameDirty(), 1);
    in.SetGateAttack(5);
    EXPECT_EQ(in.DynamicsDirty(), 1);
    EXPECT_EQ(in.BasicDirty(), 0);

    CAudio_OutData& out = image.Output(3);
    // An output's source belongs to its basic group; the dynamics (limiter) group stays unmarked.
    out.SetSource(2);
    EXPECT_EQ(out.BasicDirty(), 1);
    EXPECT_EQ(out.DynamicsDirty(), 0);
}

TEST(RecordsTest, CopySettingsKeepsIdentityAndSetsNoMark) {
    CAudio_Data image;
    CAudio_InData& a = image.Input(0);
    a.SetGain(123);
    a.SetDelay(456);
    a.SetPolarity(1);
    a.SetOn(0);
    a.SetGateThreshold(77);
    a.Eq().Filter(2).SetGainCode(350);
    // The marks from editing a are cleared, so any mark on b after the copy could only come from
    // CopySettings.
    image.ClearAllMarks();

    CAudio_InData& b = image.Input(1);
    // The colour is read before the copy to show that the copy leaves it alone.
    const Colour colour = b.CurveColour();
    b.CopySettings(a);
    EXPECT_EQ(b.Name(), "CHB");
    EXPECT_EQ(b.ChannelNumber(), 1);
    EXPECT_EQ(b.CurveColour(), colour);
    EXPECT_EQ(b.On(), 1) << "mute stays the channel's own";
    EXPECT_EQ(b.Gain(), 123);
    EXPECT_EQ(b.Delay(), 456);
    EXPECT_EQ(b.Polarity(), 1);
    EXPECT_EQ(b.GateThreshold(), 77);
    EXPECT_EQ(b.Eq().Filter(2).GainCode(), 350);
    // The sum covers the equaliser filter whose gain code changed: copying marks nothing, not even
    // that.
    EXPECT_EQ(b.BasicDirty() + b.NameDirty() + b.DynamicsDirty() + b.Eq().Filter(2).Dirty(), 0);

    CAudio_OutData& o1 = image.Output(0);
    o1.SetSource(1);
    o1.SetLimThreshold(12);
    CAudio_OutData& o2 = image.Output(1);
    o2.CopySettings(o1);
    EXPECT_EQ(o2.Source(), 0) << "an output's source is not a processing setting";
    EXPECT_EQ(o2.LimThreshold(), 12);
    // CopyAll also takes the source and the name, but ChannelNumber stays 3, output 1's own.
    o2.CopyAll(o1);
    EXPECT_EQ(o2.Source(), 1);
    EXPECT_EQ(o2.Name(), "Out1");
    EXPECT_EQ(o2.ChannelNumber(), 3);
}

TEST(RecordsTest, CopyChannelsFromKeepsProgramNameNumbersAndColours) {
    CAudio_Data src;
    src.SetProgramName("Source");
    src.Output(2).SetName("Sub");
    src.Output(2).SetGain(10);
    CAudio_Data dst;
    dst.SetProgramName("Mine");
    // Only the channel records move; the program name stays the destination's.
    dst.CopyChannelsFrom(src);
    EXPECT_EQ(dst.ProgramName(), "Mine");
    EXPECT_EQ(dst.Output(2).Name(), "Sub");
    EXPECT_EQ(dst.Output(2).Gain(), 10);
    // Every channel keeps its own index after the copy.
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n)
        EXPECT_EQ(dst.Channel(n).ChannelNumber(), n);
    EXPECT_EQ(dst.Output(2).CurveColour(), MakeColour(59, 171, 196));
}

TEST(RecordsTest, ClearAllMarksLeavesOnlyCrossoversStillStepping) {
    CAudio_Data image;
    EXPECT_EQ(image.Input(0).NameDirty(), 1) << "a fresh image has its names marked";
    EXPECT_EQ(image.Output(0).Eq().LowPass().Dirty(), 1) << "fresh crossovers start marked";
    // Output 1 is channel 3. Its high-pass is raised from 20 to 8000 while SentFreq lags behind,
    // so this filter alone is still stepping after the clear and keeps its mark.
    image.Output(1).Eq().HighPass().SetFreq(8000); // SentFreq is still 20
    image.ClearAllMarks();
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        const CAudio_Channel& ch = image.Channel(n);
        EXPECT_EQ(ch.NameDirty() + ch.BasicDirty() + ch.DynamicsDirty(), 0);
        for (int k = 0; k < CEQ::FilterCount; ++k) {
            // HighPassIndex of channel 3 is the one filter expected to stay marked.
            const bool stepping = n == 3 && k == CEQ::HighPassIndex;
            EXPECT_EQ(ch.Eq().Filter(k).Dirty(), stepping ? 1 : 0) << "channel " << n << " filter " << k;
        }
    }
    // The output's crossover gets the step twice: 20 -> 40 -> 80.
    EXPECT_EQ(image.Output(1).Eq().HighPass().SentFreq(), 80);
}

TEST(RecordsTest, ChannelCurveIsTheFilterSumShiftedByTheGain) {
    CAudio_Data image;
    // The plot rect has its left edge at 35 and its top at 10, and is 900 wide and 240 high.
    image.SetGraphRect({35, 10, 35 + 900, 10 + 240});
    CAudio_OutData& out = image.Output(0);
    out.Eq().Filter(0).SetFreq(1000);
    out.Eq().Filter(0).SetBandwidthCode(95);
    out.Eq().Filter(0).SetGainCode(360); // +6 dB
    out.SetGain(300);                    // -10 dB
    out.ComputeCurve();
    ResponseArray sum;
    out.Eq().SumResponses(sum);
    // zeroY is where 0 dB falls once the rect's top of 10 is added.
    const int zeroY = DbToY(0.0, 240) + 10;
    // Every 40th grid point is sampled.
    for (int i = 0; i < GridPoints; i += 40) {
        const auto p = out.CurvePoints()[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.X, FreqToX(FreqGrid()[static_cast<std::size_t>(i)], 900) + 35);
        // The expected y is the summed filter response in the rect, moved by the distance from the
        // 0 dB line to the -10 dB line. The channel gain thus shifts the curve without reshaping
        // it.
        EXPECT_EQ(p.Y, DbToY(sum[static_cast<std::size_t>(i)], 240) + 10 + DbToY(-10.0, 240) + 10 - zeroY);
    }
}

// Curves are kept only for images that are drawn: a copy of a drawn image
// carries its own curves, and copying a never drawn image over it leaves the
// flat zeros of a fresh one.
TEST(RecordsTest, CopiesCarryTheirOwnCurves) {
    CAudio_Data drawn;
    drawn.SetGraphRect({35, 10, 35 + 900, 10 + 240});
    drawn.Output(0).Eq().Filter(0).SetGainCode(360);
    drawn.Output(0).ComputeCurve();
    // The copy is taken after the first curve is computed, so it holds those points.
    CAudio_Data copy = drawn;
    const auto before = drawn.Output(0).CurvePoints();
    const auto eqBefore = drawn.Output(0).Eq().CurvePoints();
    // Redrawing the original with gain code 150 must leave the copy's stored curves as they were.
    drawn.Output(0).Eq().Filter(0).SetGainCode(150);
    drawn.Output(0).ComputeCurve();
    EXPECT_NE(drawn.Output(0).CurvePoints(), before);
    EXPECT_EQ(copy.Output(0).CurvePoints(), before);
    EXPECT_EQ(copy.Output(0).Eq().CurvePoints(), eqBefore);

    const CAudio_Data fresh;
    copy = fresh;
    // Value-initialised points are all zeros, the state of a never drawn image.
    const std::array<GPoint, GridPoints> flat{};
    EXPECT_EQ(copy.Output(0).CurvePoints(), flat);
    EXPECT_EQ(copy.Output(0).Eq().CurvePoints(), flat);
    // A temporary copy's filter response must equal the original's.
    EXPECT_EQ(drawn.Output(0).Eq().Filter(0).Response(),
              CAudio_Data(drawn).Output(0).Eq().Filter(0).Response());
}

// The plot's origin comes from the graph rect alone: another origin moves
// every handle and curve point by exactly that offset, and nothing else.
TEST(RecordsTest, PlotOriginMovesHandlesAndCurveByItsOffset) {
    // Builds and draws one image with two bands, both crossovers and the gain edited, in a 900 by
    // 240 rect at the given origin.
    const auto shaped = [](GPoint origin) {
        CAudio_Data image;
        image.SetGraphRect({origin.X, origin.Y, origin.X + 900, origin.Y + 240});
        CAudio_OutData& out = image.Output(0);
        out.Eq().Filter(0).SetFreq(1000);
        out.Eq().Filter(0).SetBandwidthCode(95);
        out.Eq().Filter(0).SetGainCode(360);
        out.Eq().Filter(3).SetGainCode(150);
        out.Eq().HighPass().SetFreq(80);
        out.Eq().LowPass().SetFreq(12000);
        out.SetGain(300);
        out.ComputeCurve();
        return image;
    };
    // Drawn at origin 0,0, base gives the reference positions that every other origin is compared
    // with.
    const CAudio_Data base = shaped({0, 0});
    const auto moved = [](GRect r, GPoint d) {
        return GRect{r.Left + d.X, r.Top + d.Y, r.Right + d.X, r.Bottom + d.Y};
    };
    for (const GPoint d : {GPoint{35, 10}, GPoint{120, 45}}) {
        const CAudio_Data image = shaped(d);
        const CAudio_OutData& out = image.Output(0);
        const CAudio_OutData& ref = base.Output(0);
        for (int k = 0; k < CEQ::FilterCount; ++k) {
            const CFilter& f = out.Eq().Filter(k);
            const CFilter& r = ref.Eq().Filter(k);
            EXPECT_EQ(f.MainHandle(), moved(r.MainHandle(), d))
                << "filter " << k << " at " << d.X << "," << d.Y;
            // Indices from BandCount up are the crossover filters.
            if (k >= CEQ::BandCount)
                continue; // a crossover has no bandwidth handles
            EXPECT_EQ(f.LowerBwHandle(), moved(r.LowerBwHandle(), d)) << "band " << k;
            EXPECT_EQ(f.UpperBwHandle(), moved(r.UpperBwHandle(), d)) << "band " << k;
        }
        for (std::size_t i = 0; i < GridPoints; ++i) {
            const GPoint p = out.CurvePoints()[i];
            const GPoint q = ref.CurvePoints()[i];
            // ASSERT stops at the first mismatching point instead of reporting every later one.
            ASSERT_EQ(p, (GPoint{q.X + d.X, q.Y + d.Y})) << "channel point " << i;
            const GPoint e = out.Eq().CurvePoints()[i];
            const GPoint g = ref.Eq().CurvePoints()[i];
            ASSERT_EQ(e, (GPoint{g.X + d.X, g.Y + d.Y})) << "filter set point " << i;
        }
        EXPECT_EQ(out.GainOffsetY(), ref.GainOffsetY() + d.Y);
    }
}

// --- image bytes and files ----------------------------------------------------

TEST(ImageFileTest, FreshImageAndSetHaveTheirFixedSizes) {
    const CAudio_Data image;
    const auto bytes = EncodeProgram(image.Stored());
    // A fresh image always encodes to 2328 bytes.
    ASSERT_EQ(bytes.size(), 2328u);
    // After the four bytes 01 00 00 00 comes the counted program name: 0x0B is the 11 characters
    // of "New Program".
    const auto head = Bytes({0x01, 0, 0, 0, 0x0B, 'N', 'e', 'w', ' ', 'P', 'r', 'o', 'g', 'r', 'a', 'm'});
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16), head);
    ProgramSetStored set;
    for (auto& p : set)
        p = image.Stored();
    // 13968 is exactly 6 × 2328.
    EXPECT_EQ(EncodeProgramSet(set).size(), 13968u);
}

TEST(ImageFileTest, CountedStringsUseAllThreeLengthForms) {
    struct Case {
        std::size_t Length;
        std::vector<std::uint8_t> Prefix;
    };
    // Counts below 255 take one byte. From 255 up, a 0xFF escape is followed by a 16-bit count,
    // low byte first. 0xFFFE and longer escape again with FF FF and take a 32-bit count: 70000 =
    // 0x00011170, written 70 11 01 00.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const std::string text(c.Length, 'x');
        ArchiveWriter w;
        w.WriteString(text);
        const auto& out = w.Bytes();
        // The output is the prefix plus one byte per character.
        ASSERT_EQ(out.size(), c.Prefix.size() + c.Length) << c.Length;
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<long>(c.Prefix.size())),
                  c.Prefix);
        ArchiveReader r(out);
        EXPECT_EQ(r.ReadString(), text);
        // The reader must use up exactly the written bytes and report no error.
        EXPECT_TRUE(r.Ok() && r.AtEnd()) << c.Length;
    }
}

// Builds an image with a renamed input, a changed gate release, a delayed output with another
// source, and on output 2 a high-shelf band and a low-pass crossover. Only its stored form is
// returned, for the encode and load tests below.
ImageStored Edited() {
    CAudio_Data image;
    image.SetProgramName("Live");
    image.Input(1).SetName("Mic");
    image.Input(1).SetGateRelease(4);
    image.Output(3).SetDelay(2500);
    image.Output(3).SetSource(2);
    // Filter 4 of output 2 is a band, and LowPass is filter 7, the two indices the loading test
    // checks.
    CFilter& band = image.Output(2).Eq().Filter(4);
    band.SetType(CFilter::HighShelf);
    band.SetFreq(12000);
    band.SetGainCode(173);
    band.SetBandwidthCode(117);
    image.Output(2).Eq().LowPass().SetFreq(3150);
    image.Output(2).Eq().LowPass().SetXoverType(1);
    image.Output(2).Eq().LowPass().SetSlope(3);
    return image.Stored();
}

TEST(ImageFileTest, EveryFieldReadsBackBitForBit) {
    const ImageStored stored = Edited();
    ImageStored back;
    ASSERT_TRUE(DecodeProgram(EncodeProgram(stored), back).Ok);
    EXPECT_EQ(back, stored);
    const double gain = back.Outputs[2].Eq[4].Gain;
    // == counts 0.0 and -0.0 as equal, so memcmp is used to require the gain's exact bit pattern
    // after the round trip.
    EXPECT_EQ(std::memcmp(&gain, &stored.Outputs[2].Eq[4].Gain, sizeof gain), 0);
}

TEST(ImageFileTest, LoadingSetsNoMarksAndRecomputesResponses) {
    CAudio_Data image;
    // Marks are cleared first, so a mark seen after AssignStored would come from loading itself.
    image.ClearAllMarks();
    image.AssignStored(Edited());
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        const CAudio_Channel& ch = image.Channel(n);
        EXPECT_EQ(ch.NameDirty() + ch.BasicDirty() + ch.DynamicsDirty(), 0);
        for (int k = 0; k < CEQ::FilterCount; ++k)
            EXPECT_EQ(ch.Eq().Filter(k).Dirty(), 0);
    }
    // The responses belong to the loaded parameters, not to the defaults.
    for (int k : {4, 7}) {
        const CFilter& f = image.Output(2).Eq().Filter(k);
        ResponseArray expected{};
        const FilterFields& p = f.Fields();
        // The response is computed again from the loaded fields alone and must match exactly.
        ComputeResponse({p.Type, p.Freq, p.Gain, p.Bypass, p.Bandwidth, p.XoverType, p.Slope}, expected);
        EXPECT_EQ(f.Response(), expected) << k;
        // Both filters cut the top of the grid: the shelf has gain code 173, below the 300 of 0
        // dB, and the low pass sits at 3150.
        EXPECT_LT(f.Response()[GridPoints - 1], -10.0) << k;
    }
}

// Pairs a label with a function that spoils the bytes of a good program file.
struct BadFile {
    const char* Name;
    std::vector<std::uint8_t> (*Make)(std::vector<std::uint8_t>);
};

const BadFile BadFiles[] = {
    {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; }},
    {"cut in the last filter",
     [](std::vector<std::uint8_t> b) {
         // Removing the last 3 bytes leaves the final filter incomplete.
         b.resize(b.size() - 3);
         return b;
     }},
    {"name longer than the file",
     [](std::vector<std::uint8_t> b) {
         // Byte 4 is the program name's count (0x0B when fresh). FF 00 80 turns it into a 16-bit
         // count of 0x8000, which is 32768 and far more than the file holds.
         b[4] = 0xFF;
         b[5] = 0x00;
         b[6] = 0x80;
         return b;
     }},
    {"16-bit text past the end",
     [](std::vector<std::uint8_t> b) {
         b[4] = 0xFF;
         b[5] = 0xFE;
         b[6] = 0xFF;
         b[7] = 0xFF;
         b[8] = 0xFF;
         b[9] = 0x7F;
         return b;
     }},
};

TEST(ImageFileTest, AFailedDecodeChangesNothing) {
    const auto good = EncodeProgram(Edited());
    for (const BadFile& bad : BadFiles) {
        // out starts as a fresh image's stored form, and a failed decode must leave it equal to
        // that copy.
        ImageStored out = CAudio_Data().Stored();
        const ImageStored before = out;
        const FileResult r = DecodeProgram(bad.Make(good), out);
        EXPECT_FALSE(r.Ok) << bad.Name;
        // Every failure carries a message, not just a false flag.
        EXPECT_FALSE(r.Error.empty()) << bad.Name;
        EXPECT_EQ(out, before) << bad.Name;
    }
}

TEST(ImageFileTest, ValuesOutsideTheirRangeAreBroughtIntoRangeOnLoad) {
    ImageStored s = CAudio_Data().Stored();
    s.Inputs[0].Gain = 9999;
    s.Inputs[0].On = 7;
    s.Inputs[0].GateThreshold = 250;
    s.Inputs[0].Eq[0].Freq = 5;
    s.Inputs[0].Eq[1].Gain = 99.0;
    s.Inputs[0].Eq[2].Bandwidth = -1.0;
    s.Inputs[0].Eq[3].Type = 9;
    s.Outputs[1].Delay = -4;
    s.Outputs[1].Source = 200;
    s.Outputs[1].LimRelease = 9;
    s.Outputs[1].Eq[6].Type = 0; // the high-pass slot holds a high-pass, whatever the file says
    s.Outputs[1].Eq[7].Slope = 12;
    s.Outputs[1].Eq[0].Type = CFilter::LowShelf;
    s.Outputs[1].Eq[0].Freq = 9000;
    CAudio_Data image;
    image.AssignStored(s);
    // Values beyond the top go to the top and values below the bottom go to the bottom: gain 9999
    // becomes 520, threshold 250 becomes 120, delay -4 becomes 0 and frequency 5 becomes 20.
    EXPECT_EQ(image.Input(0).Gain(), 520);
    EXPECT_EQ(image.Input(0).On(), 1);
    EXPECT_EQ(image.Input(0).GateThreshold(), 120);
    EXPECT_EQ(image.Input(0).Eq().Filter(0).Freq(), 20);
    // 99 dB becomes code 450. With 300 as 0 dB and 360 as +6 dB, that is +15 dB, the top of the
    // range.
    EXPECT_EQ(image.Input(0).Eq().Filter(1).GainCode(), 450);
    EXPECT_EQ(image.Input(0).Eq().Filter(2).BandwidthCode(), 0);
    EXPECT_EQ(image.Input(0).Eq().Filter(3).Type(), 2);
    EXPECT_EQ(image.Output(1).Delay(), 0);
    EXPECT_EQ(image.Output(1).Source(), 2);
    EXPECT_EQ(image.Output(1).LimRelease(), 5);
    EXPECT_EQ(image.Output(1).Eq().Filter(6).Type(), CFilter::HighPass);
    EXPECT_EQ(image.Output(1).Eq().LowPass().Slope(), 3);
    // The low shelf's 9000 is held at 2000.
    EXPECT_EQ(image.Output(1).Eq().Filter(0).Freq(), 2000);
}

// Gives each test its own empty folder under the system temp directory and removes it afterwards.
class FileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name in the folder name keep parallel runs and tests apart.
        // remove_all first drops anything left by an earlier run.
        Dir = std::filesystem::temp_directory_path() /
              ("qb760-files-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Path(const char* name) const { return (Dir / name).string(); }
    // Counts only the folder's direct entries, so a temporary file left beside the target would
    // show up.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Dir), {}));
    }
    std::filesystem::path Dir;
};

TEST_F(FileOnDisk, ProgramSetRoundTripsThroughAFile) {
    ProgramImages programs;
    // Only program 4 is edited; the others stay fresh.
    programs[4].AssignStored(Edited());
    ASSERT_TRUE(SaveProgramSetFile(Path("all.dia"), programs).Ok);
    // The expected size is the fresh set's 13968 bytes with one 2328-byte fresh program exchanged
    // for the edited one.
    EXPECT_EQ(std::filesystem::file_size(Path("all.dia")), 13968u - 2328u + EncodeProgram(Edited()).size());
    ProgramImages loaded;
    ASSERT_TRUE(LoadProgramSetFile(Path("all.dia"), loaded).Ok);
    EXPECT_EQ(loaded[4].Stored(), programs[4].Stored());
    EXPECT_EQ(loaded[0].Stored(), CAudio_Data().Stored());
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file stays behind";
}

TEST_F(FileOnDisk, AFailedLoadLeavesTheImageAsItWas) {
    const auto good = EncodeProgram(Edited());
    // The good file loses its last 10 bytes.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 10);
    ASSERT_TRUE(WriteFileAtomically(Path("cut.dat"), cut).Ok);
    CAudio_Data image;
    image.Output(0).SetGain(111);
    const ImageStored before = image.Stored();
    const FileResult r = LoadProgramFile(Path("cut.dat"), image);
    EXPECT_FALSE(r.Ok);
    // The error must name the early end, not just fail.
    EXPECT_NE(r.Error.find("ends early"), std::string::npos) << r.Error;
    EXPECT_EQ(image.Stored(), before);
    // A missing file also fails and also leaves the image unchanged.
    EXPECT_FALSE(LoadProgramFile(Path("missing.dat"), image).Ok);
    EXPECT_EQ(image.Stored(), before);
}

TEST_F(FileOnDisk, AFailedStoreLeavesTheOldFileAndNoTemporary) {
    CAudio_Data image;
    ASSERT_TRUE(SaveProgramFile(Path("keep.dat"), image).Ok);
    // old is encoded before the name changes, so it is what keep.dat must still hold afterwards.
    const auto old = EncodeProgram(image.Stored());
    // The target's folder does not exist: nothing is written anywhere.
    EXPECT_FALSE(SaveProgramFile(Path("no-such-folder/x.dat"), image).Ok);
    // The target is a folder that cannot be replaced by a file: the rename fails.
    std::filesystem::create_directories(Dir / "occupied" / "inside");
    // A different name would make any overwrite of keep.dat show in the comparison below.
    image.SetProgramName("Other");
    EXPECT_FALSE(SaveProgramFile(Path("occupied"), image).Ok);
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "occupied" / "inside"));
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(Path("keep.dat"), kept).Ok);
    EXPECT_EQ(kept, old);
    // Two entries are expected; a leftover temporary file would raise the count.
    EXPECT_EQ(EntryCount(), 2u) << "only keep.dat and the folder";
}

} // namespace
