#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "platform/executor.h"
#include "reminders/reminder_list_opener.h"

namespace perchlight {

// Opens the selected list in the app the user opens lists with, one attempt
// at a time off the main thread; publishes whether one runs and the
// sentence of the last failure. A finished attempt reports only while its
// token is still the current one. Main thread only.
class ReminderListOpenModel final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* notInstalledText = "The app set to open lists isn\u2019t installed.";

    // Without an executor the attempts run on "app.perchlight.open-reminder-list".
    explicit ReminderListOpenModel(std::shared_ptr<ReminderListOpener> opener,
                                   std::unique_ptr<Executor> executor = nullptr, QObject* parent = nullptr);
    ~ReminderListOpenModel() override;

    bool isBusy() const { return cancellation_.has_value(); }
    const std::optional<std::string>& error() const { return error_; }

    // Does nothing while an attempt runs.
    void open(const ReminderList& list, const std::vector<ReminderList>& lists);
    // The alert that showed the error was closed.
    void dismissError();
    // The running attempt stops at its next check and reports nothing.
    void cancel();

signals:
    void changed();

private:
    void finished(const AutomationCancellation& token, const ReminderListOpenResult& result);

    std::shared_ptr<ReminderListOpener> opener_;
    std::optional<AutomationCancellation> cancellation_;
    std::optional<std::string> error_;
    std::unique_ptr<Executor> executor_;  // last, so it stops before the rest goes
};

}  // namespace perchlight
