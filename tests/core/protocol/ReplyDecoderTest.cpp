/*
 * Checks CReplyDecoder from raw bytes to results: the Decoder fixture feeds a stream and returns
 * the sink's calls joined by commas, so each expectation is the ordered list of answer, done and
 * notification calls. Parameter tables cover the framing of noisy, cut or foreign streams, how
 * each reply type answers the queue head and notifies, and how every channel field read from a
 * block is held in range. The split tests decode one mixed stream both whole and cut at many
 * places and require the same calls, stored image, status values and name, so the decoder must
 * carry its state from one call to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ChannelBlock.h"
#include "ProtocolTestSupport.h"

namespace {

// The frame length comes from ReplyLength for the type, so each reply has the size the decoder
// expects for it.
FrameBytes Reply(std::uint8_t type, int a, int b, const FrameBytes& payload = {}) {
    return MakeFrame(type, std::uint8_t(a), std::uint8_t(b), payload, ReplyLength(type));
}

FrameBytes Ack() {
    return Reply(TypeAck, 0, 0);
}

// Gives the same comma-separated form as the expected Calls strings; an empty list gives "".
std::string Joined(const std::vector<std::string>& calls) {
    std::string s;
    for (const std::string& c : calls)
        s += (s.empty() ? "" : ", ") + c;
    return s;
}

// A channel block with every field inside its range and distinct from the
// defaults, so that a limit shows only where the test breaks a field.
FrameBytes ValidChannelBlock() {
    // Layout of the 80 bytes: six 8-byte bands at 0 to 47, then crossover at 48, dynamics at 56,
    // basic at 64 and name at 72. Two-byte values are low byte first, so "E8 03" is 1000.
    FrameBytes block(80, 0);
    for (int k = 0; k < 6; ++k) {
        const FrameBytes band = Hex("E8 03 5E 01 32 00 01 01"); // 1000 Hz, code 350, code 50, slope 1, type 1
        std::copy(band.begin(), band.end(), block.begin() + 8 * k);
    }
    const FrameBytes rest =
        Hex("50 00 01 02 10 27 00 03 "  // crossover: 80 Hz L-R..., 10000 Hz
            "64 01 05 02 00 00 00 00 "  // dynamics: gate 100/1/5, limiter 356/5/2
            "01 01 E8 03 2C 01 01 00 "  // basic: on, inverted, delay 1000, gain 300, flag/source 1
            "4D 61 69 6E 20 20 20 20"); // "Main"
    std::copy(rest.begin(), rest.end(), block.begin() + 48);
    return block;
}

class Decoder : public testing::Test {
protected:
    // The sink is attached before every test, so each decoded reply's calls land in Calls.
    void SetUp() override { decoder.SetSink(&sink); }

    std::string Feed(const FrameBytes& bytes) {
        // Cleared first, so the returned string holds only the calls this feed caused.
        sink.Calls.clear();
        decoder.ReceiveBytes(bytes);
        return Joined(sink.Calls);
    }

    RecordingSink sink;
    CReplyDecoder decoder;
};

struct StreamCase {
    const char* Name;
    int HeadKind;
    FrameBytes Stream;
    const char* Calls;
};

FrameBytes WithLastByte(FrameBytes f, std::uint8_t b) {
    f.back() = b;
    return f;
}

// Each case pairs a stream with the queue head's kind. With head kind 0x57 an ack answers nothing,
// while an empty queue (-1) still gets "answer, done". A stream that yields "" decoded none of its
// frames.
const StreamCase StreamCases[] = {
    {"AckAnswersHead", 0x52, Ack(), "answer, done"},
    {"AckAnswersRecallRequest", 0x53, Ack(), "answer, done"},
    {"AckWithEmptyQueue", -1, Ack(), "answer, done"},
    {"AckLeavesUploadRequestWaiting", 0x57, Ack(), ""},
    {"CheckByteIsNotVerified", 0x52, Hex("FF FF FF 5F 01 02 03 04 05 06 07 08 09 0A 0B 0C 99 AA"),
     "answer, done"},
    {"NoiseBeforeSync", 0x52, Concat({Hex("00 12 FF FF 34 AA FF 00"), Ack()}), "answer, done"},
    {"WrongEndMarkerDropped", 0x52, Concat({WithLastByte(Ack(), 0xAB), Ack()}), "answer, done"},
    // The sync count restarts after every frame: the fourth 0xFF is a type byte.
    {"FourSyncBytesReject", 0x52, Concat({Hex("FF"), Ack()}), ""},
    {"RequestTypeIsNoReply", 0x52,
     Concat({MakeFrame(TypeParameter, 0, 0, {}, ShortFrameLength),
             MakeFrame(TypeStore, 0, 0, {}, LongFrameLength)}),
     ""},
    {"ZeroPaddingAfterFrameIgnored", 0x52, Concat({Ack(), FrameBytes(46, 0)}), "answer, done"},
    {"SyncInsidePayloadIsData", 0x52, Reply(TypeStatus, 0, 0, Hex("FF FF FF FF FF FF FF FF")),
     "answer, done, status"},
    // A frame cut short takes the next reply's bytes as its own; both are lost.
    {"TruncatedFrameSwallowsNext", 0x52, Concat({Hex("FF FF FF 5F 00 00"), Ack()}), ""},
    {"BackToBack", 0x52, Concat({Ack(), Reply(TypeStatus, 0, 0), Reply(TypeNameRequest, 0, 5)}),
     "answer, done, answer, done, status, answer, done, names"},
};

class Framing : public Decoder, public testing::WithParamInterface<StreamCase> {};

TEST_P(Framing, DecodesExactlyTheWellFramedReplies) {
    sink.Kind = GetParam().HeadKind;
    EXPECT_EQ(Feed(GetParam().Stream), GetParam().Calls);
    // Whatever was left behind, the next good reply is decoded.
    if (GetParam().HeadKind != 0x57) {
        EXPECT_EQ(Feed(Ack()), "answer, done");
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, Framing, testing::ValuesIn(StreamCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct DecodeCase {
    const char* Name;
    int HeadKind;
    int LastChannel;
    FrameBytes Frame;
    const char* Calls;
};

// With head kind 0x53 a recall reply sets the program before it answers, and an out-of-range
// channel such as 6 still sets the program but leaves out "answer". "recalled" or "uploaded"
// follows only when the reply's channel matches the last channel, and an upload for input 0 gets
// none even when the last channel is 0. Among these name replies, only index 5 adds "names".
const DecodeCase DecodeCases[] = {
    {"RecallLastChannel", 0x53, 5, Reply(TypeRecall, 5, 2, ValidChannelBlock()),
     "program 2, answer, done, recalled 2"},
    {"RecallOtherChannel", 0x53, 5, Reply(TypeRecall, 3, 2, ValidChannelBlock()), "program 2, answer, done"},
    {"RecallInput", 0x53, 5, Reply(TypeRecall, 1, 0, ValidChannelBlock()), "program 0, answer, done"},
    {"RecallChannelOutOfRange", 0x53, 5, Reply(TypeRecall, 6, 4, ValidChannelBlock()), "program 4, done"},
    {"UploadLastChannel", 0x57, 5, Reply(TypeUpload, 5, 1, ValidChannelBlock()), "answer, done, uploaded 1"},
    {"UploadOtherLastChannel", 0x57, 3, Reply(TypeUpload, 3, 4, ValidChannelBlock()),
     "answer, done, uploaded 4"},
    {"UploadInputNeverLast", 0x57, 0, Reply(TypeUpload, 0, 4, ValidChannelBlock()), "answer, done"},
    {"UploadChannelOutOfRange", 0x57, 5, Reply(TypeUpload, 0xFF, 1, ValidChannelBlock()), "done"},
    {"LastProgramName", 0x52, 5, Reply(TypeNameRequest, 0, 5), "answer, done, names"},
    {"OtherName", 0x52, 5, Reply(TypeNameRequest, 0, 7), "answer, done"},
    {"NameIndexOutOfTable", 0x52, 5, Reply(TypeNameRequest, 0, 200), "answer, done"},
    {"Status", 0x52, 5, Reply(TypeStatus, 0, 0), "answer, done, status"},
};

class Decoding : public Decoder, public testing::WithParamInterface<DecodeCase> {};

TEST_P(Decoding, AnswersAndNotifiesByType) {
    sink.Kind = GetParam().HeadKind;
    // The last channel decides which channel reply finishes a recall or upload.
    decoder.SetLastChannel(GetParam().LastChannel);
    EXPECT_EQ(Feed(GetParam().Frame), GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(Replies, Decoding, testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Decoder, UploadIsAnsweredByItsChannelReplyNotByTheAck) {
    sink.Kind = 0x57;
    // The ack leaves the upload head waiting, and the channel reply then answers it, so the two
    // frames give one "answer, done" and no "uploaded", because channel 2 is not the default last
    // channel.
    EXPECT_EQ(Feed(Concat({Ack(), Reply(TypeUpload, 2, 0, ValidChannelBlock())})), "answer, done");
}

TEST_F(Decoder, OutOfRangeChannelStoresNothing) {
    // A snapshot of the stored image before the reply; channel 6 is outside the record range, so
    // it must come out equal.
    const ImageStored before = decoder.ReceiveImage().Stored();
    Feed(Reply(TypeRecall, 6, 1, ValidChannelBlock()));
    EXPECT_EQ(decoder.ReceiveImage().Stored(), before);
}

TEST_F(Decoder, ChannelReplyFillsOnlyItsOwnRecord) {
    const ImageStored before = decoder.ReceiveImage().Stored();
    // Channel 3 lands in Outputs[1]: channels 0 and 1 are the inputs, and output records start at
    // channel 2.
    Feed(Reply(TypeUpload, 3, 0, ValidChannelBlock()));
    const ImageStored after = decoder.ReceiveImage().Stored();
    EXPECT_EQ(after.Inputs, before.Inputs);
    EXPECT_EQ(after.Outputs[0], before.Outputs[0]);
    EXPECT_NE(after.Outputs[1], before.Outputs[1]);
    EXPECT_EQ(after.Outputs[2], before.Outputs[2]);
    const CAudio_OutData& out = decoder.ReceiveImage().Output(1);
    EXPECT_EQ(out.Name(), "Main");
    EXPECT_EQ(out.Delay(), 1000);
    EXPECT_EQ(out.Gain(), 300);
    EXPECT_EQ(out.Polarity(), 1);
    EXPECT_EQ(out.Source(), 1);
    EXPECT_EQ(out.LimThreshold(), 356);
    EXPECT_EQ(out.LimAttack(), 5);
    EXPECT_EQ(out.LimRelease(), 2);
    EXPECT_EQ(out.Eq().Filter(4).Freq(), 1000);
    EXPECT_EQ(out.Eq().Filter(4).GainCode(), 350);
    EXPECT_EQ(out.Eq().Filter(4).BandwidthCode(), 50);
    // Band type byte 1 in the block reads as LowShelf for an output.
    EXPECT_EQ(out.Eq().Filter(4).Type(), CFilter::LowShelf);
    EXPECT_EQ(out.Eq().HighPass().Freq(), 80);
    EXPECT_EQ(out.Eq().LowPass().Freq(), 10000);
    EXPECT_EQ(out.Eq().LowPass().Slope(), 3);
    EXPECT_EQ(out.ChannelNumber(), 3); // addressing is the record's own
}

// Offset counts from the frame's start, and six bytes precede the payload, so the test subtracts 6
// to patch the block.
struct LimitCase {
    const char* Name;
    int Channel;
    int Offset; // frame offset of the first byte changed
    const char* Bytes;
    std::function<int(const CAudio_Data&)> Read;
    int Stored;
};

const CAudio_InData& In0(const CAudio_Data& d) {
    return d.Input(0);
}
const CAudio_OutData& Out0(const CAudio_Data& d) {
    return d.Output(0);
}

// Patched bytes are low byte first. For example "10 27" (10000) as input delay reads back 3799,
// "FF FF" as band frequency gives 20000, "05 00" gives 20, and "58 02" (600) as gain code gives
// 450. An input band always stores type 0, whatever type was received, and an output band's type 9
// reads back as 2. On, polarity and device flag store any nonzero byte as 1, and the device byte
// at offset 77 is kept as received.
const LimitCase LimitCases[] = {
    {"InputBandTypeAlwaysPeaking", 0, 13, "02",
     [](const CAudio_Data& d) { return In0(d).Eq().Filter(0).Type(); }, 0},
    {"OutputBandTypeAsReceived", 2, 13, "02",
     [](const CAudio_Data& d) { return Out0(d).Eq().Filter(0).Type(); }, 2},
    {"OutputBandTypeLimited", 2, 21, "09", [](const CAudio_Data& d) { return Out0(d).Eq().Filter(1).Type(); },
     2},
    {"BandFreqLow", 2, 46, "05 00", [](const CAudio_Data& d) { return Out0(d).Eq().Filter(5).Freq(); }, 20},
    {"BandFreqHigh", 0, 14, "FF FF", [](const CAudio_Data& d) { return In0(d).Eq().Filter(1).Freq(); },
     20000},
    {"BandGainCode", 0, 8, "58 02", [](const CAudio_Data& d) { return In0(d).Eq().Filter(0).GainCode(); },
     450},
    {"BandwidthCode", 2, 10, "90 01",
     [](const CAudio_Data& d) { return Out0(d).Eq().Filter(0).BandwidthCode(); }, 295},
    {"ShelfSlope", 2, 12, "07", [](const CAudio_Data& d) { return Out0(d).Eq().Filter(0).Slope(); }, 1},
    {"HighPassFreqHigh", 0, 54, "30 75", [](const CAudio_Data& d) { return In0(d).Eq().HighPass().Freq(); },
     20000},
    {"LowPassFreqLow", 2, 58, "0A 00", [](const CAudio_Data& d) { return Out0(d).Eq().LowPass().Freq(); },
     20},
    {"XoverType", 0, 56, "05", [](const CAudio_Data& d) { return In0(d).Eq().HighPass().XoverType(); }, 2},
    {"XoverSlope", 2, 61, "09", [](const CAudio_Data& d) { return Out0(d).Eq().LowPass().Slope(); }, 3},
    {"GateThreshold", 0, 62, "C8", [](const CAudio_Data& d) { return In0(d).GateThreshold(); }, 120},
    {"GateAttack", 0, 63, "C8", [](const CAudio_Data& d) { return In0(d).GateAttack(); }, 106},
    {"GateRelease", 0, 64, "09", [](const CAudio_Data& d) { return In0(d).GateRelease(); }, 5},
    {"LimiterThreshold", 2, 62, "E8 03", [](const CAudio_Data& d) { return Out0(d).LimThreshold(); }, 400},
    {"LimiterAttack", 2, 64, "C8", [](const CAudio_Data& d) { return Out0(d).LimAttack(); }, 106},
    {"LimiterRelease", 2, 65, "06", [](const CAudio_Data& d) { return Out0(d).LimRelease(); }, 5},
    {"OnAnyNonZero", 0, 70, "07", [](const CAudio_Data& d) { return In0(d).On(); }, 1},
    {"Muted", 2, 70, "00", [](const CAudio_Data& d) { return Out0(d).On(); }, 0},
    {"PolarityAnyNonZero", 2, 71, "80", [](const CAudio_Data& d) { return Out0(d).Polarity(); }, 1},
    {"InputDelay", 0, 72, "10 27", [](const CAudio_Data& d) { return In0(d).Delay(); }, 3799},
    {"OutputDelay", 2, 72, "D8 0E", [](const CAudio_Data& d) { return Out0(d).Delay(); }, 3799},
    {"InputGain", 0, 74, "BC 02", [](const CAudio_Data& d) { return In0(d).Gain(); }, 520},
    {"OutputGain", 2, 74, "09 02", [](const CAudio_Data& d) { return Out0(d).Gain(); }, 520},
    {"DeviceFlag", 0, 76, "03", [](const CAudio_Data& d) { return In0(d).DeviceFlag(); }, 1},
    {"DeviceByteAsReceived", 0, 77, "9C", [](const CAudio_Data& d) { return int(In0(d).DeviceByte()); },
     0x9C},
    {"Source", 2, 76, "03", [](const CAudio_Data& d) { return Out0(d).Source(); }, 2},
};

class ChannelLimits : public Decoder, public testing::WithParamInterface<LimitCase> {};

TEST_P(ChannelLimits, KeepEveryStoredCodeInRange) {
    const LimitCase& c = GetParam();
    FrameBytes block = ValidChannelBlock();
    const FrameBytes patch = Hex(c.Bytes);
    // Block offset = frame offset − 6; for example, frame offset 72 (delay) is block offset 66.
    std::copy(patch.begin(), patch.end(), block.begin() + (c.Offset - 6));
    Feed(Reply(TypeUpload, c.Channel, 0, block));
    EXPECT_EQ(c.Read(decoder.ReceiveImage()), c.Stored);
}

INSTANTIATE_TEST_SUITE_P(Replies, ChannelLimits, testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Decoder, ChannelNameReadLikeAName) {
    FrameBytes block = ValidChannelBlock();
    const FrameBytes name = Hex("4B 00 63 6B 20 7F 80 20");
    std::copy(name.begin(), name.end(), block.begin() + 72);
    Feed(Reply(TypeUpload, 1, 0, block));
    // The expected text has a space where the zero byte was and keeps 0x7F, and nothing follows
    // it, so 0x80 and the trailing space leave no characters.
    EXPECT_EQ(decoder.ReceiveImage().Input(1).Name(), "K ck \x7F");
}

TEST_F(Decoder, StatusValuesAreLimited) {
    EXPECT_EQ(Feed(Reply(TypeStatus, 0, 0, Hex("03 09 0C 14 00 0F 04 07"))), "answer, done, status");
    // Each of the eight positions is limited on its own; for example, position 3 holds 0x14 (20)
    // as 15.
    EXPECT_EQ(decoder.StatusValues(), (std::array<int, 8>{3, 5, 12, 15, 0, 15, 4, 5}));
    Feed(Reply(TypeStatus, 0, 0, Hex("FF 0A 06 05 0B 10 02 00")));
    // Position 0 holds 0xFF as 15, and position 5 holds 0x10 (16) as 15.
    EXPECT_EQ(decoder.StatusValues(), (std::array<int, 8>{15, 10, 5, 5, 11, 15, 2, 0}));
}

TEST_F(Decoder, NameTableByIndex) {
    Feed(Reply(TypeNameRequest, 0, 3, Hex("41 42 00 FF 20 20 20 20")));
    Feed(Reply(TypeNameRequest, 0, 7, Hex("51 42 37 36 30 20 20 20")));
    // Index 31 is fed here but reads back "", as does -1, so neither is inside the table; index 0
    // was never filled and is also "".
    Feed(Reply(TypeNameRequest, 0, 31, Hex("58 58 58 20 20 20 20 20")));
    EXPECT_EQ(decoder.NameTable(3), "AB");
    EXPECT_EQ(decoder.NameTable(7), "QB760");
    EXPECT_EQ(decoder.NameTable(0), "");
    EXPECT_EQ(decoder.NameTable(31), "");
    EXPECT_EQ(decoder.NameTable(-1), "");
}

// The replies of one recall, ack-free, status and names mixed in.
FrameBytes MixedStream() {
    FrameBytes s;
    for (int ch = 0; ch < 6; ++ch) {
        FrameBytes block = ValidChannelBlock();
        // The first bytes are 0x01, 0x11 … 0x51, so a block stored in the wrong record changes
        // Image.
        block[0] = std::uint8_t(0x10 * ch + 1); // tell the channels apart
        s = Concat({s, Reply(TypeRecall, ch, 3, block)});
    }
    return Concat({s, Reply(TypeStatus, 0, 0, Hex("01 02 03 04 05 0F 03 00")), Ack(),
                   Reply(TypeNameRequest, 0, 5, Hex("50 35 20 20 20 20 20 20"))});
}

struct Outcome {
    std::string Calls;
    ImageStored Image;
    std::array<int, 8> Status;
    std::string Name5;
};

// Cuts are absolute offsets in nondecreasing order, no larger than the stream's size; each call
// gets the bytes from the previous cut up to this one, and the tail follows. A cut at 0 or at the
// stream's size gives an empty call.
Outcome Decode(const FrameBytes& stream, const std::vector<std::size_t>& cuts) {
    RecordingSink sink;
    CReplyDecoder decoder(&sink);
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        decoder.ReceiveBytes(std::span(stream).subspan(from, cut - from));
        from = cut;
    }
    decoder.ReceiveBytes(std::span(stream).subspan(from));
    return {Joined(sink.Calls), decoder.ReceiveImage().Stored(), decoder.StatusValues(),
            decoder.NameTable(5)};
}

void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.Calls, b.Calls);
    EXPECT_TRUE(a.Image == b.Image);
    EXPECT_EQ(a.Status, b.Status);
    EXPECT_EQ(a.Name5, b.Name5);
}

TEST(DecoderSplit, ReplySplitAtEveryPositionDecodesExactlyOnce) {
    const FrameBytes stream = MixedStream();
    const Outcome whole = Decode(stream, {});
    // find equals rfind only if "recalled 3" appears at most once, and the next line makes sure it
    // appears at all: exactly once, on channel 5, which is the default last channel.
    EXPECT_EQ(whole.Calls.find("recalled 3"), whole.Calls.rfind("recalled 3"));
    EXPECT_NE(whole.Calls.find("recalled 3"), std::string::npos);
    // Runs up to and including the stream's size, so an empty first or last call is also covered.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        ExpectSame(Decode(stream, {cut}), whole);
    }
}

TEST(DecoderSplit, ByteByByteAndInUsbReportsAsWhole) {
    const FrameBytes stream = MixedStream();
    const Outcome whole = Decode(stream, {});
    std::vector<std::size_t> single, reports;
    // Every position, so each byte arrives in its own call; reports cuts every 64 bytes.
    for (std::size_t i = 1; i < stream.size(); ++i)
        single.push_back(i);
    for (std::size_t i = 64; i < stream.size(); i += 64)
        reports.push_back(i);
    ExpectSame(Decode(stream, single), whole);
    ExpectSame(Decode(stream, reports), whole);
}

TEST(DecoderSplit, MoreThanTheRingHoldsInOneCall) {
    FrameBytes stream;
    for (int i = 0; i < 100; ++i) // 1800 bytes: three times the ring
        stream = Concat({stream, Ack()});
    RecordingSink sink;
    CReplyDecoder decoder(&sink);
    decoder.ReceiveBytes(stream);
    EXPECT_EQ(sink.Count("answer"), 100);
    // An empty call must decode nothing more, so no bytes stayed behind to be counted a second
    // time.
    decoder.ReceiveBytes({});
    EXPECT_EQ(sink.Count("answer"), 100);
}

TEST(DecoderSplit, ResetFrameDropsAPartialReply) {
    RecordingSink sink;
    CReplyDecoder decoder(&sink);
    const FrameBytes ack = Ack();
    decoder.ReceiveBytes(std::span(ack).first(10));
    // Without this, the 10 buffered bytes would take in the new ack as the rest of their frame and
    // both would be lost.
    decoder.ResetFrame(); // a time-out: the rest of that reply will not be waited for
    decoder.ReceiveBytes(ack);
    EXPECT_EQ(Joined(sink.Calls), "answer, done");
}

TEST(DecoderSplit, WorksWithoutAnOwner) {
    CReplyDecoder decoder;
    // No sink is attached, yet the status is still stored: 0x14 (20) at position 0 is held as 15,
    // and the last channel keeps its default of 5.
    decoder.ReceiveBytes(Concat({Ack(), Reply(TypeStatus, 0, 0, Hex("14 00 00 00 00 00 00 00"))}));
    EXPECT_EQ(decoder.StatusValue(0), 15);
    EXPECT_EQ(decoder.LastChannel(), 5);
}

} // namespace
