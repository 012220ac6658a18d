#include "EqFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "DataDefine.h"
#include "Filter.h"

namespace {

constexpr int MinHz = 20;
constexpr int MaxHz = 20000;
constexpr int FlatGainCode = 300;
// More than twice the longest walk seen (some 2600 curves for a deep, broad
// peak at 15 kHz); a bound, so that a search always ends.
constexpr int MaxEvaluations = 6000;
// Below this a difference is rounding, not a better fit.
constexpr double Improvement = 1e-9;
// Moves of up to two steps along each axis at once: the valleys of the
// largest difference run askew to the axes.
constexpr int Reach = 5;

// A pattern search on whole codes: every move of up to two steps along any
// mix of the axes is tried; the best one that improves is taken; when none
// does, the steps halve, until they are one code and nothing improves.
template <std::size_t N> class CodeSearch {
public:
    using Point = std::array<int, N>;
    std::array<int, N> Low{}, High{};

    template <typename Cost>
    Point Run(Point at, Point firstStep, Cost&& cost, double& best, int& evaluations) {
        const auto value = [&](const Point& p) {
            std::uint64_t key = 0;
            for (std::size_t i = 0; i < N; ++i)
                key = key << 16 | static_cast<std::uint16_t>(p[i]);
            const auto seen = Memo.find(key);
            if (seen != Memo.end())
                return seen->second;
            ++evaluations;
            const double c = cost(p);
            Memo.emplace(key, c);
            return c;
        };
        best = value(at);
        // A walk can stop in a crease of the largest difference; starting
        // again from there with the first steps gets out of most.
        for (double before = HUGE_VAL; best < before - Improvement && evaluations < MaxEvaluations;) {
            before = best;
            at = Walk(at, firstStep, value, best, evaluations);
        }
        return at;
    }

private:
    template <typename Value> Point Walk(Point at, Point step, Value& value, double& best, int& evaluations) {
        while (evaluations < MaxEvaluations) {
            Point next = at;
            double nextCost = best;
            int moves = 1;
            for (std::size_t i = 0; i < N; ++i)
                moves *= Reach;
            for (int m = 0; m < moves; ++m) {
                Point p = at;
                bool inside = true;
                int digits = m;
                for (std::size_t i = 0; i < N; ++i, digits /= Reach) {
                    p[i] += (digits % Reach - Reach / 2) * step[i];
                    inside = inside && p[i] >= Low[i] && p[i] <= High[i];
                }
                if (!inside || p == at)
                    continue;
                const double c = value(p);
                if (c < nextCost - Improvement) {
                    next = p;
                    nextCost = c;
                }
            }
            if (next != at) {
                at = next;
                best = nextCost;
                continue;
            }
            if (std::all_of(step.begin(), step.end(), [](int s) { return s == 1; }))
                break;
            for (int& s : step)
                s = std::max(1, s / 2);
        }
        return at;
    }

    std::unordered_map<std::uint64_t, double> Memo;
};

int Clamp(long long v, int low, int high) {
    return static_cast<int>(std::clamp<long long>(v, low, high));
}

} // namespace

FilterParams ParamsOf(const EqBandCodes& codes) {
    FilterParams p;
    p.Type = codes.Type;
    p.Freq = codes.Freq;
    p.Gain = EqGainDb(codes.GainCode);
    p.Bypass = codes.GainCode == FlatGainCode ? 1 : 0;
    p.Bandwidth = BandwidthOctaves(codes.BandwidthCode);
    p.Slope = codes.Slope;
    return p;
}

double BandDeviation(const EqBandCodes& codes, const ResponseArray& target) {
    ResponseArray curve;
    ComputeResponse(ParamsOf(codes), curve);
    return MaxDifference(curve, target);
}

std::string BandCodesText(const EqBandCodes& c) {
    std::string text = std::string(BandTypeText(c.Type)) + " " + FreqText(ModeEqFreq, c.Freq) + " Hz " +
                       LinearText(EqGainScale, ModeLinear, c.GainCode) + " dB";
    if (c.Type == CFilter::Peaking)
        return text + " bw " + BandwidthText(c.BandwidthCode);
    return text + " slope " + ShelfSlopeText(c.Slope);
}

bool ParseBandCodesText(std::string_view text, EqBandCodes& codes) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        if (end > i)
            words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    if (words.size() != 7 || words[2] != "Hz" || words[4] != "dB")
        return false;
    EqBandCodes c;
    for (int type : {CFilter::Peaking, CFilter::LowShelf, CFilter::HighShelf})
        if (words[0] == BandTypeText(type))
            c.Type = type;
    if (words[0] != BandTypeText(c.Type) || words[5] != (c.Type == CFilter::Peaking ? "bw" : "slope"))
        return false;
    const ParseResult freq = ParseFreq(words[1], BandFreqLow(c.Type), 0);
    const ParseResult gain = ParseLinear(EqGainScale, ModeLinear, words[3], 0);
    if (!freq.Changed || freq.Code > BandFreqHigh(c.Type) || !gain.Changed)
        return false;
    c.Freq = freq.Code;
    c.GainCode = gain.Code;
    if (c.Type == CFilter::Peaking) {
        const ParseResult bw = ParseBandwidth(words[6], 0);
        if (!bw.Changed)
            return false;
        c.BandwidthCode = bw.Code;
    } else {
        if (words[6] != ShelfSlopeText(0) && words[6] != ShelfSlopeText(1))
            return false;
        c.Slope = words[6] == ShelfSlopeText(0) ? 0 : 1;
    }
    // The text is the editor's own: anything it would not write back is no codes of ours.
    if (BandCodesText(c) != text)
        return false;
    codes = c;
    return true;
}

double MaxDifference(const ResponseArray& a, const ResponseArray& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

int BandFreqLow(int type) {
    return type == CFilter::HighShelf ? CFilter::ShelfSplitHz : MinHz;
}

int BandFreqHigh(int type) {
    return type == CFilter::LowShelf ? CFilter::ShelfSplitHz : MaxHz;
}

BandFit FitPeak(const ResponseArray& target, const EqBandCodes& start) {
    CodeSearch<3> search;
    search.Low = {MinHz, 0, 0};
    search.High = {MaxHz, EqGainMaxCode, BandwidthMaxCode};
    const std::array<int, 3> from = {Clamp(start.Freq, MinHz, MaxHz), Clamp(start.GainCode, 0, EqGainMaxCode),
                                     Clamp(start.BandwidthCode, 0, BandwidthMaxCode)};
    // First steps of about 4% in frequency, 0.8 dB and a quarter of the bandwidth.
    const std::array<int, 3> step = {std::max(1, from[0] / 25), 8, std::max(1, (from[2] + 5) / 4)};
    BandFit fit;
    EqBandCodes codes = start;
    const auto at = search.Run(
        from, step,
        [&](const std::array<int, 3>& p) {
            codes.Freq = p[0];
            codes.GainCode = p[1];
            codes.BandwidthCode = p[2];
            return BandDeviation(codes, target);
        },
        fit.Deviation, fit.Evaluations);
    fit.Codes = start;
    fit.Codes.Freq = at[0];
    fit.Codes.GainCode = at[1];
    fit.Codes.BandwidthCode = at[2];
    return fit;
}

BandFit FitShelf(const ResponseArray& target, bool low, double centreHz, int gainCode, double writtenS) {
    const int type = low ? CFilter::LowShelf : CFilter::HighShelf;
    BandFit best;
    bool first = true;
    for (const int slope : {0, 1}) {
        CodeSearch<2> search;
        search.Low = {BandFreqLow(type), 0};
        search.High = {BandFreqHigh(type), EqGainMaxCode};
        const std::array<int, 2> from = {
            Clamp(std::llround(centreHz / ShelfAngleFactor(low, slope)), search.Low[0], search.High[0]),
            Clamp(gainCode, 0, EqGainMaxCode)};
        const std::array<int, 2> step = {std::max(1, from[0] / 25), 8};
        EqBandCodes codes;
        codes.Type = type;
        codes.Slope = slope;
        double deviation = 0;
        int evaluations = 0;
        const auto at = search.Run(
            from, step,
            [&](const std::array<int, 2>& p) {
                codes.Freq = p[0];
                codes.GainCode = p[1];
                return BandDeviation(codes, target);
            },
            deviation, evaluations);
        codes.Freq = at[0];
        codes.GainCode = at[1];
        best.Evaluations += evaluations;
        const bool tie = !first && std::fabs(deviation - best.Deviation) <= Improvement;
        const bool nearer = std::fabs(std::log(ShelfS(slope) / writtenS)) <
                            std::fabs(std::log(ShelfS(best.Codes.Slope) / writtenS));
        if (first || deviation < best.Deviation - Improvement || (tie && nearer)) {
            best.Codes = codes;
            best.Deviation = deviation;
        }
        first = false;
    }
    return best;
}
