#include "EqArgs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A finite decimal number and nothing else.
bool ToDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end && !text.empty() && std::isfinite(out);
}

bool Value(const std::string& option, const std::string& text, EqArgs& out, std::string& error) {
    if (option == "--channel") {
        out.Channel = text;
    } else if (option == "--into") {
        out.Into = text;
    } else if (option == "-o") {
        out.Output = text;
    } else if (option == "--format") {
        if (text != "rew" && text != "apo") {
            error = "--format wants rew or apo, not " + text;
            return false;
        }
        out.Format = text;
    } else if (option == "--rate") {
        if (!ToDouble(text, out.Rate) || out.Rate < MinListRate || out.Rate > MaxListRate) {
            error = "--rate wants a sample rate from 44100 to 384000 Hz, not " + text;
            return false;
        }
    } else if (option == "--tolerance") {
        if (!ToDouble(text, out.Tolerance) || out.Tolerance < 0) {
            error = "--tolerance wants a number of dB from 0 up, not " + text;
            return false;
        }
        out.HasTolerance = true;
        out.ToleranceText = text;
    }
    return true;
}

} // namespace

bool TakeEqArgs(std::vector<std::string>& args, std::initializer_list<std::string_view> own, EqArgs& out,
                std::string& error) {
    std::vector<std::string> rest;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (std::find(own.begin(), own.end(), a) == own.end()) {
            rest.push_back(a);
            continue;
        }
        if (std::find(seen.begin(), seen.end(), a) != seen.end()) {
            error = a + " given twice";
            return false;
        }
        seen.push_back(a);
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = a + " needs a value";
            return false;
        }
        if (!Value(a, args[++i], out, error))
            return false;
    }
    args = std::move(rest);
    return true;
}
