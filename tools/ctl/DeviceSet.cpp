#include "DeviceSet.h"

#include <algorithm>
#include <cctype>

#include "ChannelEdit.h"
#include "ChannelParams.h"
#include "Session.h"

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

bool ParseCopyArgs(const std::vector<std::string>& args, int& from, int& to, std::string& error) {
    const std::string usage = "copy wants FROM TO: CHA CHB, or two of Out1 .. Out4";
    if (args.size() != 2) {
        error = usage;
        return false;
    }
    from = ChannelNames::Find(args[0]);
    to = ChannelNames::Find(args[1]);
    if (from < 0 || to < 0 || from == to || ChannelNames::IsInput(from) != ChannelNames::IsInput(to)) {
        error = usage + ", not " + args[0] + " " + args[1];
        return false;
    }
    return true;
}

void CopyOnDevice(Session& session, int from, int to) {
    const bool isInput = ChannelNames::IsInput(from);
    const int target = ChannelNames::Index(to);
    if (CopyChannel(session.DeviceImage(), ChannelNames::Index(from), target, isInput).Applied())
        session.SendCopiedChannel(isInput, target);
}
