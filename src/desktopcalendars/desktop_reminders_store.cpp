/*
 * Turns each request into a job on the connection's reminders queue and brings the answer back to
 * the main thread through the relay. The jobs hold a bare pointer to the store, so they use it
 * only inside what they post to the relay, which drops everything once detached. A read's reply
 * waits in `fetches_` under an id; a write carries its own reply along.
 */
#include "desktopcalendars/desktop_reminders_store.h"

#include "calendardata/day_calendar.h"
#include "desktopcalendars/desktop_reply_relay.h"
#include "desktopcalendars/desktop_store_connection.h"

namespace perchlight {

namespace {

// With no `default`, a compiler can point out a state added later; the last return restricts a
// value that no case names.
ReminderAuthorization desktopReminderAccess(DesktopStoreState state) {
    switch (state) {
    case DesktopStoreState::idle:
    case DesktopStoreState::connecting: return ReminderAuthorization::notDetermined;
    case DesktopStoreState::connected: return ReminderAuthorization::authorized;
    case DesktopStoreState::unavailable:
    case DesktopStoreState::missing: return ReminderAuthorization::restricted;
    }
    return ReminderAuthorization::restricted;
}

}  // namespace

DesktopRemindersStore::DesktopRemindersStore(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), relay_(std::make_shared<DesktopReplyRelay>(this)) {
    if (!options_.connection) options_.connection = std::make_shared<DesktopStoreConnection>();
    if (!options_.localZone) options_.localZone = zoneIdInForce;
    if (!options_.now) options_.now = systemWallClock();
    // Comes last, as it needs the connection filled in above. The listener holds its own share of
    // the relay, so a change told while the store goes away still has a live object to post to.
    listener_ = options_.connection->addChangeListener(
        [relay = relay_, self = this] { relay->post([self] { emit self->storeChanged(); }); });
}

DesktopRemindersStore::~DesktopRemindersStore() {
    // The listener goes first so that no further change is taken on, then the relay is cut so that
    // late answers cannot reach the freed store. A write still queued is not withdrawn here; its
    // reply is dropped.
    options_.connection->removeChangeListener(listener_);
    relay_->detach();
    fetches_.cancelAll();
}

ReminderAuthorization DesktopRemindersStore::authorization() const {
    return desktopReminderAccess(options_.connection->state());
}

void DesktopRemindersStore::requestAccess(Reply<ReminderAuthorization> reply) {
    // Nothing to ask the user: the answer is the first connection's outcome,
    // which every job on the worker waits behind.
    options_.connection->post(DesktopQueue::reminders, [relay = relay_, self = this, reply](DesktopStoreCalls&) {
        relay->post([self, reply] {
            if (reply) reply(self->authorization());
        });
    });
}

void DesktopRemindersStore::fetch(Reply<ReminderSnapshot> reply) {
    // A newer fetch supersedes the one in flight.
    fetches_.resolveAll(ReminderError::cancelled);
    const auto started = fetches_.start(std::move(reply), options_.fetchTimeout);
    const std::uint64_t id = started.id;
    const ReminderCancellation cancellation = started.cancellation;
    // Taken before posting, so that the job on the worker needs nothing from `options_`.
    const std::string zone = options_.localZone();
    options_.connection->post(DesktopQueue::reminders,
                              [relay = relay_, self = this, zone, id, cancellation](DesktopStoreCalls& calls) {
                                  if (cancellation.isCancelled()) return;
                                  ReminderResult<ReminderSnapshot> result = calls.readReminders(zone, cancellation);
                                  // The id ties the result to this fetch, so that it cannot answer
                                  // a newer one started meanwhile.
                                  relay->post([self, id, result] { self->fetches_.resolve(id, result); });
                              });
}

void DesktopRemindersStore::cancelFetch() { fetches_.resolveAll(ReminderError::cancelled); }

void DesktopRemindersStore::complete(const ReminderItem& item, ReminderCancellation cancellation,
                                     CompletionReply reply) {
    // Zone and time are those of the call: a completion that waits ten seconds in the queue is
    // still handed the moment it was asked for.
    const std::string zone = options_.localZone();
    const Date now = options_.now();
    options_.connection->post(DesktopQueue::reminders, [relay = relay_, self = this, item, now, zone, cancellation,
                                                        reply](DesktopStoreCalls& calls) {
        // Answered when the write ends, which may be after the queue has
        // gone on to the reads behind it: a slow write is not a failed one.
        calls.complete(item, now, zone, cancellation, [relay, self, reply](ReminderOutcome outcome) {
            relay->post([self, reply, outcome] {
                // A failed save voids a read that may have seen half of it.
                if (outcome && outcome->is(ReminderError::saveFailed)) self->cancelFetch();
                // Runs after the cancelling, so that a fetch started by the reply is not cancelled
                // with the old one.
                if (reply) reply(outcome);
            });
        });
    });
}

void DesktopRemindersStore::create(const ReminderDraft& draft, const std::string& listID,
                                   ReminderCancellation cancellation, Reply<ReminderItem> reply) {
    const std::string zone = options_.localZone();
    const Date now = options_.now();
    options_.connection->post(DesktopQueue::reminders, [relay = relay_, self = this, draft, listID, now, zone,
                                                        cancellation, reply](DesktopStoreCalls& calls) {
        calls.create(draft, listID, now, zone, cancellation, [relay, self, reply](ReminderResult<ReminderItem> result) {
            relay->post([self, reply, result] {
                // Only a failed creation voids the read in flight; after another failure it goes
                // on.
                if (!result.ok() && result.failure().is(ReminderError::createFailed)) self->cancelFetch();
                if (reply) reply(result);
            });
        });
    });
}

}  // namespace perchlight
