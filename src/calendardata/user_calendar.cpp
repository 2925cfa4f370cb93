/*
 * Turns an instant into its civil day in one zone, adds or counts days there, and returns to an
 * instant only where a day's start is wanted, so a day of 23 or 25 hours still counts as one.
 */
#include "calendardata/user_calendar.h"

namespace perchlight {

namespace {

// An unknown zone reads as UTC.
DayCalendar knownZone(const std::string& zoneID) {
    DayCalendar calendar = DayCalendar::inZone(zoneID);
    return calendar.zoneId() == "Etc/Unknown" ? DayCalendar::utc() : calendar;
}

}  // namespace

// Holds the zone days_ settled on, not the argument, so unknown identifiers all compare equal. It
// is set in the body because zoneID_ is declared before days_ and would be initialized too early.
UserCalendar::UserCalendar(const std::string& zoneID) : days_(knownZone(zoneID)) { zoneID_ = days_.zoneId(); }

UserCalendar UserCalendar::current() {
    // The zone may have changed since it was last read.
    return UserCalendar(recentZoneIdInForce());
}

Date UserCalendar::startOfDay(Date date) const { return days_.startOfDay(date); }

Date UserCalendar::startOfDay(Date date, int days) const {
    return days_.startOfDay(addingDays(days_.civilDay(date), days));
}

bool UserCalendar::isSameDay(Date first, Date second) const { return days_.civilDay(first) == days_.civilDay(second); }

int UserCalendar::daysBetween(Date from, Date to) const {
    return static_cast<int>(perchlight::daysBetween(days_.civilDay(from), days_.civilDay(to)));
}

DateInterval interval(const CalendarSettings& settings, Date at, const UserCalendar& calendar) {
    return {calendar.startOfDay(at), calendar.startOfDay(at, days(settings.lookAhead))};
}

}  // namespace perchlight
