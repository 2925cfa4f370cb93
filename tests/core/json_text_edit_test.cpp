/*
 * Checks edits to one member of a JSON object made directly in its text. Each case lays the value
 * out to suit the object with `laidOutValue`, sets it with `withMember`, reads it back with
 * `memberText` and takes it out with `withoutMember`. Text that is not one whole object gives no
 * result from the three member functions.
 */
#include <gtest/gtest.h>

#include "core/json_text_edit.h"

using namespace perchlight;

namespace {

struct Edit {
    const char* name;
    std::string before;
    std::string added;  // with "k" set to the laid-out {"a": 1}
    std::string removed;  // without "k"
};

}  // namespace

// Setting a member in the object's own text and taking it out again gives
// the text back exactly; everything else keeps its spelling.
TEST(JsonTextEditTest, SetAndRemoveChangeOnlyTheMember) {
    const Edit edits[] = {
        {"empty", "{}", "{\n  \"k\": {\n    \"a\": 1\n  }\n}", "{}"},
        {"one line", R"({"x": 1.50, "y": [1,2]})", R"({"x": 1.50, "y": [1,2], "k": {"a":1}})",
         R"({"x": 1.50, "y": [1,2]})"},
        {"indented", "{\n    \"x\": 18446744073709551616\n}\n",
         "{\n    \"x\": 18446744073709551616,\n    \"k\": {\n        \"a\": 1\n    }\n}\n",
         "{\n    \"x\": 18446744073709551616\n}\n"},
        {"replaced in place", "{\"k\" : [ ] , \"z\":0}", "{\"k\" : {\"a\":1} , \"z\":0}", "{\"z\":0}"},
        {"last of duplicates", R"({"k": 1, "k": 2})", R"({"k": 1, "k": {"a":1}})", R"({"k": 1})"},
        {"key with escapes", "{\"\\u006b\": \"}\\\"{\", \"m\": {\"k\": 3}}",
         "{\"\\u006b\": {\"a\":1}, \"m\": {\"k\": 3}}", "{\"m\": {\"k\": 3}}"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const auto value = json_text::laidOutValue(edit.before, nlohmann::ordered_json{{"a", 1}});
        ASSERT_TRUE(value);
        const auto added = json_text::withMember(edit.before, "k", *value);
        ASSERT_TRUE(added);
        EXPECT_EQ(*added, edit.added);
        EXPECT_EQ(json_text::memberText(*added, "k"), value);
        EXPECT_EQ(json_text::withoutMember(*added, "k"), edit.removed);
        // Only an object that had no k at the start returns to its first text; the others lose the
        // member they came with.
        if (edit.before.find("\"k\"") == std::string::npos && edit.before.find("\\u006b") == std::string::npos) {
            EXPECT_EQ(json_text::withoutMember(*added, "k"), edit.before);
        }
    }
}

TEST(JsonTextEditTest, TextThatIsNotAnObjectIsRefused) {
    // The last text is a byte order mark cut short after two of its three bytes.
    for (const char* text : {"", "[]", "\"k\"", "{\"k\":", "{} x", "\xEF\xBB"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json_text::memberText(text, "k"));
        EXPECT_FALSE(json_text::withMember(text, "k", "1"));
        EXPECT_FALSE(json_text::withoutMember(text, "k"));
    }
    // Removing a member that is not there succeeds with the text unchanged, so an absent result
    // means refused text.
    EXPECT_EQ(json_text::withoutMember("{\"a\": 1}", "k"), "{\"a\": 1}");
    // The byte 0xFF cannot occur in UTF-8, so this string cannot be written as JSON.
    EXPECT_FALSE(json_text::laidOutValue("{}", nlohmann::ordered_json("\xff")));
    // A byte order mark before the object is kept.
    EXPECT_EQ(json_text::withMember("\xEF\xBB\xBF{\"a\": 1}", "k", "2"), "\xEF\xBB\xBF{\"a\": 1, \"k\": 2}");
}
