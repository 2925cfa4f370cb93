/*
 * Turns calendar requests into jobs on the connection's calendar queue and brings their answers
 * back through the relay. A fetch leaves its completion in fetches_ under an id; the job carries
 * only that id and a cancellation token, and its result is matched to the completion by id. Change
 * notices take the same way back through the relay.
 */
#include "desktopcalendars/desktop_calendar_store.h"

#include "calendardata/day_calendar.h"
#include "desktopcalendars/desktop_reply_relay.h"
#include "desktopcalendars/desktop_store_connection.h"

namespace perchlight {

DesktopCalendarStore::DesktopCalendarStore(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), relay_(std::make_shared<DesktopReplyRelay>(this)) {
    if (!options_.connection) options_.connection = std::make_shared<DesktopStoreConnection>();
    if (!options_.localZone) options_.localZone = zoneIdInForce;
    if (!options_.userAddresses) options_.userAddresses = [] { return std::vector<std::string>(); };
    // The listener shares ownership of the relay, so the relay still exists if a notice arrives
    // while the store is going away; self is used only inside the posted function.
    listener_ = options_.connection->addChangeListener(
        [relay = relay_, self = this] { relay->post([self] { emit self->storeChanged(); }); });
}

// Stops the sources of new work first: the listener goes, then the relay lets go of this object,
// and only then are the pending fetches cancelled.
DesktopCalendarStore::~DesktopCalendarStore() {
    options_.connection->removeChangeListener(listener_);
    relay_->detach();
    fetches_.cancelAll();
}

CalendarAuthorization DesktopCalendarStore::authorization() const {
    switch (options_.connection->state()) {
    case DesktopStoreState::idle:
    case DesktopStoreState::connecting: return CalendarAuthorization::notDetermined;
    case DesktopStoreState::connected: return CalendarAuthorization::authorized;
    case DesktopStoreState::unavailable:
    case DesktopStoreState::missing: return CalendarAuthorization::restricted;
    }
    return CalendarAuthorization::restricted;
}

void DesktopCalendarStore::requestAccess(AccessCompletion completion) {
    // The answer is the first connection's outcome, which every job waits behind.
    options_.connection->post(DesktopQueue::calendar, [relay = relay_, self = this, completion](DesktopStoreCalls&) {
        // The state is read when the reply runs, not when the job did. An empty completion is
        // allowed.
        relay->post([self, completion] {
            if (completion) completion(self->authorization());
        });
    });
}

void DesktopCalendarStore::fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) {
    // A read stuck on a slow disk or service answers at once and is stopped by its token.
    const auto started = fetches_.start(std::move(completion), options_.fetchTimeout);
    const std::uint64_t id = started.id;
    const CancellationToken cancellation = started.cancellation;
    // Zone and addresses are read here, on the caller's side, so the job works on its own copies
    // and never calls the option functions.
    const std::string zone = options_.localZone();
    const std::vector<std::string> addresses = options_.userAddresses();
    options_.connection->post(DesktopQueue::calendar, [relay = relay_, self = this, id, zone, addresses, interval,
                                                       calendarIDs, cancellation](DesktopStoreCalls& calls) {
        // A fetch cancelled while its job was still queued skips the read and posts nothing.
        if (cancellation.isCancelled()) return;
        FetchResult result = calls.readCalendars(interval, calendarIDs, zone, addresses, cancellation);
        relay->post(
            [self, id, result = std::move(result)]() mutable { self->fetches_.resolve(id, std::move(result)); });
    });
}

}  // namespace perchlight
