#include "StoreCheck.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "FrameBuilders.h"

namespace {

struct Field {
    const char* Name;
    int Offset; // in the channel block
    int Size;   // 1 or 2 bytes, little-endian; 8 for the name
};

// The bands, the crossover and the basic settings in the names `set` uses.
constexpr Field CommonFields[] = {
    {"eq1-freq", 0, 2},  {"eq1-gain", 2, 2},  {"eq1-bw", 4, 2},    {"eq1-slope", 6, 1},  {"eq1-type", 7, 1},
    {"eq2-freq", 8, 2},  {"eq2-gain", 10, 2}, {"eq2-bw", 12, 2},   {"eq2-slope", 14, 1}, {"eq2-type", 15, 1},
    {"eq3-freq", 16, 2}, {"eq3-gain", 18, 2}, {"eq3-bw", 20, 2},   {"eq3-slope", 22, 1}, {"eq3-type", 23, 1},
    {"eq4-freq", 24, 2}, {"eq4-gain", 26, 2}, {"eq4-bw", 28, 2},   {"eq4-slope", 30, 1}, {"eq4-type", 31, 1},
    {"eq5-freq", 32, 2}, {"eq5-gain", 34, 2}, {"eq5-bw", 36, 2},   {"eq5-slope", 38, 1}, {"eq5-type", 39, 1},
    {"eq6-freq", 40, 2}, {"eq6-gain", 42, 2}, {"eq6-bw", 44, 2},   {"eq6-slope", 46, 1}, {"eq6-type", 47, 1},
    {"hp-freq", 48, 2},  {"hp-align", 50, 1}, {"hp-slope", 51, 1}, {"lp-freq", 52, 2},   {"lp-align", 54, 1},
    {"lp-slope", 55, 1}, {"on", 64, 1},       {"polarity", 65, 1}, {"delay", 66, 2},     {"gain", 68, 2},
    {"name", 72, 8},
};
constexpr Field InputFields[] = {
    {"gate-threshold", 56, 1}, {"gate-attack", 57, 1}, {"gate-release", 58, 1}, {"device-flag", 70, 1}};
constexpr Field OutputFields[] = {
    {"limit-threshold", 56, 2}, {"limit-attack", 58, 1}, {"limit-release", 59, 1}, {"source", 70, 1}};

const char* const ChannelNames[] = {"CHA", "CHB", "Out1", "Out2", "Out3", "Out4"};

std::string NameText(std::span<const std::uint8_t> bytes) {
    std::string text = "\"";
    for (const std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            text += static_cast<char>(b);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            text += escaped;
        }
    }
    return text + "\"";
}

std::string Value(const Field& f, std::span<const std::uint8_t> block) {
    const auto at = static_cast<std::size_t>(f.Offset);
    if (f.Size == NameTextLength)
        return NameText(block.subspan(at, NameTextLength));
    const int v = f.Size == 2 ? block[at] | block[at + 1] << 8 : block[at];
    return std::to_string(v);
}

void Compare(const char* channel, std::span<const Field> fields, std::span<const std::uint8_t> sent,
             std::span<const std::uint8_t> read, std::vector<StoreDifference>& out) {
    for (const Field& f : fields) {
        const std::string s = Value(f, sent);
        const std::string r = Value(f, read);
        if (s != r)
            out.push_back({channel, f.Name, s, r});
    }
}

} // namespace

StoredProgramBytes StoreBytes(const CAudio_Data& image, int program) {
    StoredProgramBytes bytes;
    bytes.Program = program;
    const FrameBytes name = BuildProgramNameFrame(image, program);
    std::copy_n(name.begin() + PayloadOffset, NameTextLength, bytes.Name.begin());
    const auto take = [&](const FrameBytes& frame) {
        const int channel = frame[4];
        if (channel < CAudio_Data::ChannelCount)
            std::copy_n(frame.begin() + PayloadOffset, ChannelBlockSize,
                        bytes.Channels[static_cast<std::size_t>(channel)].begin());
    };
    for (int i = 0; i < CAudio_Data::InputCount(); ++i)
        take(BuildInputStoreFrame(image, program, i));
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o)
        take(BuildOutputStoreFrame(image, program, o));
    return bytes;
}

std::vector<StoreDifference> CompareStoredProgram(const StoredProgramBytes& sent,
                                                  const CReplyDecoder& decoder) {
    std::vector<StoreDifference> out;
    const auto& name = decoder.ReceivedName(sent.Program);
    if (name != sent.Name)
        out.push_back({"program", "name", NameText(sent.Name), NameText(name)});
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c) {
        const char* channel = ChannelNames[c];
        const ReceivedChannelBlock& reply = decoder.ReceivedChannel(c);
        if (reply.Type != TypeUpload || reply.Program != sent.Program) {
            out.push_back({channel, "channel", "program " + std::to_string(sent.Program + 1), "no reply"});
            continue;
        }
        const auto& block = sent.Channels[static_cast<std::size_t>(c)];
        Compare(channel, CommonFields, block, reply.Bytes, out);
        if (c < CAudio_Data::InputCount())
            Compare(channel, InputFields, block, reply.Bytes, out);
        else
            Compare(channel, OutputFields, block, reply.Bytes, out);
    }
    return out;
}

std::string DifferenceLine(const StoreDifference& d) {
    return d.Channel + " " + d.Field + ": sent " + d.Sent + ", read " + d.Read;
}

std::string QuotedName(std::string_view bytes) {
    return NameText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
