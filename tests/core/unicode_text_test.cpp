/*
 * Checks the text helpers: cutting into graphemes, case mapping, character classes, UTF-8 decoding
 * and trimming. Most checks are tables of input and expected result, and several compare two
 * routes to the same answer, such as counting against splitting or the white-space test against
 * ICU. Ill-formed bytes run through all of it: decoding turns them into U+FFFD, while trimming
 * leaves them as they are.
 */
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include "core/unicode_text.h"

using namespace perchlight;

namespace {

struct GraphemeCase {
    const char* name;
    // UTF-8 bytes, which need not be valid; the count is of characters as a reader sees them,
    // neither bytes nor code points.
    std::string text;
    std::size_t count;
};

// Regional indicators pair up from the left, so three make one flag and a lone one, and four make
// two flags. A control character ends a grapheme on both sides, which is why a mark after a tab
// stands alone; CR followed by LF is the one pair of controls kept together.
const GraphemeCase graphemeCases[] = {
    {"empty", "", 0},
    {"letters", "ab", 2},
    {"combining acute", "e\u0301", 1},
    {"two combining marks", "a\u0301\u0323b", 2},
    {"skin tone", "\U0001F44D\U0001F3FD", 1},
    {"family ZWJ sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
    {"rainbow flag", "\U0001F3F3\uFE0F\u200D\U0001F308", 1},
    {"one flag", "\U0001F1E9\U0001F1EA", 1},
    {"flag and a lone indicator", "\U0001F1E9\U0001F1EA\U0001F1EB", 2},
    {"two flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
    {"CR LF", "\r\n", 1},
    {"LF CR", "\n\r", 2},
    {"mark after a control stands alone", "\t\u0301", 2},
    {"Hangul syllable from jamo", "\u1100\u1161\u11A8", 1},
    {"invalid byte", "\xFF", 1},
};

}  // namespace

TEST(UnicodeTextTest, GraphemesCountAndCutWithoutSplittingACharacter) {
    for (const auto& c : graphemeCases) {
        // The count taken from bytes must agree with the number of pieces split from the decoded
        // text.
        EXPECT_EQ(unicode::graphemeCount(c.text), c.count) << c.name;
        EXPECT_EQ(unicode::graphemes(unicode::decode(c.text)).size(), c.count) << c.name;
        // Keeping every character returns the text; one fewer drops exactly the last.
        EXPECT_EQ(unicode::prefixGraphemes(c.text, c.count), c.text) << c.name;
        // The empty text has no shorter prefix, and count - 1 would wrap round, as the count is
        // unsigned.
        if (c.count > 0) {
            const std::string shorter = unicode::prefixGraphemes(c.text, c.count - 1);
            EXPECT_EQ(unicode::graphemeCount(shorter), c.count - 1) << c.name;
            // The shorter text must be the same bytes as the start of the original, not merely as
            // many characters.
            EXPECT_EQ(c.text.compare(0, shorter.size(), shorter), 0) << c.name;
        }
    }
    // Plain ASCII, counted without the rules, counts as the rules have it.
    std::string ascii;
    // All 128 ASCII characters, NUL included; appending them one at a time keeps the NUL, which a
    // C string would end at.
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    // The second text tests CR LF pairing in mixed runs: CR, CR LF, LF, CR LF, CR make five
    // graphemes out of seven bytes.
    for (const std::string& text : {ascii, std::string("\r\r\n\n\r\n\r"), std::string("a\r\nb \t\n")})
        EXPECT_EQ(unicode::graphemeCount(text), unicode::graphemes(unicode::decode(text)).size());
    // Two characters are three code points here, since the accent goes with its e.
    EXPECT_EQ(unicode::prefixGraphemes("ae\u0301z", 2), "ae\u0301");
    const auto pieces = unicode::graphemes(U"e\u0301\U0001F1E9\U0001F1EA!");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], U"e\u0301");
    EXPECT_EQ(pieces[1], U"\U0001F1E9\U0001F1EA");
    EXPECT_EQ(pieces[2], U"!");
}

TEST(UnicodeTextTest, FullCaseMappingIsLanguageNeutral) {
    // Only pairs that map both ways, as the loop checks each in both directions. One-way mappings,
    // and those that change the length, follow separately.
    const std::pair<const char*, const char*> pairs[] = {
        {"A", "a"}, {"É", "é"}, {"Ÿ", "ÿ"},   {"Ł", "ł"}, {"Ω", "ω"}, {"Ж", "ж"}, {"Ё", "ё"},
        {"Ա", "ա"}, {"Ẁ", "ẁ"}, {"Ｑ", "ｑ"}, {"1", "1"}, {"€", "€"}, {"Ⴀ", "ⴀ"}, {"𐐀", "𐐨"},
    };
    for (const auto& [upper, lower] : pairs) {
        EXPECT_EQ(unicode::lower(upper), lower) << upper;
        EXPECT_EQ(unicode::upper(lower), upper) << lower;
    }
    // One code point becomes two, so a result may be longer than its input and cannot be written
    // in place.
    EXPECT_EQ(unicode::lower("İ"), "i\u0307");
    EXPECT_EQ(unicode::upper("i"), "I");  // not the Turkish dotted capital
    EXPECT_EQ(unicode::upper("ß"), "SS");
    EXPECT_EQ(unicode::upper("straße"), "STRASSE");
    // Final sigma has the same capital as the ordinary one, so it cannot be got back from Σ.
    EXPECT_EQ(unicode::upper("ς"), "Σ");
    EXPECT_EQ(unicode::upper("ﬁ"), "FI");
}

TEST(UnicodeTextTest, CharacterClasses) {
    struct Case {
        char32_t c;
        // The classes overlap: a tab is control, white space and horizontal space at once, and a
        // line feed is a line break in place of horizontal space.
        bool controlOrFormat, whiteSpace, horizontalSpace, lineBreak, letterOrNumber;
    };
    // In these rows a line break or horizontal space is also white space, and none is both. U+2028
    // and U+2029 break lines without counting as control or format, so testing for controls alone
    // would let them through.
    const Case cases[] = {
        {U'a', false, false, false, false, true},
        {U'7', false, false, false, false, true},
        {0x00BD, false, false, false, false, true},  // ½ (No)
        {0x0663, false, false, false, false, true},  // Arabic-Indic three
        {0x4E2D, false, false, false, false, true},  // 中
        {U'_', false, false, false, false, false},
        {0x0301, false, false, false, false, false},  // a combining mark
        {0x03, true, false, false, false, false},
        {0x7F, true, false, false, false, false},
        {0x9B, true, false, false, false, false},  // C1 control
        {U'\t', true, true, true, false, false},
        {U'\n', true, true, false, true, false},
        {U'\r', true, true, false, true, false},
        {0x85, true, true, false, true, false},  // NEL
        {0x2028, false, true, false, true, false},  // line separator
        {0x2029, false, true, false, true, false},
        {U' ', false, true, true, false, false},
        {0xA0, false, true, true, false, false},
        {0x1680, false, true, true, false, false},
        {0x2000, false, true, true, false, false},
        {0x200A, false, true, true, false, false},
        {0x202F, false, true, true, false, false},
        {0x205F, false, true, true, false, false},
        {0x3000, false, true, true, false, false},
        {0x200B, true, false, false, false, false},  // zero-width space is a format character
        {0x200E, true, false, false, false, false},  // left-to-right mark
        {0x202E, true, false, false, false, false},  // right-to-left override
        {0x2066, true, false, false, false, false},  // left-to-right isolate
        {0xFEFF, true, false, false, false, false},
        {0xE0041, true, false, false, false, false},  // tag letter
        {0xAD, true, false, false, false, false},  // soft hyphen
    };
    for (const auto& c : cases) {
        // Cast so that a failure prints the code point as a hexadecimal number.
        EXPECT_EQ(unicode::isControlOrFormat(c.c), c.controlOrFormat) << std::hex << unsigned(c.c);
        EXPECT_EQ(unicode::isWhiteSpace(c.c), c.whiteSpace) << std::hex << unsigned(c.c);
        EXPECT_EQ(unicode::isHorizontalSpace(c.c), c.horizontalSpace) << std::hex << unsigned(c.c);
        EXPECT_EQ(unicode::isLineBreak(c.c), c.lineBreak) << std::hex << unsigned(c.c);
        EXPECT_EQ(unicode::isLetterOrNumber(c.c), c.letterOrNumber) << std::hex << unsigned(c.c);
    }
}

TEST(UnicodeTextTest, Utf8DecodingAndValidation) {
    // One character each of one, two, three and four bytes.
    const std::string text = "a\u00E9\u20AC\U0001F600";
    EXPECT_TRUE(unicode::isValidUtf8(text));
    EXPECT_EQ(unicode::decode(text), U"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(unicode::encode(unicode::decode(text)), text);

    // Each maximal ill-formed part reads as one U+FFFD.
    const std::pair<std::string, std::u32string> invalid[] = {
        {"\xC3", U"\uFFFD"},  // truncated
        {"\xE2\x82", U"\uFFFD"},  // truncated three-byte sequence
        {"\xE2\x82x", U"\uFFFDx"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},  // overlong NUL
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\x80z", U"\uFFFDz"},  // stray continuation byte
        {"\xFF", U"\uFFFD"},
    };
    // E2 82 could still begin a valid character, so the two bytes give one U+FFFD. ED cannot be
    // followed by A0, so in ED A0 80 each byte fails by itself and gives its own, three in all.
    for (const auto& [bytes, decoded] : invalid) {
        EXPECT_FALSE(unicode::isValidUtf8(bytes)) << testing::PrintToString(bytes);
        EXPECT_EQ(unicode::decode(bytes), decoded) << testing::PrintToString(bytes);
    }
    // Surrogates and values above U+10FFFF have no UTF-8 form, so the encoder replaces them as
    // well.
    EXPECT_EQ(unicode::encode(std::u32string{0xD800, U'a', 0x110000}), "\uFFFDa\uFFFD");
    // Case mapping does not keep invalid bytes: they come out as U+FFFD.
    EXPECT_EQ(unicode::upper("a\xFF"), "A\uFFFD");
}

TEST(UnicodeTextTest, WhiteSpaceIsTheUnicodeProperty) {
    // Kept as a table, without ICU, for the status-line mode's sake.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        // Runs over every code point, surrogates included. ASSERT stops at the first difference,
        // where EXPECT could report a great many.
        ASSERT_EQ(unicode::isWhiteSpace(static_cast<char32_t>(c)), u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0)
            << std::hex << c;
    }
}

TEST(UnicodeTextTest, TrimmingWhiteSpaceKeepsInvalidBytes) {
    // Only a complete, shortest-form white-space sequence is cut from either end. Bytes that
    // merely resemble part of one stay, so the result is always a slice of the input and not a
    // decoded and re-encoded copy.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\u3000 25 \u2028", "25"},
        {"\u1680\u2000a b\u202F\u205F", "a b"},
        {"\u200Bx", "\u200Bx"},  // a zero-width space is not white space
        {" \xFF ", "\xFF"},
        {"\xE2\x80 ", "\xE2\x80"},  // a cut-off sequence before the space stays whole
        {"\xC0\xA0x\xE0\x80\xA0", "\xC0\xA0x\xE0\x80\xA0"},  // overlong spaces are not spaces
        {"\xC2\xA0\xC2\x85x\xE1\x9A\x80", "x"},  // no-break space, next line, ogham mark
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(unicode::trimmedWhiteSpace(text), trimmed) << testing::PrintToString(text);
    }
    // The general form works on code points and takes the test for what to cut; the space inside
    // the text would also be lost if it filtered instead of trimming.
    EXPECT_EQ(unicode::trimmed(U"\t a \t", unicode::isHorizontalSpace), U"a");
}
