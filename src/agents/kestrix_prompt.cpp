/*
 * Decides from the text of a terminal screen whether an agent's input prompt is empty, and checks
 * the text of replies. The screen is held as two matching lists of lines: the cleaned one is
 * compared as text, while the raw one still has the escape sequences that tell a dim placeholder
 * from typed text. The search goes from the bottom up to the nearest prompt marker, and every line
 * below it must then be recognised chrome. Whatever fits no known pattern counts as not empty.
 */
#include "agents/kestrix_prompt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include <QRegularExpression>
#include <QString>

#include "agents/kestrix_error.h"
#include "agents/kestrix_text.h"
#include "core/unicode_text.h"

namespace perchlight::KestrixPrompt {

namespace {

constexpr std::u32string_view codexMarker = U"\u203A";  // ›
constexpr std::u32string_view claudeMarker = U"\u276F";  // ❯
constexpr std::u32string_view codexPlaceholder = U"\u203A Ask Codex to do anything";

// Looked for anywhere in a line and with exact case, so containing one of these is enough to make
// the line chrome.
constexpr std::array<std::u32string_view, 5> footerMarkers = {
    U"? for shortcuts", U"context left", U"shift+tab to cycle", U"bypass permissions", U"accept edits on"};

bool isRuleCharacter(char32_t c) { return c == U'\u2500' || c == U'\u2501' || c == U'-' || c == U' '; }

// Matches, for example, "codex · ~/src · Context 87% left" in any letter case. The anchors make
// the whole line follow this form, so a sentence that merely mentions the context is not taken for
// chrome.
bool matchesCodexStatusLine(std::u32string_view line) {
    // Each thread keeps its own compiled copy, so matching shares nothing.
    thread_local const QRegularExpression pattern(
        QStringLiteral(u"^(?:gpt-[^\u00B7]+|codex[^\u00B7]*|o[134][^\u00B7]*) \u00B7 .+ \u00B7 "
                       u"Context (?:100|[0-9]{1,2})% left$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUcs4(line.data(), static_cast<qsizetype>(line.size()));
    return pattern.match(text).hasMatch();
}

bool isFooter(std::u32string_view line, std::string_view provider) {
    if (line.empty()) return true;
    if (std::all_of(line.begin(), line.end(), isRuleCharacter)) return true;
    for (const auto marker : footerMarkers)
        if (line.find(marker) != std::u32string_view::npos) return true;
    return provider == "codex" && matchesCodexStatusLine(line);
}

// A decimal field of a rendition; empty or too long for 64 bits reads as 0.
std::int64_t renditionCode(std::string_view field) {
    // Sub-parameters after a colon are ignored: "4:3" reads as 4.
    const auto colon = field.find(':');
    const std::string_view digits = field.substr(0, colon);
    std::int64_t code = 0;
    if (digits.empty()) return 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return code;
}

// Applies one select-graphic-rendition parameter text to the dim flag.
// Colour arguments (38;5;n, 38;2;r;g;b and the same for 48 and 58) are
// skipped so that a 2 among them is not taken for "faint".
bool applyRendition(std::string_view parameters, bool dim) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // An empty parameter text still yields one empty field, which reads as 0, so ESC[m clears the
    // flag just as ESC[0m does.
    while (true) {
        const auto semicolon = parameters.find(';', start);
        fields.push_back(
            parameters.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start));
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto code = renditionCode(fields[i]);
        if (code == 2) {
            dim = true;
        } else if (code == 0 || code == 22) {
            dim = false;
        } else if ((code == 38 || code == 48 || code == 58) && fields[i].find(':') == std::string_view::npos) {
            // For "38;5;2" i goes from 0 to 2 and the loop then steps past the colour number. For
            // "38;2;10;20;30" it goes from 0 to 4, the last colour value. The colon form "38:5:2"
            // holds its arguments in one field, so nothing needs skipping.
            if (i + 1 < fields.size() && fields[i + 1] == "5") i += 2;
            else if (i + 1 < fields.size() && fields[i + 1] == "2") i += 4;
        }
    }
    return dim;
}

struct Rendition {
    std::size_t start;  // of ESC
    std::size_t end;  // after "m"
    std::string parameters;
};

// Every ESC [ <digits ; :> m in the line, in order.
std::vector<Rendition> renditions(std::u32string_view line) {
    std::vector<Rendition> found;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != 0x1B || line[i + 1] != U'[') continue;
        std::size_t j = i + 2;
        std::string parameters;
        while (j < line.size() && ((line[j] >= U'0' && line[j] <= U'9') || line[j] == U';' || line[j] == U':'))
            parameters.push_back(static_cast<char>(line[j++]));
        if (j < line.size() && line[j] == U'm') {
            found.push_back({i, j + 1, std::move(parameters)});
            // Resumes at the "m", which the loop's own step then passes. A sequence with another
            // ending is not recorded.
            i = j;
        }
    }
    return found;
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::u32string_view text, std::u32string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isWhiteSpaceCharacter(const std::u32string& character) {
    return !character.empty() && unicode::isWhiteSpace(character.front());
}

}  // namespace

// Walks the stretches of text between renditions and carries the dim flag from one to the next. In
// "› ", ESC[2m, "Ask", ESC[22m the marker is found first, then "Ask" is seen while dim is set, so
// the answer is true. One undimmed visible character after the marker makes it false.
bool isDimPlaceholder(std::string_view rawLine) {
    const std::u32string line = unicode::decode(rawLine);
    const auto matches = renditions(line);
    bool dim = false;
    bool markerSeen = false;
    bool textSeen = false;
    std::size_t segmentStart = 0;
    // The extra round, with index equal to the number of renditions, covers the text after the
    // last one.
    for (std::size_t index = 0; index <= matches.size(); ++index) {
        const std::size_t segmentEnd = index < matches.size() ? matches[index].start : line.size();
        const std::u32string segment =
            KestrixText::clean(std::u32string_view(line).substr(segmentStart, segmentEnd - segmentStart));
        for (const auto& character : unicode::graphemes(segment)) {
            if (!markerSeen) {
                if (character == codexMarker) markerSeen = true;
                continue;
            }
            if (isWhiteSpaceCharacter(character)) continue;
            textSeen = true;
            if (!dim) return false;
        }
        if (index < matches.size()) {
            dim = applyRendition(matches[index].parameters, dim);
            segmentStart = matches[index].end;
        }
    }
    // Still false when the marker never appeared or only white space followed it.
    return textSeen;
}

bool isFooterLine(std::string_view line, std::string_view provider) {
    return isFooter(unicode::decode(line), provider);
}

bool isEmptyComposer(std::string_view screen, const std::optional<std::string>& provider) {
    if (!provider || (*provider != "codex" && *provider != "claude")) return false;
    const bool codex = *provider == "codex";
    const std::u32string raw = unicode::decode(screen);
    const auto isLineFeed = [](char32_t c) { return c == U'\n'; };
    // Splitting raw and cleaned text by the same rule lets one index address the same screen line
    // in both.
    const auto rawLines = unicode::split(raw, isLineFeed);
    const std::u32string cleaned = KestrixText::clean(std::u32string_view(raw));
    auto cleanLines = unicode::split(cleaned, isLineFeed);
    for (auto& line : cleanLines) line = unicode::trimmed(line, unicode::isHorizontalSpace);
    // A sequence that spanned a line feed was removed: the lines no longer pair up.
    if (rawLines.size() != cleanLines.size()) return false;

    const std::u32string_view marker = codex ? codexMarker : claudeMarker;
    std::size_t promptIndex = cleanLines.size();
    // The lowest marker decides, because earlier prompts can still stand higher on the screen. An
    // unsent draft there gives false even if an older prompt above it is empty.
    for (std::size_t i = cleanLines.size(); i-- > 0;) {
        if (startsWith(cleanLines[i], marker)) {
            promptIndex = i;
            break;
        }
    }
    if (promptIndex == cleanLines.size()) return false;

    const auto prompt = cleanLines[promptIndex];
    // The placeholder wording alone proves nothing, since a user could type it; the dim drawing
    // tells them apart. For Claude only the bare marker counts.
    const bool empty = prompt == marker || (codex && prompt == codexPlaceholder &&
                                            isDimPlaceholder(unicode::encode(rawLines[promptIndex])));
    if (!empty) return false;
    for (std::size_t i = promptIndex + 1; i < cleanLines.size(); ++i)
        if (!isFooter(cleanLines[i], *provider)) return false;
    return true;
}

std::string validateReply(std::string_view text) {
    const std::u32string characters = unicode::decode(text);
    const auto trimmed = unicode::trimmed(std::u32string_view(characters), unicode::isWhiteSpace);
    if (trimmed.empty()) throw KestrixError(KestrixError::invalidReply);
    const bool hasControl = std::any_of(trimmed.begin(), trimmed.end(), [](char32_t c) {
        return c != U'\t' && c != U'\n' && unicode::isControlOrFormat(c);
    });
    if (hasControl) throw KestrixError(KestrixError::invalidReply);
    std::string result = unicode::encode(trimmed);
    // Counted after trimming and in graphemes, so "e" with a combining accent counts once. Exactly
    // 8000 is accepted.
    if (unicode::graphemeCount(result) > longestReply) throw KestrixError(KestrixError::invalidReply);
    return result;
}

}  // namespace perchlight::KestrixPrompt
