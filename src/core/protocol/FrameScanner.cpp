#include "FrameScanner.h"

#include <algorithm>
#include <cstring>

FrameScanner::Step FrameScanner::Take(std::uint8_t byte) {
    if (Position == 0) {
        if (byte != SyncByte) {
            SyncCount = 0;
            return Step::None;
        }
        if (++SyncCount == SyncLength) {
            // The count starts again: a fourth 0xFF is this frame's type byte.
            SyncCount = 0;
            Buffer.fill(0);
            Buffer[0] = Buffer[1] = Buffer[2] = SyncByte;
            Position = SyncLength;
        }
        return Step::None;
    }
    if (Position == SyncLength) {
        const int length = Direction == FrameDirection::ToDevice ? RequestLength(byte) : ReplyLength(byte);
        if (length == 0) {
            DropFrame(); // not a type of this direction: search for the next sync
            return Step::None;
        }
        Length = length;
    }
    Buffer[static_cast<std::size_t>(Position++)] = byte;
    if (Position < Length)
        return Step::None;
    Position = 0;
    return byte == EndMarker ? Step::Frame : Step::Broken;
}

std::size_t FrameScanner::TakeRun(std::span<const std::uint8_t> bytes) {
    if (Position == 0) {
        const void* sync = std::memchr(bytes.data(), SyncByte, bytes.size());
        const std::size_t n =
            sync ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - bytes.data())
                 : bytes.size();
        if (n > 0)
            SyncCount = 0;
        return n;
    }
    // The type byte decides the length, and the last byte is the end marker.
    if (Position == SyncLength || Position + 1 >= Length)
        return 0;
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(Length - Position - 1));
    std::memcpy(&Buffer[static_cast<std::size_t>(Position)], bytes.data(), n);
    Position += static_cast<int>(n);
    return n;
}

std::vector<FrameBytes> FrameScanner::Feed(std::span<const std::uint8_t> bytes) {
    std::vector<FrameBytes> frames;
    while (!bytes.empty()) {
        if (const std::size_t n = TakeRun(bytes); n > 0) {
            bytes = bytes.subspan(n);
            continue;
        }
        if (Take(bytes.front()) == Step::Frame)
            frames.emplace_back(Frame().begin(), Frame().end());
        bytes = bytes.subspan(1);
    }
    return frames;
}

void FrameScanner::DropFrame() {
    Position = 0;
    Length = 0;
}

void FrameScanner::Reset() {
    DropFrame();
    SyncCount = 0;
}
