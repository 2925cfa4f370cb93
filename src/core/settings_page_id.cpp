/*
 * Maps settings pages to titles, symbols and cards by using the enum value as an index into
 * pageRows and, after subtracting firstCardPage, into allCornerApps.
 */
#include "core/settings_page_id.h"

#include <cstddef>

namespace perchlight {

namespace {

struct PageRow {
    std::string_view title;
    std::string_view symbol;
};

// Rows must stay in the order of SettingsPageID, since position indexes them without a check.
constexpr std::array<PageRow, 11> pageRows{{
    {"General", "slider.horizontal.3"},
    {"Apps", "square.grid.2x2"},
    {"Appearance", "circle.lefthalf.filled"},
    {"Media", "music.note.list"},
    {"Pomodoro", "timer"},
    {"Reminders", "checklist"},
    {"AI Usage", "chart.bar"},
    {"Agents", "terminal"},
    {"System Stats", "gauge.with.dots.needle.50percent"},
    {"Calendar", "calendar"},
    {"Timer", "stopwatch"},
}};

// The value of players, the first page with a card: players maps to allCornerApps[0] and timer,
// value 10, to allCornerApps[7]. Adding a page before players shifts this number.
constexpr std::size_t firstCardPage = 3;

std::size_t position(SettingsPageID page) { return static_cast<std::size_t>(page); }

}  // namespace

std::string_view settingsPageTitle(SettingsPageID page) { return pageRows[position(page)].title; }

std::optional<SettingsPageID> settingsPageFromTitle(std::string_view title) {
    for (SettingsPageID page : allSettingsPages) {
        if (settingsPageTitle(page) == title) return page;
    }
    return std::nullopt;
}

std::string_view settingsPageSymbol(SettingsPageID page) { return pageRows[position(page)].symbol; }

std::optional<CornerApp> settingsPageCornerApp(SettingsPageID page) {
    const std::size_t p = position(page);
    if (p < firstCardPage) return std::nullopt;
    return allCornerApps[p - firstCardPage];
}

SettingsPageID settingsPageFor(CornerApp app) {
    for (std::size_t i = 0; i < allCornerApps.size(); ++i) {
        if (allCornerApps[i] == app) return allSettingsPages[i + firstCardPage];
    }
    // Reached only for a value that allCornerApps does not list.
    return SettingsPageID::general;
}

}  // namespace perchlight
