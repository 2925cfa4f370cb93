/*
 * Answers civil-day questions for one time zone through ICU: where a day starts and how many days
 * lie between two instants. Each query works on its own clone of a shared prototype, because
 * setting and reading fields changes an ICU calendar. Days are counted by calendar fields rather
 * than in blocks of 24 hours, so clock changes do not shift the results.
 */
#include "calendar/user_calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace perchlight {
namespace {

UDate toUDate(Date date) { return date.unixSeconds() * 1000.0; }
Date fromUDate(UDate millis) { return Date::fromUnix(millis / 1000.0); }

std::shared_ptr<const icu::Calendar> makePrototype(icu::TimeZone* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_shared<icu::GregorianCalendar>(zone, status);  // adopts the zone
    // A civil midnight the clocks skip starts its day when they jump.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    // When the clocks go back over midnight, that time occurs twice, and the day starts at the
    // earlier one.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

std::string zoneIDOf(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

}  // namespace

UserCalendar::UserCalendar(const std::string& zoneID) {
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID));
    // ICU answers an unrecognised identifier with its unknown zone rather than null. Since the
    // replacement's own ID is stored, such a calendar equals one made for GMT.
    if (*zone == icu::TimeZone::getUnknown()) {
        delete zone;
        zone = icu::TimeZone::getGMT()->clone();
    }
    // Read the ID before the next line, which gives the zone away to the calendar.
    zoneID_ = zoneIDOf(*zone);
    prototype_ = makePrototype(zone);
}

UserCalendar UserCalendar::current() {
    // ICU caches the host zone; read it again so a changed zone is seen.
    icu::TimeZone* detected = icu::TimeZone::detectHostTimeZone();
    // Takes ownership of the detected zone and changes ICU's default for the whole process, not
    // just for this calendar.
    icu::TimeZone::adoptDefault(detected);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return UserCalendar(zoneIDOf(*zone));
}

std::unique_ptr<icu::Calendar> UserCalendar::make() const { return std::unique_ptr<icu::Calendar>(prototype_->clone()); }

Date UserCalendar::startOfDay(Date date) const { return startOfDay(date, 0); }

Date UserCalendar::startOfDay(Date date, int days) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = make();
    calendar->setTime(toUDate(date), status);
    const int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int32_t dayOfYear = calendar->get(UCAL_DAY_OF_YEAR, status);
    // Clearing drops the time of day as well, so the two fields set next resolve to midnight.
    calendar->clear();
    // Lenient fields roll a day of the year past its end into the next year.
    calendar->set(UCAL_EXTENDED_YEAR, year);
    // From 31 December 2023, day 365, adding 1 asks for day 366 of 2023, which is 1 January 2024.
    calendar->set(UCAL_DAY_OF_YEAR, dayOfYear + days);
    const UDate start = calendar->getTime(status);
    return U_SUCCESS(status) ? fromUDate(start) : date;
}

bool UserCalendar::isSameDay(Date first, Date second) const { return daysBetween(first, second) == 0; }

int UserCalendar::daysBetween(Date from, Date to) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = make();
    calendar->setTime(toUDate(from), status);
    // The Julian day changes at local midnight, so 23:00 to 01:30 counts as 1 although just two
    // and a half hours pass.
    const int32_t fromDay = calendar->get(UCAL_JULIAN_DAY, status);
    calendar->setTime(toUDate(to), status);
    const int32_t toDay = calendar->get(UCAL_JULIAN_DAY, status);
    return U_SUCCESS(status) ? toDay - fromDay : 0;
}

DateInterval interval(const CalendarSettings& settings, Date at, const UserCalendar& calendar) {
    // The day of `at` is included: if days() gives 1, the interval ends at the next day's start
    // and covers that day alone.
    return {calendar.startOfDay(at), calendar.startOfDay(at, days(settings.lookAhead))};
}

}  // namespace perchlight
