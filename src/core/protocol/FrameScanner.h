#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Frame.h"

// Which side sent the bytes: the same type byte can mean a frame of another
// length in each direction (a recall request is 18 bytes, its reply 90).
enum class FrameDirection { ToDevice, FromDevice };

// Finds whole frames in a byte stream, one byte at a time, the way the
// program has always read the device: three 0xFF bytes start a frame and the
// next byte is its type, even a fourth 0xFF (which then ends the frame
// unread, like any type the direction does not know); the type fixes the
// length, and the frame counts only if its last byte is 0xAA. The check byte
// is left to the receiver. Everything that reads frames off a link uses this
// one scanner, so a trace never shows a frame the session did not see.
class FrameScanner {
public:
    enum class Step {
        None,   // the byte was taken; no frame ended with it
        Frame,  // a frame is complete: Frame() holds it
        Broken, // a frame reached its length without the end marker and is dropped
    };

    explicit FrameScanner(FrameDirection direction) : Direction(direction) {}

    Step Take(std::uint8_t byte);
    // Takes every byte up to the last byte of a frame, as Take() would one by
    // one (none of them ends a frame), with runs of noise and a frame's body
    // taken whole. Returns how many it took: all of them, or up to the byte
    // that ends a frame, which needs Take().
    std::size_t TakeRun(std::span<const std::uint8_t> bytes);
    // The frame that the last Take completed; valid until the next Take.
    std::span<const std::uint8_t> Frame() const {
        return std::span<const std::uint8_t>(Buffer).first(static_cast<std::size_t>(Length));
    }
    // Every frame that the bytes complete, in order; a frame cut off at the
    // end waits for the next call.
    std::vector<FrameBytes> Feed(std::span<const std::uint8_t> bytes);

    // Drops a partly received frame; 0xFF bytes counted towards a sync stay
    // counted.
    void DropFrame();
    // A new byte stream: nothing of the old one counts.
    void Reset();
    bool InFrame() const { return Position > 0; }

private:
    FrameDirection Direction;
    std::array<std::uint8_t, LongFrameLength> Buffer{};
    int SyncCount = 0;
    int Position = 0; // bytes of the current frame so far, the sync included; 0: searching
    int Length = 0;   // of the current frame, from its type byte
};
