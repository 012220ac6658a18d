#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

// Value scales of every parameter code, the analysis frequency grid and the
// conversions between curve values and graph pixels. Pure functions only.

inline constexpr int GridPoints = 241;

// 241 frequencies, 1/24 octave apart, 1000 Hz at index 136, with the device's
// thirteen exceptions; the last entry is 20000.
const std::array<double, GridPoints>& FreqGrid();

// Frequencies in whole hertz: every frequency parameter (bands, crossovers)
// and the graph's axis span these. A high-pass at the lowest and a low-pass
// at the highest are switched off.
inline constexpr int MinFreqHz = 20;
inline constexpr int MaxFreqHz = 20000;

// Graph conversions: +20 dB at the top, -40 dB at the bottom; MinFreqHz .. MaxFreqHz, width div 3 pixels a
// decade. DbToY is inline below: the curves convert every point.
int FreqToX(double freq, int width);
double YToDb(int y, int height);
int XToFreq(int x, int width);

// Speed of sound in m/s from the temperature code (T = code - 50 degrees C).
inline constexpr int TemperatureCode = 71;
double SpeedOfSound(int temperatureCode = TemperatureCode);

// Display modes of the numeric entry controls.
enum DisplayMode : int {
    ModeDelayMs = 0,
    ModeDelayCm = 1,
    ModeDelayFt = 2,
    ModeEqFreq = 4,
    ModeAttack = 5,
    ModeRelease = 6,
    ModeBandwidth = 7,
    ModeHighPassFreq = 8,
    ModeLowPassFreq = 9,
    ModeLinear = 10,    // step 0.1, "%0.1f"
    ModeLinearInt = 13, // step 1, "%d"
};

// Result of reading typed text. Changed: Code is the new parameter code.
// OutOfRange: the caller shows "Out of Range"; Code is still the one to keep
// (the old code, or the clamped code of the cm and ft delay parses, which set
// Changed too). Neither: the text is ignored and the code stays.
struct ParseResult {
    bool Changed = false;
    bool OutOfRange = false;
    int Code = 0;
};

struct LinearScale {
    double Step;
    double Offset;
    int Min;
    int Max;
};
inline constexpr LinearScale GainScale{0.1, 40.0, 0, 520};           // channel gain, dB
inline constexpr LinearScale EqGainScale{0.1, 30.0, 0, 450};         // EQ band gain, dB
inline constexpr LinearScale LimThresholdScale{0.1, 20.0, 0, 400};   // limiter threshold, dBu
inline constexpr LinearScale GateThresholdScale{1.0, 120.0, 0, 120}; // noise-gate threshold, dBu

double LinearValue(const LinearScale& s, int mode, int code);
std::string LinearText(const LinearScale& s, int mode, int code);
ParseResult ParseLinear(const LinearScale& s, int mode, std::string_view text, int oldCode);

// Delay: codes 0..3799, shown in ms (mode 0), cm (mode 1) or ft (mode 2).
inline constexpr int DelayMaxCode = 3799;
double DelayMs(int code);
std::string DelayText(int mode, int code);
ParseResult ParseDelay(int mode, std::string_view text, int oldCode);

// Attack: codes 0..106 (0.3..0.9 ms, then 1..100 ms).
inline constexpr int AttackMaxCode = 106;
double AttackMs(int code);
std::string AttackText(int code);
ParseResult ParseAttack(std::string_view text, int oldCode);

// Release: codes 0..5 select 2, 4, 6, 8, 16, 32 times the attack.
inline constexpr int ReleaseMaxCode = 5;
int ReleaseMultiplier(int code);
std::string ReleaseText(int releaseCode, int attackCode); // e.g. "4X (4ms)"

// EQ bandwidth: codes 0..295, 0.05..3.00 octaves.
inline constexpr int BandwidthMaxCode = 295;
double BandwidthOctaves(int code);
std::string BandwidthText(int code);
ParseResult ParseBandwidth(std::string_view text, int oldCode);
int BandwidthCodeOf(double octaves); // code of a stored bandwidth

// EQ band gain: codes 0..450.
inline constexpr int EqGainMaxCode = 450;
int EqGainCodeOf(double db); // code of a stored gain
double EqGainDb(int code);

// Frequencies in whole hertz (modes 4, 8, 9). minFreq is the lower end of the range.
std::string FreqText(int mode, int code);
ParseResult ParseFreq(std::string_view text, int minFreq, int oldCode);

// Leading-number readers: a leading decimal or integer; the rest of the text is ignored.
bool ReadLeadingDecimal(std::string_view text, double& value);
bool ReadLeadingInteger(std::string_view text, int& value);

// Texts of the fixed enumerations.
const char* OnText(int on);             // "On" / "Mute"
const char* PolarityText(int polarity); // "POL+" / "POL-"
const char* SourceText(int source);     // "A" / "B" / "AB"
const char* BandTypeText(int type);     // "PEQ" / "Lo" / "Hi"
const char* ShelfSlopeText(int slope);  // "6" / "12"
const char* XoverSlopeText(int slope);  // "12dB" / "18dB" / "24dB" / "48dB"
const char* XoverTypeText(int type);    // "L_R" / "Bessel" / "BTWorth"
const char* BypassText(int bypass);     // "Bypass" / "On": the EQ page's box when it is refreshed
const char* BypassEditText(int bypass); // "ByPass" / "On": after a change on the page or the graph

// Truncation toward zero that cannot overflow the int conversion.
inline int TruncToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

inline int DbToY(double db, int height) {
    return TruncToInt(height / 60.0 * (20 - db) + 0.5);
}
