/*
 * Turns raw terminal text into plain text for display: preview lines, names and labels. Each
 * public function decodes to code points, runs clean to drop escape sequences and control
 * characters, then splits, filters or joins what is left before encoding it again. The removal
 * passes build on each other, so their order inside clean matters.
 */
#include "agents/kestrix_text.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace perchlight::KestrixText {

namespace {

constexpr char32_t escape = 0x1B;
constexpr char32_t bell = 0x07;

// ESC ] then anything but BEL and ESC, ended by BEL or ESC \.
std::u32string removeOperatingSystemCommands(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == escape && i + 1 < text.size() && text[i + 1] == U']') {
            std::size_t j = i + 2;
            while (j < text.size() && text[j] != bell && text[j] != escape) ++j;
            if (j < text.size() && text[j] == bell) {
                i = j + 1;
                continue;
            }
            if (j + 1 < text.size() && text[j] == escape && text[j + 1] == U'\\') {
                i = j + 2;
                continue;
            }
        }
        // An unfinished command lands here too: only its ESC is copied and the scan resumes at
        // "]", so a missing terminator does not swallow the text after it.
        out.push_back(text[i++]);
    }
    return out;
}

// ESC [, parameter bytes 0x30–0x3F, intermediate bytes 0x20–0x2F, one final
// byte 0x40–0x7E. The three classes are disjoint, so a greedy scan decides.
std::u32string removeControlSequences(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == escape && i + 1 < text.size() && text[i + 1] == U'[') {
            std::size_t j = i + 2;
            while (j < text.size() && text[j] >= 0x30 && text[j] <= 0x3F) ++j;
            while (j < text.size() && text[j] >= 0x20 && text[j] <= 0x2F) ++j;
            // In ESC [1;31m the parameters are "1;31", there are no intermediates and "m" is the
            // final byte, so the whole sequence is skipped. Without a valid final byte it is kept
            // as text.
            if (j < text.size() && text[j] >= 0x40 && text[j] <= 0x7E) {
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// Compares the whole grapheme, so a space carrying a combining mark is not a place to break.
bool isSpaceCharacter(const std::u32string& character) { return character == U" "; }

bool isHorizontalSpaceCharacter(const std::u32string& character) {
    return character.size() == 1 && unicode::isHorizontalSpace(character[0]);
}

std::u32string joined(const std::vector<std::u32string>& characters, std::size_t from, std::size_t to) {
    std::u32string out;
    for (std::size_t i = from; i < to; ++i) out += characters[i];
    return out;
}

// Splits a line of graphemes into pieces of at most `width`. It needs a width of at least 1 and a
// line with no leading space; otherwise a pass could cut nothing off the front.
void wrap(std::vector<std::u32string> line, std::size_t width, std::vector<std::string>& out) {
    auto trimCharacters = [](std::vector<std::u32string>& characters) {
        auto first = std::find_if_not(characters.begin(), characters.end(), isHorizontalSpaceCharacter);
        characters.erase(characters.begin(), first);
        while (!characters.empty() && isHorizontalSpaceCharacter(characters.back())) characters.pop_back();
    };
    while (!line.empty()) {
        if (line.size() <= width) {
            out.push_back(unicode::encode(joined(line, 0, line.size())));
            return;
        }
        // Only the first `width` characters are searched for a break.
        std::size_t breakAt = width;
        // Searches backwards for the last space that fits. "hello big world" at width 9 gives
        // "hello", as the space at index 9 is out of range, and then "big world". With no space in
        // range the word is cut at `width`.
        for (std::size_t i = width; i-- > 0;) {
            if (isSpaceCharacter(line[i])) {
                breakAt = i;
                break;
            }
        }
        out.push_back(unicode::encode(joined(line, 0, breakAt)));
        line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(breakAt));
        // Removes the space the line was broken at, so the next piece starts with a visible
        // character and the next break can't fall at 0.
        trimCharacters(line);
    }
}

bool contains(std::u32string_view text, std::u32string_view part) {
    return text.find(part) != std::u32string_view::npos;
}
bool startsWith(std::u32string_view text, std::u32string_view part) { return text.substr(0, part.size()) == part; }

}  // namespace

std::u32string clean(std::u32string_view text) {
    // Sequences must go while their ESC is still there. If control characters were erased first,
    // ESC [31m would leave "[31m" in the text.
    std::u32string out = removeControlSequences(removeOperatingSystemCommands(text));
    std::erase_if(out, [](char32_t c) { return c != U'\t' && c != U'\n' && unicode::isControlOrFormat(c); });
    return out;
}

std::string clean(std::string_view text) { return unicode::encode(clean(unicode::decode(text))); }

std::vector<std::string> previewLines(std::string_view text, int columns) {
    // Zero or negative columns become 1, the smallest width `wrap` can make progress with.
    const std::size_t width = columns < 1 ? 1 : static_cast<std::size_t>(columns);
    const std::u32string cleaned = clean(unicode::decode(text));
    std::vector<std::string> out;
    for (auto line : unicode::split(cleaned, unicode::isLineBreak)) {
        // Trimmed before the tests below, so indented prompts still match by their beginning.
        line = unicode::trimmed(line, unicode::isHorizontalSpace);
        if (line.empty()) continue;
        // Drops lines without a letter or number, such as rulers and box borders.
        if (std::none_of(line.begin(), line.end(), unicode::isLetterOrNumber)) continue;
        if (contains(line, U"? for shortcuts") || contains(line, U"context left")) continue;
        if (startsWith(line, U"Esc to cancel") || startsWith(line, U"Press enter to confirm")) continue;
        // Width counts graphemes, so a letter and its combining marks take one place and are never
        // split apart.
        wrap(unicode::graphemes(line), width, out);
    }
    return out;
}

// Collapses each run of white space, line breaks included, to one space and drops it at the ends:
// "  my \t agent " becomes "my agent". The result is cut to 200 graphemes and may be empty.
std::string normalisedName(std::string_view name) {
    const std::u32string cleaned = clean(unicode::decode(name));
    std::u32string joinedWords;
    for (const auto word : unicode::split(cleaned, unicode::isWhiteSpace)) {
        if (word.empty()) continue;
        if (!joinedWords.empty()) joinedWords.push_back(U' ');
        joinedWords += word;
    }
    return unicode::prefixGraphemes(unicode::encode(joinedWords), 200);
}

// Joins the non-empty lines with one space but keeps the spacing inside a line, unlike
// normalisedName: "a  b\nc" becomes "a  b c". Nothing left gives nullopt, so a caller can choose a
// fallback.
std::optional<std::string> singleLineLabel(std::string_view label) {
    const std::u32string cleaned = clean(unicode::decode(label));
    std::u32string joinedLines;
    for (const auto line : unicode::split(cleaned, unicode::isLineBreak)) {
        if (line.empty()) continue;
        if (!joinedLines.empty()) joinedLines.push_back(U' ');
        joinedLines += line;
    }
    // Trimming waits until after the join because a line of spaces alone is not empty and still
    // adds to the ends.
    const auto result = unicode::trimmed(joinedLines, unicode::isWhiteSpace);
    if (result.empty()) return std::nullopt;
    return unicode::encode(result);
}

}  // namespace perchlight::KestrixText
