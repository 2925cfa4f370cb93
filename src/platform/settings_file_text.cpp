#include "platform/settings_file_text.h"

#include <algorithm>
#include <optional>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

std::string_view trimIniSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

int settingsHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isPlainKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// UTF-16 code units to UTF-8; nullopt for a lone surrogate.
std::optional<std::string> settingsUtf16ToUtf8(const std::u16string& units) {
    std::u32string points;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            points.push_back(unit);
        }
    }
    return unicode::encode(points);
}

// A key as Qt's writer escapes it: letters, digits, "_", "-", "." as they
// are, every other UTF-16 unit as %XX or %UXXXX. Anything else (a "\" that
// names a subgroup, spaces, quotes, other bytes) is not one of our keys.
std::optional<std::string> decodeIniKey(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (isPlainKeyCharacter(c)) {
            units.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        if (c != '%') return std::nullopt;
        const bool wide = i + 1 < text.size() && text[i + 1] == 'U';
        const std::size_t digits = wide ? 4 : 2;
        const std::size_t first = i + (wide ? 2 : 1);
        if (first + digits > text.size()) return std::nullopt;
        unsigned unit = 0;
        for (std::size_t d = 0; d < digits; ++d) {
            const int value = settingsHexDigit(text[first + d]);
            if (value < 0) return std::nullopt;
            unit = unit * 16 + static_cast<unsigned>(value);
        }
        units.push_back(static_cast<char16_t>(unit));
        i = first + digits;
    }
    return settingsUtf16ToUtf8(units);
}

void appendCodePoint(std::string& out, char32_t point) { out += unicode::encode(std::u32string(1, point)); }

// A value as Qt's reader unescapes it (quotes, backslash escapes, "@@" for a
// leading "@"), except that a comma is always part of the text: our values
// are single texts, never lists. Nullopt when the result is not UTF-8 or an
// escape names no character.
std::optional<std::string> decodeIniValue(std::string_view raw) {
    raw = trimIniSpace(raw);
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i++];
        if (c == '"') continue;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i >= raw.size()) break;  // a lone backslash at the end stands for nothing
        const char escape = raw[i++];
        switch (escape) {
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        case 'x': {
            char32_t point = 0;
            std::size_t digits = 0;
            for (; i < raw.size() && digits < 6 && settingsHexDigit(raw[i]) >= 0; ++i, ++digits)
                point = point * 16 + static_cast<char32_t>(settingsHexDigit(raw[i]));
            if (digits == 0 || point > 0xFFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
            appendCodePoint(out, point);
            break;
        }
        default:
            if (escape >= '0' && escape <= '7') {
                char32_t point = static_cast<char32_t>(escape - '0');
                for (std::size_t digits = 1; i < raw.size() && digits < 3 && raw[i] >= '0' && raw[i] <= '7';
                     ++i, ++digits)
                    point = point * 8 + static_cast<char32_t>(raw[i] - '0');
                appendCodePoint(out, point);
            } else {
                out.push_back(escape);  // \" \\ \' \? and anything unknown stand for themselves
            }
        }
    }
    if (out.starts_with("@@")) out.erase(0, 1);
    if (!unicode::isValidUtf8(out)) return std::nullopt;
    return out;
}

// "[name]" with a name made of key characters; nullopt for anything else.
std::optional<std::string> wellFormedSectionName(std::string_view line) {
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return decodeIniKey(line.substr(1, line.size() - 2));
}

bool endsInContinuation(std::string_view line) {
    std::size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
    return backslashes % 2 == 1;
}

// The raw value of a key's lines: each continuation's backslash dropped and
// the next line joined on. A continuation left open at the end of the file
// ends there, so that a line added after it later changes nothing.
std::string joinedIniValue(const std::vector<std::string>& lines) {
    const std::string_view first = lines.front();
    std::string raw(first.substr(first.find('=') + 1));
    for (std::size_t l = 1; l < lines.size(); ++l) {
        raw = std::string(trimIniSpace(raw));
        raw.pop_back();
        raw += trimIniSpace(lines[l]);
    }
    if (endsInContinuation(trimIniSpace(raw))) {
        raw = std::string(trimIniSpace(raw));
        raw.pop_back();
    }
    return raw;
}

const char* const settingsHexUpper = "0123456789ABCDEF";
const char* const settingsHexLower = "0123456789abcdef";

std::string encodeIniKey(const std::string& key) {
    std::string out;
    for (const char32_t point : unicode::decode(key)) {
        std::u16string units;
        if (point > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(point));
        }
        for (const char16_t unit : units) {
            if (unit < 0x80 && isPlainKeyCharacter(static_cast<char>(unit))) {
                out.push_back(static_cast<char>(unit));
            } else if (unit <= 0xFF) {
                out += {'%', settingsHexUpper[unit >> 4], settingsHexUpper[unit & 0xF]};
            } else {
                out += "%U";
                for (int shift = 12; shift >= 0; shift -= 4) out.push_back(settingsHexUpper[(unit >> shift) & 0xF]);
            }
        }
    }
    return out;
}

void appendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    if (byte >= 16) out.push_back(settingsHexLower[byte >> 4]);
    out.push_back(settingsHexLower[byte & 0xF]);
}

std::string encodeIniValue(const std::string& value) {
    std::string out = value.starts_with('@') ? "@" : "";
    bool needsQuotes = false;
    bool escapeNextIfHex = false;  // so that "\0" or "\x1" is not read on into a following digit
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfHex && settingsHexDigit(c) >= 0) {
            appendHexEscape(out, byte);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out.push_back('\\');
            out.push_back(c);
            break;
        default:
            if (byte <= 0x1F) {
                appendHexEscape(out, byte);
                escapeNextIfHex = true;
            } else {
                out.push_back(c);
            }
        }
    }
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
    return out;
}

}  // namespace

std::string SettingsFileText::encodeLine(const std::string& key, const std::string& value) {
    return encodeIniKey(key) + '=' + encodeIniValue(value);
}

SettingsFileText::SettingsFileText(std::string_view bytes) {
    if (bytes.empty()) return;
    endsWithLineBreak_ = bytes.back() == '\n';
    std::vector<std::string_view> physical;
    for (std::size_t start = 0; start < bytes.size();) {
        const auto lineBreak = bytes.find('\n', start);
        if (lineBreak == std::string_view::npos) {
            physical.push_back(bytes.substr(start));
            break;
        }
        physical.push_back(bytes.substr(start, lineBreak - start));
        start = lineBreak + 1;
    }
    bool inGeneral = true;  // keys before any header are Qt's general section
    std::map<std::string, std::size_t> lastEntryOfKey;
    for (std::size_t i = 0; i < physical.size();) {
        Entry entry;
        entry.lines.emplace_back(physical[i]);
        const std::string_view line = trimIniSpace(physical[i]);
        ++i;
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            entries_.push_back(std::move(entry));
            continue;
        }
        if (line.front() == '[') {
            // A header that is not well formed names no section: the keys
            // under it stay in the section before, as a note would.
            if (const auto name = wellFormedSectionName(line)) inGeneral = *name == "General";
            if (inGeneral && wellFormedSectionName(line)) entry.general = true;
            else ++linesNotRead_;
            entries_.push_back(std::move(entry));
            continue;
        }
        const auto equals = line.find('=');
        const auto key = inGeneral && equals != std::string_view::npos
                             ? decodeIniKey(trimIniSpace(line.substr(0, equals)))
                             : std::nullopt;
        if (!key) {
            ++linesNotRead_;
            entries_.push_back(std::move(entry));
            continue;
        }
        std::string raw(line.substr(equals + 1));
        while (endsInContinuation(trimIniSpace(raw)) && i < physical.size()) {
            raw = std::string(trimIniSpace(raw));
            raw.pop_back();
            entry.lines.emplace_back(physical[i]);
            raw += trimIniSpace(physical[i]);
            ++i;
        }
        entry.key = *key;
        entry.general = true;
        lastEntryOfKey[*key] = entries_.size();
        entries_.push_back(std::move(entry));
    }
    // The last line of a key counts, as with Qt's reader; earlier ones stay in the text.
    for (const auto& [key, index] : lastEntryOfKey) {
        if (auto value = decodeIniValue(joinedIniValue(entries_[index].lines))) values_.emplace(key, std::move(*value));
        else undecodable_.push_back(key);
    }
}

void SettingsFileText::set(const std::string& key, const std::string& value) {
    std::string line = encodeLine(key, value);
    values_[key] = value;
    std::erase(undecodable_, key);
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].key != key) continue;
        entries_[i].lines = {std::move(line)};
        if (i + 1 == entries_.size()) endsWithLineBreak_ = true;
        return;
    }
    Entry entry{{std::move(line)}, key, true};
    const auto anchor = std::find_if(entries_.rbegin(), entries_.rend(), [](const Entry& e) { return e.general; });
    if (anchor == entries_.rend()) {
        entries_.push_back(Entry{{"[General]"}, {}, true});
        entries_.push_back(std::move(entry));
        endsWithLineBreak_ = true;
        return;
    }
    if (anchor == entries_.rbegin()) endsWithLineBreak_ = true;
    // A key whose last line ends in a continuation (possible only at the end
    // of the file) would read on into the new line: an empty line ends it.
    if (!anchor->key.empty() && endsInContinuation(trimIniSpace(anchor->lines.back()))) anchor->lines.emplace_back();
    entries_.insert(anchor.base(), std::move(entry));
}

void SettingsFileText::remove(const std::string& key) {
    std::erase_if(entries_, [&key](const Entry& e) { return e.key == key; });
    values_.erase(key);
    std::erase(undecodable_, key);
}

std::string SettingsFileText::text() const {
    std::string out;
    bool first = true;
    for (const Entry& entry : entries_) {
        for (const std::string& line : entry.lines) {
            if (!first) out.push_back('\n');
            out += line;
            first = false;
        }
    }
    if (!first && endsWithLineBreak_) out.push_back('\n');
    return out;
}

}  // namespace perchlight
