#include "FrameSplitter.h"

#include <gtest/gtest.h>

#include "FrameBuilders.h"

namespace {

FrameBytes Ack() {
    const std::uint8_t none[8] = {};
    return MakeFrame(TypeAck, 0, 0, none, ShortFrameLength);
}

FrameBytes ChannelReply() {
    std::uint8_t payload[80];
    for (int i = 0; i < 80; ++i)
        payload[i] = static_cast<std::uint8_t>(i == 0 ? 0xFF : i); // a lone 0xFF inside the payload
    return MakeFrame(TypeUpload, 3, 2, payload, LongFrameLength);
}

FrameBytes Join(std::initializer_list<FrameBytes> parts) {
    FrameBytes all;
    for (const FrameBytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(FrameSplitter, FindsWholeFramesWhateverTheCutsAndTheBytesBetween) {
    const FrameBytes noise = {0x00, 0x12, 0xFF, 0xFF, 0x99,
                              0xFF, 0xFF, 0xFF, 0x42}; // unknown type after a sync
    const FrameBytes stream = Join({noise, Ack(), FrameBytes(38, 0), ChannelReply(), noise, Ack()});
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, stream.size()}) {
        CFrameSplitter splitter(CFrameSplitter::Direction::FromDevice);
        std::vector<FrameBytes> frames;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const std::size_t n = std::min(piece, stream.size() - at);
            for (FrameBytes& f : splitter.Feed(std::span(stream).subspan(at, n)))
                frames.push_back(std::move(f));
        }
        ASSERT_EQ(frames.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(frames[0], Ack());
        EXPECT_EQ(frames[1], ChannelReply());
        EXPECT_EQ(frames[2], Ack());
    }
}

TEST(FrameSplitter, UsesTheLengthsOfItsDirectionAndDropsAFrameWithoutItsEndMarker) {
    const FrameBytes poll = BuildStatusPoll();
    const FrameBytes store = Join({{0xFF, 0xFF, 0xFF, TypeStore}, FrameBytes(86, 1)}); // no 0xAA at the end
    CFrameSplitter toDevice(CFrameSplitter::Direction::ToDevice);
    EXPECT_TRUE(toDevice.Feed(store).empty());
    const auto frames = toDevice.Feed(poll);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], poll);
    // A store frame's type is not one the device sends.
    CFrameSplitter fromDevice(CFrameSplitter::Direction::FromDevice);
    EXPECT_TRUE(fromDevice.Feed(Join({store, Ack()})).size() == 1u);
}

} // namespace
