/*
 * Pins the exact bytes that the frame builders produce. A table of cases edits a fresh image and
 * compares the built frame as hex. Store frames are checked against the payloads of the single
 * parameter frames laid end to end. The tests then cover how names are written and read, and how
 * WriteFrame behaves over a buffer that was used before.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ChannelBlock.h"
#include "FrameBuilders.h"
#include "ProtocolTestSupport.h"

namespace {

// Edit changes a fresh image before Build turns it into one frame. Expected is that frame as
// space-separated hex.
struct BuilderCase {
    const char* Name;
    std::function<void(CAudio_Data&)> Edit;
    std::function<FrameBytes(const CAudio_Data&)> Build;
    const char* Expected;
};

// Used by cases whose frame comes from the fresh image or from no image at all.
void NoEdit(CAudio_Data&) {}

const BuilderCase BuilderCases[] = {
    {"Out1BasicGain370", [](CAudio_Data& d) { d.Output(0).SetGain(370); },
     [](const CAudio_Data& d) { return BuildOutputBasicFrame(d, 0); },
     "FF FF FF 52 02 08 01 00 00 00 72 01 00 00 02 08 85 AA"},
    {"FreshInputName", NoEdit, [](const CAudio_Data& d) { return BuildInputNameFrame(d, 0); },
     "FF FF FF 52 00 09 43 48 41 20 20 20 20 20 00 09 9D AA"},
    {"FreshInputBasic", NoEdit, [](const CAudio_Data& d) { return BuildInputBasicFrame(d, 0); },
     "FF FF FF 52 00 08 01 00 00 00 90 01 00 00 00 08 67 AA"},
    {"InputBasicNeverSendsDeviceByte",
     [](CAudio_Data& d) {
         d.Input(1).SetDeviceFlag(1);
         d.Input(1).SetDeviceByte(0x33);
     },
     [](const CAudio_Data& d) { return BuildInputBasicFrame(d, 1); },
     "FF FF FF 52 01 08 01 00 00 00 90 01 01 00 01 08 66 AA"},
    {"BypassedBandSendsZeroDb",
     [](CAudio_Data& d) {
         // Bypass is set last over a non-zero gain code. The frame must still carry 0x012C (300),
         // the code the case name calls zero dB, instead of 420.
         CFilter& f = d.Input(0).Eq().Filter(2);
         f.SetFreq(1000);
         f.SetGainCode(420);
         f.SetBandwidthCode(100);
         f.SetBypass(1);
     },
     [](const CAudio_Data& d) { return BuildInputBandFrame(d, 0, 2); },
     "FF FF FF 52 00 02 E8 03 2C 01 64 00 00 00 00 02 55 AA"},
    {"OutputShelfBandAtTopOfRanges",
     [](CAudio_Data& d) {
         CFilter& f = d.Output(1).Eq().Filter(5);
         f.SetType(CFilter::HighShelf);
         f.SetFreq(12000);
         f.SetGainCode(450);
         f.SetBandwidthCode(295);
         f.SetSlope(1);
     },
     [](const CAudio_Data& d) { return BuildOutputBandFrame(d, 1, 5); },
     "FF FF FF 52 03 05 E0 2E C2 01 27 01 01 02 03 05 DF AA"},
    // New frequencies are set but not yet stepped: the frame carries SentFreq.
    {"InputCrossoverSendsSentFreq",
     [](CAudio_Data& d) {
         CEQ& eq = d.Input(1).Eq();
         eq.HighPass().SetFreq(8000);
         eq.HighPass().SetXoverType(0);
         eq.HighPass().SetSlope(3);
         eq.LowPass().SetFreq(10000);
         eq.LowPass().SetXoverType(1);
         eq.LowPass().SetSlope(2);
     },
     [](const CAudio_Data& d) { return BuildInputCrossoverFrame(d, 1); },
     "FF FF FF 52 01 06 14 00 00 03 20 4E 01 02 01 06 8D AA"},
    {"OutputCrossoverSendsSentFreq",
     [](CAudio_Data& d) {
         CEQ& eq = d.Output(0).Eq();
         eq.HighPass().SetFreq(1000);
         eq.HighPass().SetXoverType(1);
         eq.HighPass().SetSlope(1);
         eq.LowPass().SetXoverType(0);
         eq.LowPass().SetSlope(3);
     },
     [](const CAudio_Data& d) { return BuildOutputCrossoverFrame(d, 0); },
     "FF FF FF 52 02 06 14 00 01 01 20 4E 00 03 02 06 8E AA"},
    {"InputGate",
     [](CAudio_Data& d) {
         d.Input(0).SetGateThreshold(100);
         d.Input(0).SetGateAttack(50);
         d.Input(0).SetGateRelease(3);
     },
     [](const CAudio_Data& d) { return BuildInputGateFrame(d, 0); },
     "FF FF FF 52 00 07 64 32 03 00 00 00 00 00 00 07 A2 AA"},
    {"OutputLimiter",
     [](CAudio_Data& d) {
         d.Output(3).SetLimThreshold(350);
         d.Output(3).SetLimAttack(106);
         d.Output(3).SetLimRelease(5);
     },
     [](const CAudio_Data& d) { return BuildOutputLimiterFrame(d, 3); },
     "FF FF FF 52 05 07 5E 01 6A 05 00 00 00 00 05 07 C7 AA"},
    // Delay before gain, both low byte first.
    {"OutputBasicAllFields",
     [](CAudio_Data& d) {
         CAudio_OutData& o = d.Output(2);
         o.SetOn(0);
         o.SetPolarity(1);
         o.SetDelay(3799);
         o.SetGain(520);
         o.SetSource(2);
     },
     [](const CAudio_Data& d) { return BuildOutputBasicFrame(d, 2); },
     "FF FF FF 52 04 08 00 01 D7 0E 08 02 02 00 04 08 27 AA"},
    {"LongChannelNameIsCut", [](CAudio_Data& d) { d.Output(0).SetName("LongName9"); },
     [](const CAudio_Data& d) { return BuildOutputNameFrame(d, 0); },
     "FF FF FF 52 02 09 4C 6F 6E 67 4E 61 6D 65 02 09 FA AA"},
    {"ProgramNamePadded", [](CAudio_Data& d) { d.SetProgramName("Stage"); },
     [](const CAudio_Data& d) { return BuildProgramNameFrame(d, 3); },
     "FF FF FF 55 00 03 53 74 61 67 65 20 20 20 00 03 94 AA"},
    {"FreshProgramNameCut", NoEdit, [](const CAudio_Data& d) { return BuildProgramNameFrame(d, 0); },
     "FF FF FF 55 00 00 4E 65 77 20 50 72 6F 67 00 00 A6 AA"},
    {"DeviceName", NoEdit, [](const CAudio_Data&) { return BuildDeviceNameFrame("AB"); },
     "FF FF FF 55 00 07 41 42 20 20 20 20 20 20 00 07 F3 AA"},
    {"DeviceNameRequest", NoEdit, [](const CAudio_Data&) { return BuildNameRequest(7); },
     "FF FF FF 56 00 07 00 00 00 00 00 00 00 00 00 07 F3 AA"},
    {"RecallRequest", NoEdit, [](const CAudio_Data&) { return BuildChannelRequest(4, 2, TypeRecall); },
     "FF FF FF 53 02 04 00 00 00 00 00 00 00 00 02 04 F6 AA"},
    {"UploadRequest", NoEdit, [](const CAudio_Data&) { return BuildChannelRequest(1, 5, TypeUpload); },
     "FF FF FF 57 05 01 00 00 00 00 00 00 00 00 05 01 F2 AA"},
    {"StatusPoll", NoEdit, [](const CAudio_Data&) { return BuildStatusPoll(); },
     "FF FF FF A5 00 00 00 00 00 00 00 00 00 00 00 00 00 AA"},
};

class BuilderBytes : public testing::TestWithParam<BuilderCase> {};

// Every case starts from its own fresh image, so edits never carry over.
TEST_P(BuilderBytes, AreExactlyTheFrame) {
    CAudio_Data image;
    GetParam().Edit(image);
    EXPECT_EQ(ToHex(GetParam().Build(image)), GetParam().Expected);
}

// Each case's Name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Builders, BuilderBytes, testing::ValuesIn(BuilderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A store frame is the channel's parameter blocks laid end to end; only the
// crossover frequencies differ between inputs (SentFreq) and outputs (Freq).
class StoreFrame : public testing::Test {
protected:
    // Inputs get crossover frequencies that are set but not stepped, so their SentFreq stays 20
    // and 20000. Outputs get 160 and 5000, and each output gets a different low-shelf band, gain
    // code and source.
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            CAudio_InData& in = image.Input(i);
            in.SetName(i == 0 ? "Vox" : "Guitar");
            in.SetGain(123 + i);
            in.SetDeviceFlag(1);
            in.SetGateThreshold(77);
            in.Eq().Filter(3).SetFreq(2500);
            in.Eq().Filter(3).SetGainCode(350);
            in.Eq().HighPass().SetFreq(8000); // SentFreq still 20
            in.Eq().LowPass().SetFreq(300);   // SentFreq still 20000
        }
        for (int i = 0; i < 4; ++i) {
            CAudio_OutData& out = image.Output(i);
            out.SetSource(i % 3);
            out.SetDelay(1000 + i);
            out.SetLimThreshold(200 + i);
            out.Eq().Filter(i).SetType(CFilter::LowShelf);
            out.Eq().Filter(i).SetGainCode(10 * i);
            out.Eq().HighPass().SetFreq(160);
            out.Eq().LowPass().SetFreq(5000);
        }
    }

    // A parameter frame's 8 payload bytes sit at offsets 6 to 13, after the three FF bytes, the
    // type, the channel and the program.
    static FrameBytes Payload(const FrameBytes& parameterFrame) {
        return {parameterFrame.begin() + 6, parameterFrame.begin() + 14};
    }
    // The 8 bytes of a store frame that start at offset.
    static FrameBytes Slice(const FrameBytes& f, int offset) {
        return {f.begin() + offset, f.begin() + offset + 8};
    }

    // A store frame is 90 bytes. It has a 6-byte head of type 0x54, 80 payload bytes, the channel
    // and program repeated at 86 and 87, a check byte at 88 and 0xAA at 89.
    static void ExpectFraming(const FrameBytes& f, int channel, int program) {
        ASSERT_EQ(f.size(), 90u);
        EXPECT_EQ(ToHex({f.begin(), f.begin() + 6}),
                  ToHex({0xFF, 0xFF, 0xFF, 0x54, std::uint8_t(channel), std::uint8_t(program)}));
        EXPECT_EQ(f[86], channel);
        EXPECT_EQ(f[87], program);
        // The check byte is 0xA5 XORed with every byte from the type at 3 through the repeated
        // program at 87.
        std::uint8_t check = 0xA5;
        for (int i = 3; i <= 87; ++i)
            check ^= f[static_cast<std::size_t>(i)];
        EXPECT_EQ(f[88], check);
        EXPECT_EQ(f[89], 0xAA);
    }

    CAudio_Data image;
};

TEST_F(StoreFrame, InputIsItsParameterBlocksWithSentFreq) {
    for (int i = 0; i < 2; ++i) {
        // The program number 4 goes into the head and is repeated before the check byte.
        const FrameBytes f = BuildInputStoreFrame(image, 4, i);
        ExpectFraming(f, i, 4);
        // The six bands take offsets 6, 14, up to 46. The crossover block follows at 54, then
        // gate, basic and name at 62, 70 and 78.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Slice(f, 6 + 8 * k), Payload(BuildInputBandFrame(image, i, k))) << "band " << k;
        EXPECT_EQ(Slice(f, 54), Payload(BuildInputCrossoverFrame(image, i)));
        // 14 00 and 20 4E are 20 and 20000 low byte first. These are the unstepped SentFreq
        // values, not the 8000 and 300 that were set.
        EXPECT_EQ(ToHex(Slice(f, 54)), "14 00 02 00 20 4E 02 00");
        EXPECT_EQ(Slice(f, 62), Payload(BuildInputGateFrame(image, i)));
        EXPECT_EQ(Slice(f, 70), Payload(BuildInputBasicFrame(image, i)));
        EXPECT_EQ(Slice(f, 78), Payload(BuildInputNameFrame(image, i)));
    }
}

TEST_F(StoreFrame, OutputIsItsParameterBlocksWithFreq) {
    for (int i = 0; i < 4; ++i) {
        const FrameBytes f = BuildOutputStoreFrame(image, 5, i);
        // Output i is channel 2 + i, after the two inputs.
        ExpectFraming(f, 2 + i, 5);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Slice(f, 6 + 8 * k), Payload(BuildOutputBandFrame(image, i, k))) << "band " << k;
        EXPECT_EQ(ToHex(Slice(f, 54)), "A0 00 02 00 88 13 02 00"); // 160 and 5000, not 20 and 20000
        EXPECT_EQ(Slice(f, 62), Payload(BuildOutputLimiterFrame(image, i)));
        EXPECT_EQ(Slice(f, 70), Payload(BuildOutputBasicFrame(image, i)));
        EXPECT_EQ(Slice(f, 78), Payload(BuildOutputNameFrame(image, i)));
    }
}

struct NameCase {
    const char* Text;
    const char* Bytes;
};

class NameBytes : public testing::TestWithParam<NameCase> {};

// The array starts zeroed, so any byte WriteName skips would show as 00 instead of 20.
TEST_P(NameBytes, AreCutOrSpacePadded) {
    std::array<std::uint8_t, 8> out{};
    WriteName(GetParam().Text, out);
    EXPECT_EQ(ToHex({out.begin(), out.end()}), GetParam().Bytes);
}

// Names shorter than 8 are padded with spaces, and a ninth character is dropped.
INSTANTIATE_TEST_SUITE_P(Names, NameBytes,
                         testing::Values(NameCase{"", "20 20 20 20 20 20 20 20"},
                                         NameCase{"Sub", "53 75 62 20 20 20 20 20"},
                                         NameCase{"12345678", "31 32 33 34 35 36 37 38"},
                                         NameCase{"123456789", "31 32 33 34 35 36 37 38"}));

struct ReadNameCase {
    const char* Bytes;
    const char* Text;
};

class ReceivedName : public testing::TestWithParam<ReadNameCase> {};

// ReadName takes exactly 8 bytes.
TEST_P(ReceivedName, TurnsControlAndHighBytesIntoSpaces) {
    const FrameBytes b = Hex(GetParam().Bytes);
    EXPECT_EQ(ReadName(std::span<const std::uint8_t, 8>(b.data(), 8)), GetParam().Text);
}

// Bytes below 0x20 and from 0x80 up become spaces. Trailing spaces are dropped, while leading and
// inner ones stay, and 0x7F is kept as is.
INSTANTIATE_TEST_SUITE_P(Names, ReceivedName,
                         testing::Values(ReadNameCase{"41 42 00 FF 20 20 20 20", "AB"},
                                         ReadNameCase{"00 41 1F 42 80 7F 20 20", " A B \x7F"},
                                         ReadNameCase{"20 20 20 20 20 20 20 20", ""},
                                         ReadNameCase{"53 55 42 20 20 20 20 7E", "SUB    ~"}));

// A frame written over bytes that were used before: a short payload leaves
// zeros, never old bytes, and a size that is no frame length writes nothing.
TEST(WriteFrame, OverUsedBytesGivesTheBuiltFrame) {
    // A 3-byte payload is shorter than either frame's payload area.
    const FrameBytes payload = Hex("01 02 03");
    for (const int length : {ShortFrameLength, LongFrameLength}) {
        // 0xEE marks every byte the write must replace, including payload bytes past the three
        // given.
        FrameBytes used(static_cast<std::size_t>(length), 0xEE);
        ASSERT_TRUE(WriteFrame(TypeParameter, 2, 8, payload, used));
        EXPECT_EQ(ToHex(used), ToHex(MakeFrame(TypeParameter, 2, 8, payload, length))) << length;
    }
    // 20 bytes is neither frame length, so WriteFrame must return false and leave the buffer
    // untouched.
    FrameBytes odd(20, 0xEE);
    EXPECT_FALSE(WriteFrame(TypeParameter, 2, 8, payload, odd));
    EXPECT_EQ(odd, FrameBytes(20, 0xEE));
}

} // namespace
