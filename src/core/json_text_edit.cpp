/*
 * Reads, sets or removes one member of a JSON object by working on its text, so that the spacing,
 * order and number spelling of the other members survive. Each public function has `layoutOf`
 * check the text and record where the members lie, then copies or splices at those offsets. The
 * offsets belong to the text they were taken from, so every edit returns a new string and the next
 * call scans again. A text that is not an object yields none from the three member functions.
 */
#include "core/json_text_edit.h"

#include <vector>

#include "core/outside_json.h"

namespace perchlight::json_text {

namespace {

// Byte offsets into the scanned text, each end one past the last character. The key's range
// includes its quotes, while `key` holds the decoded text. In `{"a": 1}` the key is 1 to 4 and the
// value 6 to 7.
struct Member {
    std::size_t keyBegin = 0;
    std::size_t keyEnd = 0;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
    std::string key;
};

// The members stand in text order, and a repeated key has an entry for each occurrence.
struct Layout {
    std::size_t open = 0;  // the object's "{"
    std::size_t close = 0;  // its "}"
    std::vector<Member> members;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// `at` is on the opening quote; returns the position after the closing one.
std::size_t skipString(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
    return at + 1;
}

// Returns the position just after the value that starts at `at`. One depth counter serves both
// bracket kinds, which is enough because the text is already known to be well formed.
std::size_t skipValue(std::string_view text, std::size_t at) {
    if (text[at] == '"') return skipString(text, at);
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            // Strings are jumped over whole, so a bracket inside one does not change the depth.
            if (c == '"') {
                at = skipString(text, at);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') --depth;
            ++at;
            if (depth == 0) break;
        }
        return at;
    }
    while (at < text.size() && !isSpace(text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
    return at;
}

// The members of the top-level object. The text is checked by the one JSON
// parser first, so the scan below only ever walks well-formed text.
std::optional<Layout> layoutOf(std::string_view text) {
    const auto parsed = outside_json::tryParse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Layout layout;
    // A UTF-8 byte order mark is stepped over but still counted in the offsets, so edits keep it.
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    at = skipSpace(text, at);
    layout.open = at;
    at = skipSpace(text, at + 1);
    while (at < text.size() && text[at] != '}') {
        Member member;
        member.keyBegin = at;
        member.keyEnd = skipString(text, at);
        member.key =
            nlohmann::json::parse(text.substr(member.keyBegin, member.keyEnd - member.keyBegin)).get<std::string>();
        at = skipSpace(text, skipSpace(text, member.keyEnd) + 1);  // past ':'
        member.valueBegin = at;
        member.valueEnd = skipValue(text, at);
        layout.members.push_back(std::move(member));
        at = skipSpace(text, layout.members.back().valueEnd);
        if (at < text.size() && text[at] == ',') at = skipSpace(text, at + 1);
    }
    layout.close = at;
    return layout;
}

// Searches from the back because the last of several equal keys is the one that counts, as in
// nlohmann's own parsing. The pointer refers into `layout`, which must outlive it.
const Member* lastMember(const Layout& layout, std::string_view key) {
    for (auto it = layout.members.rbegin(); it != layout.members.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

// What stands before a member after the comma: a line break and its
// indentation, or a space; taken from the object's own members.
std::string memberLead(std::string_view text, const Layout& layout) {
    if (layout.members.empty()) return "\n  ";
    std::size_t from = layout.open + 1;
    // With two or more members, the lead is what follows the first comma. The search starts after
    // the first value, so commas within that value are not mistaken for it.
    if (layout.members.size() > 1) from = text.find(',', layout.members[0].valueEnd) + 1;
    const std::size_t to = layout.members[layout.members.size() > 1 ? 1 : 0].keyBegin;
    const std::string lead(text.substr(from, to - from));
    // An object written without spaces still gets one: adding b to `{"a":1}` gives `{"a":1,
    // "b":2}`.
    return lead.empty() ? " " : lead;
}

std::string replaced(std::string_view text, std::size_t begin, std::size_t end, std::string_view with) {
    std::string result(text.substr(0, begin));
    result += with;
    result += text.substr(end);
    return result;
}

}  // namespace

std::optional<std::string> memberText(std::string_view objectText, std::string_view key) {
    const auto layout = layoutOf(objectText);
    if (!layout) return std::nullopt;
    const Member* member = lastMember(*layout, key);
    if (!member) return std::nullopt;
    return std::string(objectText.substr(member->valueBegin, member->valueEnd - member->valueBegin));
}

// `valueText` goes in unchanged, so it must be the text of one complete JSON value; `laidOutValue`
// makes one that suits the object's layout.
std::optional<std::string> withMember(std::string_view objectText, std::string_view key, std::string_view valueText) {
    const auto layout = layoutOf(objectText);
    if (!layout) return std::nullopt;
    if (const Member* member = lastMember(*layout, key))
        return replaced(objectText, member->valueBegin, member->valueEnd, valueText);
    const auto quotedKey = outside_json::encode(nlohmann::json(std::string(key)));
    if (!quotedKey) return std::nullopt;
    if (layout->members.empty()) {
        // Inside an empty object: one member on its own line.
        return replaced(objectText, layout->open + 1, layout->close,
                        "\n  " + *quotedKey + ": " + std::string(valueText) + "\n");
    }
    const Member& first = layout->members.front();
    // Copies the colon with the spacing around it from the first member, so `"a" : 1` leads to a
    // new member spelled the same way.
    const std::string colon(objectText.substr(first.keyEnd, first.valueBegin - first.keyEnd));
    // An empty range right after the last value makes this an insertion, and whatever stands
    // before the closing brace stays there.
    const std::size_t end = layout->members.back().valueEnd;
    return replaced(objectText, end, end,
                    "," + memberLead(objectText, *layout) + *quotedKey + colon + std::string(valueText));
}

std::optional<std::string> withoutMember(std::string_view objectText, std::string_view key) {
    const auto layout = layoutOf(objectText);
    if (!layout) return std::nullopt;
    const Member* member = lastMember(*layout, key);
    // An absent key is no failure: the text comes back as it was.
    if (!member) return std::string(objectText);
    const auto index = static_cast<std::size_t>(member - layout->members.data());
    if (layout->members.size() == 1) return replaced(objectText, layout->open + 1, layout->close, "");
    // The last member takes the comma before it; any other, the comma and
    // spacing after it, so that the next member moves into its place.
    if (index + 1 == layout->members.size())
        return replaced(objectText, layout->members[index - 1].valueEnd, member->valueEnd, "");
    // Removing b from `{"a":1, "b":2, "c":3}` cuts from b's key up to c's key and leaves `{"a":1,
    // "c":3}`.
    return replaced(objectText, member->keyBegin, layout->members[index + 1].keyBegin, "");
}

std::optional<std::string> laidOutValue(std::string_view objectText, const nlohmann::ordered_json& value) {
    const auto layout = layoutOf(objectText);
    const std::string lead = layout ? memberLead(objectText, *layout) : std::string("\n  ");
    const auto lineBreak = lead.rfind('\n');
    // Members that follow one another on a line get a compact value. `dump` throws for strings
    // that are not valid UTF-8, which becomes none.
    if (lineBreak == std::string::npos) {
        try {
            return value.dump();
        } catch (const nlohmann::json::type_error&) {
            return std::nullopt;
        }
    }
    const std::string indent = lead.substr(lineBreak + 1);
    const char unit = !indent.empty() && indent.front() == '\t' ? '\t' : ' ';
    // Spaces are taken as one level's width, so a four-space indent nests by four; tabs nest by
    // one tab however many the member has. Without any indentation, nesting uses two spaces.
    const int width = indent.empty() ? 2 : static_cast<int>(unit == '\t' ? 1 : indent.size());
    std::string text;
    try {
        text = value.dump(width, unit);
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
    // Nested lines start one level in from the member itself.
    std::string result;
    // JSON escapes line breaks inside strings, so each one met here is layout. With a two-space
    // indent, an inner line goes from two spaces to four and the closing brace from none to two.
    for (const char c : text) {
        result += c;
        if (c == '\n') result += indent;
    }
    return result;
}

}  // namespace perchlight::json_text
