// Well-framed replies of every type around fuzzed payloads, so that the
// block decoding and its limits are reached: every reply must be decoded
// once, whole or in pieces, and every stored code must stay in its range.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/core/protocol/DecoderInvariants.h"

using namespace decoder_invariants;

namespace {
constexpr std::uint8_t ReplyTypes[] = {TypeRecall, TypeUpload, TypeNameRequest, TypeAck, TypeStatus};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n) : Data(d), Size(n) {}
    bool Empty() const { return Pos >= Size; }
    std::uint8_t Next() { return Pos < Size ? Data[Pos++] : 0; }
    // The next bytes into out at once, zeros past the end.
    void Fill(std::span<std::uint8_t> out) {
        const std::size_t n = std::min(out.size(), Size - Pos);
        std::memcpy(out.data(), Data + Pos, n);
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), std::uint8_t{0});
        Pos += n;
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept between inputs with their memory: allocating them anew, and a
    // vector for every frame, took a good share of each input's time.
    static std::vector<std::size_t> pieces;
    static std::vector<std::uint8_t> stream;
    static std::vector<int> headKinds;
    static Outcome whole;
    static Outcome split;

    Reader in(data, size);
    const int lastChannel = in.Next() % 7;
    pieces.clear();
    for (int i = 0; i < 4; ++i)
        pieces.push_back(std::size_t{in.Next()} + 1);

    // Per frame: selector (type, channel class, noise), B, then the payload.
    stream.clear();
    headKinds.clear();
    int frames = 0;
    while (!in.Empty() && frames < 64) {
        const std::uint8_t sel = in.Next();
        const std::uint8_t type = ReplyTypes[sel % 5];
        const std::uint8_t a = (sel & 0x20) ? in.Next() : static_cast<std::uint8_t>((sel >> 3) % 6);
        const std::uint8_t b = in.Next();
        std::array<std::uint8_t, LongFrameLength> room{};
        const std::span<std::uint8_t> payload(room.data(), static_cast<std::size_t>(ReplyLength(type) - 10));
        in.Fill(payload);
        if (sel & 0x40) { // noise between frames: no 0xFF, so no sync is disturbed
            const int n = 1 + (sel >> 7) * 5;
            for (int i = 0; i < n; ++i)
                stream.push_back(static_cast<std::uint8_t>(in.Next() % 0xFF));
        }
        const std::size_t at = stream.size();
        stream.resize(at + static_cast<std::size_t>(ReplyLength(type)));
        WriteFrame(type, a, b, payload, std::span(stream).subspan(at));
        headKinds.push_back(type == TypeUpload ? 0x57 : type == TypeRecall ? 0x53 : 0x52);
        ++frames;
    }

    DecodeInPieces(stream, {}, headKinds, lastChannel, whole);
    DecodeInPieces(stream, pieces, headKinds, lastChannel, split, Ranges::Skip);
    if (!whole.Violation.empty())
        Fail("code out of range", whole.Violation);
    if (whole.Replies != frames)
        Fail("replies lost or doubled", std::to_string(whole.Replies) + " of " + std::to_string(frames));
    if (!(whole == split))
        Fail("pieces changed the outcome", "");
    return 0;
}
