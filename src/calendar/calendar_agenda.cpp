#include "calendar/calendar_agenda.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <string_view>
#include <unordered_set>

namespace perchlight {

bool touches(const CalendarEvent& event, const DateInterval& range) {
    const bool reachesStart = event.end > range.start || (event.end == event.start && event.start >= range.start);
    return reachesStart && event.start < range.end;
}

namespace {

// Whether the agenda lists an event at all (before a duplicate id is left out).
bool agendaAccepts(const CalendarEvent& event, const CalendarSettings& settings, const DateInterval& range) {
    if (!settings.calendarIDs.contains(event.calendarID)) return false;
    if (event.isCancelled || event.isDeclined) return false;
    return !(event.end < event.start) && touches(event, range);
}

// The day an event counts on in the browse order: an event begun before the
// range counts on its first day. Every kept event's day lies within the
// range, so it is found among the range's day starts rather than asked of
// the calendar once per event.
Date agendaDayOf(const std::vector<Date>& dayStarts, const DateInterval& range, Date start) {
    const Date time = std::max(start, range.start);
    const auto next = std::upper_bound(dayStarts.begin(), dayStarts.end(), time);
    return next == dayStarts.begin() ? dayStarts.front() : *(next - 1);
}

}  // namespace

void CalendarAgenda::update(const CalendarSnapshot& snapshot, const CalendarSettings& settings, Date now,
                            const UserCalendar& calendar) {
    const DateInterval range = interval(settings, now, calendar);
    std::vector<Date> dayStarts;
    for (int day = 0; day < days(settings.lookAhead); ++day) dayStarts.push_back(calendar.startOfDay(range.start, day));
    if (updateInPlace(snapshot, settings, range, dayStarts)) {
        builtFrom_.events = snapshot.events;
        followClock(now);
        return;
    }
    // Ordered as shared events, so that the lists share the snapshot's; the
    // times sort beside each event, so that only a tie reads the event.
    using Shared = CalendarEventList::Shared;
    struct Timed {
        Date start;
        Date end;
        const Shared* event;
    };
    std::vector<Timed> kept;
    kept.reserve(snapshot.events.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(snapshot.events.size());
    for (auto at = snapshot.events.begin(); at != snapshot.events.end(); ++at) {
        const CalendarEvent& event = *at;
        if (!agendaAccepts(event, settings, range)) continue;
        if (!seen.insert(event.id).second) continue;
        kept.push_back({event.start, event.end, &at.shared()});
    }
    std::sort(kept.begin(), kept.end(), [](const Timed& a, const Timed& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.end != b.end) return a.end < b.end;
        return (*a.event)->id < (*b.event)->id;
    });

    events.clear();
    allDay.clear();
    events.reserve(kept.size());
    for (const Timed& entry : kept) {
        if (!(*entry.event)->isAllDay) {
            events.push_back(*entry.event);
        } else if (settings.showAllDay) {
            allDay.push_back(*entry.event);
        }
    }

    // Browse order: the day, then all-day first, then start, then id.
    struct Keyed {
        Date day;
        bool timed;
        Date start;
        const Shared* event;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(events.size() + allDay.size());
    for (const auto* list : {&events, &allDay}) {
        for (auto at = list->begin(); at != list->end(); ++at) {
            keyed.push_back({agendaDayOf(dayStarts, range, at->start), !at->isAllDay, at->start, &at.shared()});
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (std::tie(a.day, a.timed, a.start) != std::tie(b.day, b.timed, b.start))
            return std::tie(a.day, a.timed, a.start) < std::tie(b.day, b.timed, b.start);
        return (*a.event)->id < (*b.event)->id;
    });
    browsableEvents.clear();
    browsableEvents.reserve(keyed.size());
    for (const Keyed& entry : keyed) browsableEvents.push_back(*entry.event);
    builtFrom_ =
        BuiltFrom{true, snapshot.events, settings, range, {events.size(), allDay.size(), browsableEvents.size()}};
    followClock(now);
}

bool CalendarAgenda::updateInPlace(const CalendarSnapshot& snapshot, const CalendarSettings& settings,
                                   const DateInterval& range, const std::vector<Date>& dayStarts) {
    // Beyond this many replaced events a whole rebuild costs about the same.
    constexpr std::size_t mostReplaced = 64;
    const CalendarEventList& before = builtFrom_.events;
    if (!builtFrom_.valid || !(builtFrom_.settings == settings) || !(builtFrom_.range == range) ||
        before.size() != snapshot.events.size() || builtFrom_.sizes[0] != events.size() ||
        builtFrom_.sizes[1] != allDay.size() || builtFrom_.sizes[2] != browsableEvents.size())
        return false;
    std::vector<std::size_t> replaced;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before.shared(i) == snapshot.events.shared(i)) continue;
        if (replaced.size() == mostReplaced) return false;
        replaced.push_back(i);
    }
    // Only a replacement that keeps its id, and whether it is listed at all,
    // keeps which of the events sharing an id is the one listed; a hidden
    // all-day event may still hide a timed one of its id.
    for (const std::size_t i : replaced) {
        const CalendarEvent& old = before[i];
        const CalendarEvent& now = snapshot.events[i];
        if (old.id != now.id || agendaAccepts(old, settings, range) != agendaAccepts(now, settings, range))
            return false;
        if (!settings.showAllDay && (old.isAllDay || now.isAllDay)) return false;
    }
    const auto browseKey = [&](const CalendarEvent& event) {
        return std::tuple<Date, bool, Date, const std::string&>(agendaDayOf(dayStarts, range, event.start),
                                                                !event.isAllDay, event.start, event.id);
    };
    const auto timeKey = [](const CalendarEvent& event) {
        return std::tuple<Date, Date, const std::string&>(event.start, event.end, event.id);
    };
    // Where `event` is in `list` (ordered by `key`), if that very event is there.
    const auto placeOf = [](const CalendarEventList& list, const CalendarEventList::Shared& event,
                            const auto& key) -> std::optional<std::size_t> {
        const auto wanted = key(*event);
        const auto at = std::lower_bound(list.begin(), list.end(), wanted,
                                         [&](const CalendarEvent& e, const auto& k) { return key(e) < k; });
        if (at == list.end() || at.shared() != event) return std::nullopt;
        return static_cast<std::size_t>(at - list.begin());
    };
    const auto placeFor = [](const CalendarEventList& list, const CalendarEvent& event, const auto& key) {
        const auto wanted = key(event);
        const auto at = std::lower_bound(list.begin(), list.end(), wanted,
                                         [&](const CalendarEvent& e, const auto& k) { return key(e) < k; });
        return static_cast<std::size_t>(at - list.begin());
    };
    for (const std::size_t i : replaced) {
        const CalendarEventList::Shared& old = before.shared(i);
        const CalendarEventList::Shared& now = snapshot.events.shared(i);
        if (!agendaAccepts(*old, settings, range)) continue;  // listed neither before nor now
        CalendarEventList& oldList = old->isAllDay ? allDay : events;
        const auto timed = placeOf(oldList, old, timeKey);
        if (!timed) continue;  // another event of its id is the one listed
        const auto browsed = placeOf(browsableEvents, old, browseKey);
        if (!browsed) return false;  // the lists disagree: build them anew
        oldList.erase(*timed);
        browsableEvents.erase(*browsed);
        CalendarEventList& newList = now->isAllDay ? allDay : events;
        newList.insert(placeFor(newList, *now, timeKey), now);
        browsableEvents.insert(placeFor(browsableEvents, *now, browseKey), now);
    }
    builtFrom_.sizes[0] = events.size();
    builtFrom_.sizes[1] = allDay.size();
    builtFrom_.sizes[2] = browsableEvents.size();
    return true;
}

void CalendarAgenda::followClock(Date now) {
    if (isBrowsing && selected()) return;
    showNow(now);
}

void CalendarAgenda::showNow(Date now) {
    isBrowsing = false;
    selectedID.reset();
    const auto pick = [&](const CalendarEventList& list, auto&& accepts) {
        const auto found = std::find_if(list.begin(), list.end(), accepts);
        if (found == list.end()) return false;
        selectedID = found->id;
        return true;
    };
    if (pick(events, [&](const CalendarEvent& e) { return e.start >= now; })) return;
    if (pick(events, [&](const CalendarEvent& e) { return e.end > now; })) return;
    pick(allDay, [&](const CalendarEvent& e) { return e.end > now; });
}

void CalendarAgenda::select(const std::string& id) {
    const bool listed = std::any_of(browsableEvents.begin(), browsableEvents.end(),
                                    [&](const CalendarEvent& event) { return event.id == id; });
    if (!listed) return;
    selectedID = id;
    isBrowsing = true;
}

void CalendarAgenda::browse(int step) {
    if (step == 0 || browsableEvents.empty()) return;
    const auto last = static_cast<long long>(browsableEvents.size()) - 1;
    long long target;
    if (const auto index = selectedIndex()) {
        target = std::clamp(static_cast<long long>(*index) + (step > 0 ? 1 : -1), 0LL, last);
    } else {
        target = step > 0 ? 0 : last;
    }
    select(browsableEvents[static_cast<std::size_t>(target)].id);
}

void CalendarAgenda::pinSelection() { isBrowsing = selected() != nullptr; }

const CalendarEvent* CalendarAgenda::selected() const {
    const auto index = selectedIndex();
    return index ? &browsableEvents[*index] : nullptr;
}

std::optional<std::size_t> CalendarAgenda::selectedIndex() const {
    if (!selectedID) return std::nullopt;
    if (foundAt_.index < browsableEvents.size() && browsableEvents[foundAt_.index].id == *selectedID)
        return foundAt_.index;
    for (std::size_t i = 0; i < browsableEvents.size(); ++i) {
        if (browsableEvents[i].id == *selectedID) {
            foundAt_.index = i;
            return i;
        }
    }
    return std::nullopt;
}

std::vector<CalendarOverlap> CalendarAgenda::overlaps() const {
    std::vector<CalendarOverlap> result;
    const CalendarEvent* chosen = selected();
    if (!chosen) return result;
    for (auto at = events.begin(); at != events.end(); ++at) {
        const CalendarEvent& event = *at;
        // In time order: nothing from the selected event's end on shares time with it.
        if (event.start >= chosen->end) break;
        // Most of a busy day ended before the selected event began: a
        // comparison of times passes them without reading their texts.
        if (event.end <= chosen->start) continue;
        if (const auto shared = chosen->overlap(event)) result.emplace_back(at.shared(), *shared);
    }
    return result;
}

}  // namespace perchlight
