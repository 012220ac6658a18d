#include "EqList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "Filter.h"

namespace {

constexpr double DefaultShelfS = 0.9;
constexpr double ButterworthQ = 0.70710678118654752;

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

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the blank at `at`, 0 where there is none: ASCII blanks, and the
// no-break spaces that locales put between thousands (UTF-8, or a lone
// Latin-1 0xA0 after an ASCII character).
std::size_t BlankAt(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(at);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
        return 1;
    if (c == 0xC2 && at + 1 < s.size() && byte(at + 1) == 0xA0)
        return 2;
    // Narrow no-break space and thin space.
    if (c == 0xE2 && at + 2 < s.size() && byte(at + 1) == 0x80 &&
        (byte(at + 2) == 0xAF || byte(at + 2) == 0x89))
        return 3;
    if (c == 0xA0 && (at == 0 || byte(at - 1) < 0x80))
        return 1;
    return 0;
}

std::string_view Trim(std::string_view s) {
    std::size_t from = 0;
    while (from < s.size()) {
        const std::size_t n = BlankAt(s, from);
        if (n == 0)
            break;
        from += n;
    }
    s.remove_prefix(from);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\v' || s.back() == '\f'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Tokens(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = BlankAt(s, i);
        if (n > 0) {
            i += n;
            continue;
        }
        const std::size_t from = i;
        while (i < s.size() && BlankAt(s, i) == 0)
            ++i;
        out.push_back(s.substr(from, i - from));
    }
    return out;
}

// A number as written, in either locale's marks, as the C locale reads it:
// with both a point and a comma the last one is the decimal mark and the
// other groups thousands; one mark that is there more than once groups
// thousands; a single one is the decimal mark. `decimals` counts the digits
// after the decimal mark.
std::string Normalised(std::string_view text, int& decimals) {
    const std::size_t lastPoint = text.rfind('.');
    const std::size_t lastComma = text.rfind(',');
    const auto count = [&](char c) { return std::count(text.begin(), text.end(), c); };
    char decimal = 0;
    if (lastPoint != std::string_view::npos && lastComma != std::string_view::npos)
        decimal = lastPoint > lastComma ? '.' : ',';
    else if (lastPoint != std::string_view::npos && count('.') == 1)
        decimal = '.';
    else if (lastComma != std::string_view::npos && count(',') == 1)
        decimal = ',';
    std::string out;
    decimals = 0;
    bool after = false;
    for (const char c : text) {
        if (c == '.' || c == ',') {
            if (c == decimal) {
                out += '.';
                after = true;
            }
            continue;
        }
        if (after && IsDigit(c))
            ++decimals;
        out += c;
    }
    return out;
}

// A finite decimal number at the start of `text` (already normalised); `rest`
// is what follows it.
bool LeadingNumber(std::string_view text, double& value, std::string_view& rest) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !(IsDigit(digits.front()) || digits.front() == '.'))
        return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || !std::isfinite(value))
        return false;
    if (negative)
        value = -value;
    rest = digits.substr(static_cast<std::size_t>(end - digits.data()));
    return true;
}

// Whether a token is a run of exactly three digits, optionally followed by
// a decimal part or a unit: the next group of a number written with blanks
// between its thousands.
bool IsThousandsGroup(std::string_view token) {
    if (token.size() < 3 || !IsDigit(token[0]) || !IsDigit(token[1]) || !IsDigit(token[2]))
        return false;
    return token.size() == 3 || !IsDigit(token[3]);
}

bool IsShortDigitRun(std::string_view token) {
    return !token.empty() && token.size() <= 3 && std::all_of(token.begin(), token.end(), IsDigit);
}

struct Unit {
    std::string_view Name;
    double Factor;
};

// The body of a filter or Preamp line: tokens read left to right.
class LineReader {
public:
    explicit LineReader(std::string_view body) : Items(Tokens(body)) {}

    bool AtEnd() const { return At >= Items.size(); }
    std::string_view Next() { return AtEnd() ? std::string_view{} : Items[At++]; }
    std::string_view Peek() const { return AtEnd() ? std::string_view{} : Items[At]; }

    // A number with an optional unit, attached ("100Hz") or the next token
    // ("100 Hz"), scaled by the unit's factor; an empty list takes no unit.
    // `text` is the number as written, with the unit. `thousands`: the
    // number may be written with blanks between its thousands, and a
    // single mark before exactly three digits groups thousands (a
    // frequency: "1.276" is 1276 Hz, as readers of these lists take it).
    bool Number(std::string_view key, std::initializer_list<Unit> units, bool thousands, double& value,
                std::string& text, int& decimals, std::string& error) {
        std::string_view token = Next();
        std::string written(token);
        if (thousands) {
            while (IsShortDigitRun(LastGroup(written)) && IsThousandsGroup(Peek()))
                written += " " + std::string(Next());
        }
        std::string joined;
        for (const char c : written)
            if (c != ' ')
                joined += c;
        // The number is every character that may belong to one; a unit may
        // follow it in the same token.
        const std::size_t length = joined.find_first_not_of("0123456789.,+-eE");
        const std::string rest = length == std::string::npos ? std::string() : joined.substr(length);
        const std::string number = joined.substr(0, joined.size() - rest.size());
        // Only a frequency groups its thousands; elsewhere one mark is the decimal mark.
        const bool grouped =
            std::count_if(number.begin(), number.end(), [](char c) { return c == '.' || c == ','; }) > 1;
        const std::string normal = Normalised(number, decimals);
        std::string_view after;
        if (token.empty() || (grouped && !thousands) || !LeadingNumber(normal, value, after) ||
            !after.empty()) {
            error =
                std::string(key) + " wants a number" + (token.empty() ? "" : ", not " + std::string(token));
            return false;
        }
        if (thousands && MarkBeforeThreeDigits(normal))
            value *= 1000;
        text = written.substr(0, written.size() - rest.size());
        std::string_view unit = rest;
        if (unit.empty() && !AtEnd()) {
            for (const Unit& u : units) {
                if (Same(Peek(), u.Name)) {
                    unit = Next();
                    break;
                }
            }
        }
        if (unit.empty())
            return true;
        for (const Unit& u : units) {
            if (Same(unit, u.Name)) {
                value *= u.Factor;
                text += " " + std::string(u.Name);
                return true;
            }
        }
        error = "cannot read " + written + (rest.empty() ? " " + std::string(unit) : "");
        return false;
    }

private:
    static std::string_view LastGroup(std::string_view written) {
        const std::size_t space = written.rfind(' ');
        return space == std::string_view::npos ? written : written.substr(space + 1);
    }
    // "1.276", "22.123": a point, then exactly three digits, in a number of
    // at least five characters, with no exponent.
    static bool MarkBeforeThreeDigits(std::string_view number) {
        std::string_view digits = number;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        if (digits.size() < 5 || digits.find_first_of("eE") != std::string_view::npos)
            return false;
        return digits[digits.size() - 4] == '.' && std::count(digits.begin(), digits.end(), '.') == 1;
    }

    std::vector<std::string_view> Items;
    std::size_t At = 0;
};

std::string LineError(int line, std::string_view text, const std::string& why) {
    const std::string_view shown = Trim(text);
    return "line " + std::to_string(line) + ": " + why + (shown.empty() ? "" : ": " + std::string(shown));
}

enum class LineKind { Other, Filter, Preamp, Codes };

constexpr std::string_view CodesMark = "# QB760 band ";
constexpr std::string_view WrittenAs = ", written as ";

// "Filter", an optional number, a colon; or "Preamp" and a colon; or the
// comment that names a band's codes. `body` is what follows the colon, or
// the comment after its mark.
LineKind KindOf(std::string_view line, std::string_view& body) {
    if (line.substr(0, CodesMark.size()) == CodesMark) {
        body = line.substr(CodesMark.size());
        return LineKind::Codes;
    }
    const auto afterColon = [&](std::string_view rest) {
        rest = Trim(rest);
        if (rest.empty() || rest.front() != ':')
            return false;
        body = rest.substr(1);
        return true;
    };
    if (StartsWith(line, "Filter")) {
        std::string_view rest = Trim(line.substr(6));
        while (!rest.empty() && IsDigit(rest.front()))
            rest.remove_prefix(1);
        return afterColon(rest) ? LineKind::Filter : LineKind::Other;
    }
    if (StartsWith(line, "Preamp"))
        return afterColon(line.substr(6)) ? LineKind::Preamp : LineKind::Other;
    return LineKind::Other;
}

// "2: PEQ 2165 Hz 5.9 dB bw 1.55, written as PK Fc 2215.55 Hz ...".
bool CodesNote(std::string_view body, std::string& quoted, EqBandCodes& codes) {
    const std::size_t colon = body.find(": ");
    const std::size_t as = body.find(WrittenAs);
    if (colon == std::string_view::npos || as == std::string_view::npos || as < colon)
        return false;
    if (!ParseBandCodesText(body.substr(colon + 2, as - colon - 2), codes))
        return false;
    quoted = std::string(body.substr(as + WrittenAs.size()));
    return true;
}

struct TypeName {
    std::string_view Name;
    EqWrittenKind Kind;
};
constexpr TypeName KnownTypes[] = {
    {"PK", EqWrittenKind::Peak},       {"PEQ", EqWrittenKind::Peak},     {"Modal", EqWrittenKind::Peak},
    {"LS", EqWrittenKind::LowShelf},   {"LSC", EqWrittenKind::LowShelf}, {"HS", EqWrittenKind::HighShelf},
    {"HSC", EqWrittenKind::HighShelf}, {"HP", EqWrittenKind::HighPass},  {"HPQ", EqWrittenKind::HighPass},
    {"LP", EqWrittenKind::LowPass},    {"LPQ", EqWrittenKind::LowPass},
};

// Filters of these programs that no QB760 channel has.
struct ForeignType {
    std::string_view Name;
    std::string_view What;
};
constexpr ForeignType ForeignTypes[] = {
    {"NO", "notch"},
    {"AP", "all-pass"},
    {"BP", "band-pass"},
    {"LP1", "6 dB low-pass"},
    {"HP1", "6 dB high-pass"},
    {"LPQ1", "6 dB low-pass"},
    {"HPQ1", "6 dB high-pass"},
};

bool SameKind(EqWrittenKind kind, int bandType) {
    switch (kind) {
    case EqWrittenKind::Peak:
        return bandType == CFilter::Peaking;
    case EqWrittenKind::LowShelf:
        return bandType == CFilter::LowShelf;
    case EqWrittenKind::HighShelf:
        return bandType == CFilter::HighShelf;
    default:
        return false;
    }
}

// "6dB", "12DB", or a number followed by the token "dB": a shelf's slope.
bool TakeSlope(LineReader& r, double& slope, std::string& text, int& decimals, std::string& why) {
    const std::string_view token = r.Peek();
    if (token.empty() || !(IsDigit(token.front()) || token.front() == '.'))
        return true; // none given
    return r.Number("the slope", {{"dB", 1.0}}, false, slope, text, decimals, why);
}

// false with `why` set; `skipped` for a None filter.
bool ReadFilter(std::string_view body, EqWrittenFilter& f, bool& skipped, std::string& why) {
    LineReader r(body);
    const std::string_view state = r.Next();
    if (Same(state, "OFF")) {
        f.On = false;
    } else if (!Same(state, "ON")) {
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
    const auto known = std::find_if(std::begin(KnownTypes), std::end(KnownTypes),
                                    [&](const TypeName& t) { return Same(t.Name, type); });
    if (known == std::end(KnownTypes)) {
        const auto foreign = std::find_if(std::begin(ForeignTypes), std::end(ForeignTypes),
                                          [&](const ForeignType& t) { return Same(t.Name, type); });
        if (foreign != std::end(ForeignTypes))
            why = std::string(type) + " (" + std::string(foreign->What) +
                  ") is no filter of the QB760: a channel takes six peaks or shelves, a high-pass and a "
                  "low-pass (HP, LP: 12 dB Butterworth)";
        else
            why = "unknown filter type " + std::string(type);
        return false;
    }
    f.Kind = known->Kind;
    f.Type = std::string(known->Name);
    const bool peak = f.Kind == EqWrittenKind::Peak;
    const bool shelf = f.Kind == EqWrittenKind::LowShelf || f.Kind == EqWrittenKind::HighShelf;

    std::string slope;
    double slopeDb = 0;
    int slopeDecimals = 0;
    if (!TakeSlope(r, slopeDb, slope, slopeDecimals, why))
        return false;
    if (!slope.empty() && !shelf) {
        why = std::string(type) + " takes no slope";
        return false;
    }

    std::string fc, gain, q, bw;
    int decimals = 0;
    while (!r.AtEnd()) {
        const std::string_view key = r.Next();
        const auto once = [&](const std::string& seen) {
            if (!seen.empty())
                why = std::string(key) + " given twice";
            return seen.empty();
        };
        if (Same(key, "Fc")) {
            if (!once(fc) || !r.Number("Fc", {{"Hz", 1.0}, {"kHz", 1000.0}}, true, f.Freq, fc, decimals, why))
                return false;
        } else if (Same(key, "Gain")) {
            if (!once(gain) || !r.Number("Gain", {{"dB", 1.0}}, false, f.Gain, gain, decimals, why))
                return false;
        } else if (Same(key, "Q")) {
            if (!once(q) || !r.Number("Q", {}, false, f.WidthValue, q, f.WidthDecimals, why))
                return false;
        } else if (Same(key, "BW")) {
            if (!once(bw))
                return false;
            if (!Same(r.Next(), "Oct")) {
                why = "BW wants Oct and a number of octaves";
                return false;
            }
            if (!r.Number("BW Oct", {}, false, f.WidthValue, bw, f.WidthDecimals, why))
                return false;
        } else if (Same(key, "T60")) {
            // A modal filter's decay target: its Q already gives the shape.
            if (Same(r.Peek(), "target"))
                r.Next();
            double t60 = 0;
            std::string text;
            int unused = 0;
            if (!r.Number("T60", {{"ms", 1.0}}, false, t60, text, unused, why))
                return false;
        } else {
            why = "cannot read " + std::string(key);
            return false;
        }
    }
    if (fc.empty() || ((peak || shelf) && gain.empty())) {
        why = peak ? "a peak wants Fc, Gain and Q or BW Oct"
                   : (shelf ? "a shelf wants Fc and Gain" : "a high-pass or low-pass wants Fc");
        return false;
    }
    if (!(peak || shelf))
        f.Gain = 0; // a pass has no gain; the equalisers pass it over too
    const int widths = (q.empty() ? 0 : 1) + (bw.empty() ? 0 : 1) + (slope.empty() ? 0 : 1);
    if (widths > 1) {
        why = "give one of Q, BW Oct and a slope";
        return false;
    }
    if (peak && widths == 0) {
        why = "a peak wants either Q or BW Oct";
        return false;
    }
    if (!peak && !bw.empty()) {
        why = std::string(shelf ? "a shelf" : "a high-pass or low-pass") + " takes no BW Oct";
        return false;
    }
    if (!q.empty())
        f.Width = EqWrittenWidth::Q;
    else if (!bw.empty())
        f.Width = EqWrittenWidth::Octaves;
    else if (!slope.empty()) {
        f.Width = EqWrittenWidth::Slope;
        f.WidthValue = slopeDb;
        f.WidthDecimals = slopeDecimals;
    }
    if (!(f.Freq > 0) || (f.Width != EqWrittenWidth::None && !(f.WidthValue > 0))) {
        why = "Fc, Q, BW Oct and a slope must be above 0";
        return false;
    }
    // LS and HS name their corner when they carry a width; LSC and HSC their centre.
    f.Corner = shelf && f.Width != EqWrittenWidth::None && (Same(type, "LS") || Same(type, "HS"));

    f.Asked = std::string(type) + (slope.empty() ? "" : " " + slope) + " Fc " + fc;
    if (!gain.empty() && (peak || shelf))
        f.Asked += " Gain " + gain;
    if (!q.empty())
        f.Asked += " Q " + q;
    if (!bw.empty())
        f.Asked += " BW Oct " + bw;
    return true;
}

bool ReadPreamp(std::string_view body, double& db, std::string& text, std::string& why) {
    LineReader r(body);
    int decimals = 0;
    if (!r.Number("Preamp", {{"dB", 1.0}}, false, db, text, decimals, why))
        return false;
    if (!r.AtEnd()) {
        why = "cannot read " + std::string(r.Next());
        return false;
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark; an unpaired surrogate becomes U+FFFD.
bool FromUtf16(std::string_view units, bool bigEndian, std::string& text) {
    if (units.size() % 2 != 0)
        return false;
    const auto unit = [&](std::size_t i) {
        const auto hi = static_cast<unsigned char>(units[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(units[bigEndian ? i + 1 : i]);
        return static_cast<std::uint32_t>(hi << 8 | lo);
    };
    text.clear();
    for (std::size_t i = 0; i < units.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 2 < units.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        AppendUtf8(text, c);
    }
    return true;
}

bool IsTextByte(unsigned char c) {
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Hex(unsigned char c) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 0xF];
}

} // namespace

bool DecodeListText(std::string_view bytes, std::string& text, std::string& error) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF")) {
        text.assign(bytes.substr(3));
    } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        if (!FromUtf16(bytes.substr(2), starts("\xFE\xFF"), text)) {
            error = "not a text file (UTF-16 with an odd number of bytes)";
            return false;
        }
    } else {
        text.assign(bytes);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsTextByte(c)) {
            error = "not a text file (character " + std::to_string(i + 1) + " is " + Hex(c) + ")";
            return false;
        }
    }
    return true;
}

bool ParseEqList(std::string_view bytes, EqWrittenList& out, std::string& error) {
    std::string decoded;
    if (!DecodeListText(bytes, decoded, error))
        return false;
    std::string_view text = decoded;
    EqWrittenList list;
    int number = 0;
    int codes = 0; // the line of the last codes comment
    std::string quoted;
    EqBandCodes noted;
    while (!text.empty()) {
        // Line ends: CR LF, LF or CR alone.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++next;
        text.remove_prefix(next);
        ++number;

        std::string_view body;
        const LineKind kind = KindOf(Trim(line), body);
        std::string why;
        if (kind == LineKind::Codes) {
            codes = CodesNote(body, quoted, noted) ? number : 0;
        } else if (kind == LineKind::Filter) {
            EqWrittenFilter f;
            f.Line = number;
            bool skipped = false;
            const bool notedAbove = codes == number - 1;
            codes = 0;
            if (!ReadFilter(body, f, skipped, why)) {
                // An OFF filter that does not read changes nothing: passed over.
                if (!f.On)
                    continue;
                error = LineError(number, line, why);
                return false;
            }
            if (notedAbove && f.Asked == quoted && SameKind(f.Kind, noted.Type)) {
                f.HasCodes = true;
                f.Codes = noted;
            }
            if (!skipped)
                list.Filters.push_back(std::move(f));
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
    }
    out = std::move(list);
    return true;
}

CookbookFilter CookbookOf(const EqWrittenFilter& f) {
    CookbookFilter c;
    c.Freq = f.Freq;
    c.Gain = f.Gain;
    switch (f.Width) {
    case EqWrittenWidth::None:
        c.Width = f.Kind == EqWrittenKind::HighPass || f.Kind == EqWrittenKind::LowPass
                      ? CookbookWidth::Q
                      : CookbookWidth::Slope;
        c.WidthValue = c.Width == CookbookWidth::Q ? ButterworthQ : DefaultShelfS;
        break;
    case EqWrittenWidth::Q:
        c.Width = CookbookWidth::Q;
        c.WidthValue = f.WidthValue;
        break;
    case EqWrittenWidth::Octaves:
        c.Width = CookbookWidth::Octaves;
        c.WidthValue = f.WidthValue;
        break;
    case EqWrittenWidth::Slope:
        c.Width = CookbookWidth::Slope;
        c.WidthValue = f.WidthValue / 12; // 12 dB per octave is S 1
        break;
    }
    switch (f.Kind) {
    case EqWrittenKind::Peak:
        c.Shape = CookbookShape::Peaking;
        break;
    case EqWrittenKind::LowShelf:
        c.Shape = CookbookShape::LowShelf;
        break;
    case EqWrittenKind::HighShelf:
        c.Shape = CookbookShape::HighShelf;
        break;
    case EqWrittenKind::HighPass:
        c.Shape = CookbookShape::HighPass;
        break;
    case EqWrittenKind::LowPass:
        c.Shape = CookbookShape::LowPass;
        break;
    }
    if (f.Corner) {
        // The corner lies |Gain| / (80 S) decades outside the centre; with a
        // Q in place of S the equalisers use the Q, and so does this.
        const double toCentre = std::pow(10.0, std::fabs(f.Gain) / (80 * c.WidthValue));
        c.Freq = f.Kind == EqWrittenKind::LowShelf ? f.Freq * toCentre : f.Freq / toCentre;
    }
    return c;
}
