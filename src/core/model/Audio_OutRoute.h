#pragma once

#include <array>

#include "Audio_OutData.h"

// The four output records, Out1 .. Out4, built full and kept at that size.
class CAudio_OutRoute {
public:
    static constexpr int Count = 4;
    CAudio_OutRoute();
    CAudio_OutData& operator[](int i) { return Records[static_cast<std::size_t>(i)]; }
    const CAudio_OutData& operator[](int i) const { return Records[static_cast<std::size_t>(i)]; }
    auto begin() { return Records.begin(); }
    auto end() { return Records.end(); }
    auto begin() const { return Records.begin(); }
    auto end() const { return Records.end(); }

private:
    std::array<CAudio_OutData, Count> Records;
};
