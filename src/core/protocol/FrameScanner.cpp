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
            // No need to clear the rest: every byte up to the frame's length
            // is written before Frame() gives it.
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
    std::size_t n = 0;
    while (n < bytes.size()) {
        const std::span<const std::uint8_t> rest = bytes.subspan(n);
        if (Position == 0) {
            // Noise up to the next 0xFF goes at once; a 0xFF counts towards a sync.
            const void* sync = std::memchr(rest.data(), SyncByte, rest.size());
            const std::size_t noise =
                sync ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - rest.data())
                     : rest.size();
            if (noise > 0) {
                SyncCount = 0;
                n += noise;
            } else {
                Take(rest.front());
                ++n;
            }
        } else if (Position == SyncLength) {
            Take(rest.front()); // the type byte: every frame is longer than its header
            ++n;
        } else if (Position + 1 < Length) {
            // The body, short of the last byte.
            const std::size_t body = std::min(rest.size(), static_cast<std::size_t>(Length - Position - 1));
            std::memcpy(&Buffer[static_cast<std::size_t>(Position)], rest.data(), body);
            Position += static_cast<int>(body);
            n += body;
        } else {
            break; // the last byte of a frame: Take() tells what it ended
        }
    }
    return n;
}

std::vector<FrameBytes> FrameScanner::Feed(std::span<const std::uint8_t> bytes) {
    std::vector<FrameBytes> frames;
    while (!bytes.empty()) {
        bytes = bytes.subspan(TakeRun(bytes));
        if (bytes.empty())
            break;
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
