#include "FrameScanner.h"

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

std::vector<FrameBytes> FrameScanner::Feed(std::span<const std::uint8_t> bytes) {
    std::vector<FrameBytes> frames;
    for (const std::uint8_t byte : bytes)
        if (Take(byte) == Step::Frame)
            frames.emplace_back(Frame().begin(), Frame().end());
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
