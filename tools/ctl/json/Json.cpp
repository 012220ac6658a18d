#include "Json.h"

#include <charconv>
#include <cmath>
#include <cstring>

const JsonValue* JsonValue::Find(std::string_view name) const {
    if (Type != JsonKind::Object)
        return nullptr;
    const JsonValue* m = FirstChild();
    for (std::size_t k = 0; k < Count; ++k, m = m->NextSibling())
        if (m->Name == name)
            return m;
    return nullptr;
}

// The parser scans runs of characters with strspn and strcspn, which stop at
// the text's terminating zero byte (std::string keeps one): no character
// class holds it, so the end needs no test of its own in a run, and is told
// apart from a zero byte in the text only where one can stand.
class JsonParser {
public:
    JsonParser(const std::string& t, JsonDocument& d)
        : Begin(t.c_str()), End(Begin + t.size()), Cur(Begin), Doc(d), Values(d.Values) {}

    bool Parse(std::string& error) {
        Values.clear();
        if (!Value(NewValue(), 0)) {
            error = std::string(Error) + " at character " + std::to_string(Cur - Begin);
            return false;
        }
        Skip();
        if (Cur != End) {
            error = "unexpected text after the value at character " + std::to_string(Cur - Begin);
            return false;
        }
        return true;
    }

private:
    static constexpr int MaxDepth = 64;

    std::size_t NewValue() {
        Values.emplace_back();
        return Values.size() - 1;
    }
    void Skip() {
        if (static_cast<unsigned char>(*Cur) <= ' ') // one test where there is no white space
            Cur += std::strspn(Cur, " \n\r\t");
    }
    bool Fail(const char* what) {
        Error = what;
        return false;
    }
    bool Literal(std::string_view word) {
        if (std::string_view(Cur, static_cast<std::size_t>(End - Cur)).substr(0, word.size()) != word)
            return Fail("unknown word");
        Cur += word.size();
        return true;
    }
    bool Value(std::size_t v, int depth) {
        if (depth > MaxDepth)
            return Fail("nesting too deep");
        Skip();
        JsonValue& value = Values[v];
        switch (*Cur) {
        case '{':
            return Object(v, depth);
        case '[':
            return Array(v, depth);
        case '"':
            value.Type = JsonKind::String;
            return String(value.Text); // adds no values, so the reference stays
        case 't':
            value.Type = JsonKind::Bool;
            value.Bool = true;
            return Literal("true");
        case 'f':
            value.Type = JsonKind::Bool;
            return Literal("false");
        case 'n':
            return Literal("null");
        case '\0':
            if (Cur >= End)
                return Fail("unexpected end");
            [[fallthrough]];
        default: {
            const std::size_t length = std::strspn(Cur, "0123456789+-.eE");
            if (length == 0)
                return Fail("expected a value");
            value.Type = JsonKind::Number;
            value.Text = std::string_view(Cur, length);
            Cur += length;
            return true;
        }
        }
    }
    // A string without escapes is a view of the text; one with escapes is
    // decoded into the document's buffer.
    bool String(std::string_view& out) {
        const char* const start = ++Cur; // after the opening quote
        while (true) {
            Cur += std::strcspn(Cur, "\"\\");
            if (*Cur == '"') {
                out = std::string_view(start, static_cast<std::size_t>(Cur - start));
                ++Cur;
                return true;
            }
            if (*Cur != '\0' || Cur >= End)
                return Escaped(start, out); // an escape, or the end of the text
            ++Cur;                          // a zero byte in the string is part of it
        }
    }
    bool Escaped(const char* run, std::string_view& out) {
        const auto length = static_cast<std::size_t>(End - Begin);
        if (Doc.DecodedRoom < length) {
            Doc.Decoded = std::make_unique_for_overwrite<char[]>(length);
            Doc.DecodedRoom = length;
        }
        char* const begin = Doc.Decoded.get() + DecodedUsed;
        char* d = begin;
        while (true) {
            // Here Cur is at a quote, a backslash or a zero byte.
            std::memcpy(d, run, static_cast<std::size_t>(Cur - run));
            d += Cur - run;
            if (Cur >= End)
                break;
            const char c = *Cur++;
            if (c == '"') {
                out = std::string_view(begin, static_cast<std::size_t>(d - begin));
                DecodedUsed += out.size();
                return true;
            }
            if (c == '\0') {
                *d++ = c;
            } else {
                if (Cur >= End)
                    break;
                if (!Escape(d))
                    return false;
            }
            run = Cur;
            Cur += std::strcspn(Cur, "\"\\");
        }
        return Fail("unterminated string");
    }
    // The character after a backslash, at Cur.
    bool Escape(char*& d) {
        const char e = *Cur++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            *d++ = e;
            return true;
        case 'b':
            *d++ = '\b';
            return true;
        case 'f':
            *d++ = '\f';
            return true;
        case 'n':
            *d++ = '\n';
            return true;
        case 'r':
            *d++ = '\r';
            return true;
        case 't':
            *d++ = '\t';
            return true;
        case 'u': {
            if (End - Cur < 4)
                return Fail("short \\u escape");
            unsigned code = 0;
            const auto r = std::from_chars(Cur, Cur + 4, code, 16);
            if (r.ec != std::errc() || r.ptr != Cur + 4)
                return Fail("bad \\u escape");
            if (code > 0xFF)
                return Fail("names hold single-byte characters only (\\u0000 to \\u00FF)");
            *d++ = static_cast<char>(code);
            Cur += 4;
            return true;
        }
        default:
            return Fail("bad escape");
        }
    }
    bool Array(std::size_t v, int depth) {
        Values[v].Type = JsonKind::Array;
        ++Cur;
        Skip();
        if (*Cur == ']') {
            ++Cur;
            return true;
        }
        std::size_t count = 0;
        while (true) {
            ++count;
            if (!Value(NewValue(), depth + 1))
                return false;
            Skip();
            if (*Cur == ',') {
                ++Cur;
                continue;
            }
            if (*Cur == ']') {
                ++Cur;
                return Close(v, count);
            }
            return Fail("expected , or ]");
        }
    }
    bool Object(std::size_t v, int depth) {
        Values[v].Type = JsonKind::Object;
        ++Cur;
        Skip();
        if (*Cur == '}') {
            ++Cur;
            return true;
        }
        std::size_t count = 0;
        while (true) {
            if (*Cur != '"')
                return Fail("expected a member name");
            std::string_view name;
            if (!String(name))
                return false;
            Skip();
            if (*Cur != ':')
                return Fail("expected :");
            ++Cur;
            ++count;
            Values.emplace_back().Name = name;
            if (!Value(Values.size() - 1, depth + 1))
                return false;
            Skip();
            if (*Cur == ',') {
                ++Cur;
                Skip();
                continue;
            }
            if (*Cur == '}') {
                ++Cur;
                return Close(v, count);
            }
            return Fail("expected , or }");
        }
    }
    // A container's values are all in: they end the vector.
    bool Close(std::size_t v, std::size_t count) {
        Values[v].Count = count;
        Values[v].Size = Values.size() - v;
        return true;
    }

    const char* const Begin;
    const char* const End; // at the terminating zero byte
    const char* Cur;
    JsonDocument& Doc;
    std::vector<JsonValue>& Values;
    std::size_t DecodedUsed = 0;
    const char* Error = "";
};

bool JsonDocument::Parse(const std::string& text, std::string& error) {
    JsonParser p(text, *this);
    return p.Parse(error);
}

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";
}

void AppendJsonString(std::string& s, std::string_view bytes) {
    s += '"';
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += ch;
        } else if (c < 0x20 || c > 0x7E) {
            const char esc[] = {'\\', 'u', '0', '0', HexDigits[c >> 4], HexDigits[c & 0xF]};
            s.append(esc, sizeof esc);
        } else {
            s += ch;
        }
    }
    s += '"';
}

void AppendJsonDouble(std::string& s, double v) {
    if (std::isnan(v)) {
        s += "\"NaN\"";
    } else if (std::isinf(v)) {
        s += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest round-trip form
        s.append(buf, r.ptr);
    }
}
