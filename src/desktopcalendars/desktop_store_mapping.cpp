/*
 * Turns what the desktop store hands over (sources, to-do text, expanded event instances) into the
 * app's own lists, calendars, to-dos and events. Nothing is kept between calls; each result is
 * built from the arguments alone. Event times pass through one conversion to an instant, which
 * needs a time's zone settled beforehand, because a time without one is read on the user's clock.
 * Ids are composed here from the source's and the item's own, and a reminder's id can be split
 * again to find both.
 */
#include "desktopcalendars/desktop_store_mapping.h"

#include <algorithm>
#include <tuple>

#include <QString>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_zones.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"

namespace perchlight {

namespace {

// Dates on the user's own days; times in their zone, floating ones on the
// user's clock.
Date instantOf(const icaltimetype& time, const DayCalendar& local) {
    const CivilDay day{time.year, time.month, time.day};
    // The date test comes first so that an all-day value lands on the user's own day even if it
    // carries a zone.
    if (time.is_date) return local.startOfDay(day);
    if (time.zone) return Date::fromUnix(static_cast<double>(icaltime_as_timet_with_zone(time, time.zone)));
    return local.instantOf(day, time.hour * 3600.0 + time.minute * 60.0 + time.second);
}

// The name a zone is known by: its location ("Europe/Berlin"), without the
// prefix the store puts before libical's own zones.
std::optional<std::string> zoneName(const icaltimezone* zone) {
    if (!zone) return std::nullopt;
    if (zone == icaltimezone_get_utc_timezone()) return "UTC";
    // libical's getters take a non-const zone, hence the cast.
    auto* writable = const_cast<icaltimezone*>(zone);
    const char* location = icaltimezone_get_location(writable);
    std::string name = location && *location ? location : "";
    if (name.empty()) {
        const char* tzid = icaltimezone_get_tzid(writable);
        name = tzid ? tzid : "";
        // libical's own zones carry its prefix before their location.
        const std::string prefix = "/freeassociation.sourceforge.net/";
        // The prefix ends in a slash, so a TZID of the prefix followed by "Europe/Berlin" leaves
        // exactly "Europe/Berlin".
        if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
    }
    if (name.empty()) return std::nullopt;
    return name;
}

// The occurrence a RECURRENCE-ID names, in the store's zone of its TZID.
std::optional<Date> recurrenceOf(const LibicalLocked& held, icalcomponent* event, const DayCalendar& local,
                                 const DesktopZoneLookup& zones) {
    icalproperty* property = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    if (!property) return std::nullopt;
    const icaltimetype time = icalproperty_get_recurrenceid(property);
    // A null or invalid time counts as no RECURRENCE-ID, and the event is then identified by its
    // start.
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    return instantOf(desktopZonedTime(held, property, time, zones), local);
}

}  // namespace

// Only attaches a zone; the clock fields stay as they are. The caller's lookup is asked first,
// then the shared lookup by name. If neither knows the TZID the time stays floating, so 09:00
// becomes 09:00 on the user's clock.
icaltimetype desktopZonedTime(const LibicalLocked& held, icalproperty* property, icaltimetype time,
                              const DesktopZoneLookup& zones) {
    if (icaltime_is_null_time(time) || time.is_date || time.zone || icaltime_is_utc(time)) return time;
    if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        const char* name = icalparameter_get_tzid(tzid);
        if (name && zones) time.zone = zones(name);
        if (!time.zone) time.zone = icalZoneNamed(held, nullptr, name);
    }
    return time;
}

std::string desktopReminderID(const std::string& sourceUID, const std::string& itemUID) {
    return sourceUID + "/" + itemUID;
}

// Splits at the first slash, so "list/a/b" gives "list" and "a/b": an item's uid may contain
// slashes, but a source's uid must not if the two are to come back intact. An id with either half
// empty gives nothing.
std::optional<std::pair<std::string, std::string>> splitDesktopReminderID(const std::string& id) {
    const auto slash = id.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) return std::nullopt;
    return std::make_pair(id.substr(0, slash), id.substr(slash + 1));
}

ReminderList desktopReminderList(const DesktopSource& source) {
    const ReminderColor color = VdirRemindersStore::parseColor(source.color).value_or(ReminderColor::fallback());
    return ReminderList::make(source.uid, source.title, color, source.isWritable);
}

CalendarSource desktopCalendarSource(const DesktopSource& source) {
    CalendarSource calendar;
    calendar.id = source.uid;
    calendar.title = source.title;
    calendar.account = source.account.empty() ? std::string(localCalendarAccount) : source.account;
    const auto color = VdirRemindersStore::parseColor(source.color);
    // One fixed colour stands in when the source's colour does not parse.
    calendar.red = color ? color->red : 0.65;
    calendar.green = color ? color->green : 0.3;
    calendar.blue = color ? color->blue : 0.6;
    return calendar;
}

// Orders by account, then title, then id. Composing first makes an accented letter compare the
// same whether stored as one code point or as letter plus accent. The comparison is by bytes, so
// "Zoo" comes before "apple".
void sortCalendarSources(std::vector<CalendarSource>& sources) {
    const auto composed = [](const std::string& text) {
        return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
    };
    const auto key = [&](const CalendarSource& s) {
        return std::make_tuple(composed(s.account), composed(s.title), composed(s.id));
    };
    std::stable_sort(sources.begin(), sources.end(),
                     [&](const CalendarSource& a, const CalendarSource& b) { return key(a) < key(b); });
}

std::optional<ParsedTodo> desktopTodo(const std::string& calendarText, const std::string& sourceUID,
                                      const std::string& localZone) {
    // The id needs the uid, which only the parse gives: parse, then name it.
    auto todo = parseTodo(calendarText, std::string(), sourceUID, localZone, std::nullopt);
    // Without a uid the id would end in its slash, which splitDesktopReminderID rejects.
    if (!todo || todo->uid.empty()) return std::nullopt;
    todo->item.id = desktopReminderID(sourceUID, todo->uid);
    return todo;
}

std::optional<CalendarEvent> desktopEvent(const LibicalLocked& held, const DesktopInstance& instance,
                                          const EventReading& reading, const DesktopZoneLookup& zones) {
    if (!instance.event || icaltime_is_null_time(instance.start)) return std::nullopt;
    const DayCalendar local = DayCalendar::inZone(reading.localZone);
    const Date start = instantOf(instance.start, local);
    // An instance without an end gets zero length; one that ends before it starts is dropped
    // below.
    const Date end = icaltime_is_null_time(instance.end) ? start : instantOf(instance.end, local);
    if (end < start) return std::nullopt;
    const char* rawUID = icalcomponent_get_uid(instance.event);
    const std::string uid = rawUID && *rawUID ? rawUID : reading.fallbackUID;
    CalendarEventFields fields = eventFieldsOf(held, instance.event, instance.start, reading, uid);
    // The store's instances carry their own zone, resolved by the store.
    fields.timeZoneID = instance.start.is_date ? std::nullopt : zoneName(instance.start.zone);
    // A moved occurrence keeps the identity of its original slot: one moved from 3 March to 5
    // March starts on the 5th, but its id and occurrenceStart still say the 3rd. Without a
    // RECURRENCE-ID the start itself serves, which keeps the repeats of one series apart.
    const Date occurrence = recurrenceOf(held, instance.event, local, zones).value_or(start);
    fields.id =
        reading.calendarID + "|" + fields.externalID.value_or("") + "|" + secondsText(occurrence.sinceReference);
    fields.start = start;
    fields.end = end;
    fields.occurrenceStart = occurrence;
    fields.isAllDay = instance.start.is_date != 0;
    return makeCalendarEvent(std::move(fields));
}

}  // namespace perchlight
