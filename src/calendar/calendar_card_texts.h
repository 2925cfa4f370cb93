#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/meeting_link.h"
#include "calendardata/calendar_records.h"

namespace perchlight {

// What the Calendar card's status rows read of the controller.
struct CalendarStatusInputs {
    CalendarAuthorization authorization = CalendarAuthorization::notDetermined;
    bool isLoading = false;
    bool isConnecting = false;
    std::optional<std::string> errorMessage;
    bool noCalendarChosen = false;  // the stored settings select no calendar
    bool hasBrowsableEvents = false;
    bool hasAllDayEvents = false;  // in the agenda
    bool readsDesktopStore = false;  // the desktop's calendars, not a folder
    // Why the store in use is not there, in the app's words; empty when the
    // access itself says it.
    std::string storeAbsence;
};

enum class CalendarStatusAction { showAllDayEvents, openCalendarSettings, connect, none };

struct CalendarStatusButton {
    std::string title;
    CalendarStatusAction action = CalendarStatusAction::none;
    bool enabled = true;
    friend bool operator==(const CalendarStatusButton&, const CalendarStatusButton&) = default;
};

// The status message when no event is selected: an error first, then by
// access state.
std::string calendarStatusMessage(const CalendarStatusInputs& inputs);
// The one action under it; disabled while connecting.
CalendarStatusButton calendarStatusButton(const CalendarStatusInputs& inputs);

// "Opening…", "Links…", "Details", "Join Zoom" or "Join".
std::string calendarJoinTitle(bool isOpeningLink, const std::optional<MeetingLink>& preferred, bool hasLinks);
std::string calendarJoinHelp(const std::optional<MeetingLink>& preferred);

// "1 overlap · 15m" (shared minutes rounded up) or "3 overlaps".
std::string calendarOverlapSummaryText(const std::vector<CalendarOverlap>& overlaps);
// "2/5": the selected event among the shown day's events, "–/5" when it is
// not one of them.
std::string calendarPositionText(const std::optional<std::string>& selectedID,
                                 const std::vector<CalendarEvent>& dayEvents);
// The same from the place (from 0) and the count, for a day not listed as one.
std::string calendarPositionText(std::optional<std::size_t> index, std::size_t count);

enum class CalendarMenuAction { backToNow, eventDetails, allDayEvents, refresh };

struct CalendarMenuItem {
    std::string title;
    CalendarMenuAction action = CalendarMenuAction::backToNow;
    bool enabled = true;
    friend bool operator==(const CalendarMenuItem&, const CalendarMenuItem&) = default;
};

// The card's own items, before the divider and the corner's common items.
std::vector<CalendarMenuItem> calendarMenuItems(bool hasSelection, std::size_t allDayCount, bool isLoading);

// A popover is 330 wide and as tall as its content, within 80 and 430;
// taller content scrolls.
struct CalendarPopoverSize {
    static constexpr double width = 330;
    double height = 80;
    bool scrolls = false;
    friend bool operator==(const CalendarPopoverSize&, const CalendarPopoverSize&) = default;
};
CalendarPopoverSize calendarPopoverSize(double contentHeight);

}  // namespace perchlight
