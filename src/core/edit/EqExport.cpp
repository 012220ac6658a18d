#include "EqExport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "ChannelParams.h"
#include "EqImport.h"

namespace {

constexpr int FlatGainCode = 300;
constexpr int Butterworth = 2;
constexpr int Slope12dB = 0;
constexpr int MaxEvaluations = 4000;
constexpr int MaxAttempts = 8;
// Gains that read back inside the band's range at two decimals.
constexpr double MinGain = -30.04;
constexpr double MaxGain = 15.04;

// A number with at most `most` decimals and at least `least`, trailing
// zeros dropped; independent of the C locale.
std::string Number(double v, int most, int least) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, most);
    std::string text(buf.data(), res.ec == std::errc{} ? res.ptr : buf.data());
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    std::size_t keep = text.size();
    while (keep > point + 1 + static_cast<std::size_t>(least) && text[keep - 1] == '0')
        --keep;
    if (keep == point + 1)
        --keep; // no decimals left: no point either
    text.resize(keep);
    return text == "-0" ? "0" : text;
}

// A peak's Q that reads back within the device's bandwidths (0.05 to 3.00
// octaves from the centre to each edge).
bool QReads(double q) {
    const double octaves = BandwidthFromQ(q);
    return octaves > 0.0455 && octaves < 3.0045;
}

// A cookbook filter as the line gives it: centre, gain and Q.
struct Written {
    double Freq = 0;
    double Gain = 0;
    double Q = 0;
};

CookbookFilter CookbookOf(CookbookShape shape, const Written& w) {
    return {shape, w.Freq, w.Gain, CookbookWidth::Q, w.Q};
}

// The Q of a cookbook shelf that has slope S at this gain.
double ShelfQ(double s, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40);
    return 1 / std::sqrt((a + 1 / a) * (1 / s - 1) + 2);
}

// The cookbook filter nearest the device's curve: a pattern search on the
// logarithm of the frequency, the gain and the logarithm of Q, each step
// halving until it is far below what the line's digits can tell.
Written FitCookbook(const ResponseArray& device, CookbookShape shape, Written start, const CookbookGrid& grid,
                    bool keepQReadable) {
    const auto cost = [&](const std::array<double, 3>& x) {
        if ((keepQReadable && !QReads(std::exp(x[2]))) || x[1] < MinGain || x[1] > MaxGain)
            return HUGE_VAL;
        Section s;
        if (!CookbookSection(CookbookOf(shape, {std::exp(x[0]), x[1], std::exp(x[2])}), grid.Rate(), s))
            return HUGE_VAL;
        ResponseArray curve;
        grid.Response(s, curve);
        double worst = 0;
        for (std::size_t i = 0; i < curve.size(); ++i)
            worst = std::max(worst, std::fabs(curve[i] - device[i]));
        return worst;
    };
    std::array<double, 3> at = {std::log(start.Freq), start.Gain, std::log(start.Q)};
    std::array<double, 3> step = {0.02, 0.2, 0.05};
    constexpr std::array<double, 3> finest = {1e-6, 1e-5, 1e-6};
    double best = cost(at);
    for (int evaluations = 1; evaluations < MaxEvaluations;) {
        std::array<double, 3> next = at;
        double nextCost = best;
        for (int m = 0; m < 27; ++m) {
            std::array<double, 3> p = at;
            int digits = m;
            for (std::size_t i = 0; i < 3; ++i, digits /= 3)
                p[i] += (digits % 3 - 1) * step[i];
            if (p == at)
                continue;
            const double c = cost(p);
            ++evaluations;
            if (c < nextCost - 1e-12) {
                next = p;
                nextCost = c;
            }
        }
        if (next != at) {
            at = next;
            best = nextCost;
            continue;
        }
        bool done = true;
        for (std::size_t i = 0; i < 3; ++i) {
            step[i] /= 2;
            done = done && step[i] < finest[i];
        }
        if (done)
            break;
    }
    return {std::exp(at[0]), at[1], std::exp(at[2])};
}

std::string FilterLine(int n, bool on, std::string_view type, const Written& w) {
    return "Filter " + std::to_string(n) + ": " + (on ? "ON " : "OFF ") + std::string(type) + " Fc " +
           Number(w.Freq, 2, 0) + " Hz Gain " + Number(w.Gain, 2, 1) + " dB Q " + Number(w.Q, 4, 2);
}

// The codes the line reads back as at the rate; false when it does not read.
bool ReadBack(const std::string& line, double rate, EqBandCodes& codes) {
    EqImport back;
    std::string error;
    if (!ReadEqImport(line, false, back, error, rate) || !back.Bands[0].Named)
        return false;
    codes = back.Bands[0].Codes;
    return true;
}

// The cookbook filter of the band's curve, and the one the band reads back
// from: where the fitted filter reads back as neighbouring codes (their
// curves differ by thousandths of a dB high up), it is moved against the
// difference between its own fit and the neighbour's, until the band's own
// codes come back.
std::string BandLine(const CFilter& band, int n, double rate, const CookbookGrid& grid) {
    if (band.Type() != CFilter::Peaking && band.Type() != CFilter::LowShelf &&
        band.Type() != CFilter::HighShelf)
        return "# Filter " + std::to_string(n) + ": band " + std::to_string(n) +
               " has no type these lists know";
    EqBandCodes codes;
    codes.Type = band.Type();
    codes.Freq = band.Freq();
    codes.GainCode = band.GainCode();
    codes.BandwidthCode = codes.Type == CFilter::Peaking ? band.BandwidthCode() : 0;
    codes.Slope = codes.Type == CFilter::Peaking ? 0 : band.Slope();
    const bool peak = codes.Type == CFilter::Peaking;
    const bool low = codes.Type == CFilter::LowShelf;
    const CookbookShape shape = peak  ? CookbookShape::Peaking
                                : low ? CookbookShape::LowShelf
                                      : CookbookShape::HighShelf;
    const std::string_view type = peak ? "PK" : low ? "LSC" : "HSC";
    const bool on = band.Bypass() == 0;
    const auto direct = [&](const EqBandCodes& c) -> Written {
        const double gain = EqGainDb(c.GainCode);
        if (peak)
            return {static_cast<double>(c.Freq), gain, QFromBandwidth(BandwidthOctaves(c.BandwidthCode))};
        return {c.Freq * ShelfAngleFactor(low, c.Slope), gain, ShelfQ(ShelfS(c.Slope), gain)};
    };
    // A band at 0.0 dB has no curve to match: its codes as they are.
    if (codes.GainCode == FlatGainCode || direct(codes).Freq >= rate / 2)
        return FilterLine(n, on, type, direct(codes));

    // The curve each band has when on; a bypassed band is written as it would sound.
    const auto fit = [&](const EqBandCodes& c) {
        ResponseArray device;
        ComputeResponse(ParamsOf(c), device);
        return FitCookbook(device, shape, direct(c), grid, peak);
    };
    const Written fitted = fit(codes);
    Written w = fitted;
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        EqBandCodes back;
        if (!ReadBack(FilterLine(1, true, type, w), rate, back))
            break;
        if (back == codes)
            return FilterLine(n, on, type, w);
        const Written other = fit(back);
        w = {w.Freq * fitted.Freq / other.Freq, w.Gain + fitted.Gain - other.Gain, w.Q * fitted.Q / other.Q};
        if (peak && !QReads(w.Q))
            break;
    }
    // Neighbouring codes fit the nearest filter as well: the comment names
    // the band's own, and the import takes them while the line stays as it is.
    const std::string line = FilterLine(n, on, type, fitted);
    const std::string asked = line.substr(line.find(on ? "ON " : "OFF ") + (on ? 3 : 4));
    return "# QB760 band " + std::to_string(n) + ": " + BandCodesText(codes) + ", written as " + asked +
           "\n" + line;
}

std::string PassLine(const CFilter& pass, bool highPass, int n) {
    const char* name = highPass ? "high-pass" : "low-pass";
    if (pass.XoverType() == Butterworth && pass.Slope() == Slope12dB)
        return "Filter " + std::to_string(n) + ": ON " + (highPass ? "HP" : "LP") + " Fc " +
               std::to_string(pass.Freq()) + " Hz";
    const bool known =
        pass.XoverType() >= 0 && pass.XoverType() <= 2 && pass.Slope() >= 0 && pass.Slope() <= 3;
    return std::string("# ") + name + " " +
           (known ? std::string(XoverTypeText(pass.XoverType())) + " " + XoverSlopeText(pass.Slope()) : "?") +
           " at " + std::to_string(pass.Freq()) + " Hz: these lists have no such filter";
}

} // namespace

std::string ExportEqList(const CAudio_Data& image, int wire, const EqExportOptions& options) {
    const CAudio_Channel& channel = image.Channel(wire);
    const CEQ& eq = channel.Eq();
    std::string text = "Filter Settings file\n\n";
    text += "QB760 " + std::string(ChannelNames::Of(wire));
    if (!channel.Name().empty())
        text += " \"" + channel.Name() + "\"";
    text += ", program \"" + image.ProgramName() + "\"\n";
    text += "Notes: cookbook filters at " + Number(options.Rate, 0, 0) +
            " Hz, each the nearest to its band on the device\n";
    text += "Equaliser: Generic\n\n";
    if (options.Format == EqListFormat::Apo)
        text += "Preamp: " + LinearText(GainScale, ModeLinear, channel.Gain()) + " dB\n";
    const CookbookGrid grid(options.Rate);
    int n = 0;
    for (int k = 0; k < CEQ::BandCount; ++k)
        text += BandLine(eq.Filter(k), ++n, options.Rate, grid) + "\n";
    const CFilter& highPass = eq.HighPass();
    if (highPass.Freq() != 20)
        text += PassLine(highPass, true, ++n) + "\n";
    const CFilter& lowPass = eq.LowPass();
    if (lowPass.Freq() != 20000)
        text += PassLine(lowPass, false, ++n) + "\n";
    return text;
}
