/*
 * Helpers shared by the protocol tests. Hex and ToHex turn space-separated hex text into bytes and
 * back, and Concat joins byte vectors so a test can assemble a stream from frames and noise.
 * RecordingSink stands in for the queue owner: HeadKind returns the settable Kind, and every other
 * callback appends one text line to Calls, so a test can compare the decoder's calls, in order, as
 * strings.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Frame.h"
#include "ReplyDecoder.h"

// "FF FF 0A" -> bytes.
inline FrameBytes Hex(const std::string& text) {
    FrameBytes out;
    std::istringstream in(text);
    std::string pair;
    // Tokens are split on any whitespace and each is read as base 16, so "FF FF 0A" gives three
    // bytes and an empty string gives none.
    while (in >> pair)
        out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return out;
}

inline std::string ToHex(const FrameBytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        // High nibble first, then low, so 0x5A becomes "5A" and bytes are joined by single spaces.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline FrameBytes Concat(std::initializer_list<FrameBytes> parts) {
    FrameBytes all;
    for (const FrameBytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A queue owner that writes down what the decoder tells it, one line a call.
class RecordingSink : public ReplySink {
public:
    int Kind = 0x52; // of the head; -1: empty
    std::vector<std::string> Calls;

    int HeadKind() const override { return Kind; }
    void AnswerHead() override { Calls.push_back("answer"); }
    void FrameDone() override { Calls.push_back("done"); }
    void SetCurrentProgram(int p) override { Calls.push_back("program " + std::to_string(p)); }
    void ProgramRecalled(int p) override { Calls.push_back("recalled " + std::to_string(p)); }
    void ProgramUploaded(int p) override { Calls.push_back("uploaded " + std::to_string(p)); }
    void NamesArrived() override { Calls.push_back("names"); }
    void StatusArrived() override { Calls.push_back("status"); }

    // Counts only whole-line matches, so Count("program") finds nothing when the line is "program
    // 2".
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : Calls)
            n += c == call ? 1 : 0;
        return n;
    }
};
