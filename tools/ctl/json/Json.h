#pragma once

#include <string>
#include <vector>

// A small JSON reader and writer for the dump and import commands. Numbers
// keep their text so that integers and doubles read back exactly.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind Type = Kind::Null;
    bool Bool = false;
    std::string Text; // number text or string contents (bytes)
    std::vector<JsonValue> Items;
    struct Member; // a pair would need JsonValue complete here, which not every library allows
    std::vector<Member> Members;

    const JsonValue* Find(const std::string& key) const;
};

struct JsonValue::Member {
    std::string first;
    JsonValue second;
};

bool ParseJson(const std::string& text, JsonValue& out, std::string& error);

// Writing helpers.
std::string JsonString(const std::string& bytes); // quoted; bytes outside printable ASCII as \u00XX
std::string JsonDouble(double v);                 // shortest text that reads back to the same bits
