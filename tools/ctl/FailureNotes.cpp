#include "FailureNotes.h"

#include <cstdio>

namespace {

std::string Plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ConnectFailed(const RunProgress& p) {
    return "the link failed while connecting (" + AcknowledgedText(p.ConnectAcknowledged, ConnectFrames) +
           ")";
}

// Programs 1..n stored in full, or none: "program 1 stored", "programs 1 to 3 stored".
std::string StoredPrograms(long long n) {
    if (n == 1)
        return "program 1 stored";
    return "programs 1 to " + std::to_string(n) + " stored";
}

} // namespace

std::string AcknowledgedText(long long acknowledged, long long total) {
    return std::to_string(acknowledged) + " of " + Plural(total, "frame", "frames") + " acknowledged";
}

std::string StoreNote(int program, bool verify, const RunProgress& p) {
    const std::string name = "program " + std::to_string(program);
    std::string line = "store " + name + ": ";
    if (!p.Begun)
        return line + AcknowledgedText(0, StoreFrames) + "; " + ConnectFailed(p) + ", so " + name +
               " on the device is unchanged";
    line += AcknowledgedText(p.Acknowledged, StoreFrames) + "; ";
    if (p.Acknowledged < StoreFrames)
        return line + name + " on the device is incomplete";
    line += name + " stored";
    if (verify)
        line += "; the read-back failed, so it is not verified";
    return line;
}

std::string SendSetNote(const RunProgress& p) {
    std::string line = "send-set: ";
    if (!p.Begun)
        return line + AcknowledgedText(0, SendSetFrames) + "; " + ConnectFailed(p) +
               ", so the programs on the device are unchanged";
    line += AcknowledgedText(p.Acknowledged, SendSetFrames) + "; ";
    const long long whole = p.Acknowledged / StoreFrames;
    if (whole >= ProgramCount)
        return line + "all six programs stored";
    if (whole > 0)
        line += StoredPrograms(whole) + ", ";
    // The frame that went unanswered may have reached it.
    return line + "program " + std::to_string(whole + 1) + " on the device is incomplete";
}

std::string ReadAllNote(const std::string& path, const RunProgress& p) {
    std::string line = "read-all: ";
    if (!p.Begun)
        return line + AcknowledgedText(0, ReadAllFrames) + "; " + ConnectFailed(p) + "; " + path +
               " was not written";
    line += AcknowledgedText(p.Acknowledged, ReadAllFrames) + "; ";
    return line + path + (p.Acknowledged < ReadAllFrames ? " was not written" : " was written");
}

std::string ChangesNote(const std::string& command, int total, const RunProgress& p) {
    std::string line = command + ": ";
    if (!p.Begun)
        return line + "0 frames acknowledged; " + ConnectFailed(p) + ", so nothing was changed";
    line += AcknowledgedText(p.Acknowledged, total) + "; ";
    if (p.Acknowledged < total)
        return line + "not all of the changes reached the device";
    return line + "every change reached the device";
}

std::string MonitorNote(const RunProgress& p, double silentSeconds) {
    std::string line = "monitor: " + Plural(p.Acknowledged, "status poll", "status polls") + " answered";
    if (!p.Begun)
        return line + "; " + ConnectFailed(p);
    if (silentSeconds < 0)
        return line + " before the link failed";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", silentSeconds);
    return line + "; none in the last " + seconds + " s";
}

std::string InfoNote(const RunProgress& p) {
    return "info: " + AcknowledgedText(p.ConnectAcknowledged, ConnectFrames) +
           "; the link failed before the names and the current program were read";
}
