/*
 * Finds a display name for this computer by trying several sources in turn. The machine-info text
 * is searched line by line for its key, and the value found passes through a small shell-style
 * unquoter. A missing or blank value sends control on to the system host name, and a failed or
 * empty host name to a fixed constant.
 */
#include "agents/local_host_name.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "agents/kestrix_records.h"

namespace perchlight {

namespace {

// The value of one `KEY=value` line as a shell would read it: quotes
// removed, backslash escapes resolved, unquoted text cut at a comment.
std::string unquote(std::string_view raw) {
    // Quoted and bare pieces join into one value: 'My '"PC" # desk appends "My ", then "PC", and
    // the bare space ends the loop, giving My PC.
    std::string value;
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\'') {
            const std::size_t end = raw.find('\'', i + 1);
            value.append(raw.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            if (end == std::string_view::npos) break;
            i = end + 1;
        } else if (c == '"') {
            for (++i; i < raw.size() && raw[i] != '"'; ++i) {
                // Inside double quotes a backslash is dropped only before these four characters;
                // "a\nb" keeps both the backslash and the n.
                if (raw[i] == '\\' && i + 1 < raw.size() &&
                    std::string_view("\"\\$`").find(raw[i + 1]) != std::string_view::npos)
                    ++i;
                value.push_back(raw[i]);
            }
            ++i;
        } else if (c == '\\' && i + 1 < raw.size()) {
            value.push_back(raw[i + 1]);
            i += 2;
        } else if ((c == ' ' || c == '\t')) {
            // Unquoted white space ends the value (a trailing comment follows).
            break;
        } else {
            value.push_back(c);
            ++i;
        }
    }
    return value;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::optional<std::string> prettyHostName(std::string_view machineInfo) {
    std::optional<std::string> found;
    std::istringstream lines{std::string(machineInfo)};
    std::string line;
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        found = unquote(std::string_view(line).substr(start + key.size()));  // the last assignment wins
    }
    // Checked after the loop, so a blank last assignment also hides an earlier good one.
    if (!found || isBlank(*found)) return std::nullopt;
    return found;
}

std::string localHostName() {
    std::ifstream file("/etc/machine-info");
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        if (auto pretty = prettyHostName(text.str())) return *pretty;
    }
    // The zeroed array and the length one short of its size keep the name terminated even if it is
    // cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
    return std::string(kestrixLocalMachineFallbackName);
}

}  // namespace perchlight
