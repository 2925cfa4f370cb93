#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace perchlight {

// The settings file's text, read and edited line by line, in the INI form
// Qt's settings reader and writer use ([General], key=value, backslash
// escapes, "quoted" values, a backslash at a line's end continuing it).
//
// Reading is tolerant: every line that is a key of the general section (the
// lines before any header, under [General], or under a header that is not
// well formed) is read whatever stands around it: notes in any encoding,
// foreign sections, unknown keys, broken lines, a truncated last line. A key
// whose value holds bytes that are not UTF-8 is known but has no value, so
// that its reader falls back to its default.
//
// Editing changes only the lines of the keys set or removed; every other
// line, including those that could not be read, is written back byte for
// byte. A key set again replaces its line in place; a new key goes after
// the general section's last line.
//
// Plain value type: no threads, no I/O, nothing thrown but std::bad_alloc.
// Every loop is bounded by the text's length.
class SettingsFileText {
public:
    SettingsFileText() = default;
    explicit SettingsFileText(std::string_view bytes);

    // Keys read with a value that decodes as UTF-8 text, and their values.
    const std::map<std::string, std::string>& values() const { return values_; }
    // Keys whose value could not be decoded (their line stays as it is).
    const std::vector<std::string>& undecodableKeys() const { return undecodable_; }
    // True when the text holds lines that are neither blank, a comment, the
    // [General] header nor a key that was read: notes, foreign sections,
    // broken lines. Such lines are kept by `text()`.
    bool hasLinesNotRead() const { return linesNotRead_ > 0; }

    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);

    // The file's text with the edits made.
    std::string text() const;

    // One key=value line as Qt's writer makes it; a key or value that is not
    // UTF-8 is the caller's to refuse beforehand.
    static std::string encodeLine(const std::string& key, const std::string& value);

private:
    struct Entry {
        std::vector<std::string> lines;  // physical lines without their line break; one but for continued values
        std::string key;  // empty: not a key of the general section
        bool general = false;  // in the general section (a key's place or the [General] header)
    };

    std::vector<Entry> entries_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> undecodable_;
    std::size_t linesNotRead_ = 0;
    bool endsWithLineBreak_ = true;
};

}  // namespace perchlight
