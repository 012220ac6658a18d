#pragma once

#include <array>

#include "Audio_InData.h"

// The two input records, CHA and CHB, built full and kept at that size.
class CAudio_InRoute {
public:
    static constexpr int Count = 2;
    CAudio_InRoute();
    CAudio_InData& operator[](int i) { return Records[static_cast<std::size_t>(i)]; }
    const CAudio_InData& operator[](int i) const { return Records[static_cast<std::size_t>(i)]; }
    auto begin() { return Records.begin(); }
    auto end() { return Records.end(); }
    auto begin() const { return Records.begin(); }
    auto end() const { return Records.end(); }

private:
    std::array<CAudio_InData, Count> Records;
};
