#include "FrameScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DecoderInvariants.h"
#include "FrameBuilders.h"
#include "ProtocolTestSupport.h"
#include "SimDevice.h"

namespace {

// Frames of types that have the same length both ways, so that a stream of
// them reads the same to the device and to the program.
FrameBytes Status(int first) {
    std::uint8_t payload[8] = {static_cast<std::uint8_t>(first)};
    return MakeFrame(TypeStatus, 0, 0, payload, ShortFrameLength);
}
FrameBytes Name(int index) {
    const std::uint8_t text[NameTextLength] = {'P', 'r', 'o', 'g', static_cast<std::uint8_t>('0' + index),
                                               ' ', ' ', ' '};
    return MakeFrame(TypeNameRequest, 0, static_cast<std::uint8_t>(index), text, ShortFrameLength);
}
// Replies only.
FrameBytes Ack() {
    return MakeFrame(TypeAck, 0, 0, {}, ShortFrameLength);
}
FrameBytes ChannelReply() {
    std::uint8_t payload[80];
    for (int i = 0; i < 80; ++i)
        payload[i] = static_cast<std::uint8_t>(i < 3 ? 0xFF : i); // no sync inside a frame
    return MakeFrame(TypeUpload, 3, 2, payload, LongFrameLength);
}

// `count` 0xFF bytes in place of the frame's own three.
FrameBytes Led(int count, const FrameBytes& frame) {
    FrameBytes out(static_cast<std::size_t>(count), SyncByte);
    out.insert(out.end(), frame.begin() + SyncLength, frame.end());
    return out;
}
FrameBytes BadCheck(FrameBytes frame) {
    frame[frame.size() - 2] ^= 0x5A;
    return frame;
}
FrameBytes NoEndMarker(FrameBytes frame) {
    frame.back() = 0x00;
    return frame;
}
FrameBytes Cut(const FrameBytes& frame, std::size_t n) {
    return FrameBytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
}

enum class Ways { FromDevice, ToDevice, Both };

struct ScanCase {
    std::string Name;
    Ways Where;
    FrameBytes Stream;
    std::vector<FrameBytes> Frames; // what the scanner finds, in order
    int Broken = 0;                 // frames that reach their length without 0xAA
};

// A run of 0xFF before a frame: three start it, and the byte after them is
// its type even when it is a fourth 0xFF, which no type is. So only a run of
// 3, 7, 11, ... ends on a sync right before the type byte.
std::vector<ScanCase> LeadingRuns() {
    std::vector<ScanCase> cases;
    for (int run = 1; run <= 8; ++run) {
        ScanCase c{
            std::to_string(run) + " leading 0xFF", Ways::Both, Concat({Led(run, Status(run)), Name(5)}), {}};
        if (run % 4 == SyncLength)
            c.Frames.push_back(Status(run));
        c.Frames.push_back(Name(5));
        cases.push_back(c);
    }
    return cases;
}

std::vector<ScanCase> Cases() {
    const FrameBytes noise = {0x00, 0x12, 0xFF, 0xFF, 0x99, 0xFF, 0xFF, 0xFF, 0x42}; // 0x42: no type
    const FrameBytes store = Concat({{0xFF, 0xFF, 0xFF, TypeStore}, FrameBytes(86, 1)});
    std::vector<ScanCase> cases = LeadingRuns();
    const std::vector<ScanCase> more = {
        {"back to back",
         Ways::Both,
         Concat({Status(1), Name(0), Status(2), Name(7)}),
         {Status(1), Name(0), Status(2), Name(7)}},
        {"noise and padding between replies",
         Ways::FromDevice,
         Concat({noise, Ack(), FrameBytes(38, 0), ChannelReply(), noise, Ack()}),
         {Ack(), ChannelReply(), Ack()}},
        {"a wrong check byte is the receiver's business",
         Ways::Both,
         Concat({BadCheck(Status(4)), Name(5)}),
         {BadCheck(Status(4)), Name(5)}},
        {"no end marker", Ways::Both, Concat({NoEndMarker(Status(4)), Name(5)}), {Name(5)}, 1},
        {"a cut-off frame takes in the start of the next",
         Ways::Both,
         Concat({Cut(Status(4), 10), Name(5), Name(6)}),
         {Name(6)},
         1},
        {"a recall request is short",
         Ways::ToDevice,
         Concat({BuildChannelRequest(0, 2, TypeRecall), BuildStatusPoll()}),
         {BuildChannelRequest(0, 2, TypeRecall), BuildStatusPoll()}},
        {"a store frame is long and its type is no reply",
         Ways::ToDevice,
         Concat({NoEndMarker(Concat({store, {0xAA}})), BuildStatusPoll()}),
         {BuildStatusPoll()},
         1},
        {"the device sends no store frame", Ways::FromDevice, Concat({store, {0xAA}, Ack()}), {Ack()}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

bool Runs(const ScanCase& c, FrameDirection direction) {
    return c.Where == Ways::Both ||
           (c.Where == Ways::FromDevice) == (direction == FrameDirection::FromDevice);
}

TEST(FrameScanner, FindsTheFramesOfEachStreamWhateverTheCuts) {
    for (const FrameDirection direction : {FrameDirection::FromDevice, FrameDirection::ToDevice}) {
        for (const ScanCase& c : Cases()) {
            if (!Runs(c, direction))
                continue;
            for (const std::size_t piece :
                 {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, c.Stream.size()}) {
                FrameScanner scanner(direction);
                std::vector<FrameBytes> frames;
                int broken = 0;
                for (std::size_t at = 0; at < c.Stream.size(); at += piece) {
                    const std::size_t n = std::min(piece, c.Stream.size() - at);
                    for (FrameBytes& f : scanner.Feed(std::span(c.Stream).subspan(at, n)))
                        frames.push_back(std::move(f));
                }
                EXPECT_EQ(frames, c.Frames) << c.Name << ", pieces of " << piece;
                // The same bytes once more, a byte at a time, for the steps.
                FrameScanner stepper(direction);
                for (const std::uint8_t b : c.Stream)
                    broken += stepper.Take(b) == FrameScanner::Step::Broken;
                EXPECT_EQ(broken, c.Broken) << c.Name;
            }
        }
    }
}

TEST(FrameScanner, DropFrameKeepsTheSyncCountAndResetForgetsIt) {
    const FrameBytes ack = Ack();
    const FrameBytes afterSync(ack.begin() + SyncLength, ack.end());
    FrameScanner scanner(FrameDirection::FromDevice);
    scanner.Feed(Cut(ack, 8));
    ASSERT_TRUE(scanner.InFrame());
    scanner.DropFrame(); // a time-out: the rest of that reply no longer counts
    EXPECT_FALSE(scanner.InFrame());
    EXPECT_TRUE(scanner.Feed(FrameBytes(ack.begin() + 8, ack.end())).empty());
    EXPECT_EQ(scanner.Feed(ack), std::vector<FrameBytes>{ack});

    scanner.Feed(FrameBytes{0xFF, 0xFF});
    scanner.DropFrame();
    EXPECT_EQ(scanner.Feed(Concat({{0xFF}, afterSync})), std::vector<FrameBytes>{ack});

    scanner.Feed(FrameBytes{0xFF, 0xFF});
    scanner.Reset(); // a new link
    EXPECT_TRUE(scanner.Feed(Concat({{0xFF}, afterSync})).empty());
}

// What the scanner finds is what the reply decoder acts on: the same calls
// on the queue and the same tables as the found frames alone, back to back.
TEST(FrameScanner, TheDecoderActsOnExactlyTheFramesItFinds) {
    using namespace decoder_invariants;
    const std::vector<int> heads(16, TypeParameter);
    for (const ScanCase& c : Cases()) {
        if (!Runs(c, FrameDirection::FromDevice))
            continue;
        FrameBytes found;
        for (const FrameBytes& f : c.Frames)
            found.insert(found.end(), f.begin(), f.end());
        const Outcome fromStream = DecodeInPieces(c.Stream, {5}, heads, 5);
        const Outcome fromFrames = DecodeInPieces(found, {}, heads, 5);
        EXPECT_EQ(fromStream.Replies, static_cast<int>(c.Frames.size())) << c.Name;
        EXPECT_TRUE(fromStream == fromFrames) << c.Name;
    }
}

// And the simulated device takes exactly the frames it finds, refusing those
// whose check byte is wrong.
TEST(FrameScanner, TheSimulatedDeviceTakesExactlyTheFramesItFinds) {
    for (const ScanCase& c : Cases()) {
        if (!Runs(c, FrameDirection::ToDevice))
            continue;
        CSimDevice device;
        for (std::size_t at = 0; at < c.Stream.size(); at += 5)
            device.Receive(std::span(c.Stream).subspan(at, std::min<std::size_t>(5, c.Stream.size() - at)));
        std::vector<FrameBytes> good;
        int bad = c.Broken;
        for (const FrameBytes& f : c.Frames) {
            if (f[f.size() - 2] == CheckByte(f))
                good.push_back(f);
            else
                ++bad;
        }
        EXPECT_EQ(device.ReceivedFrames(), good) << c.Name;
        EXPECT_EQ(device.RejectedFrames(), bad) << c.Name;
    }
}

} // namespace
