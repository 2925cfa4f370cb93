#pragma once

#include <memory>

#include "calendarstore/calendar_store_module.h"

namespace perchlight {

class DesktopStoreConnection;

// The desktop calendars' module's backend: one connection to the desktop's
// calendar store and the reminders' and calendar's stores over it.
class DesktopConnectionBackend final : public DesktopStoreBackend {
public:
    DesktopConnectionBackend();
    ~DesktopConnectionBackend() override;

    void setWanted(bool wanted) override;
    void start() override;
    DesktopStoreState state() const override;
    std::unique_ptr<RemindersStore> makeReminders(std::function<void()> changed) override;
    std::unique_ptr<CalendarReading> makeCalendar(std::function<std::vector<std::string>()> userAddresses,
                                                  std::function<void()> changed) override;

private:
    std::shared_ptr<DesktopStoreConnection> connection_;
};

}  // namespace perchlight
