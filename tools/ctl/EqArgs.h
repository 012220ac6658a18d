#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "CookbookMath.h"

// The options of eq-import and eq-export besides those every device command
// takes (--program, the link settings).
struct EqArgs {
    std::string Channel; // as typed
    std::string Into;    // eq-import: the program file; empty: live
    std::string Output;  // eq-export -o: empty: standard output
    std::string Format = "rew";
    double Rate = DefaultListRate;
    bool HasTolerance = false;
    double Tolerance = 0;      // dB
    std::string ToleranceText; // as typed
};

// The sample rates a filter list may be made for: the grid's 20 kHz lies
// below half of each.
inline constexpr double MinListRate = 44100;
inline constexpr double MaxListRate = 384000;

// Takes the options named in `own` ("--channel", "--into", "-o", "--format",
// "--rate", "--tolerance") out of `args`, leaving the rest; false with a
// usage message for a missing, repeated or wrong value.
bool TakeEqArgs(std::vector<std::string>& args, std::initializer_list<std::string_view> own, EqArgs& out,
                std::string& error);
