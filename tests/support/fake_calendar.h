#pragma once

// A calendar store and a link chooser that answer only when the test says
// so, for the calendar controller and the app model over it.

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendar/calendar_reading.h"
#include "calendar/meeting_link_choice.h"

namespace perchlight::testing {

class FakeCalendarStore final : public CalendarReading {
public:
    struct Fetch {
        DateInterval interval;
        std::set<std::string> calendarIDs;
        FetchCompletion completion;
    };

    // What a resolved fetch answers unless told otherwise, as plain values
    // that a test edits in place; each answer holds events of its own.
    struct Contents {
        std::vector<CalendarSource> calendars;
        std::vector<CalendarEvent> events;
    };

    CalendarAuthorization access = CalendarAuthorization::authorized;
    Contents contents;
    std::deque<Fetch> fetches;
    std::deque<AccessCompletion> accessRequests;
    int fetchCount = 0;
    int accessRequestCount = 0;

    CalendarAuthorization authorization() const override { return access; }
    void requestAccess(AccessCompletion completion) override {
        ++accessRequestCount;
        accessRequests.push_back(std::move(completion));
    }
    void fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) override {
        ++fetchCount;
        fetches.push_back({interval, std::move(calendarIDs), std::move(completion)});
    }

    // Answers the oldest fetch with `contents` (the events of its calendars
    // only), or with `error`.
    bool resolveFetch(std::optional<CalendarReadError> error = std::nullopt) {
        if (fetches.empty()) return false;
        Fetch next = std::move(fetches.front());
        fetches.pop_front();
        if (error) {
            next.completion(*error);
            return true;
        }
        CalendarSnapshot answer{contents.calendars, {}};
        for (const auto& event : contents.events) {
            if (next.calendarIDs.contains(event.calendarID)) answer.events.push_back(event);
        }
        next.completion(std::move(answer));
        return true;
    }
    // Answers the oldest access request: the new state, or none for a failure.
    bool resolveAccess(std::optional<CalendarAuthorization> granted) {
        if (accessRequests.empty()) return false;
        auto completion = std::move(accessRequests.front());
        accessRequests.pop_front();
        if (granted) access = *granted;
        completion(granted);
        return true;
    }
};

class FakeLinkChooser final : public MeetingLinkSelecting {
public:
    struct Question {
        MeetingLinkContext context;
        CancellationToken cancellation;
        Completion completion;
    };

    MeetingIntelligenceAvailability available = MeetingIntelligenceAvailability::makeAvailable();
    std::deque<Question> questions;
    int asked = 0;

    MeetingIntelligenceAvailability availability() const override { return available; }
    void choose(const MeetingLinkContext& context, CancellationToken cancellation, Completion completion) override {
        ++asked;
        questions.push_back({context, std::move(cancellation), std::move(completion)});
    }
    bool answer(std::optional<int> position) {
        if (questions.empty()) return false;
        auto question = std::move(questions.front());
        questions.pop_front();
        question.completion(position);
        return true;
    }
};

}  // namespace perchlight::testing
