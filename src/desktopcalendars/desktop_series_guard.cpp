#include <libecal/libecal.h>

#include "desktopcalendars/desktop_series_guard.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/libical_lock.h"
#include "calendardata/recurrence_guard.h"
#include "calendarstore/calendarstore_log.h"

namespace perchlight {

namespace {

// How far one step of the rule moves, in seconds.
long long desktopStepSeconds(const RecurrenceRule& rule) {
    long long unit = 1;
    switch (rule.frequency) {
    case RecurrenceFrequency::secondly: unit = 1; break;
    case RecurrenceFrequency::minutely: unit = 60; break;
    case RecurrenceFrequency::hourly: unit = 3600; break;
    case RecurrenceFrequency::daily: unit = 86400; break;
    case RecurrenceFrequency::weekly: unit = 7 * 86400; break;
    case RecurrenceFrequency::monthly: unit = 28 * 86400; break;
    case RecurrenceFrequency::yearly: unit = 365 * 86400; break;
    }
    return unit * std::max(1, rule.interval);
}

// Whether libical would search within each step for a rare match.
bool desktopLimitsSubDaily(const RecurrenceRule& rule) {
    return isSubDaily(rule.frequency) && (!rule.months.empty() || !rule.monthDays.empty() || !rule.yearDays.empty() ||
                                          !rule.weekNumbers.empty() || !rule.weekdays.empty() || !rule.hours.empty() ||
                                          !rule.minutes.empty() || !rule.seconds.empty() || !rule.setPositions.empty());
}

icaltimetype desktopWall(std::time_t seconds) { return icalWallTime(static_cast<long long>(seconds)); }

// `time` moved by `seconds` on its own clock, its zone kept.
icaltimetype desktopMoved(icaltimetype time, long long seconds) {
    const icaltimezone* zone = time.zone;
    const bool isDate = time.is_date != 0;
    time = icalWallTime(icalWallSeconds(time) + seconds);
    time.zone = zone;
    time.is_date = isDate;
    return time;
}

}  // namespace

ICalComponent* guardedDesktopSeries(ICalComponent* series, std::time_t windowStart, std::time_t windowEnd) {
    const LibicalLock guard;
    icalcomponent* native = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(series)));
    std::vector<icalrecurrencetype> rules;
    for (icalproperty* p = icalcomponent_get_first_property(native, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(native, ICAL_RRULE_PROPERTY))
        rules.push_back(icalproperty_get_rrule(p));
    const icaltimetype start = icalcomponent_get_dtstart(native);
    icalerror_clear_errno();
    if (icaltime_is_null_time(start)) return I_CAL_COMPONENT(g_object_ref(series));
    // libecal takes a date EXDATE of a timed series for one time of that day
    // only; libical, and the calendar folder, leave the whole day out. Such a
    // series is expanded here, as the folder expands it.
    bool excludesDays = false;
    for (icalproperty* p = icalcomponent_get_first_property(native, ICAL_EXDATE_PROPERTY); p && !start.is_date;
         p = icalcomponent_get_next_property(native, ICAL_EXDATE_PROPERTY))
        excludesDays = excludesDays || icalproperty_get_exdate(p).is_date;
    if (rules.empty()) return excludesDays ? i_cal_component_clone(series) : I_CAL_COMPONENT(g_object_ref(series));
    // The window on any clock: two days either side cover every zone.
    const icaltimetype from = desktopWall(windowStart - 2 * 86400);
    const icaltimetype to = desktopWall(windowEnd + 2 * 86400);

    // Every rule left to libecal, from a start moved forward where that
    // keeps its occurrences; else the app steps them all itself.
    bool stepHere = excludesDays;
    std::vector<long long> moves;
    for (const icalrecurrencetype& rule : rules) {
        if (stepHere) break;
        const RecurrenceRule parts = recurrenceRuleOf(rule, start);
        // Another calendar's rule is stepped here as the folder store steps
        // it (libical through ICU), whatever libecal's own expansion makes of it.
        if (!icalRuleCanMatch(rule, start) || desktopLimitsSubDaily(parts) || icalRuleInOtherCalendar(rule)) {
            stepHere = true;
            break;
        }
        const icaltimetype first = recurrenceMovedStart(rule, start, from);
        const long long moved = icalWallSeconds(first) - icalWallSeconds(start);
        long long steps = (icalWallSeconds(to) - icalWallSeconds(start) - moved) / desktopStepSeconds(parts) + 1;
        if (parts.count > 0) steps = std::min(steps, parts.count);
        if (steps > desktopExpansionSteps) stepHere = true;
        moves.push_back(moved);
    }
    // Several rules move together only by the same amount.
    const bool together = std::all_of(moves.begin(), moves.end(), [&](long long m) { return m == moves.front(); });
    const long long moveBy = !stepHere && together ? moves.front() : 0;
    if (!stepHere && moveBy <= 0) return I_CAL_COMPONENT(g_object_ref(series));

    ICalComponent* copy = i_cal_component_clone(series);
    icalcomponent* edited = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(copy)));
    if (!stepHere) {
        // DTSTART and DTEND move together; TZID and the other parameters stay.
        if (icalproperty* p = icalcomponent_get_first_property(edited, ICAL_DTSTART_PROPERTY))
            icalproperty_set_dtstart(p, desktopMoved(icalproperty_get_dtstart(p), moveBy));
        if (icalproperty* p = icalcomponent_get_first_property(edited, ICAL_DTEND_PROPERTY))
            icalproperty_set_dtend(p, desktopMoved(icalproperty_get_dtend(p), moveBy));
        icalerror_clear_errno();
        return copy;
    }
    // The app's own stepping hands libecal the window's occurrences as
    // RDATEs, so that EXDATEs and moved occurrences still apply there; a
    // rule that can never match adds none.
    while (icalproperty* rule = icalcomponent_get_first_property(edited, ICAL_RRULE_PROPERTY)) {
        icalcomponent_remove_property(edited, rule);
        icalproperty_free(rule);
    }
    qCDebug(calendarStoreLog()) << "series stepped by the app, its rules never end or run long in libecal:"
                                << (icalcomponent_get_uid(native) ? icalcomponent_get_uid(native) : "");
    icaltimetype first = start;
    first.zone = nullptr;
    const bool utc = icaltime_is_utc(start);
    // Only the occurrences that reach the window go to libecal, no more of
    // them than a read shows: libecal weighs every RDATE against the others,
    // and a few thousand cost seconds of a core on every read. A start on a
    // known clock is placed exactly; a floating one or a date could be on
    // any clock, so it keeps the widest margin.
    const icaltimetype end = icalcomponent_get_dtend(native);
    const long long length =
        icaltime_is_null_time(end) ? 0 : std::max(0LL, icalWallSeconds(end) - icalWallSeconds(start));
    const icaltimezone* clock = utc ? icaltimezone_get_utc_timezone() : start.is_date ? nullptr : start.zone;
    const long long margin = clock ? 3600 : 14 * 3600;
    const auto instantOf = [&](icaltimetype wall) {
        return clock ? static_cast<long long>(icaltime_as_timet_with_zone(wall, const_cast<icaltimezone*>(clock)))
                     : icalWallSeconds(wall);
    };
    const auto reachesWindow = [&](long long instant) {
        return instant + length + margin >= windowStart && instant - margin <= windowEnd;
    };
    for (icalrecurrencetype rule : rules) {
        if (!icaltime_is_null_time(rule.until) && !rule.until.is_date && start.zone && !utc)
            rule.until = icaltime_convert_to_zone(rule.until, const_cast<icaltimezone*>(start.zone));
        rule.until.zone = nullptr;
        const GuardedOccurrences stepped = guardedRuleOccurrences(rule, first, from, to, desktopSteppedOccurrences);
        std::size_t handed = 0;
        for (icaltimetype t : stepped.starts) {
            const long long instant = instantOf(t);
            if (!reachesWindow(instant)) continue;
            // Those in the margin before the window do not count: a read shows as many as it can.
            if ((!clock || instant + length >= windowStart) && ++handed > maxOccurrencesPerEvent) break;
            // Without a TZID an RDATE is read on DTSTART's clock.
            t.zone = utc ? icaltimezone_get_utc_timezone() : nullptr;
            icaldatetimeperiodtype value{};
            value.time = t;
            value.period = icalperiodtype_null_period();
            icalcomponent_add_property(edited, icalproperty_new_rdate(value));
        }
    }
    icalerror_clear_errno();
    return copy;
}

std::vector<ICalComponent*> desktopSeriesPieces(ICalComponent* series, std::size_t perPiece) {
    const LibicalLock guard;
    icalcomponent* native = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(series)));
    if (perPiece == 0 || icalcomponent_count_properties(native, ICAL_RDATE_PROPERTY) <= static_cast<int>(perPiece))
        return {I_CAL_COMPONENT(g_object_ref(series))};
    std::vector<icalproperty*> rdates;
    for (icalproperty* p = icalcomponent_get_first_property(native, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(native, ICAL_RDATE_PROPERTY))
        rdates.push_back(p);
    std::vector<ICalComponent*> parts;
    for (std::size_t from = 0; from < rdates.size(); from += perPiece) {
        icalcomponent* part = icalcomponent_new_clone(native);
        while (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY)) {
            icalcomponent_remove_property(part, p);
            icalproperty_free(p);
        }
        for (std::size_t i = from; i < std::min(rdates.size(), from + perPiece); ++i)
            icalcomponent_add_property(part, icalproperty_new_clone(rdates[i]));
        parts.push_back(I_CAL_COMPONENT(i_cal_object_construct(
            I_CAL_TYPE_COMPONENT, part, reinterpret_cast<GDestroyNotify>(icalcomponent_free), FALSE, nullptr)));
    }
    icalerror_clear_errno();
    return parts;
}

}  // namespace perchlight
