#pragma once

#include <array>

#include "Geometry.h"

// Where the response graph puts things, in client pixels of the control.
struct GraphLayout {
    static constexpr int MarginLeft = 35;
    static constexpr int MarginTop = 10;
    static constexpr int MarginRight = 10;
    static constexpr int MarginBottom = 20;
    static constexpr int GridLines = 27;

    GRect Client;
    GRect Plot;
    std::array<int, GridLines> GridX{};

    int PlotWidth() const { return Plot.Width(); }
    int PlotHeight() const { return Plot.Height(); }

    static GraphLayout For(int clientWidth, int clientHeight);
    // 20 .. 100 Hz, 200 .. 1000 Hz, 2000 .. 10000 Hz
    static int GridFreq(int i);
    // Lines at 50, 100, 200, 500, 1k, 2k, 5k and 10k Hz are drawn brighter.
    static bool IsMajorGridLine(int i);
};
