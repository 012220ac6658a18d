/*
 * Checks the reply decoder against two kinds of generated input, framing-heavy byte soup and
 * well-formed replies with random payloads, using the piece-feeding helper and range checks it
 * includes. Each stream is decoded whole and again in pieces, and the two outcomes must be equal.
 */
#include <gtest/gtest.h>

#include <random>

#include "DecoderInvariants.h"

namespace {

using namespace decoder_invariants;

// Byte soup weighted towards the bytes that matter to framing.
std::vector<std::uint8_t> Soup(std::mt19937& rng, std::size_t n) {
    // 0xFF appears three times, so runs like the FF FF FF frame head turn up often.
    static constexpr std::uint8_t Interesting[] = {0xFF, 0xFF, 0xFF, 0xAA, 0x53,
                                                   0x57, 0x56, 0x5F, 0xA5, 0x00};
    std::vector<std::uint8_t> out(n);
    for (std::uint8_t& b : out)
        b = rng() % 3 ? Interesting[rng() % std::size(Interesting)] : static_cast<std::uint8_t>(rng());
    return out;
}

// Replies of every type with random payloads, some channels out of range.
std::vector<std::uint8_t> RandomReplies(std::mt19937& rng, int count, std::vector<int>& kinds) {
    static constexpr std::uint8_t Types[] = {TypeRecall, TypeUpload, TypeNameRequest, TypeAck, TypeStatus};
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t type = Types[rng() % 5];
        // The payload fills the reply length minus its 10 framing bytes.
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(ReplyLength(type) - 10));
        for (std::uint8_t& p : payload)
            p = static_cast<std::uint8_t>(rng());
        // Channels 0 to 7 are drawn, so 6 and 7 fall past the six channels.
        const FrameBytes f = MakeFrame(type, static_cast<std::uint8_t>(rng() % 8),
                                       static_cast<std::uint8_t>(rng()), payload, ReplyLength(type));
        out.insert(out.end(), f.begin(), f.end());
        // Uploads are queued as 0x57 and every other type as 0x52. The model counts a read of a
        // 0x57 head as an ignored ack.
        kinds.push_back(type == TypeUpload ? 0x57 : 0x52);
    }
    return out;
}

TEST(DecoderRobustness, ByteSoupGivesTheSameOutcomeInAnyPiecesAndStaysInRange) {
    std::mt19937 rng(760);
    for (int round = 0; round < 200; ++round) {
        const auto stream = Soup(rng, 50 + rng() % 900);
        const std::vector<int> kinds = {0x52, 0x57, 0x53, 0x52, 0x57};
        const Outcome whole = DecodeInPieces(stream, {}, kinds, 5);
        ASSERT_EQ(whole.Violation, "") << round;
        // Piece sizes cycle through 1 to 64, 1 to 400, then single bytes.
        const std::vector<std::size_t> pieces = {1 + rng() % 64, 1 + rng() % 400, 1};
        ASSERT_TRUE(whole == DecodeInPieces(stream, pieces, kinds, 5)) << round;
    }
}

TEST(DecoderRobustness, RandomRepliesAreEachDecodedOnceAndLimited) {
    std::mt19937 rng(1142);
    for (int round = 0; round < 50; ++round) {
        std::vector<int> kinds;
        const int count = 1 + static_cast<int>(rng() % 30);
        const auto stream = RandomReplies(rng, count, kinds);
        const int lastChannel = static_cast<int>(rng() % 6);
        const Outcome whole = DecodeInPieces(stream, {}, kinds, lastChannel);
        ASSERT_EQ(whole.Violation, "") << round;
        // Every generated reply must be counted exactly once.
        ASSERT_EQ(whole.Replies, count) << round;
        ASSERT_TRUE(whole == DecodeInPieces(stream, {64}, kinds, lastChannel)) << round;
    }
}

} // namespace
