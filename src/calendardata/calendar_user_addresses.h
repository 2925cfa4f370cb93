#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace perchlight {

// The user's own e-mail addresses as the event readers compare attendees
// with them (calendarstore/calendar_folder_settings.h stores them). Pure; any thread.

// "mailto:ann@example.org" (any case of the scheme) → "ann@example.org".
std::string withoutMailto(std::string address);

// The addresses of a stored text, "mailto:" dropped, empty parts skipped.
std::vector<std::string> parseUserAddresses(std::string_view text);

}  // namespace perchlight
