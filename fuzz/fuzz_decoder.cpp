// Arbitrary bytes into the reply decoder, whole and in fuzzer-chosen pieces:
// the replies and everything stored must not depend on the pieces, and every
// stored code must stay in its range.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/core/protocol/DecoderInvariants.h"

using namespace decoder_invariants;

namespace {
constexpr std::size_t HeaderSize = 8;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HeaderSize)
        return 0;
    // Header: queue kinds, last channel and piece sizes; the rest is the stream.
    static constexpr int Kinds[] = {0x52, 0x53, 0x57, 0x52};
    // Kept between inputs with their memory (see fuzz_frames).
    static std::vector<int> headKinds;
    static std::vector<std::size_t> pieces;
    static Outcome whole;
    static Outcome split;
    headKinds.clear();
    for (int i = 0; i < 4; ++i)
        headKinds.push_back(Kinds[(data[0] >> (2 * i)) & 3]);
    if (data[1] & 0x80)
        headKinds.resize(data[1] & 3); // a shorter queue, possibly empty
    const int lastChannel = data[1] % 7;
    pieces.clear();
    for (std::size_t i = 2; i < HeaderSize; ++i)
        pieces.push_back(data[i] == 0xFF ? 700 : std::size_t{data[i]} + 1); // 700 crosses the ring size
    const std::span<const std::uint8_t> stream(data + HeaderSize, size - HeaderSize);

    DecodeInPieces(stream, {}, headKinds, lastChannel, whole);
    DecodeInPieces(stream, pieces, headKinds, lastChannel, split, Ranges::Skip);
    if (!whole.Violation.empty())
        Fail("code out of range", whole.Violation);
    if (!(whole == split))
        Fail("pieces changed the outcome", "");
    return 0;
}
