#include "Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

const JsonValue* JsonValue::Find(const std::string& key) const {
    for (const auto& m : Members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

namespace {
class Parser {
public:
    explicit Parser(const std::string& t) : Text(t) {}

    bool Parse(JsonValue& out, std::string& error) {
        if (!Value(out, 0)) {
            error = Error + " at character " + std::to_string(Pos);
            return false;
        }
        Skip();
        if (Pos != Text.size()) {
            error = "unexpected text after the value at character " + std::to_string(Pos);
            return false;
        }
        return true;
    }

private:
    void Skip() {
        while (Pos < Text.size() &&
               (Text[Pos] == ' ' || Text[Pos] == '\n' || Text[Pos] == '\r' || Text[Pos] == '\t'))
            ++Pos;
    }
    bool Fail(const char* what) {
        if (Error.empty())
            Error = what;
        return false;
    }
    bool Literal(const char* word) {
        const std::string w(word);
        if (Text.compare(Pos, w.size(), w) != 0)
            return Fail("unknown word");
        Pos += w.size();
        return true;
    }
    bool Value(JsonValue& v, int depth) {
        if (depth > 64)
            return Fail("nesting too deep");
        Skip();
        if (Pos >= Text.size())
            return Fail("unexpected end");
        const char c = Text[Pos];
        if (c == '{')
            return Object(v, depth);
        if (c == '[')
            return Array(v, depth);
        if (c == '"') {
            v.Type = JsonValue::Kind::String;
            return String(v.Text);
        }
        if (c == 't') {
            v.Type = JsonValue::Kind::Bool;
            v.Bool = true;
            return Literal("true");
        }
        if (c == 'f') {
            v.Type = JsonValue::Kind::Bool;
            return Literal("false");
        }
        if (c == 'n') {
            v.Type = JsonValue::Kind::Null;
            return Literal("null");
        }
        return Number(v);
    }
    bool Number(JsonValue& v) {
        const std::size_t start = Pos;
        while (Pos < Text.size() &&
               (std::isdigit(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '-' || Text[Pos] == '+' ||
                Text[Pos] == '.' || Text[Pos] == 'e' || Text[Pos] == 'E'))
            ++Pos;
        if (Pos == start)
            return Fail("expected a value");
        v.Type = JsonValue::Kind::Number;
        v.Text = Text.substr(start, Pos - start);
        return true;
    }
    bool String(std::string& out) {
        ++Pos; // opening quote
        out.clear();
        while (Pos < Text.size()) {
            // The plain run up to the next quote or escape, in one piece.
            const std::size_t run = Text.find_first_of("\"\\", Pos);
            const std::size_t end = run == std::string::npos ? Text.size() : run;
            out.append(Text, Pos, end - Pos);
            Pos = end;
            if (Pos >= Text.size())
                break;
            if (Text[Pos++] == '"')
                return true;
            // A backslash.
            if (Pos >= Text.size())
                break;
            const char e = Text[Pos++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (Pos + 4 > Text.size())
                    return Fail("short \\u escape");
                unsigned code = 0;
                const auto r = std::from_chars(Text.data() + Pos, Text.data() + Pos + 4, code, 16);
                if (r.ec != std::errc() || r.ptr != Text.data() + Pos + 4)
                    return Fail("bad \\u escape");
                if (code > 0xFF)
                    return Fail("names hold single-byte characters only (\\u0000 to \\u00FF)");
                out += static_cast<char>(code);
                Pos += 4;
                break;
            }
            default:
                return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }
    bool Array(JsonValue& v, int depth) {
        v.Type = JsonValue::Kind::Array;
        ++Pos;
        Skip();
        if (Pos < Text.size() && Text[Pos] == ']') {
            ++Pos;
            return true;
        }
        while (true) {
            JsonValue item;
            if (!Value(item, depth + 1))
                return false;
            v.Items.push_back(std::move(item));
            Skip();
            if (Pos < Text.size() && Text[Pos] == ',') {
                ++Pos;
                continue;
            }
            if (Pos < Text.size() && Text[Pos] == ']') {
                ++Pos;
                return true;
            }
            return Fail("expected , or ]");
        }
    }
    bool Object(JsonValue& v, int depth) {
        v.Type = JsonValue::Kind::Object;
        ++Pos;
        Skip();
        if (Pos < Text.size() && Text[Pos] == '}') {
            ++Pos;
            return true;
        }
        v.Members.reserve(10); // a filter has nine fields; a channel grows once
        while (true) {
            Skip();
            if (Pos >= Text.size() || Text[Pos] != '"')
                return Fail("expected a member name");
            std::string key;
            if (!String(key))
                return false;
            Skip();
            if (Pos >= Text.size() || Text[Pos] != ':')
                return Fail("expected :");
            ++Pos;
            JsonValue item;
            if (!Value(item, depth + 1))
                return false;
            v.Members.push_back({std::move(key), std::move(item)});
            Skip();
            if (Pos < Text.size() && Text[Pos] == ',') {
                ++Pos;
                continue;
            }
            if (Pos < Text.size() && Text[Pos] == '}') {
                ++Pos;
                return true;
            }
            return Fail("expected , or }");
        }
    }

    const std::string& Text;
    std::size_t Pos = 0;
    std::string Error;
};
} // namespace

bool ParseJson(const std::string& text, JsonValue& out, std::string& error) {
    Parser p(text);
    return p.Parse(out, error);
}

std::string JsonString(const std::string& bytes) {
    std::string s = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += ch;
        } else if (c < 0x20 || c > 0x7E) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            s += buf;
        } else {
            s += ch;
        }
    }
    return s + "\"";
}

std::string JsonDouble(double v) {
    if (std::isnan(v))
        return "\"NaN\"";
    if (std::isinf(v))
        return v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest round-trip form
    std::string s(buf, r.ptr);
    return s;
}
