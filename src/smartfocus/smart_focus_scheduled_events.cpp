/*
 * Works out which countdown, calendar and reminder events hold at one instant and when the next
 * change is due. deriveScheduledEvents passes one schedule through the derive function of each
 * permitted source, which adds the events whose window contains wall and notes upcoming moments.
 * Nothing is kept between calls: unchanged sources give the same ids again, and by these ids
 * receipts recognise an event. Windows include their start but not their end. wall and now must
 * describe the same instant, since windows are judged by wall while events are stamped with now.
 */
#include "smartfocus/smart_focus_scheduled_events.h"

#include <algorithm>

namespace perchlight {

namespace {

constexpr double lateCompletion = 300;  // an unseen completion this old stays quiet
constexpr double finishedLifetime = 31'536'000;  // 365 days
constexpr double soonLead = 300;
constexpr double nowWindow = 120;
constexpr double reminderWindow = 600;

constexpr const char* middleDot = " \u00B7 ";

// Seconds from wall to the moment: the lifetime of an event made at wall.
double until(Date moment, Date wall) { return moment.since(wall); }

bool mayDerive(const SmartFocusSettings& settings, const std::set<CornerApp>& enabledApps, CornerApp app) {
    return enabledApps.contains(app) && settings.mode(app) == SmartFocusMode::peek;
}

}  // namespace

void SmartFocusSchedule::noteBoundary(Date moment, Date wall) {
    // A moment equal to wall is left out, because its window is already open in this pass. With
    // wall at 1000 and moments 900, 1300 and 1120, the boundary ends up at 1120.
    if (moment > wall && (!boundary || moment < *boundary)) boundary = moment;
}

// Without a UUID the key can change within one run: it follows the deadline until completedAt is
// set, then completedAt.
std::string countdownKey(const SmartFocusCountdown& countdown) {
    if (countdown.activityID) return countdown.activityID->text();
    const Date moment = countdown.completedAt ? *countdown.completedAt
                        : countdown.deadline  ? *countdown.deadline
                                              : Date::distantPast();
    return secondsText(moment.unixSeconds());
}

std::string calendarOccurrenceKey(const CalendarEvent& event) {
    // Both starts are in the key, so a meeting moved to another time gets new ids that its old
    // receipts do not match. Copies that share an external id and both starts share one key.
    return "calendar:" + event.externalID.value_or(event.id) + ":" + secondsText(event.occurrenceStart.unixSeconds()) +
           ":" + secondsText(event.start.unixSeconds());
}

std::string calendarSoonID(const CalendarEvent& event) { return calendarOccurrenceKey(event) + ":soon"; }
std::string calendarNowID(const CalendarEvent& event) { return calendarOccurrenceKey(event) + ":now"; }

void deriveCountdownEvents(SmartFocusSchedule& schedule, const SmartFocusCountdown& countdown, Date wall, double now,
                           const SmartFocusReceipts& receipts) {
    const std::string key = countdownKey(countdown);
    const SmartFocusTarget target{CornerApp::timer, std::nullopt};

    // The two run states handled here exclude each other, so one call adds at most one event. A
    // ready or paused countdown adds none and notes no boundary.
    if (countdown.runState == SmartFocusCountdown::RunState::running && countdown.deadline) {
        const Date deadline = *countdown.deadline;
        if (countdown.warningMinutes) {
            // With a deadline at 12:00 and 5 warning minutes, the window opens at 11:55, and an
            // event made at 11:57 lives 180 seconds. Zero minutes puts the start on the deadline,
            // which leaves an empty window.
            const Date warningStart = deadline.adding(-*countdown.warningMinutes * 60.0);
            schedule.noteBoundary(warningStart, wall);
            if (warningStart <= wall && wall < deadline) {
                schedule.events.emplace_back("timer:" + key + ":warning", target, SmartFocusKind::timerWarning,
                                             "Timer finishing soon", now, 0, until(deadline, wall));
            }
        }
        schedule.noteBoundary(deadline, wall);
    }

    if (countdown.runState == SmartFocusCountdown::RunState::completed && countdown.completedAt) {
        const Date completedAt = *countdown.completedAt;
        // Built before the age check because a receipt under this id lifts that limit: a
        // completion 400 seconds old is still derived when it has a receipt, shown or
        // acknowledged, and skipped when it has none.
        const std::string id = "timer:" + key + ":finished";
        // A completion nobody saw while the app was away does not pop up later.
        if (wall.since(completedAt) >= lateCompletion && !receipts.contains(id)) return;
        schedule.noteBoundary(completedAt, wall);
        // This end is not noted as a boundary; it reaches the event only as its lifetime.
        const Date end = completedAt.adding(finishedLifetime);
        if (completedAt <= wall && wall < end) {
            schedule.events.emplace_back(id, target, SmartFocusKind::timerFinished, "Timer finished", now, 0,
                                         until(end, wall));
        }
    }
}

void deriveCalendarEvents(SmartFocusSchedule& schedule, const CalendarEventList& calendarEvents,
                          const std::set<std::string>& calendarIDs, Date wall, double now,
                          const SmartFocusReceipts& receipts) {
    // One meeting in two chosen calendars yields one pair of events, from the
    // copy with the smaller id.
    std::vector<const CalendarEvent*> events;
    events.reserve(calendarEvents.size());
    for (const CalendarEvent& event : calendarEvents) events.push_back(&event);
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarEvent* lhs, const CalendarEvent* rhs) { return lhs->id < rhs->id; });
    std::set<std::string> seenKeys;
    for (const CalendarEvent* each : events) {
        const CalendarEvent& event = *each;
        if (event.isAllDay || event.isFree || event.isDeclined || event.isCancelled) continue;
        // Guarantees that nowEnd below lies after the start, so the second window is never empty.
        if (!(event.end > event.start)) continue;
        if (!calendarIDs.contains(event.calendarID)) continue;
        const std::string key = calendarOccurrenceKey(event);
        // The key is claimed only after the filters above, so a declined copy or one in a calendar
        // that was not chosen cannot suppress an accepted copy.
        if (!seenKeys.insert(key).second) continue;
        const std::string soonID = key + ":soon";
        const std::string nowID = key + ":now";
        // Acknowledging either event silences both, so a meeting dealt with at its early notice
        // does not return when it starts. A receipt that says only shown does not stop the
        // derivation.
        if (receipts.isAcknowledged(soonID) || receipts.isAcknowledged(nowID)) continue;

        const SmartFocusTarget target{CornerApp::calendar, event.id};
        const Date soon = event.start.adding(-soonLead);
        schedule.noteBoundary(soon, wall);
        // For a start at 10:00 this holds from 9:55 up to 10:00. At the start itself it fails and
        // the second window opens, so a meeting never yields both events in one pass.
        if (soon <= wall && wall < event.start) {
            schedule.events.emplace_back(soonID, target, SmartFocusKind::calendarSoon,
                                         std::string("Soon") + middleDot + event.title, now, 0,
                                         until(event.start, wall));
        }

        // A meeting of one minute closes its window after 60 seconds instead of 120.
        const Date nowEnd = std::min(event.start.adding(nowWindow), event.end);
        schedule.noteBoundary(event.start, wall);
        if (event.start <= wall && wall < nowEnd) {
            schedule.events.emplace_back(nowID, target, SmartFocusKind::calendarNow,
                                         std::string("Starting now") + middleDot + event.title, now, 0,
                                         until(nowEnd, wall));
        }
    }
}

void deriveReminderEvents(SmartFocusSchedule& schedule, const std::vector<SmartFocusReminder>& reminders, Date wall,
                          double now) {
    for (const auto& reminder : reminders) {
        if (reminder.isCompleted || !reminder.dueDate || reminder.dueIsAllDay) continue;
        const Date due = *reminder.dueDate;
        schedule.noteBoundary(due, wall);
        // For a due of 14:00 the window closes at 14:10, so an event made at 14:04 lives 360
        // seconds.
        const Date end = due.adding(reminderWindow);
        if (due <= wall && wall < end) {
            // The due is part of the id: a reminder moved to another time counts as a new event,
            // while a renamed one keeps its id.
            schedule.events.emplace_back("reminder:" + reminder.id + ":" + secondsText(due.unixSeconds()),
                                         SmartFocusTarget{CornerApp::reminders, reminder.id},
                                         SmartFocusKind::reminderDue, std::string("Due") + middleDot + reminder.title,
                                         now, 0, until(end, wall));
        }
    }
}

SmartFocusSchedule deriveScheduledEvents(const SmartFocusScheduledSources& sources, const SmartFocusSettings& settings,
                                         const std::set<CornerApp>& enabledApps, Date wall, double now,
                                         const SmartFocusReceipts& receipts) {
    SmartFocusSchedule schedule;
    // The boundary stays empty as well. The same goes for a source skipped below: it contributes
    // neither events nor a moment to wait for.
    if (!settings.enabled) return schedule;
    if (mayDerive(settings, enabledApps, CornerApp::timer)) {
        deriveCountdownEvents(schedule, sources.countdown, wall, now, receipts);
    }
    if (mayDerive(settings, enabledApps, CornerApp::calendar) && sources.calendarAuthorized) {
        deriveCalendarEvents(schedule, sources.calendarEvents, sources.calendarIDs, wall, now, receipts);
    }
    if (mayDerive(settings, enabledApps, CornerApp::reminders) && sources.remindersAuthorized) {
        deriveReminderEvents(schedule, sources.reminders, wall, now);
    }
    return schedule;
}

}  // namespace perchlight
