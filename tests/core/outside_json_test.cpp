/*
 * Checks a JSON reader that limits how deep arrays and objects may nest and refuses raw NUL bytes.
 * Refused texts go through both entry points: `tryParse` returns no value where `parse` throws
 * `parse_error`. Accepted values are also checked for content, so that nothing is dropped on the
 * way.
 */
#include <gtest/gtest.h>

#include "core/outside_json.h"
#include "deep_json.h"

using namespace perchlight;
using test_support::nestedArrays;

TEST(OutsideJsonTest, NestingUpToTheBoundReadsAndDeeperFailsTheWholeParse) {
    // The 513 levels are written out rather than taken from `maximumDepth`, so a change to the
    // bound means looking at this count too.
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 513; ++i) text += "{\"a\":";
        return text + "1" + std::string(513, '}');
    }();
    const struct {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"arrays at the bound", nestedArrays(outside_json::maximumDepth), true},
        {"arrays one past the bound", nestedArrays(outside_json::maximumDepth + 1), false},
        {"objects one past the bound", deepObject, false},
        {"a deep part inside a shallow document", "{\"keep\":1,\"deep\":" + nestedArrays(600) + "}", false},
        {"brackets inside text do not nest", "[\"" + std::string(1000, '[') + "\"]", true},
        {"stack-breaking depth", "{\"id\":\"x\",\"result\":" + nestedArrays(test_support::stackBreakingDepth) + "}",
         false},
        {"not JSON", "{\"broken\"", false},
        {"a scalar", "42", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outside_json::tryParse(c.text).has_value(), c.reads) << c.name;
        if (!c.reads) {
            EXPECT_THROW(outside_json::parse(c.text), nlohmann::json::parse_error) << c.name;
        }
    }
    // The bound can be passed in and is inclusive: with 3, three levels read and four do not.
    EXPECT_TRUE(outside_json::tryParse(nestedArrays(3), 3));
    EXPECT_FALSE(outside_json::tryParse(nestedArrays(4), 3));
}

TEST(OutsideJsonTest, ValuesReadInFull) {
    const auto parsed = outside_json::parse(R"({"b":[1,{"c":null}],"a":"x"})");
    // `nlohmann::json` keeps object keys sorted, which is why a comes out before b here.
    EXPECT_EQ(parsed.dump(), R"({"a":"x","b":[1,{"c":null}]})");
}

// The parser stops at a NUL byte: without the refusal, what follows it would
// go unseen and be lost when the value is written back.
TEST(OutsideJsonTest, ANulByteAnywhereIsNotJson) {
    using namespace std::string_literals;
    // The `s` suffix keeps each literal at its full length; a plain C string would end at the
    // first NUL and the cases would lose their point. The space before the 2 in the last one keeps
    // that digit out of the octal escape.
    const std::string cases[] = {"{\"a\":1}\0{\"b\":2}"s, "{\"a\":1}\0"s, "\0{\"a\":1}"s, "{\"a\":\"x\0y\"}"s,
                                 "[1,\0 2]"s};
    for (const std::string& text : cases) {
        // `PrintToString` escapes the NUL bytes, so a failure shows the whole text.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(outside_json::tryParse(text));
        EXPECT_THROW(outside_json::parse(text), nlohmann::json::parse_error);
    }
    EXPECT_EQ(outside_json::parse(R"({"a":"\u0000"})")["a"], std::string(1, '\0')) << "an escaped NUL is fine";
}
