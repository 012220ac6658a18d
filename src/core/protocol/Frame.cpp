#include "Frame.h"

#include <algorithm>

int ReplyLength(int type) {
    switch (type) {
    case TypeRecall:
    case TypeUpload:
        return LongFrameLength;
    case TypeNameRequest:
    case TypeAck:
    case TypeStatus:
        return ShortFrameLength;
    default:
        return 0;
    }
}

int RequestLength(int type) {
    switch (type) {
    case TypeStore:
        return LongFrameLength;
    case TypeParameter:
    case TypeRecall:
    case TypeName:
    case TypeNameRequest:
    case TypeUpload:
    case TypeStatus:
        return ShortFrameLength;
    default:
        return 0;
    }
}

std::uint8_t CheckByte(std::span<const std::uint8_t> frame) {
    std::uint8_t check = CheckSeed;
    for (std::size_t i = SyncLength; i + 2 < frame.size(); ++i)
        check ^= frame[i];
    return check;
}

FrameBytes MakeFrame(std::uint8_t type, std::uint8_t a, std::uint8_t b, std::span<const std::uint8_t> payload,
                     int length) {
    if (length != ShortFrameLength && length != LongFrameLength)
        return {};
    FrameBytes f(static_cast<std::size_t>(length));
    WriteFrame(type, a, b, payload, f);
    return f;
}

bool WriteFrame(std::uint8_t type, std::uint8_t a, std::uint8_t b, std::span<const std::uint8_t> payload,
                std::span<std::uint8_t> f) {
    const std::size_t n = f.size();
    if (n != ShortFrameLength && n != LongFrameLength)
        return false;
    f[0] = f[1] = f[2] = SyncByte;
    f[3] = type;
    f[4] = a;
    f[5] = b;
    const std::size_t room = n - PayloadOffset - 4;
    const std::size_t used = std::min(payload.size(), room);
    std::copy_n(payload.begin(), used, f.begin() + PayloadOffset);
    std::fill(f.begin() + static_cast<std::ptrdiff_t>(PayloadOffset + used),
              f.begin() + static_cast<std::ptrdiff_t>(PayloadOffset + room), std::uint8_t{0});
    f[n - 4] = a;
    f[n - 3] = b;
    f[n - 2] = CheckByte(f);
    f[n - 1] = EndMarker;
    return true;
}

void WriteName(std::string_view text, std::span<std::uint8_t, NameTextLength> out) {
    std::fill(out.begin(), out.end(), std::uint8_t{' '});
    const std::size_t n = std::min<std::size_t>(text.size(), NameTextLength);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(text[i]);
}

std::string ReadName(std::span<const std::uint8_t, NameTextLength> bytes) {
    std::string text(NameTextLength, ' ');
    for (std::size_t i = 0; i < NameTextLength; ++i) {
        const std::uint8_t c = bytes[i];
        if (c >= 0x20 && c <= 0x7F)
            text[i] = static_cast<char>(c);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
