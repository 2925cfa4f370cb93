/*
 * Checks how raw terminal output becomes plain text and short preview lines. Cleaning removes
 * escape sequences and control characters; the preview also drops interface hints, rules and blank
 * lines, then wraps the rest to a width counted in visible characters.
 */
#include <gtest/gtest.h>

#include "agents/kestrix_text.h"

using namespace perchlight;

// An escape that starts no complete known sequence is removed alone, and the printable characters
// after it stay.
TEST(KestrixTextClean, RemovesSequencesAndControlsButKeepsTabsAndLineFeeds) {
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x7F"
    // and "bell" in one literal would swallow the "be".
    const struct {
        std::string raw;
        std::string expected;
    } cases[] = {
        {"\x1B[1;31mred\x1B[0m plain", "red plain"},
        {"\x1B]0;window title\x07text", "text"},
        {"\x1B]8;;https://x\x1B\\link\x1B]8;;\x1B\\", "link"},
        {"a\tb\nc\r\n", "a\tb\nc\n"},
        {"joined\xE2\x80\x8D"
         "emoji",
         "joinedemoji"},  // zero-width joiner (Cf)
        {"del\x7F"
         "bell\x07",
         "delbell"},
        {"\x1B(Bcharset", "(Bcharset"},  // unknown sequence keeps its printable rest
        {"\x1B]unterminated", "]unterminated"},
        {"\x1B]title\nwith break\x07"
         "after",
         "after"},  // commands may span lines
        {"\x1B[?25l\x1B[2J\x1B[Hhome", "home"},
        {"\x1B\x1B[0mx", "x"},
        {"\x1B]0;t\x07[31mnot a sequence", "[31mnot a sequence"},
    };
    for (const auto& c : cases) EXPECT_EQ(KestrixText::clean(c.raw), c.expected) << c.raw;
}

// With 11 columns, "aaaaa bbbbb ccccc" breaks at the space after "aaaaa", the only one in its
// first 11 characters, although "aaaaa bbbbb" would fit. Text without a space is cut at the width,
// and a width of 0 acts as 1.
TEST(KestrixTextPreview, FiltersChromeAndWrapsAtSpaces) {
    const struct {
        std::string text;
        int columns;
        std::vector<std::string> expected;
    } cases[] = {
        // The break is searched only within the first 11 characters.
        {"aaaaa bbbbb ccccc", 11, {"aaaaa", "bbbbb ccccc"}},
        {std::string(25, 'w'), 10, {std::string(10, 'w'), std::string(10, 'w'), std::string(5, 'w')}},
        {"\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n? for shortcuts\nkeep me", 80, {"keep me"}},
        {"  Esc to cancel now\nPress enter to confirm\n12% context left\nok", 80, {"ok"}},
        {"\x1B[2mdim line\x1B[0m\r\n\n   \n--", 80, {"dim line"}},
        {"ab", 0, {"a", "b"}},
        {"one  two", 4, {"one", "two"}},
        {"x\xE2\x80\xA8y", 80, {"x", "y"}},  // line separator splits
    };
    for (const auto& c : cases) EXPECT_EQ(KestrixText::previewLines(c.text, c.columns), c.expected) << c.text;
}

TEST(KestrixTextPreview, CountsUserPerceivedCharacters) {
    const std::string accented = "e\xCC\x81";  // e + combining acute
    // Three visible characters at width 2 give lines of two and one, although each is two scalars
    // and three bytes.
    const auto lines = KestrixText::previewLines(accented + accented + accented, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{accented + accented, accented}));
    // A flag is one character of two scalars and is never split.
    const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
    EXPECT_EQ(KestrixText::previewLines("ok" + flag + flag, 3), (std::vector<std::string>{"ok" + flag, flag}));
}
