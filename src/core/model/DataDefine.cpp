#include "DataDefine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

namespace {

// Added before truncating a quotient counted in steps, so that a typed value
// lying on a step lands on that step even when the division comes out at
// 2.99999... Values strictly between steps still truncate down.
constexpr double StepTolerance = 1e-6;

int TruncSteps(double q) {
    return TruncToInt(q >= 0 ? q + StepTolerance : q - StepTolerance);
}

// Fixed-point text like printf's "%0.Nf", but independent of the C locale:
// the GUI sets the user's locale, and a decimal comma must not appear here.
std::string Fixed(double v, int decimals) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc{})
        return {};
    return std::string(buf.data(), res.ptr);
}

ParseResult Accept(int code) {
    return {true, false, code};
}
ParseResult Reject(int oldCode) {
    return {false, true, oldCode};
}
ParseResult Ignore(int oldCode) {
    return {false, false, oldCode};
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips leading white space and one sign, as strtod and strtol do. Returns
// the position of the first character after them.
std::size_t SkipSpaceAndSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Delay code of a time in ms; the time has been range-checked or clamped by
// the caller, and the result is kept on the code range.
int DelayCodeOfMs(double ms) {
    int code = 0;
    if (ms > 100)
        code = 1900 + TruncSteps(ms - 100);
    else if (ms > 10)
        code = 1000 + TruncSteps((ms - 10) / 0.1);
    else
        code = TruncSteps(ms / 0.01);
    if (code < 0)
        return 0;
    return code > DelayMaxCode ? DelayMaxCode : code;
}

constexpr std::array<int, ReleaseMaxCode + 1> ReleaseMultipliers{2, 4, 6, 8, 16, 32};

template <std::size_t N> const char* Pick(const std::array<const char*, N>& texts, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return "";
    return texts[static_cast<std::size_t>(index)];
}

std::array<double, GridPoints> BuildFreqGrid() {
    std::array<double, GridPoints> grid{};
    for (int i = 0; i < GridPoints; ++i) {
        const double f = 1000.0 * std::pow(2.0, (i - 136) / 24.0);
        grid[static_cast<std::size_t>(i)] = f < 100 ? std::floor(f * 10 + 0.5) / 10 : std::floor(f + 0.5);
    }
    // The device computes its curves on these values; they are not on the rule.
    struct Exception {
        int Index;
        double Hz;
    };
    constexpr std::array<Exception, 13> exceptions{{{72, 158},
                                                    {76, 179},
                                                    {99, 344},
                                                    {105, 409},
                                                    {137, 1030},
                                                    {138, 1060},
                                                    {139, 1090},
                                                    {140, 1123},
                                                    {142, 1190},
                                                    {182, 3776},
                                                    {217, 10374},
                                                    {222, 11987},
                                                    {240, 20000}}};
    for (const auto& e : exceptions)
        grid[static_cast<std::size_t>(e.Index)] = e.Hz;
    return grid;
}

} // namespace

const std::array<double, GridPoints>& FreqGrid() {
    static const std::array<double, GridPoints> grid = BuildFreqGrid();
    return grid;
}

int FreqToX(double freq, int width) {
    const int perDecade = width / 3;
    // With no pixel a decade every frequency is at 0: images that are never
    // drawn place their handles on every load, without a logarithm each.
    if (freq <= 0 || perDecade == 0)
        return 0;
    return TruncToInt(std::log10(freq / MinFreqHz) * perDecade);
}

double YToDb(int y, int height) {
    if (height <= 0)
        return 20.5;
    const double db = 20 - y * 60.0 / height;
    return db > 0 ? db + 0.5 : db - 0.5;
}

int XToFreq(int x, int width) {
    const int perDecade = width / 3;
    if (perDecade <= 0)
        return MinFreqHz;
    const double f = MinFreqHz * std::pow(10.0, static_cast<double>(x) / perDecade);
    return TruncToInt(std::clamp(f, double{MinFreqHz}, double{MaxFreqHz}));
}

double SpeedOfSound(int temperatureCode) {
    return 331.4 + 0.6 * (temperatureCode - 50);
}

// ---- Linear scales (modes 10 and 13) ----

double LinearValue(const LinearScale& s, int mode, int code) {
    const double v = code * s.Step - s.Offset;
    return mode == ModeLinearInt ? std::trunc(v) : v;
}

std::string LinearText(const LinearScale& s, int mode, int code) {
    if (mode == ModeLinearInt)
        return std::to_string(TruncToInt(LinearValue(s, mode, code)));
    return Fixed(LinearValue(s, mode, code), 1);
}

ParseResult ParseLinear(const LinearScale& s, int mode, std::string_view text, int oldCode) {
    const double high = s.Max * s.Step - s.Offset;
    if (mode == ModeLinearInt) {
        int v = 0;
        if (!ReadLeadingInteger(text, v))
            return Reject(oldCode);
        const double low = std::trunc(s.Min * s.Step - s.Offset);
        if (v < low || v > high)
            return Reject(oldCode);
        return Accept(TruncToInt(s.Step * (v + s.Offset)));
    }
    double v = 0;
    if (!ReadLeadingDecimal(text, v))
        return Reject(oldCode);
    const double low = s.Min * s.Step - s.Offset;
    if (!(v >= low && v <= high))
        return Reject(oldCode);
    return Accept(TruncSteps((v + s.Offset) * 10 / (s.Step * 10)));
}

// ---- Delay ----

double DelayMs(int code) {
    if (code <= 1000)
        return code * 0.01;
    if (code <= 1900)
        return (code - 1000) * 0.1 + 10;
    return (code - 1900) + 100.0;
}

std::string DelayText(int mode, int code) {
    const double ms = DelayMs(code);
    const double metresPerMs = SpeedOfSound() / 1000;
    switch (mode) {
    case ModeDelayCm:
        return Fixed(metresPerMs * ms * 100, code <= 1000 ? 3 : code <= 1900 ? 2 : 1);
    case ModeDelayFt:
        return Fixed(metresPerMs * ms * 3.2808, code <= 1900 ? 3 : 1);
    default:
        // The third piece (above 100 ms) moves in whole ms.
        return Fixed(ms, code > 1900 ? 1 : 2);
    }
}

ParseResult ParseDelay(int mode, std::string_view text, int oldCode) {
    double v = 0;
    if (!ReadLeadingDecimal(text, v))
        return Reject(oldCode);
    const double speed = SpeedOfSound();
    const double maxMetres = speed / 1000 * 1999;
    if (mode == ModeDelayCm || mode == ModeDelayFt) {
        // Distances beyond the delay range are clamped and still applied,
        // with the out-of-range report.
        const double maxDistance = mode == ModeDelayCm ? maxMetres * 100 : maxMetres * 3.2808;
        // The largest distance typed as shown (68765.6 cm) computes a hair
        // above maxDistance; it is on the last step, so it is no overrun.
        const double lastStep = maxDistance / 1999;
        bool clamped = false;
        if (v > maxDistance + StepTolerance * lastStep) {
            v = maxDistance;
            clamped = true;
        } else if (v < 0) {
            v = 0;
            clamped = true;
        }
        const double ms = mode == ModeDelayCm ? v / 100 * 1000 / speed : v / 3.2808 * 1000 / speed;
        return {true, clamped, DelayCodeOfMs(ms)};
    }
    if (!(v >= 0 && v <= 1999))
        return Reject(oldCode);
    return Accept(DelayCodeOfMs(v));
}

// ---- Attack and release ----

double AttackMs(int code) {
    return code <= 6 ? (code + 3) * 0.1 : code - 6.0;
}

std::string AttackText(int code) {
    if (code <= 6)
        return Fixed(AttackMs(code), 1);
    return std::to_string(code - 6);
}

ParseResult ParseAttack(std::string_view text, int oldCode) {
    double v = 0;
    if (!ReadLeadingDecimal(text, v))
        return Reject(oldCode);
    if (!(v >= 0.3) || v + 6 > AttackMaxCode)
        return Reject(oldCode);
    if (v <= 0.9)
        return Accept(TruncSteps((v - 0.3) / 0.1));
    if (v >= 1)
        return Accept(TruncToInt(v) + 6);
    // Between the two pieces: nothing to land on, and nothing to report.
    return Ignore(oldCode);
}

int ReleaseMultiplier(int code) {
    if (code < 0 || code > ReleaseMaxCode)
        return 0;
    return ReleaseMultipliers[static_cast<std::size_t>(code)];
}

std::string ReleaseText(int releaseCode, int attackCode) {
    const int mult = ReleaseMultiplier(releaseCode);
    std::string text = std::to_string(mult) + "X (";
    // The time is worked out from the attack as it is shown, so both texts agree.
    const std::string attack = AttackText(attackCode);
    if (attackCode > 6) {
        int a = 0;
        ReadLeadingInteger(attack, a);
        text += std::to_string(a * mult);
    } else {
        double a = 0;
        ReadLeadingDecimal(attack, a);
        text += Fixed(a * mult, 1);
    }
    return text + "ms)";
}

// ---- EQ bandwidth and gain ----

double BandwidthOctaves(int code) {
    return code * 0.01 + 0.05;
}

std::string BandwidthText(int code) {
    return Fixed(BandwidthOctaves(code), 2);
}

ParseResult ParseBandwidth(std::string_view text, int oldCode) {
    double v = 0;
    if (!ReadLeadingDecimal(text, v))
        return Reject(oldCode);
    if (!(v >= 0.05 && v <= 3))
        return Reject(oldCode);
    return Accept(TruncToInt((v - 0.05 + 0.001) * 1000 / 10));
}

int BandwidthCodeOf(double octaves) {
    return TruncToInt((octaves - 0.05 + 0.001) * 1000) / 10;
}

int EqGainCodeOf(double db) {
    return TruncToInt((db + 30) * 100 / 10 + 0.5);
}

double EqGainDb(int code) {
    return code * 0.1 - 30;
}

// ---- Frequencies ----

std::string FreqText(int /*mode*/, int code) {
    return std::to_string(code);
}

ParseResult ParseFreq(std::string_view text, int minFreq, int oldCode) {
    if (text == "OFF")
        return Ignore(oldCode);
    int v = 0;
    if (!ReadLeadingInteger(text, v))
        return Reject(oldCode);
    if (v > MaxFreqHz || v < minFreq)
        return Reject(oldCode);
    return Accept(v);
}

// ---- Leading-number readers ----

bool ReadLeadingDecimal(std::string_view text, double& value) {
    bool negative = false;
    const std::size_t start = SkipSpaceAndSign(text, negative);
    // A number starts with a digit, or a point followed by a digit; "inf",
    // "nan" and hexadecimal forms are not numbers here.
    const std::size_t n = text.size();
    if (start >= n)
        return false;
    const bool digitFirst = IsDigit(text[start]);
    const bool pointFirst = text[start] == '.' && start + 1 < n && IsDigit(text[start + 1]);
    if (!digitFirst && !pointFirst)
        return false;
    const char* first = text.data() + start;
    const char* last = text.data() + n;
    double v = 0;
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow gives infinity, underflow zero, as strtod would.
        const std::string_view number(first, static_cast<std::size_t>(res.ptr - first));
        const std::size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc{}) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

bool ReadLeadingInteger(std::string_view text, int& value) {
    bool negative = false;
    const std::size_t start = SkipSpaceAndSign(text, negative);
    const std::size_t n = text.size();
    if (start >= n || !IsDigit(text[start]))
        return false;
    long long v = 0;
    std::size_t i = start;
    // Saturates like strtol instead of wrapping.
    constexpr long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; i < n && IsDigit(text[i]); ++i) {
        if (v < limit)
            v = v * 10 + (text[i] - '0');
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max())
        v = std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        v = std::numeric_limits<int>::min();
    value = static_cast<int>(v);
    return true;
}

// ---- Enumerations ----

const char* OnText(int on) {
    return Pick(std::array<const char*, 2>{"Mute", "On"}, on);
}
const char* PolarityText(int polarity) {
    return Pick(std::array<const char*, 2>{"POL+", "POL-"}, polarity);
}
const char* SourceText(int source) {
    return Pick(std::array<const char*, 3>{"A", "B", "AB"}, source);
}
const char* BandTypeText(int type) {
    return Pick(std::array<const char*, 3>{"PEQ", "Lo", "Hi"}, type);
}
const char* ShelfSlopeText(int slope) {
    return Pick(std::array<const char*, 2>{"6", "12"}, slope);
}
const char* XoverSlopeText(int slope) {
    return Pick(std::array<const char*, 4>{"12dB", "18dB", "24dB", "48dB"}, slope);
}
const char* XoverTypeText(int type) {
    return Pick(std::array<const char*, 3>{"L_R", "Bessel", "BTWorth"}, type);
}
const char* BypassText(int bypass) {
    return Pick(std::array<const char*, 2>{"On", "Bypass"}, bypass);
}

const char* BypassEditText(int bypass) {
    return Pick(std::array<const char*, 2>{"On", "ByPass"}, bypass);
}
