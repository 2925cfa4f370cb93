/*
 * Turns the Calendar card's state into the titles, messages, menu items and popover size it shows.
 * The functions keep no state and change nothing, so the same inputs give the same result. The
 * status message and the status button are worked out separately from the same
 * CalendarStatusInputs, and both follow its authorization, so a new access state has to be handled
 * in both.
 */
#include "calendar/calendar_card_texts.h"

#include <algorithm>
#include <cmath>

namespace perchlight {
namespace {

// CalendarController::connect() applies the same test before it asks the store, so Connect is
// offered just where a press leads to a request.
bool canAsk(CalendarAuthorization access) {
    return access == CalendarAuthorization::notDetermined || access == CalendarAuthorization::writeOnly;
}

}  // namespace

std::string calendarStatusMessage(const CalendarStatusInputs& inputs) {
    // Checked before errorMessage, so the reason the store is not there wins over a read error
    // that may be set as well.
    if (inputs.authorization == CalendarAuthorization::restricted && !inputs.storeAbsence.empty())
        return inputs.storeAbsence;
    if (inputs.errorMessage)
        return inputs.readsDesktopStore ? calendarTextForDesktop(*inputs.errorMessage) : *inputs.errorMessage;
    switch (inputs.authorization) {
    case CalendarAuthorization::authorized:
        // Loading comes first, so a read under way hides the sentences about an empty card.
        if (inputs.isLoading) return "Loading events\u2026";
        if (inputs.noCalendarChosen) return "Choose your calendars";
        return inputs.hasBrowsableEvents ? "No upcoming events" : "No events in this range";
    case CalendarAuthorization::denied:
    case CalendarAuthorization::restricted: return "Calendar access is off";
    case CalendarAuthorization::notDetermined:
    case CalendarAuthorization::writeOnly:
        return inputs.readsDesktopStore ? "Connect your desktop calendars" : "Connect your calendar folder";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default case, so
    // compilers can warn when an enumerator is added and not handled.
    return {};
}

CalendarStatusButton calendarStatusButton(const CalendarStatusInputs& inputs) {
    CalendarStatusButton button;
    if (inputs.authorization == CalendarAuthorization::authorized) {
        button = inputs.hasAllDayEvents
                     ? CalendarStatusButton{"Show all-day events", CalendarStatusAction::showAllDayEvents, true}
                     : CalendarStatusButton{"Calendar Settings", CalendarStatusAction::openCalendarSettings, true};
    } else if (canAsk(inputs.authorization)) {
        button = inputs.isConnecting ? CalendarStatusButton{"Connecting\u2026", CalendarStatusAction::none, false}
                                     : CalendarStatusButton{"Connect", CalendarStatusAction::connect, true};
    } else {
        // No system privacy pane here: the folder is chosen on the Calendar page.
        button = {"Calendar Settings", CalendarStatusAction::openCalendarSettings, true};
    }
    // Matters for the branches above that ignore isConnecting: title and action stay, only the
    // press is blocked.
    if (inputs.isConnecting) button.enabled = false;
    return button;
}

std::string calendarJoinTitle(bool isOpeningLink, const std::optional<MeetingLink>& preferred, bool hasLinks) {
    if (isOpeningLink) return "Opening\u2026";
    if (!preferred) return hasLinks ? "Links\u2026" : "Details";
    return preferred->provider ? "Join " + *preferred->provider : "Join";
}

std::string calendarJoinHelp(const std::optional<MeetingLink>& preferred) {
    if (!preferred) return "Show event links and details";
    return "Open " + preferred->host() + " in your browser";
}

std::string calendarOverlapSummaryText(const std::vector<CalendarOverlap>& overlaps) {
    if (overlaps.size() == 1) {
        // Seconds to whole minutes, rounded up: 870 seconds are 14.5 minutes and show as 15m, and
        // a single second shows as 1m.
        const auto minutes = static_cast<long long>(std::ceil(overlaps.front().interval.duration() / 60));
        return "1 overlap \u00B7 " + std::to_string(minutes) + "m";
    }
    return std::to_string(overlaps.size()) + " overlaps";
}

std::string calendarPositionText(const std::optional<std::string>& selectedID,
                                 const std::vector<CalendarEvent>& dayEvents) {
    std::optional<std::size_t> index;
    if (selectedID) {
        const auto found = std::find_if(dayEvents.begin(), dayEvents.end(),
                                        [&](const CalendarEvent& event) { return event.id == *selectedID; });
        if (found != dayEvents.end()) index = static_cast<std::size_t>(found - dayEvents.begin());
    }
    return calendarPositionText(index, dayEvents.size());
}

// An index of 1 with a count of 5 gives 2/5. The index is not checked against the count.
std::string calendarPositionText(std::optional<std::size_t> index, std::size_t count) {
    const std::string position = index ? std::to_string(*index + 1) : std::string("\u2013");
    return position + "/" + std::to_string(count);
}

std::vector<CalendarMenuItem> calendarMenuItems(bool hasSelection, std::size_t allDayCount, bool isLoading) {
    std::vector<CalendarMenuItem> items{{"Back to now", CalendarMenuAction::backToNow, true}};
    if (hasSelection) items.push_back({"Event details\u2026", CalendarMenuAction::eventDetails, true});
    if (allDayCount > 0) {
        items.push_back(
            {"All-day events (" + std::to_string(allDayCount) + ")\u2026", CalendarMenuAction::allDayEvents, true});
    }
    items.push_back({"Refresh", CalendarMenuAction::refresh, !isLoading});
    return items;
}

// Content of 50 gives height 80, content of 430 just fits without scrolling, and 431 gives height
// 430 with scrolling.
CalendarPopoverSize calendarPopoverSize(double contentHeight) {
    return {std::clamp(contentHeight, 80.0, 430.0), contentHeight > 430};
}

}  // namespace perchlight
