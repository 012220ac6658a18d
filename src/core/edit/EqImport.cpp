#include "EqImport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "CookbookMath.h"
#include "DataDefine.h"

namespace {

constexpr double Ln2 = 0.69314718055994531;
constexpr double FlatShelfQ = 0.70710678118654752; // the cookbook's S = 1
constexpr int MinFreq = 20;
constexpr int MaxFreq = 20000;
constexpr int FlatGainCode = 300; // 0.0 dB

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Same(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> Tokens(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        const std::size_t from = i;
        while (i < s.size() && !IsSpace(s[i]))
            ++i;
        if (i > from)
            out.push_back(s.substr(from, i - from));
    }
    return out;
}

// A finite decimal number at the start of `token`; `rest` is what follows it.
bool LeadingNumber(std::string_view token, double& value, std::string_view& rest) {
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-')
            return false;
    }
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || !std::isfinite(value))
        return false;
    rest = digits.substr(static_cast<std::size_t>(end - digits.data()));
    return true;
}

// The body of a filter or Preamp line: tokens read left to right.
class LineReader {
public:
    explicit LineReader(std::string_view body) : Items(Tokens(body)) {}

    bool AtEnd() const { return At >= Items.size(); }
    std::string_view Next() { return AtEnd() ? std::string_view{} : Items[At++]; }
    std::string_view Peek() const { return AtEnd() ? std::string_view{} : Items[At]; }

    // A number with an optional unit, attached ("100Hz") or the next token
    // ("100 Hz"), scaled by the unit's factor; `units` lists {name, factor},
    // an empty list takes no unit. `text` is the number as written, with the unit.
    bool Number(std::string_view key, std::initializer_list<std::pair<std::string_view, double>> units,
                double& value, std::string& text, std::string& error) {
        const std::string_view token = Next();
        std::string_view rest;
        if (token.empty() || !LeadingNumber(token, value, rest)) {
            error =
                std::string(key) + " wants a number" + (token.empty() ? "" : ", not " + std::string(token));
            return false;
        }
        text = std::string(token.substr(0, token.size() - rest.size()));
        std::string_view unit = rest;
        if (unit.empty() && !AtEnd()) {
            for (const auto& [name, factor] : units) {
                if (Same(Peek(), name)) {
                    unit = Next();
                    break;
                }
            }
        }
        if (unit.empty())
            return true;
        for (const auto& [name, factor] : units) {
            if (Same(unit, name)) {
                value *= factor;
                text += " " + std::string(name);
                return true;
            }
        }
        error = "cannot read " + std::string(token) + (rest.empty() ? " " + std::string(unit) : "");
        return false;
    }

private:
    std::vector<std::string_view> Items;
    std::size_t At = 0;
};

std::string LineError(int line, std::string_view text, const std::string& why) {
    const std::string_view shown = Trim(text);
    return "line " + std::to_string(line) + ": " + why + (shown.empty() ? "" : ": " + std::string(shown));
}

enum class LineKind { Other, Filter, Preamp };

// "Filter", an optional number, a colon; or "Preamp" and a colon. `body` is
// what follows the colon.
LineKind KindOf(std::string_view line, std::string_view& body) {
    const auto afterColon = [&](std::string_view rest) {
        rest = Trim(rest);
        if (rest.empty() || rest.front() != ':')
            return false;
        body = rest.substr(1);
        return true;
    };
    if (StartsWith(line, "Filter")) {
        std::string_view rest = Trim(line.substr(6));
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9')
            rest.remove_prefix(1);
        return afterColon(rest) ? LineKind::Filter : LineKind::Other;
    }
    if (StartsWith(line, "Preamp"))
        return afterColon(line.substr(6)) ? LineKind::Preamp : LineKind::Other;
    return LineKind::Other;
}

// false with `why` set; `skipped` for OFF and None filters.
bool ReadFilter(std::string_view body, EqWrittenFilter& f, bool& skipped, std::string& why) {
    LineReader r(body);
    const std::string_view state = r.Next();
    if (Same(state, "OFF")) {
        skipped = true;
        return true;
    }
    if (!Same(state, "ON")) {
        why = state.empty() ? "no filter after the colon" : "expected ON or OFF, not " + std::string(state);
        return false;
    }
    const std::string_view type = r.Next();
    if (type.empty()) {
        why = "no filter type";
        return false;
    }
    if (Same(type, "None")) {
        skipped = true;
        return true;
    }
    if (Same(type, "PK") || Same(type, "PEQ"))
        f.Kind = EqWrittenKind::Peak;
    else if (Same(type, "LS") || Same(type, "LSC"))
        f.Kind = EqWrittenKind::LowShelf;
    else if (Same(type, "HS") || Same(type, "HSC"))
        f.Kind = EqWrittenKind::HighShelf;
    else {
        why = "unknown filter type " + std::string(type);
        return false;
    }
    std::string fc, gain, q, bw;
    while (!r.AtEnd()) {
        const std::string_view key = r.Next();
        const auto once = [&](const std::string& seen) {
            if (!seen.empty())
                why = std::string(key) + " given twice";
            return seen.empty();
        };
        if (Same(key, "Fc")) {
            if (!once(fc) || !r.Number("Fc", {{"Hz", 1.0}, {"kHz", 1000.0}}, f.Freq, fc, why))
                return false;
        } else if (Same(key, "Gain")) {
            if (!once(gain) || !r.Number("Gain", {{"dB", 1.0}}, f.Gain, gain, why))
                return false;
        } else if (Same(key, "Q")) {
            if (!once(q) || !r.Number("Q", {}, f.Q, q, why))
                return false;
        } else if (Same(key, "BW")) {
            if (!once(bw))
                return false;
            if (!Same(r.Next(), "Oct")) {
                why = "BW wants Oct and a number of octaves";
                return false;
            }
            if (!r.Number("BW Oct", {}, f.Octaves, bw, why))
                return false;
        } else {
            why = "cannot read " + std::string(key);
            return false;
        }
    }
    const bool peak = f.Kind == EqWrittenKind::Peak;
    if (fc.empty() || gain.empty()) {
        why = peak ? "a peak wants Fc, Gain and Q or BW Oct" : "a shelf wants Fc and Gain";
        return false;
    }
    if (peak && q.empty() == bw.empty()) {
        why = "a peak wants either Q or BW Oct";
        return false;
    }
    if (!peak && !bw.empty()) {
        why = "a shelf takes Q, not BW Oct";
        return false;
    }
    if (!(f.Freq > 0) || (!q.empty() && !(f.Q > 0)) || (!bw.empty() && !(f.Octaves > 0))) {
        why = "Fc, Q and BW Oct must be above 0";
        return false;
    }
    f.Asked = std::string(type) + " Fc " + fc + " Gain " + gain;
    if (!q.empty())
        f.Asked += " Q " + q;
    if (!bw.empty())
        f.Asked += " BW Oct " + bw;
    return true;
}

bool ReadPreamp(std::string_view body, double& db, std::string& text, std::string& why) {
    LineReader r(body);
    if (!r.Number("Preamp", {{"dB", 1.0}}, db, text, why))
        return false;
    if (!r.AtEnd()) {
        why = "cannot read " + std::string(r.Next());
        return false;
    }
    return true;
}

// Nearest whole number, halves away from zero; out of int range is out of any code range.
long long Nearest(double v) {
    if (!(std::fabs(v) < 1e15))
        return v < 0 ? -1000000000000000LL : 1000000000000000LL;
    return std::llround(v);
}

// A value as typed, without a flood of digits for an absurd one.
std::string Short(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The whole bandwidth in octaves that the line gives, stored as the band's bandwidth.
double WrittenBandwidth(const EqWrittenFilter& f) {
    return f.Q > 0 ? BandwidthFromQ(f.Q) : f.Octaves;
}

FilterParams BandParams(const EqBandCodes& b, int slope) {
    FilterParams p;
    p.Type = b.Type;
    p.Freq = b.Freq;
    p.Gain = EqGainDb(b.GainCode);
    p.Bypass = p.Gain == 0.0 ? 1 : 0;
    p.Bandwidth = BandwidthOctaves(b.BandwidthCode);
    p.Slope = slope;
    return p;
}

// The response of one filter as written, unrounded, by the device's own
// band math; a shelf with the slope chosen for its band.
void WrittenResponse(const EqWrittenFilter& f, int slope, ResponseArray& out) {
    SectionCascade c;
    c.Count = 1;
    switch (f.Kind) {
    case EqWrittenKind::Peak:
        c.Sections[0] = PeakingSection(f.Freq, f.Gain, WrittenBandwidth(f));
        break;
    case EqWrittenKind::LowShelf:
    case EqWrittenKind::HighShelf:
        c.Sections[0] = ShelfSection(f.Kind == EqWrittenKind::LowShelf, f.Freq, f.Gain, slope);
        break;
    }
    EvaluateCascade(c, out);
}

double MaxDifference(const ResponseArray& a, const ResponseArray& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// A shelf's slope: of the device's two (6 and 12 dB per octave), the one
// whose curve lies nearer the written shelf, as the measurement program
// draws it (Q 1/sqrt(2) when the line gives none).
int NearestShelfSlope(const EqWrittenFilter& f, const EqBandCodes& b) {
    SectionCascade c;
    c.Count = 1;
    c.Sections[0] =
        CookbookShelf(f.Kind == EqWrittenKind::LowShelf, f.Freq, f.Gain, f.Q > 0 ? f.Q : FlatShelfQ);
    ResponseArray written{};
    EvaluateCascade(c, written);
    int best = 0;
    double bestDiff = 0;
    for (int slope = 0; slope <= 1; ++slope) {
        ResponseArray band{};
        ComputeResponse(BandParams(b, slope), band);
        const double diff = MaxDifference(written, band);
        if (slope == 0 || diff < bestDiff) {
            best = slope;
            bestDiff = diff;
        }
    }
    return best;
}

double ChannelGainDb(int code) {
    return LinearValue(GainScale, ModeLinear, code);
}

} // namespace

bool ParseEqList(std::string_view text, EqWrittenList& out, std::string& error) {
    EqWrittenList list;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty() || number == 0) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) {
            error = LineError(number, "", "not text");
            return false;
        }
        std::string_view body;
        const LineKind kind = KindOf(Trim(line), body);
        std::string why;
        if (kind == LineKind::Filter) {
            EqWrittenFilter f;
            f.Line = number;
            bool skipped = false;
            if (!ReadFilter(body, f, skipped, why)) {
                error = LineError(number, line, why);
                return false;
            }
            if (!skipped)
                list.Filters.push_back(f);
        } else if (kind == LineKind::Preamp) {
            if (list.HasPreamp) {
                error = LineError(number, line,
                                  "a second Preamp (line " + std::to_string(list.PreampLine) +
                                      " has one already)");
                return false;
            }
            if (!ReadPreamp(body, list.Preamp, list.PreampText, why)) {
                error = LineError(number, line, why);
                return false;
            }
            list.HasPreamp = true;
            list.PreampLine = number;
        }
        if (text.empty())
            break;
    }
    out = std::move(list);
    return true;
}

double BandwidthFromQ(double q) {
    return 2 * std::asinh(1 / (2 * q)) / Ln2;
}

bool PlanEqImport(const EqWrittenList& list, bool input, EqImport& out, std::string& error) {
    EqImport plan;
    plan.Written = list;
    const auto refuse = [&](const EqWrittenFilter& f, const std::string& why) {
        error = "line " + std::to_string(f.Line) + ": " + why + ": " + f.Asked;
        return false;
    };
    if (list.Filters.size() > static_cast<std::size_t>(CEQ::BandCount))
        return refuse(list.Filters[CEQ::BandCount], "more than six filters (a channel has six bands)");
    for (std::size_t k = 0; k < list.Filters.size(); ++k) {
        const EqWrittenFilter& f = list.Filters[k];
        EqBandCodes& b = plan.Bands[k];
        b.Named = true;
        const bool peak = f.Kind == EqWrittenKind::Peak;
        if (!peak && input)
            return refuse(f, "inputs have peaking bands only; shelves go to Out1 .. Out4");
        b.Type = peak                                ? CFilter::Peaking
                 : f.Kind == EqWrittenKind::LowShelf ? CFilter::LowShelf
                                                     : CFilter::HighShelf;

        const long long freq = Nearest(f.Freq);
        if (freq < MinFreq || freq > MaxFreq)
            return refuse(f, "Fc " + Short(f.Freq) + " Hz is outside 20 to 20000 Hz");
        // A shelf keeps to its side of the split, as the editor keeps it.
        b.Freq = static_cast<int>(freq);
        if (b.Type == CFilter::LowShelf)
            b.Freq = std::min(b.Freq, CFilter::ShelfSplitHz);
        if (b.Type == CFilter::HighShelf)
            b.Freq = std::max(b.Freq, CFilter::ShelfSplitHz);

        const long long gain = Nearest(f.Gain * 10) + FlatGainCode;
        if (gain < 0 || gain > EqGainMaxCode)
            return refuse(f, "Gain " + Short(f.Gain) + " dB is outside -30.0 to 15.0 dB");
        b.GainCode = static_cast<int>(gain);

        if (peak) {
            const double octaves = WrittenBandwidth(f);
            const long long code = Nearest(octaves * 100) - 5;
            if (code < 0 || code > BandwidthMaxCode)
                return refuse(f, std::string(code < 0 ? "narrower" : "wider") +
                                     " than the device's bands go (" + Short(octaves) +
                                     " octaves; the device takes 0.05 to 3.00)");
            b.BandwidthCode = static_cast<int>(code);
        } else {
            b.Slope = NearestShelfSlope(f, b);
        }
    }
    if (list.HasPreamp) {
        const long long gain = Nearest(list.Preamp * 10) + 400;
        if (gain < GainScale.Min || gain > GainScale.Max) {
            error = "line " + std::to_string(list.PreampLine) + ": Preamp " + list.PreampText +
                    " is outside -40.0 to 12.0 dB";
            return false;
        }
        plan.SetsGain = true;
        plan.GainCode = static_cast<int>(gain);
    }
    out = std::move(plan);
    return true;
}

bool ReadEqImport(std::string_view text, bool input, EqImport& out, std::string& error) {
    EqWrittenList list;
    return ParseEqList(text, list, error) && PlanEqImport(list, input, out, error);
}

std::vector<EqImportEdit> EqImportEdits(int wire, const EqImport& import) {
    std::vector<EqImportEdit> edits;
    const auto edit = [&](Param id, int filter, int code) { edits.push_back({{wire, id, filter}, code}); };
    for (int k = 0; k < CEQ::BandCount; ++k) {
        const EqBandCodes& b = import.Bands[static_cast<std::size_t>(k)];
        if (b.Named) {
            // The type first: a shelf type moves the frequency into its range.
            edit(Param::BandType, k, b.Type);
            edit(Param::BandFreq, k, b.Freq);
            if (b.Type == CFilter::Peaking)
                edit(Param::BandBandwidth, k, b.BandwidthCode);
            else
                edit(Param::BandSlope, k, b.Slope);
        }
        const int gain = b.Named ? b.GainCode : FlatGainCode;
        edit(Param::BandGain, k, gain);
        // A band bypassed by hand keeps its bypass when its gain stays as it was.
        edit(Param::BandBypass, k, gain == FlatGainCode ? 1 : 0);
    }
    if (import.SetsGain)
        edit(Param::Gain, 0, import.GainCode);
    return edits;
}

EditStep ApplyEqImport(CAudio_Data& image, const AppState& links, int wire, const EqImport& import) {
    EditStep step;
    for (const EqImportEdit& e : EqImportEdits(wire, import)) {
        EditResult r = ApplyEdit(image, links, e.Key, e.Code);
        step.Changes.insert(step.Changes.end(), r.Step.Changes.begin(), r.Step.Changes.end());
    }
    return step;
}

double EqImportDeviation(const EqImport& import, const CAudio_Channel& channel) {
    ResponseArray written{};
    const std::vector<EqWrittenFilter>& filters = import.Written.Filters;
    for (std::size_t k = 0; k < filters.size() && k < import.Bands.size(); ++k) {
        ResponseArray one{};
        WrittenResponse(filters[k], import.Bands[k].Slope, one);
        for (std::size_t i = 0; i < written.size(); ++i)
            written[i] += one[i];
    }
    ResponseArray stored{};
    for (int k = 0; k < CEQ::BandCount; ++k) {
        const ResponseArray& one = channel.Eq().Filter(k).Response();
        for (std::size_t i = 0; i < stored.size(); ++i)
            stored[i] += one[i];
    }
    if (import.SetsGain) {
        const double gain = ChannelGainDb(channel.Gain());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            written[i] += import.Written.Preamp;
            stored[i] += gain;
        }
    }
    return MaxDifference(written, stored);
}

std::vector<std::string> EqImportReport(const EqImport& import, const CAudio_Channel& channel) {
    std::vector<std::string> lines;
    for (int k = 0; k < CEQ::BandCount; ++k) {
        const CFilter& band = channel.Eq().Filter(k);
        std::string line = "band " + std::to_string(k + 1) + ": ";
        if (static_cast<std::size_t>(k) >= import.Written.Filters.size()) {
            lines.push_back(line + "not in the list -> flat, bypassed");
            continue;
        }
        line += import.Written.Filters[static_cast<std::size_t>(k)].Asked + " -> " +
                BandTypeText(band.Type()) + " " + FreqText(ModeEqFreq, band.Freq()) + " Hz " +
                LinearText(EqGainScale, ModeLinear, band.GainCode()) + " dB";
        if (band.Type() == CFilter::Peaking)
            line += " bw " + BandwidthText(band.BandwidthCode());
        else
            line += std::string(" slope ") + ShelfSlopeText(band.Slope());
        if (band.Bypass())
            line += " (bypassed: 0.0 dB)";
        lines.push_back(line);
    }
    if (import.SetsGain)
        lines.push_back("gain: Preamp " + import.Written.PreampText + " -> " +
                        LinearText(GainScale, ModeLinear, channel.Gain()) + " dB");
    lines.push_back("max deviation " + Fixed(EqImportDeviation(import, channel), 2) + " dB");
    return lines;
}
