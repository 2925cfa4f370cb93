#pragma once

#include <memory>
#include <string>

#include "calendar/calendar_records.h"
#include "core/calendar_settings.h"
#include "core/date.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace perchlight {

// The user's calendar for day boundaries: the Gregorian calendar in one time
// zone, over ICU. A day runs from the first instant of its civil date to the
// first instant of the next civil date, so a day when the clocks change has
// 23 or 25 hours, and where a zone skips midnight the day begins when the
// clocks jump (America/Santiago on 8 September 2024 begins at 01:00).
// A cheap value to copy; the ICU calendar inside is shared and only read
// through clones, so copies may be used on any thread.
class UserCalendar {
public:
    // An unknown zone identifier reads as UTC.
    explicit UserCalendar(const std::string& zoneID);
    // The host's zone, detected anew (after a zone change too).
    static UserCalendar current();

    const std::string& zoneID() const { return zoneID_; }

    Date startOfDay(Date date) const;
    // The start of the civil day `days` after the day of `date`.
    Date startOfDay(Date date, int days) const;
    bool isSameDay(Date first, Date second) const;
    // Civil days from the day of `from` to the day of `to`.
    int daysBetween(Date from, Date to) const;
    // The whole day that contains `date`.
    DateInterval day(Date date) const { return {startOfDay(date), startOfDay(date, 1)}; }

    friend bool operator==(const UserCalendar& a, const UserCalendar& b) { return a.zoneID_ == b.zoneID_; }

private:
    std::unique_ptr<icu::Calendar> make() const;

    std::string zoneID_;
    std::shared_ptr<const icu::Calendar> prototype_;
};

// The agenda's reach: from the start of the day of `at` to the start of the
// day `lookAhead` days later.
DateInterval interval(const CalendarSettings& settings, Date at, const UserCalendar& calendar);

}  // namespace perchlight
