/*
 * Reads a list's colour from hex text into fractions of 255, so "#336699" gives 0.2, 0.4 and 0.6.
 */
#include "calendardata/reminder_list_color.h"

#include <optional>
#include <string>

namespace perchlight {

std::optional<ReminderColor> parseReminderListColor(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::string hex = text.substr(1 + 2 * i, 2);
        // Checked first because `std::stoi` throws on text without digits and accepts signs and
        // spaces.
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
        parts[i] = std::stoi(hex, nullptr, 16);
    }
    // Alpha must be valid hex, but its value is dropped.
    if (text.size() == 9 && text.substr(7).find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return ReminderColor::make(parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0);
}

}  // namespace perchlight
