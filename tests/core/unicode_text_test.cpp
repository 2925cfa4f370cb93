#include <gtest/gtest.h>

#include "core/unicode_text.h"

using namespace perchlight;

TEST(UnicodeTextTest, CasingCoversTheScriptsKeyboardsType) {
    const std::pair<const char*, const char*> pairs[] = {
        {"A", "a"}, {"É", "é"}, {"Ÿ", "ÿ"}, {"Ł", "ł"}, {"Ω", "ω"}, {"Ж", "ж"}, {"Ё", "ё"}, {"Ա", "ա"},
        {"Ẁ", "ẁ"}, {"Ｑ", "ｑ"}, {"1", "1"}, {"€", "€"},
    };
    for (const auto& [upper, lower] : pairs) {
        EXPECT_EQ(lowercased(upper), lower) << upper;
        EXPECT_EQ(uppercased(lower), upper) << lower;
    }
    EXPECT_EQ(lowercased("İ"), "i\u0307");
    EXPECT_EQ(uppercased("ß"), "SS");
    EXPECT_EQ(uppercased("ς"), "Σ");
}

TEST(UnicodeTextTest, GraphemeCounting) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},
        {"a", 1},
        {"ab", 2},
        {"e\u0301", 1},
        {"\U0001F44D\U0001F3FD", 1},                       // thumbs up with a skin tone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // a family
        {"\U0001F1E9\U0001F1EA", 1},                        // one flag
        {"\U0001F1E9\U0001F1EA\U0001F1EB", 2},
        {"\r\n", 1},
        {"\t\u0301", 2},
        {"\xFF", 1},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(graphemeCount(text), count) << text;
}

TEST(UnicodeTextTest, Utf8RoundTripAndInvalidBytes) {
    const std::string text = "a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(encodeUtf8(decodeUtf8(text)), text);
    EXPECT_EQ(decodeUtf8("\xC3"), U"\uFFFD");
    EXPECT_EQ(decodeUtf8("\xC0\x80"), U"\uFFFD");  // an overlong encoding
    EXPECT_TRUE(isControlOrFormat(U'\x03'));
    EXPECT_TRUE(isControlOrFormat(0xFEFF));
    EXPECT_FALSE(isControlOrFormat(U'a'));
}
