#pragma once

#include <functional>
#include <memory>

#include "calendar/calendar_reading.h"
#include "calendarstore/calendar_store_choice.h"
#include "reminders/reminders_store.h"

namespace perchlight {

// The reminders' store the user chose (or the one in use by default), asked
// again on every call, so a new choice takes effect with the next refresh.
class ChosenRemindersStore final : public RemindersStore {
public:
    ChosenRemindersStore(std::shared_ptr<RemindersStore> desktop, std::shared_ptr<RemindersStore> folder,
                         std::function<CalendarStoreKind()> inUse);

    ReminderAuthorization authorization() const override;
    void requestAccess(Reply<ReminderAuthorization> reply) override;
    // The other store's fetch in flight, if any, is stopped.
    void fetch(Reply<ReminderSnapshot> reply) override;
    void cancelFetch() override;
    void complete(const ReminderItem& item, ReminderCancellation cancellation, CompletionReply reply) override;
    void create(const ReminderDraft& draft, const std::string& listID, ReminderCancellation cancellation,
                Reply<ReminderItem> reply) override;

private:
    RemindersStore& current() const;
    RemindersStore& other() const;

    std::shared_ptr<RemindersStore> desktop_;
    std::shared_ptr<RemindersStore> folder_;
    std::function<CalendarStoreKind()> inUse_;
};

// The calendar store chosen, the same way.
class ChosenCalendarStore final : public CalendarReading {
public:
    ChosenCalendarStore(std::unique_ptr<CalendarReading> desktop, std::unique_ptr<CalendarReading> folder,
                        std::function<CalendarStoreKind()> inUse);

    CalendarAuthorization authorization() const override;
    void requestAccess(AccessCompletion completion) override;
    void fetch(DateInterval interval, std::set<std::string> calendarIDs, FetchCompletion completion) override;

private:
    CalendarReading& current() const;

    std::unique_ptr<CalendarReading> desktop_;
    std::unique_ptr<CalendarReading> folder_;
    std::function<CalendarStoreKind()> inUse_;
};

}  // namespace perchlight
