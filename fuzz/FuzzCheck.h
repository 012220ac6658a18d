#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken promise ends the run with the input saved by libFuzzer.
[[noreturn]] inline void FuzzFail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "%s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}
