#include "FrameSplitter.h"

std::vector<FrameBytes> CFrameSplitter::Feed(std::span<const std::uint8_t> bytes) {
    std::vector<FrameBytes> frames;
    for (const std::uint8_t byte : bytes) {
        if (Expected > 0) {
            Current.push_back(byte);
            if (static_cast<int>(Current.size()) == Expected) {
                if (byte == EndMarker)
                    frames.push_back(std::move(Current));
                Reset();
            }
            continue;
        }
        if (byte == SyncByte) {
            ++SyncCount;
            continue;
        }
        if (SyncCount >= SyncLength) {
            const int length = Dir == Direction::ToDevice ? RequestLength(byte) : ReplyLength(byte);
            if (length > 0) {
                Current.assign(SyncLength, SyncByte);
                Current.push_back(byte);
                Expected = length;
            }
        }
        SyncCount = 0;
    }
    return frames;
}

void CFrameSplitter::Reset() {
    SyncCount = 0;
    Expected = 0;
    Current.clear();
}
