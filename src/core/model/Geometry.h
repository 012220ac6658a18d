#pragma once

#include <cstdint>

// Plain pixel geometry shared by the curve records and the response graph.
// Rectangles are half-open like the platform's: right and bottom lie outside.
struct GPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const GPoint&, const GPoint&) = default;
};

struct GRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(GPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    GPoint Centre() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    friend bool operator==(const GRect&, const GRect&) = default;
};

// 0x00RRGGBB
using Colour = std::uint32_t;
constexpr Colour MakeColour(int r, int g, int b) {
    return (static_cast<Colour>(r & 0xFF) << 16) | (static_cast<Colour>(g & 0xFF) << 8) |
           static_cast<Colour>(b & 0xFF);
}
constexpr int ColourRed(Colour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr int ColourGreen(Colour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int ColourBlue(Colour c) {
    return static_cast<int>(c & 0xFF);
}
