/*
 * Runs one attempt to open a list on an executor and brings its result back to the main thread.
 * The stored token serves as the busy flag and as the attempt's identity: open() sets it, and
 * finished() or cancel() clears it.
 */
#include "reminders/reminder_list_open_model.h"

#include "platform/main_thread.h"

namespace perchlight {

ReminderListOpenModel::ReminderListOpenModel(std::shared_ptr<ReminderListOpener> opener,
                                             std::unique_ptr<Executor> executor, QObject* parent)
    : QObject(parent), opener_(std::move(opener)), executor_(std::move(executor)) {
    if (!executor_) executor_ = std::make_unique<SerialExecutor>("app.perchlight.open-reminder-list");
}

ReminderListOpenModel::~ReminderListOpenModel() {
    if (cancellation_) cancellation_->cancel();
}

void ReminderListOpenModel::open(const ReminderList& list, const std::vector<ReminderList>& lists) {
    if (isBusy()) return;
    if (!opener_->isInstalled()) {
        error_ = notInstalledText;
        emit changed();
        return;
    }
    const AutomationCancellation token;
    // Stored before the signal, so a listener that asks isBusy() already gets true.
    cancellation_ = token;
    error_.reset();
    emit changed();
    // The executor is the model's own: it finishes its running job before
    // the model is gone, so the job may post to it.
    executor_->post([this, opener = opener_, list, lists, token] {
        // The token may be cancelled while the job still waits in the queue; the opener is then
        // not called at all.
        ReminderListOpenResult result =
            token.isCancelled()
                ? ReminderListOpenResult(PlayerAutomationError::of(PlayerAutomationError::Kind::cancelled))
                : opener->open(list, lists, token);
        postToMain(this, [this, token, result] { finished(token, result); });
    });
}

void ReminderListOpenModel::finished(const AutomationCancellation& token, const ReminderListOpenResult& result) {
    // Drops results of abandoned attempts: if A is cancelled and B started, A's late result
    // carries another token and leaves B's state untouched.
    if (!cancellation_ || !cancellation_->sameAs(token)) return;
    cancellation_.reset();
    error_ = reminderListOpenMessage(result);
    emit changed();
}

void ReminderListOpenModel::dismissError() {
    if (!error_) return;
    error_.reset();
    emit changed();
}

// The model is idle at once, even if the job is still returning, so a new attempt can be queued
// immediately.
void ReminderListOpenModel::cancel() {
    if (!cancellation_ && !error_) return;
    if (cancellation_) cancellation_->cancel();
    cancellation_.reset();
    error_.reset();
    emit changed();
}

}  // namespace perchlight
