#pragma once

#include <memory>
#include <string>

#include "calendardata/user_calendar.h"
#include "core/date.h"

namespace perchlight {

// Dates and times as the user reads them, in one locale and time zone: the
// texts the cards, rows and popovers share. Formatters are built once per
// locale and zone; main thread only.
class DateTimeTexts {
public:
    // `locale` is an ICU or POSIX locale name ("en_US", "de_DE.UTF-8").
    DateTimeTexts(const std::string& locale, UserCalendar calendar);
    virtual ~DateTimeTexts();
    DateTimeTexts(const DateTimeTexts&) = delete;
    DateTimeTexts& operator=(const DateTimeTexts&) = delete;

    // The user's LC_TIME locale and the host's zone; built again only when
    // either changed since the last call.
    static const DateTimeTexts& current();

    const UserCalendar& calendar() const { return calendar_; }

    // The abbreviated month and day ("Dec 16", "16 Dec", "16. Dez.").
    std::string monthDayText(Date date) const;
    // The complete date without time ("Tuesday, December 16, 2025").
    std::string fullDateText(Date date) const;
    // "Today", "Tomorrow", else the abbreviated month and day.
    std::string dayLabel(Date date, Date now) const;
    // The locale's own time range ("10:00 – 11:30 AM").
    std::string intervalText(const DateInterval& interval) const;
    // The abbreviated month, day and year ("Jan 3, 2027").
    std::string monthDayYearText(Date date) const;
    // The abbreviated date alone ("Dec 16, 2026").
    std::string abbreviatedDateText(Date date) const;
    // The short time alone ("1:05 PM").
    std::string shortTimeText(Date date) const;
    // The short time with a narrow day period ("1:05p", "13:05").
    std::string compactTimeText(Date date) const;
    // The complete date and the short time ("Wednesday, December 16, 2026 at 1:05 PM").
    std::string fullDateTimeText(Date date) const;
    // One instant as the abbreviated date and the short time ("Dec 16, 2026, 1:05 PM").
    std::string dateTimeText(Date date) const;

protected:
    // The locale name `current()` reads: LC_TIME, else the environment.
    static std::string currentLocaleName();

private:
    struct Formatters;
    UserCalendar calendar_;
    std::unique_ptr<Formatters> formatters_;
};

}  // namespace perchlight
