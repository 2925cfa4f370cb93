// The user's addresses as texts, apart from the settings' reads and the
// folder chooser (Qt Widgets): the iCalendar readers of both stores use them.
#include "calendardata/calendar_user_addresses.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace perchlight {

std::string withoutMailto(std::string address) {
    if (address.size() >= 7) {
        std::string scheme = address.substr(0, 7);
        for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (scheme == "mailto:") address.erase(0, 7);
    }
    return address;
}

std::vector<std::string> parseUserAddresses(std::string_view text) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find_first_of(",; \t\r\n", at), text.size());
        std::string part = withoutMailto(std::string(text.substr(at, end - at)));
        if (!part.empty()) found.push_back(std::move(part));
        at = end + 1;
    }
    return found;
}

}  // namespace perchlight
