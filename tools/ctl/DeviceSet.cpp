#include "DeviceSet.h"

#include <algorithm>
#include <cctype>

#include "ChannelParams.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

int ChannelNumberOf(const std::string& name) {
    return ChannelNames::Find(name);
}

bool ParseSetArgs(const std::vector<std::string>& args, std::vector<SetRequest>& out, std::string& error) {
    if (args.size() < 3 || args.size() % 2 == 0) {
        error = "set wants CH PARAM VALUE [PARAM VALUE]...";
        return false;
    }
    const int channel = ChannelNumberOf(args[0]);
    if (channel < 0) {
        error = "no channel " + args[0] + " (CHA, CHB, Out1 .. Out4)";
        return false;
    }
    for (std::size_t i = 1; i + 1 < args.size(); i += 2)
        out.push_back({channel, Lower(args[i]), args[i + 1]});
    return true;
}
