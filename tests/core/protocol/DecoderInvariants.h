#pragma once

// Shared by the decoder's robustness test and the fuzz targets: decode a
// stream in given pieces against a small model of the outgoing queue, and
// check every value the decoder keeps against its code's range.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ReplyDecoder.h"

namespace decoder_invariants {

// The head kinds of a queue that loses its head whenever a reply answers it.
// The calls it receives are written to a list that the caller owns, so that
// a fuzz target can keep one list, and its memory, for every input.
class QueueModel : public ReplySink {
public:
    QueueModel(std::span<const int> kinds, std::vector<int>& calls) : Kinds(kinds), Calls(calls) {
        Calls.clear();
    }

    enum Call : int { Answer = 1000, Done, Names, Status, Recalled = 2000, Uploaded = 3000, Program = 4000 };
    int Frames = 0; // replies decoded: every one ends in FrameDone, except an ack that an upload ignores

    int HeadKind() const override {
        const int kind = Head < Kinds.size() ? Kinds[Head] : -1;
        if (kind == 0x57)
            ++IgnoredAcks;
        return kind;
    }
    void AnswerHead() override {
        Calls.push_back(Answer);
        if (Head < Kinds.size())
            ++Head;
    }
    void FrameDone() override {
        Calls.push_back(Done);
        ++Frames;
    }
    void SetCurrentProgram(int p) override { Calls.push_back(Program + p); }
    void ProgramRecalled(int p) override { Calls.push_back(Recalled + p); }
    void ProgramUploaded(int p) override { Calls.push_back(Uploaded + p); }
    void NamesArrived() override { Calls.push_back(Names); }
    void StatusArrived() override { Calls.push_back(Status); }

    int DecodedReplies() const { return Frames + IgnoredAcks; }

private:
    std::span<const int> Kinds;
    std::vector<int>& Calls;
    std::size_t Head = 0; // the kinds before it have been answered
    mutable int IgnoredAcks = 0;
};

struct Outcome {
    std::vector<int> Calls;
    ImageStored Image;
    std::array<int, CReplyDecoder::StatusCount> Status{};
    std::array<std::string, CReplyDecoder::NameTableSize> Names;
    int Replies = 0;
    std::string Violation;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline bool InRange(double v, double lo, double hi) {
    return v >= lo - 1e-9 && v <= hi + 1e-9;
}

inline bool PrintableName(const std::string& s) {
    if (s.size() > 8)
        return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

// The first filter field outside its code's range, as "filter K what"; empty
// when all are in range. Texts are built only for a violation: the fuzz
// targets check every input.
inline std::string CheckFilters(const CEQ::StoredFilters& eq, bool input) {
    for (int k = 0; k < CEQ::FilterCount; ++k) {
        const FilterFields& f = eq[static_cast<std::size_t>(k)];
        const char* what = nullptr;
        if (f.Freq < 20 || f.Freq > 20000 || f.SentFreq < 20 || f.SentFreq > 20000)
            what = "frequency";
        else if (f.Bypass != 0 && f.Bypass != 1)
            what = "bypass";
        else if (f.XoverType < 0 || f.XoverType > 2)
            what = "crossover type";
        else if (!InRange(f.Gain, -30.0, 15.0) || !InRange(f.Bandwidth, 0.05, 3.0))
            what = "gain or bandwidth";
        else if (k < CEQ::BandCount) {
            if (f.Type < 0 || f.Type > (input ? 0 : 2) || f.Slope < 0 || f.Slope > 1 || f.BandIndex != k)
                what = "band type, slope or index";
        } else if (f.Slope < 0 || f.Slope > 3 || f.BandIndex != 6) {
            what = "crossover slope or index";
        }
        if (what)
            return " filter " + std::to_string(k) + " " + what;
    }
    return {};
}

// Empty when every value the decoder keeps is a code of its range.
inline std::string Violation(const CReplyDecoder& decoder, const ImageStored& s) {
    for (int i = 0; i < 2; ++i) {
        const InStored& in = s.Inputs[static_cast<std::size_t>(i)];
        if (!PrintableName(in.Name) || in.On < 0 || in.On > 1 || in.Polarity < 0 || in.Polarity > 1 ||
            in.Delay < 0 || in.Delay > 3799 || in.Gain < 0 || in.Gain > 520 || in.DeviceFlag < 0 ||
            in.DeviceFlag > 1 || in.DeviceByte < 0 || in.DeviceByte > 255 || in.GateThreshold < 0 ||
            in.GateThreshold > 120 || in.GateAttack < 0 || in.GateAttack > 106 || in.GateRelease < 0 ||
            in.GateRelease > 5 || in.ChannelNumber != i)
            return "input " + std::to_string(i);
        if (std::string e = CheckFilters(in.Eq, true); !e.empty())
            return "input " + std::to_string(i) + e;
    }
    for (int i = 0; i < 4; ++i) {
        const OutStored& out = s.Outputs[static_cast<std::size_t>(i)];
        if (!PrintableName(out.Name) || out.On < 0 || out.On > 1 || out.Polarity < 0 || out.Polarity > 1 ||
            out.Delay < 0 || out.Delay > 3799 || out.Gain < 0 || out.Gain > 520 || out.Source < 0 ||
            out.Source > 2 || out.LimThreshold < 0 || out.LimThreshold > 400 || out.LimAttack < 0 ||
            out.LimAttack > 106 || out.LimRelease < 0 || out.LimRelease > 5 || out.ChannelNumber != i + 2)
            return "output " + std::to_string(i);
        if (std::string e = CheckFilters(out.Eq, false); !e.empty())
            return "output " + std::to_string(i) + e;
    }
    for (int v : decoder.StatusValues())
        if (v < 0 || v > 15 || (v > 5 && v < 10))
            return "status value " + std::to_string(v);
    const auto& names = decoder.NameTables();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!PrintableName(names[i]))
            return "name " + std::to_string(i);
    return {};
}

// Whether DecodeInPieces checks every kept value against its range. A fuzz
// target that compares two decodings of one stream checks the first only:
// the second must equal it, ranges included.
enum class Ranges { Check, Skip };

// Feeds the stream in pieces of the given sizes, cycling; a size of 0 or an
// empty list feeds the rest at once. The outcome goes into `out`, whose
// buffers are reused.
inline void DecodeInPieces(std::span<const std::uint8_t> stream, const std::vector<std::size_t>& pieces,
                           const std::vector<int>& headKinds, int lastChannel, Outcome& out,
                           Ranges ranges = Ranges::Check) {
    QueueModel queue(headKinds, out.Calls);
    CReplyDecoder decoder(&queue);
    decoder.SetLastChannel(lastChannel);
    std::size_t next = 0;
    while (!stream.empty()) {
        std::size_t n = pieces.empty() ? 0 : pieces[next++ % pieces.size()];
        if (n == 0 || n > stream.size())
            n = stream.size();
        decoder.ReceiveBytes(stream.first(n));
        stream = stream.subspan(n);
    }
    decoder.ReceiveImage().StoreInto(out.Image);
    out.Status = decoder.StatusValues();
    out.Names = decoder.NameTables();
    out.Replies = queue.DecodedReplies();
    if (ranges == Ranges::Check)
        out.Violation = Violation(decoder, out.Image);
    else
        out.Violation.clear();
}

inline Outcome DecodeInPieces(std::span<const std::uint8_t> stream, const std::vector<std::size_t>& pieces,
                              const std::vector<int>& headKinds, int lastChannel) {
    Outcome o;
    DecodeInPieces(stream, pieces, headKinds, lastChannel, o);
    return o;
}

} // namespace decoder_invariants
