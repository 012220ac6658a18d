// qb760ctl import's JSON reader: what it accepts, what it refuses and the
// exact message, including the character where the text went wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio_Data.h"
#include "ImageJson.h"

namespace {

const std::string Base = ImageJson(CAudio_Data().Stored());

// Base with the first occurrence of from replaced.
std::string Sub(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
std::string Sub(const std::string& from, const std::string& to) {
    return Sub(Base, from, to);
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string Set(const std::string& third) {
    return "{\"Programs\":[" + Base + "," + Base + "," + third + "," + Base + "," + Base + "," + Base + "]}";
}

struct Case {
    const char* Name;
    std::string Text;
    std::string Error; // the whole message, or empty when the text is read
    std::string Same;  // when read: a text that reads to the same bytes
};

std::string NotJson(const std::string& why) {
    return "in.json is not valid JSON: " + why;
}

void Check(const Case& c) {
    std::vector<std::uint8_t> bytes;
    const FileResult r = ImportJson(c.Text, "in.json", bytes);
    if (!c.Error.empty()) {
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_EQ(r.Error, c.Error) << c.Name;
        EXPECT_TRUE(bytes.empty()) << c.Name;
        return;
    }
    ASSERT_TRUE(r.Ok) << c.Name << ": " << r.Error;
    std::vector<std::uint8_t> same;
    ASSERT_TRUE(ImportJson(c.Same, "same", same).Ok) << c.Name;
    EXPECT_EQ(bytes, same) << c.Name;
}

TEST(JsonReader, RefusesBadSyntaxSayingWhereItWentWrong) {
    const Case cases[] = {
        {"empty", "", NotJson("unexpected end at character 0"), ""},
        {"only white space", " \t\r\n", NotJson("unexpected end at character 4"), ""},
        {"cut after a name", "{\"ImageTag\":", NotJson("unexpected end at character 12"), ""},
        {"text after the value", Base + " x",
         NotJson("unexpected text after the value at character " + std::to_string(Base.size() + 1)), ""},
        {"a zero byte after the value", std::string("{}\0", 3),
         NotJson("unexpected text after the value at character 2"), ""},
        {"a zero byte for a value", std::string("\0", 1), NotJson("expected a value at character 0"), ""},
        {"form feed is not white space", "\f{}", NotJson("expected a value at character 0"), ""},
        {"cut word", "[tru]", NotJson("unknown word at character 1"), ""},
        {"comma for a name", "{,}", NotJson("expected a member name at character 1"), ""},
        {"comma before }", "{\"a\":1,}", NotJson("expected a member name at character 7"), ""},
        {"no colon", "{\"a\" 1}", NotJson("expected : at character 5"), ""},
        {"no comma in an object", "{\"a\":1 \"b\":2}", NotJson("expected , or } at character 7"), ""},
        {"no comma in a list", "[1 2]", NotJson("expected , or ] at character 3"), ""},
        {"comma before ]", "[1,]", NotJson("expected a value at character 3"), ""},
        {"open string", "\"abc", NotJson("unterminated string at character 4"), ""},
        {"backslash at the end", "\"ab\\", NotJson("unterminated string at character 4"), ""},
        {"zero byte at the end of a string", std::string("\"ab\0", 4),
         NotJson("unterminated string at character 4"), ""},
        {"short \\u", "\"\\u00\"", NotJson("short \\u escape at character 3"), ""},
        {"\\u with a non-hex digit", "\"\\u00g1\"", NotJson("bad \\u escape at character 3"), ""},
        {"\\u with a sign", "\"\\u-001\"", NotJson("bad \\u escape at character 3"), ""},
        {"\\u beyond one byte", "\"\\u0101\"",
         NotJson("names hold single-byte characters only (\\u0000 to \\u00FF) at character 3"), ""},
        {"unknown escape", "\"\\x\"", NotJson("bad escape at character 3"), ""},
        {"66 lists deep", Repeat("[", 66), NotJson("nesting too deep at character 65"), ""},
        {"66 lists deep, spaced", Repeat("[ ", 66), NotJson("nesting too deep at character 130"), ""},
        {"66 objects deep", Repeat("{\"a\":", 65) + " 1" + Repeat("}", 65),
         NotJson("nesting too deep at character 325"), ""},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(JsonReader, RefusesWrongFieldsNamingTheField) {
    const std::string whole = " must be a whole number from -2147483648 to 2147483647";
    const std::string bandZero = "{\"Type\":0,\"Freq\":20,\"SentFreq\":20,\"Gain\":0,\"Bypass\":1,"
                                 "\"Bandwidth\":0.05,\"XoverType\":2,\"Slope\":0,\"BandIndex\":0}";
    const Case cases[] = {
        {"65 lists deep", Repeat("[", 65) + Repeat("]", 65), "an image must be an object", ""},
        {"a list", "[]", "an image must be an object", ""},
        {"no fields", "{}", "missing field ImageTag", ""},
        {"exponent", Sub("\"ImageTag\":1", "\"ImageTag\":1e5"), "ImageTag" + whole, ""},
        {"plus sign", Sub("\"ImageTag\":1", "\"ImageTag\":+1"), "ImageTag" + whole, ""},
        {"beyond 32 bits", Sub("\"ImageTag\":1", "\"ImageTag\":2147483648"), "ImageTag" + whole, ""},
        {"a fraction", Sub("\"ImageTag\":1", "\"ImageTag\":1.0"), "ImageTag" + whole, ""},
        {"a lone minus", Sub("\"ImageTag\":1", "\"ImageTag\":-"), "ImageTag" + whole, ""},
        {"number as text", Sub("\"ImageTag\":1", "\"ImageTag\":\"1\""), "field ImageTag has the wrong type",
         ""},
        {"later of two names is wrong", Sub("\"ImageTag\":1", "\"ImageTag\":\"x\",\"ImageTag\":7"),
         "field ImageTag has the wrong type", ""},
        {"byte beyond 255", Sub("\"On\":1", "\"On\":256"),
         "On must be a whole number from 0 to 255 (in input 0)", ""},
        {"missing field", Sub("\"Gain\":400,", ""), "missing field Gain (in input 0)", ""},
        {"long name", Sub("\"CHB\"", "\"ABCDEFGHI\""), "Name holds at most 8 characters (in input 1)", ""},
        {"nine filters", Sub("\"Eq\":[", "\"Eq\":[{},"), "Eq must hold 8 entries (in input 0)", ""},
        {"filter not an object", Sub(bandZero, "[]"), "missing field Type (in input 0)", ""},
        {"double as NaN in lower case", Sub("\"Gain\":0,", "\"Gain\":\"nan\","),
         "Gain must be a number (in input 0)", ""},
        {"double with a bare exponent", Sub("\"Gain\":0,", "\"Gain\":1e,"),
         "Gain must be a number (in input 0)", ""},
        {"double out of range", Sub("\"Gain\":0,", "\"Gain\":1e999,"), "Gain must be a number (in input 0)",
         ""},
        {"five programs", "{\"Programs\":[{},{},{},{},{}]}", "Programs must hold six images", ""},
        {"programs not a list", "{\"Programs\":{}}", "Programs must hold six images", ""},
        {"third program wrong", Set(Sub("\"Gain\":400,", "")), "program 3: missing field Gain (in input 0)",
         ""},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(JsonReader, ReadsNumbersEscapesAndNamesAsBefore) {
    const std::string oddName = "\"a\\u00e9\\\"\\\\\\n\\/\\b\\f\\r\\t\"";
    const std::string head = "\"ImageTag\":1,\"ProgramName\":\"New Program\"";
    const std::string sameName = "\"a\\u00E9\\\"\\\\\\u000A/\\u0008\\u000C\\u000D\\u0009\"";
    const Case cases[] = {
        {"white space around", " \n" + Base + "\t\r\n ", "", Base},
        {"leading zero", Sub("\"ImageTag\":1", "\"ImageTag\":01"), "", Base},
        {"minus zero", Sub("\"ImageTag\":1", "\"ImageTag\":-0"), "", Sub("\"ImageTag\":1", "\"ImageTag\":0")},
        {"first of two names wins", Sub("\"ImageTag\":1", "\"ImageTag\":7,\"ImageTag\":\"x\""), "",
         Sub("\"ImageTag\":1", "\"ImageTag\":7")},
        {"fields in another order", Sub(head, "\"ProgramName\":\"New Program\",\"ImageTag\":1"), "", Base},
        {"first of two names wins out of order",
         Sub(head, "\"ProgramName\":\"New Program\",\"ImageTag\":7,\"ImageTag\":\"x\""), "",
         Sub("\"ImageTag\":1", "\"ImageTag\":7")},
        {"escaped name", Sub("\"ImageTag\"", "\"Image\\u0054ag\""), "", Base},
        {"escapes", Sub("\"New Program\"", oddName), "", Sub("\"New Program\"", sameName)},
        {"raw bytes", Sub("\"New Program\"", std::string("\"a\0\xE9\"", 5)), "",
         Sub("\"New Program\"", "\"a\\u0000\\u00E9\"")},
        {"double minus zero", Sub("\"Gain\":0,", "\"Gain\":-0,"), "", Sub("\"Gain\":0,", "\"Gain\":-0.0,")},
        {"double exponent", Sub("\"Gain\":0,", "\"Gain\":1e5,"), "", Sub("\"Gain\":0,", "\"Gain\":100000,")},
        {"double leading zero", Sub("\"Gain\":0,", "\"Gain\":01.5,"), "",
         Sub("\"Gain\":0,", "\"Gain\":1.5,")},
        {"six programs", Set(Sub("\"ImageTag\":1", "\"ImageTag\":01")), "", Set(Base)},
    };
    for (const Case& c : cases)
        Check(c);
}

} // namespace
