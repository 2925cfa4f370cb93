#pragma once

#include <string>
#include <vector>

namespace test_support {

// Text from outside the app at its worst: every sink that takes a file or
// folder name, tool output, an account, agent or invitation text is tried
// with each of these.
struct HostileString {
    const char* name;
    std::string text;
    bool utf8;  // whether it is well-formed UTF-8
};

inline const std::vector<HostileString>& hostileStrings() {
    static const std::vector<HostileString> strings = {
        {"latin1",
         "/home/u/c\xF3"
         "dex",
         false},
        {"byte order bytes", "\xff\xfe-list", false},
        {"truncated sequence", "caf\xC3", false},
        {"surrogate", "a\xED\xA0\x80z", false},
        {"html", "<b>2.0.1</b><img src=\"x\">", true},
        {"ampersands", "Q&A with the R&D team ?pwd=abc&uname=ann &amp;", true},
        {"controls", std::string("tab\tnew\nline\r\x01\x7f") + std::string(1, '\0') + "nul", true},
        {"bidi", "\xE2\x80\xAEgnp.exe\xE2\x80\xAC \xE2\x81\xA6x\xE2\x81\xA9", true},
        {"long", std::string(64 * 1024, 'x'), true},
    };
    return strings;
}

}  // namespace test_support
