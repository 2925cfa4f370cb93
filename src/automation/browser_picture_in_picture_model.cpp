/*
 * Runs one picture-in-picture request at a time on an executor and keeps its state for the
 * interface. Opening records the item and an operation with its own id, and the result is posted
 * back to the main thread, where it counts only if that operation is still current. Resetting, or
 * an update with a different item, cancels the operation and clears the state.
 */
#include "automation/browser_picture_in_picture_model.h"

#include "automation/automation_failure.h"
#include "automation/automation_log.h"
#include "automation/chrome_picture_in_picture.h"
#include "automation/safari_picture_in_picture.h"
#include "platform/main_thread.h"

namespace perchlight {

bool isSameAutomationItem(const PlaybackSnapshot& a, const PlaybackSnapshot& b) {
    return a.playerID() == b.playerID() && a.trackIdentifier == b.trackIdentifier && a.title == b.title &&
           a.artist == b.artist;
}

BrowserPictureInPictureModel::BrowserPictureInPictureModel(AccessibilityPlatform& platform,
                                                           std::unique_ptr<Executor> executor, Run run)
    : platform_(platform), run_(std::move(run)), executor_(std::move(executor)) {
    if (!run_) {
        run_ = [&platform](const PlaybackSnapshot& snapshot, const AutomationCancellation& cancellation) {
            BrowserPictureInPictureController(platform).open(snapshot, cancellation);
        };
    }
}

BrowserPictureInPictureModel::~BrowserPictureInPictureModel() {
    // Cancelling comes first so that a run in progress is told to stop before its executor goes.
    // Resetting the executor here destroys it while the other members are still alive.
    if (operation_) operation_->cancellation.cancel();
    executor_.reset();
}

bool BrowserPictureInPictureModel::supports(const PlaybackSnapshot& snapshot) const {
    // Without an accessibility service the card never offers the action.
    return platform_.isAvailable() && BrowserPictureInPictureController::supports(snapshot);
}

void BrowserPictureInPictureModel::open(const PlaybackSnapshot& snapshot, Completion completion) {
    if (isBusy() || !BrowserPictureInPictureController::supports(snapshot)) return;
    hasAccessibilityAccess_ = platform_.isTrusted();
    error_.reset();
    origin_ = snapshot;
    if (!hasAccessibilityAccess_) {
        // A refusal for lack of access still leaves the origin set, so the error disappears once
        // the item changes.
        error_ = ChromePictureInPictureError{ChromePictureInPictureError::Kind::accessibilityRequired}.description();
        emit changed();
        if (completion) completion(false);
        return;
    }
    const Operation operation{nextOperation_++, AutomationCancellation()};
    operation_ = operation;
    emit changed();
    // The task works on its own copies of the snapshot and the run function, so later changes to
    // the members do not reach it.
    executor_->post([this, snapshot, operation, completion = std::move(completion), run = run_] {
        std::optional<std::string> failure;
        try {
            run(snapshot, operation.cancellation);
        } catch (...) {
            // A cancelled run has no sentence; its result is dropped anyway.
            failure = automationFailureSentence(std::current_exception()).value_or("");
        }
        postToMain(this, [this, id = operation.id, failure = std::move(failure), completion] {
            finish(id, failure, completion);
        });
    });
}

void BrowserPictureInPictureModel::finish(std::uint64_t id, std::optional<std::string> failure,
                                          const Completion& completion) {
    // A result whose operation was reset or replaced is dropped here, and its completion is not
    // called. If run 3 is reset and run 4 starts, the late result of 3 leaves 4 untouched.
    if (!operation_ || operation_->id != id) return;
    operation_.reset();
    if (failure) {
        qCWarning(automationLog).noquote() << "picture in picture failed:" << QString::fromStdString(*failure);
        error_ = std::move(failure);
    }
    emit changed();
    if (completion) completion(!error_.has_value());
}

void BrowserPictureInPictureModel::reset() {
    if (operation_) operation_->cancellation.cancel();
    // Read before the members are cleared, so listeners hear of a reset only when there was
    // something to clear.
    const bool hadState = operation_ || origin_ || error_;
    operation_.reset();
    origin_.reset();
    error_.reset();
    if (hadState) emit changed();
}

void BrowserPictureInPictureModel::update(const std::optional<PlaybackSnapshot>& snapshot) {
    if (!origin_) return;
    if (!snapshot || !isSameAutomationItem(*snapshot, *origin_)) reset();
}

void BrowserPictureInPictureModel::refreshAccess() {
    const bool trusted = platform_.isTrusted();
    // Listeners are told only when the answer differs from the last one, so this can be called
    // repeatedly.
    if (trusted == hasAccessibilityAccess_) return;
    hasAccessibilityAccess_ = trusted;
    emit changed();
}

}  // namespace perchlight
