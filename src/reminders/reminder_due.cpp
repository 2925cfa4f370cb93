/*
 * Turns calendar components or a plain instant into a due, which holds the instant, an all-day
 * flag and a second instant for sorting. Both entry points settle the zone first. fromDate() then
 * splits its instant into local components and hands them to fromComponents(), so the all-day rule
 * and the range checks exist in one place. Input that cannot form a due yields nullopt.
 */
#include <cmath>

#include <QDateTime>
#include <QTimeZone>

#include "reminders/reminder_records.h"

namespace perchlight {

namespace {

// A zone by its IANA name; an unknown name reads as the zone in force.
QTimeZone zoneNamed(const std::string& name) {
    QTimeZone zone(QByteArray::fromStdString(name));
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

Date dateOf(const QDateTime& moment) { return Date::fromUnix(static_cast<double>(moment.toMSecsSinceEpoch()) / 1000); }

}  // namespace

std::optional<ReminderDue> ReminderDue::fromComponents(const ReminderDateComponents& components,
                                                       const std::string& timeZone) {
    if (!components.year || !components.month || !components.day) return std::nullopt;
    QTimeZone zone = zoneNamed(timeZone);
    // A zone carried by the components wins over the argument, but an unknown name there keeps the
    // argument's zone.
    if (components.timeZone) {
        const QTimeZone own(QByteArray::fromStdString(*components.timeZone));
        if (own.isValid()) zone = own;
    }
    const QDate day(*components.year, *components.month, *components.day);
    // The numbers may be present and still name no day: 30 February ends here.
    if (!day.isValid()) return std::nullopt;

    // One time field is enough to make the due timed: hour 9 alone becomes 09:00:00.
    const bool allDay = !components.hour && !components.minute && !components.second;
    if (allDay) {
        // A skipped midnight starts the day at the first time that exists.
        const QDateTime start = day.startOfDay(zone);
        if (!start.isValid()) return std::nullopt;
        const QDateTime next = day.addDays(1).startOfDay(zone);
        const Date date = dateOf(start);
        // One millisecond before the next day starts, so an all-day due on 5 March sorts at
        // 23:59:59.999. Using the next day's real start instead of adding 24 hours keeps this
        // right on days of 23 or 25 hours.
        const Date sortDate = next.isValid() ? dateOf(next).adding(-0.001) : date;
        return ReminderDue{date, true, sortDate};
    }
    const QTime time(components.hour.value_or(0), components.minute.value_or(0), components.second.value_or(0));
    if (!time.isValid()) return std::nullopt;
    const QDateTime moment(day, time, zone);
    if (!moment.isValid()) return std::nullopt;
    const Date date = dateOf(moment);
    if (!std::isfinite(date.sinceReference)) return std::nullopt;
    return ReminderDue{date, false, date};
}

std::optional<ReminderDue> ReminderDue::fromDate(Date date, bool includesTime, const std::string& timeZone) {
    if (!std::isfinite(date.sinceReference)) return std::nullopt;
    const QTimeZone zone = zoneNamed(timeZone);
    // Rounding down also holds before 1970, where a bare cast would round towards zero: -0.5 ms
    // becomes -1, not 0.
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixSeconds() * 1000)), zone);
    if (!local.isValid()) return std::nullopt;
    ReminderDateComponents components;
    components.year = local.date().year();
    components.month = local.date().month();
    components.day = local.date().day();
    // Seconds are dropped, so 14:30:45 becomes 14:30:00; without a time all three fields stay
    // empty and the due becomes all-day.
    if (includesTime) {
        components.hour = local.time().hour();
        components.minute = local.time().minute();
    }
    components.timeZone = zone.id().toStdString();
    return fromComponents(components, timeZone);
}

}  // namespace perchlight
