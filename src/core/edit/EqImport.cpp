#include "EqImport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

#include "DataDefine.h"

namespace {

constexpr int MinHz = 20;
constexpr int MaxHz = 20000;
constexpr int FlatGainCode = 300; // 0.0 dB
constexpr int ChannelFlatGainCode = 400;
constexpr int Butterworth = 2; // XoverType
constexpr int Slope12dB = 0;   // crossover Slope
constexpr double ButterworthQ = 0.70710678118654752;

// Nearest whole number, halves away from zero; out of int range is out of any code range.
long long Nearest(double v) {
    if (!(std::fabs(v) < 1e15))
        return v < 0 ? -1000000000000000LL : 1000000000000000LL;
    return std::llround(v);
}

// Fixed-point text independent of the C locale (the window sets the user's).
std::string Fixed(double v, int decimals) {
    std::array<char, 64> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    return res.ec == std::errc{} ? std::string(buf.data(), res.ptr) : std::string("?");
}

// A value as written, without a flood of digits for an absurd one.
std::string Short(double v) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 6);
    return res.ec == std::errc{} ? std::string(buf.data(), res.ptr) : std::string("?");
}

void Add(ResponseArray& sum, const ResponseArray& one) {
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] += one[i];
}

FilterParams PassParams(bool highPass, int freq) {
    FilterParams p;
    p.Type = highPass ? CFilter::HighPass : CFilter::LowPass;
    p.Freq = freq;
    p.XoverType = Butterworth;
    p.Slope = Slope12dB;
    return p;
}

// The shelf slope S that a written shelf has, for choosing between the
// device's two where they fit alike.
double WrittenS(const CookbookFilter& c) {
    if (c.Width == CookbookWidth::Slope)
        return c.WidthValue;
    const double a = std::pow(10.0, c.Gain / 40);
    const double inverse = (1 / (c.WidthValue * c.WidthValue) - 2) / (a + 1 / a) + 1;
    return inverse > 0 ? 1 / inverse : 1;
}

// Range checks and the search for one peak or shelf; false with `why`.
bool PlanBand(const EqWrittenFilter& f, bool input, double rate, EqPlannedBand& band, ResponseArray& target,
              std::string& why) {
    const bool peak = f.Kind == EqWrittenKind::Peak;
    if (!peak && input) {
        why = "inputs have peaking bands only; shelves go to Out1 .. Out4";
        return false;
    }
    const long long freq = Nearest(f.Freq);
    if (freq < MinHz || freq > MaxHz) {
        why = "Fc " + Short(f.Freq) + " Hz is outside 20 to 20000 Hz";
        return false;
    }
    const long long gain = Nearest(f.Gain * 10) + FlatGainCode;
    if (gain < 0 || gain > EqGainMaxCode) {
        why = "Gain " + Short(f.Gain) + " dB is outside -30.0 to 15.0 dB";
        return false;
    }
    const CookbookFilter written = CookbookOf(f);
    Section section;
    if (!CookbookSection(written, rate, section)) {
        why = written.Freq >= rate / 2
                  ? "its centre, " + Short(written.Freq) + " Hz, lies at or above half the sample rate of " +
                        Short(rate) + " Hz"
                  : "the slope is too steep for the shelf's gain";
        return false;
    }
    CookbookGrid(rate).Response(section, target);

    BandFit fit;
    if (peak) {
        const double octaves = f.Width == EqWrittenWidth::Q ? BandwidthFromQ(f.WidthValue) : f.WidthValue / 2;
        const long long code = Nearest(octaves * 100) - 5;
        if (code < 0 || code > BandwidthMaxCode) {
            const bool narrow = code < 0;
            why = f.Width == EqWrittenWidth::Q
                      ? "Q " + Short(f.WidthValue) + " is " + (narrow ? "narrower" : "wider") +
                            " than the device's bands go (it takes Q from about 0.13 to 14.4)"
                      : "BW Oct " + Short(f.WidthValue) + " is " + (narrow ? "narrower" : "wider") +
                            " than the device's bands go (it takes BW Oct 0.10 to 6.00)";
            return false;
        }
        EqBandCodes start;
        start.Type = CFilter::Peaking;
        start.Freq = static_cast<int>(freq);
        start.GainCode = static_cast<int>(gain);
        start.BandwidthCode = static_cast<int>(code);
        fit = FitPeak(target, start);
    } else {
        fit = FitShelf(target, f.Kind == EqWrittenKind::LowShelf, written.Freq, static_cast<int>(gain),
                       WrittenS(written));
    }
    // A line this program wrote takes back the codes it came from: a 48 kHz
    // filter cannot follow a broad band high up closely, and codes beside
    // the band's own may fit it a little better.
    if (f.HasCodes) {
        fit.Codes = f.Codes;
        fit.Deviation = BandDeviation(f.Codes, target);
    }
    band.Named = true;
    band.Codes = fit.Codes;
    band.Deviation = fit.Deviation;
    band.Off = !f.On;
    return true;
}

// A high-pass or low-pass: 12 dB Butterworth only, at a frequency the
// channel's filter takes with the filter on.
bool PlanPass(const EqWrittenFilter& f, double rate, EqPlannedPass& pass, ResponseArray& target,
              std::string& why) {
    const bool highPass = f.Kind == EqWrittenKind::HighPass;
    if (f.Width == EqWrittenWidth::Q) {
        // Q 0.7071 to the precision written: 0.7, 0.71, 0.707 and 0.7071 all are.
        const double within = 0.5 * std::pow(10.0, -f.WidthDecimals) + 1e-12;
        if (std::fabs(f.WidthValue - ButterworthQ) > within) {
            why = f.Type + " with Q " + Short(f.WidthValue) + " is no 12 dB Butterworth; the channel's " +
                  (highPass ? "high-pass" : "low-pass") + " takes HP or LP (Q 0.7071) only";
            return false;
        }
    }
    const long long freq = Nearest(f.Freq);
    const int low = highPass ? MinHz + 1 : MinHz;
    const int high = highPass ? MaxHz : MaxHz - 1;
    if (freq < low || freq > high) {
        why = "Fc " + Short(f.Freq) + " Hz is outside " + std::to_string(low) + " to " +
              std::to_string(high) + " Hz (the " +
              (highPass ? "high-pass at 20 Hz" : "low-pass at 20000 Hz") + " is off)";
        return false;
    }
    Section section;
    if (!CookbookSection(CookbookOf(f), rate, section)) {
        why = "Fc lies at or above half the sample rate (" + Short(rate) + " Hz)";
        return false;
    }
    CookbookGrid(rate).Response(section, target);
    pass.Named = true;
    pass.Freq = static_cast<int>(freq);
    ResponseArray held;
    ComputeResponse(PassParams(highPass, pass.Freq), held);
    pass.Deviation = MaxDifference(held, target);
    return true;
}

std::string Refusal(const EqWrittenFilter& f, const std::string& why) {
    return "line " + std::to_string(f.Line) + ": " + why + ": " + (f.On ? "" : "OFF ") + f.Asked;
}

std::string Lines(int a, int b) {
    return "line " + std::to_string(a) + " and line " + std::to_string(b);
}

} // namespace

double BandwidthFromQ(double q) {
    return std::asinh(1 / (2 * q)) / std::numbers::ln2;
}

double QFromBandwidth(double octaves) {
    return 1 / (2 * std::sinh(std::numbers::ln2 * octaves));
}

std::string DeviationText(double db, int decimals) {
    return Fixed(db, decimals);
}

bool PlanEqImport(const EqWrittenList& list, bool input, double rate, EqImport& out, std::string& error) {
    EqImport plan;
    plan.Written = list;
    plan.Rate = rate;
    const std::vector<EqWrittenFilter>& filters = list.Filters;
    const auto isBand = [](const EqWrittenFilter& f) {
        return f.Kind != EqWrittenKind::HighPass && f.Kind != EqWrittenKind::LowPass;
    };
    if (filters.empty()) {
        error = "no filter lines: nothing to import";
        return false;
    }
    if (std::none_of(filters.begin(), filters.end(), [](const EqWrittenFilter& f) { return f.On; })) {
        error = "every filter of the list is OFF: nothing to import";
        return false;
    }
    const auto on = static_cast<int>(std::count_if(
        filters.begin(), filters.end(), [&](const EqWrittenFilter& f) { return f.On && isBand(f); }));
    const auto off = static_cast<int>(std::count_if(
        filters.begin(), filters.end(), [&](const EqWrittenFilter& f) { return !f.On && isBand(f); }));
    // OFF filters keep their band while there are bands enough for all.
    const bool offTakeBands = on + off <= CEQ::BandCount;

    int nextBand = 0;
    int onBands = 0;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const EqWrittenFilter& f = filters[i];
        ResponseArray target{};
        std::string why;
        if (isBand(f)) {
            if (f.On && ++onBands > CEQ::BandCount) {
                error = Refusal(f, "more than six peaks and shelves are on (" + std::to_string(on) +
                                       "); a channel has six bands");
                return false;
            }
            if (!f.On && !offTakeBands) {
                plan.LeftOut.push_back(static_cast<int>(i));
                continue;
            }
            EqPlannedBand band;
            band.Source = static_cast<int>(i);
            if (!PlanBand(f, input, rate, band, target, why)) {
                if (!f.On) {
                    // An OFF filter the device cannot hold changes nothing either way.
                    plan.LeftOut.push_back(static_cast<int>(i));
                    continue;
                }
                error = Refusal(f, why);
                return false;
            }
            plan.Bands[static_cast<std::size_t>(nextBand++)] = band;
        } else {
            if (!f.On)
                continue;
            const bool highPass = f.Kind == EqWrittenKind::HighPass;
            EqPlannedPass& pass = highPass ? plan.HighPass : plan.LowPass;
            if (pass.Named) {
                error =
                    Refusal(f, std::string("a second ") + (highPass ? "high-pass" : "low-pass") + " (line " +
                                   std::to_string(filters[static_cast<std::size_t>(pass.Source)].Line) +
                                   " has one already); a channel has one");
                return false;
            }
            pass.Source = static_cast<int>(i);
            if (!PlanPass(f, rate, pass, target, why)) {
                error = Refusal(f, why);
                return false;
            }
        }
        if (f.On)
            Add(plan.Exported, target);
    }
    if (plan.HighPass.Named && plan.LowPass.Named && plan.HighPass.Freq > plan.LowPass.Freq) {
        error = Lines(filters[static_cast<std::size_t>(plan.HighPass.Source)].Line,
                      filters[static_cast<std::size_t>(plan.LowPass.Source)].Line) +
                ": the high-pass lies above the low-pass";
        return false;
    }
    if (list.HasPreamp) {
        const long long gain = Nearest(list.Preamp * 10) + ChannelFlatGainCode;
        if (gain < GainScale.Min || gain > GainScale.Max) {
            error = "line " + std::to_string(list.PreampLine) + ": Preamp " + list.PreampText +
                    " is outside -40.0 to 12.0 dB";
            return false;
        }
        plan.SetsGain = true;
        plan.GainCode = static_cast<int>(gain);
    }

    for (const EqPlannedBand& band : plan.Bands) {
        if (!band.Named || band.Off)
            continue;
        ResponseArray held;
        ComputeResponse(ParamsOf(band.Codes), held);
        Add(plan.Held, held);
    }
    for (const bool highPass : {true, false}) {
        const EqPlannedPass& pass = highPass ? plan.HighPass : plan.LowPass;
        if (!pass.Named)
            continue;
        ResponseArray held;
        ComputeResponse(PassParams(highPass, pass.Freq), held);
        Add(plan.Held, held);
    }
    if (plan.SetsGain) {
        const double gain = LinearValue(GainScale, ModeLinear, plan.GainCode);
        for (std::size_t i = 0; i < plan.Held.size(); ++i) {
            plan.Exported[i] += list.Preamp;
            plan.Held[i] += gain;
        }
    }
    plan.Deviation = MaxDifference(plan.Exported, plan.Held);
    out = std::move(plan);
    return true;
}

bool ReadEqImport(std::string_view bytes, bool input, EqImport& out, std::string& error, double rate) {
    EqWrittenList list;
    return ParseEqList(bytes, list, error) && PlanEqImport(list, input, rate, out, error);
}

bool CheckEqImport(const CAudio_Data& image, int wire, const EqImport& import, std::string& error) {
    const CEQ& eq = image.Channel(wire).Eq();
    const auto line = [&](const EqPlannedPass& p) {
        return std::to_string(import.Written.Filters[static_cast<std::size_t>(p.Source)].Line);
    };
    if (import.HighPass.Named && !import.LowPass.Named && import.HighPass.Freq > eq.LowPass().Freq()) {
        error = "line " + line(import.HighPass) + ": the high-pass at " +
                std::to_string(import.HighPass.Freq) + " Hz lies above " + ChannelNames::Of(wire) +
                "'s low-pass at " + std::to_string(eq.LowPass().Freq()) + " Hz";
        return false;
    }
    if (import.LowPass.Named && !import.HighPass.Named && import.LowPass.Freq < eq.HighPass().Freq()) {
        error = "line " + line(import.LowPass) + ": the low-pass at " + std::to_string(import.LowPass.Freq) +
                " Hz lies below " + ChannelNames::Of(wire) + "'s high-pass at " +
                std::to_string(eq.HighPass().Freq()) + " Hz";
        return false;
    }
    return true;
}

std::vector<EqImportEdit> EqImportEdits(const CAudio_Data& image, int wire, const EqImport& import) {
    std::vector<EqImportEdit> edits;
    const auto edit = [&](Param id, int filter, int code) { edits.push_back({{wire, id, filter}, code}); };
    for (int k = 0; k < CEQ::BandCount; ++k) {
        const EqPlannedBand& b = import.Bands[static_cast<std::size_t>(k)];
        if (b.Named) {
            // The type first: a shelf type moves the frequency into its range.
            edit(Param::BandType, k, b.Codes.Type);
            edit(Param::BandFreq, k, b.Codes.Freq);
            if (b.Codes.Type == CFilter::Peaking)
                edit(Param::BandBandwidth, k, b.Codes.BandwidthCode);
            else
                edit(Param::BandSlope, k, b.Codes.Slope);
        }
        const int gain = b.Named ? b.Codes.GainCode : FlatGainCode;
        edit(Param::BandGain, k, gain);
        // A band bypassed by hand keeps its bypass when its gain stays as it was.
        edit(Param::BandBypass, k, gain == FlatGainCode || b.Off ? 1 : 0);
    }
    // A high-pass going above the low-pass the channel has now waits for the
    // new low-pass; otherwise the high-pass goes first.
    const CEQ& eq = image.Channel(wire).Eq();
    const bool lowPassFirst = import.HighPass.Named && import.HighPass.Freq > eq.LowPass().Freq();
    const auto pass = [&](bool highPass) {
        const EqPlannedPass& p = highPass ? import.HighPass : import.LowPass;
        if (!p.Named)
            return;
        // Only what differs: the edit layer writes a slope or frequency even
        // when it is the one held.
        const int filter = highPass ? CEQ::HighPassIndex : CEQ::LowPassIndex;
        for (const auto& [id, code] :
             {std::pair{Param::XoverAlign, Butterworth}, std::pair{Param::XoverSlope, Slope12dB},
              std::pair{Param::XoverFreq, p.Freq}}) {
            if (GetCode(image, {wire, id, filter}) != code)
                edit(id, filter, code);
        }
    };
    pass(!lowPassFirst);
    pass(lowPassFirst);
    if (import.SetsGain && GetCode(image, {wire, Param::Gain, 0}) != import.GainCode)
        edit(Param::Gain, 0, import.GainCode);
    return edits;
}

EditStep ApplyEqImport(CAudio_Data& image, const AppState& links, int wire, const EqImport& import) {
    EditStep step;
    for (const EqImportEdit& e : EqImportEdits(image, wire, import)) {
        EditResult r = ApplyEdit(image, links, e.Key, e.Code);
        step.Changes.insert(step.Changes.end(), r.Step.Changes.begin(), r.Step.Changes.end());
    }
    return step;
}

std::vector<std::string> EqImportReport(const EqImport& import) {
    std::vector<std::string> lines;
    const auto asked = [&](int source) {
        const EqWrittenFilter& f = import.Written.Filters[static_cast<std::size_t>(source)];
        return (f.On ? "" : "OFF ") + f.Asked;
    };
    const auto within = [](double db) { return " (within " + DeviationText(db) + " dB)"; };
    for (int k = 0; k < CEQ::BandCount; ++k) {
        const EqPlannedBand& band = import.Bands[static_cast<std::size_t>(k)];
        std::string line = "band " + std::to_string(k + 1) + ": ";
        if (!band.Named) {
            lines.push_back(line + "not in the list -> flat, bypassed");
            continue;
        }
        const EqBandCodes& c = band.Codes;
        line += asked(band.Source) + " -> " + BandTypeText(c.Type) + " " + FreqText(ModeEqFreq, c.Freq) +
                " Hz " + LinearText(EqGainScale, ModeLinear, c.GainCode) + " dB";
        if (c.Type == CFilter::Peaking)
            line += " bw " + BandwidthText(c.BandwidthCode);
        else
            line += std::string(" slope ") + ShelfSlopeText(c.Slope);
        if (band.Off)
            line += ", bypassed";
        else if (c.GainCode == FlatGainCode)
            line += " (bypassed: 0.0 dB)";
        else
            line += within(band.Deviation);
        lines.push_back(line);
    }
    for (const bool highPass : {true, false}) {
        const EqPlannedPass& pass = highPass ? import.HighPass : import.LowPass;
        if (!pass.Named)
            continue;
        lines.push_back(std::string(highPass ? "high-pass: " : "low-pass: ") + asked(pass.Source) + " -> " +
                        XoverTypeText(Butterworth) + " " + XoverSlopeText(Slope12dB) + " " +
                        FreqText(ModeEqFreq, pass.Freq) + " Hz" + within(pass.Deviation));
    }
    for (const int source : import.LeftOut) {
        lines.push_back("left out: line " +
                        std::to_string(import.Written.Filters[static_cast<std::size_t>(source)].Line) + ": " +
                        asked(source) + " (off; no band taken)");
    }
    if (import.SetsGain)
        lines.push_back("gain: Preamp " + import.Written.PreampText + " -> " +
                        LinearText(GainScale, ModeLinear, import.GainCode) + " dB");
    lines.push_back("max deviation " + DeviationText(import.Deviation) + " dB");
    return lines;
}
