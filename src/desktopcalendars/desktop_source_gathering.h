#pragma once

// The GLib side: included only by files that talk to Evolution Data Server,
// before any Qt header (see desktop_store_session.h).
#include "desktopcalendars/desktop_call_deadlines.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calendardata/calendar_event_list.h"
#include "calendardata/reminder_records.h"
#include "desktopcalendars/desktop_store_mapping.h"

namespace perchlight {

class DesktopSourceLanes;

// What one source's read hands back from its lane.
struct DesktopLaneRead {
    DesktopSource source;
    bool failed = false;
    bool lost = false;
    bool cutShort = false;
    std::string message;
    std::vector<ReminderItem> items;
    std::vector<CalendarEvent> events;

    // Records why a call failed; true when it did.
    bool failedWith(GError* error, DesktopTimedCall& call, const char* otherwise);
};

// How a source stands in one read.
enum class DesktopSourceAnswer {
    answered,  // read now
    waiting,  // still being read, or its lane busy: its last answer to the same request, if any
    unanswered,  // ran past its deadline since it last answered: as waiting, and unavailable
    failed,  // the store refused it: left out
    lost,  // the store's service went away during the read
};

struct DesktopGathered {
    DesktopSource source;
    DesktopSourceAnswer answer = DesktopSourceAnswer::waiting;
    std::vector<ReminderItem> items;
    CalendarEventList events;
};

// One read of several sources, each on its own lane (desktop_source_lanes.h),
// shared by the task lists and the calendars. The read waits for the sources
// that answer, but a moment at most after the last of them
// (`desktopLateSourceWait`), and never for a source that ran past its
// deadline before: a slow source delays no other. One that answers (or runs
// past its deadline) after its read was handed on announces a change, so the
// next read brings it; meanwhile reads hand on its last answer to the same
// request. Each source is tried once per read, never twice at once. A
// source's state changes are logged once each. Any thread.
class DesktopSourceGathering : public std::enable_shared_from_this<DesktopSourceGathering> {
public:
    using Read = std::function<void(DesktopLaneRead&)>;

    DesktopSourceGathering(std::shared_ptr<DesktopSourceLanes> lanes, std::function<void()> announce);

    // Reads `sources` (of the kind `what` names, for the log) with `read`;
    // `request` names what is asked, so an answer is handed on again only
    // to the same question. Answers in the order of `sources`.
    std::vector<DesktopGathered> gather(std::vector<DesktopSource> sources, const char* what,
                                        const std::string& request, const Read& read,
                                        DesktopClock::time_point deadline);
    // A source the store refused outside a read: said once.
    void failed(const std::string& uid, const char* what, const std::string& message);
    // Wakes a waiting read for good and announces nothing more.
    void quit();

private:
    struct Call;
    struct Known {
        std::string what;
        std::string request;  // the question `items` and `events` answer
        bool hasAnswer = false;
        std::vector<ReminderItem> items;
        CalendarEventList events;
        bool unanswered = false;
        std::string failure;  // why the store refused it; empty while it reads
        std::string refusedWrite;  // why it refused a write, as said
        DesktopSourceAnswer handedOn = DesktopSourceAnswer::waiting;
        std::shared_ptr<Call> running;
    };

    // On the lane, as a call ends; true when a read already handed it on and
    // what it shows changed.
    bool ended(Call& call);
    DesktopGathered handOn(const DesktopSource& source, Known& known, const std::string& request);
    // Logs and records a source's state; under the lock.
    void becomeUnanswered(const std::string& uid, Known& known, const std::string& message);
    void becomeFailed(const std::string& uid, Known& known, const std::string& message);
    void becomeAnswering(const std::string& uid, Known& known);

    std::shared_ptr<DesktopSourceLanes> lanes_;
    std::function<void()> announce_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<std::string, Known> known_;
    bool quitting_ = false;
};

// How long a read waits for the sources still running after the last one
// that answered.
inline constexpr std::chrono::milliseconds desktopLateSourceWait{500};

}  // namespace perchlight
