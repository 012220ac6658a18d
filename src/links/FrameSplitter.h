#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Frame.h"

// Cuts a byte stream into whole frames, for traces: a frame starts after
// three 0xFF bytes, its type fixes its length, and it must end in 0xAA.
// Bytes between frames (USB report padding, noise) are skipped.
class CFrameSplitter {
public:
    enum class Direction { ToDevice, FromDevice };

    explicit CFrameSplitter(Direction direction) : Dir(direction) {}

    std::vector<FrameBytes> Feed(std::span<const std::uint8_t> bytes);
    void Reset();

private:
    Direction Dir;
    int SyncCount = 0;
    int Expected = 0;
    FrameBytes Current;
};
