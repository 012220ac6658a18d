#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A small JSON reader and writer for the dump and import commands. Numbers
// keep their text so that integers and doubles read back exactly.

enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// One value of a parsed text. Its texts view the parsed text itself, or the
// document's buffer for strings that held escapes. The values inside an
// array or object follow it in the same vector, each with its own contents
// after it, so that walking them needs no links.
struct JsonValue {
    JsonKind Type = JsonKind::Null;
    bool Bool = false;
    std::string_view Text; // number text or string contents (bytes)
    std::string_view Name; // its name, when the value is a member of an object
    std::size_t Count = 0; // items or members
    std::size_t Size = 1;  // this value and every value inside it

    // An object's first member of that name (a later one of the same name
    // is ignored); null when there is none or this is not an object.
    const JsonValue* Find(std::string_view name) const;
    // The first item or member, when Count is not 0; then each next one,
    // for as many as the container's Count.
    const JsonValue* FirstChild() const { return this + 1; }
    const JsonValue* NextSibling() const { return this + Size; }
};

// A parsed text: every value in one vector, in the order of the text (the
// root first), so that reading a file allocates a few times, not once per
// value. Parsing again reuses the room.
class JsonDocument {
public:
    // The values view text: it must stay unchanged while they are used. On
    // failure the error says what went wrong at which character.
    bool Parse(const std::string& text, std::string& error);
    const JsonValue& Root() const { return Values.front(); } // after a successful Parse

private:
    friend class JsonParser;
    std::vector<JsonValue> Values;
    // Strings with escapes, decoded; never longer than the text, so it is
    // made that large once and the views into it stay valid.
    std::unique_ptr<char[]> Decoded;
    std::size_t DecodedRoom = 0;
};

// Writing, appended to s: bytes quoted, those outside printable ASCII as
// \u00XX; a double as the shortest text that reads back to the same bits.
void AppendJsonString(std::string& s, std::string_view bytes);
void AppendJsonDouble(std::string& s, double v);
