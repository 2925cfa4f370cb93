/*
 * Keeps the reminder lists in step with a store that answers through callbacks, and turns
 * browsing, completing and creating into calls on it. Fetches and access requests carry a
 * generation number, completions and creations a cancellation token, so a late answer can be told
 * from the current one. A successful read passes through accepted_ into collection_, whose open
 * items are then published to openItems_ and the viewport. The preferred list is held apart from
 * the selected one, so a focus preview or an incomplete read does not replace the user's choice.
 */
#include "reminders/reminders_controller.h"
#include "reminders/reminders_log.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

namespace perchlight {

namespace {

constexpr const char* connectFailedText = "Reminders couldn\u2019t be connected. Please try again.";

}  // namespace

// The store must not be null, as its authorization is read at once. Members are initialised in the
// order the class declares them: store_ has to come before authorization_, and collection_ before
// preferredListID_, which moves the id away.
RemindersController::RemindersController(std::shared_ptr<RemindersStore> store,
                                         std::optional<std::string> selectedListID, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      authorization_(store_->authorization()),
      collection_(selectedListID),
      preferredListID_(std::move(selectedListID)) {}

RemindersController::~RemindersController() {
    // Whatever is still running answers into the void; the store may still
    // save a completion whose token is not cancelled, so cancel them.
    if (completionToken_) completionToken_->cancel();
    if (creationToken_) creationToken_->cancel();
}

void RemindersController::interacted() {
    if (onInteraction) onInteraction();
}

// Has to follow a change to the collection or its selection; otherwise openItems_ and the
// viewport's row count still describe the earlier list.
void RemindersController::publishOpenItems(bool resetViewport) {
    openItems_ = collection_.open();
    viewport_.update(static_cast<int>(openItems_.size()), std::nullopt, resetViewport);
}

// A list that did not answer the last read shows what it last held: the
// card says so while it shows that list, and nothing for another.
void RemindersController::sayWhetherSelectedListAnswered() {
    const std::optional<std::string>& selected = collection_.selectedID();
    if (selected && collection_.isUnavailable(*selected))
        errorMessage_ = reminderErrorDescription(ReminderError::timedOut);
    else errorMessage_.reset();
}

void RemindersController::rememberSelectedList() {
    // A preview's list is not the user's choice.
    if (focusPreview_) return;
    preferredListID_ = collection_.selectedID();
    if (onSelectedListChange) onSelectedListChange(preferredListID_);
}

// For a list whose id changed while it stayed the same list. It is reported even during a preview,
// since the choice itself is unchanged. collection_ is left alone; a later read selects the new id
// if it holds it.
void RemindersController::renewSelectedListID(const std::string& earlier, const std::string& now) {
    if (preferredListID_ != earlier) return;
    preferredListID_ = now;
    if (onSelectedListChange) onSelectedListChange(preferredListID_);
}

void RemindersController::resetContents() {
    // Starting from the preferred id, not the selected one, lets the user's list come back with
    // the next read.
    collection_ = ReminderCollection(preferredListID_);
    openItems_.clear();
    viewport_.update(0, std::nullopt, true);
    emit collectionChanged();
}

// Voids every answer still on its way and drops the contents.
void RemindersController::stopWork() {
    // Raised before the fetch is cancelled, so an answer given during the cancelling already
    // counts as superseded.
    ++generation_;
    store_->cancelFetch();
    cancelPendingCompletion();
    if (creationToken_) creationToken_->cancel();
    resetContents();
}

void RemindersController::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        refresh();
        return;
    }
    // The flags are cleared after the work is stopped, and the closing signal lets the card draw
    // the final state, as stopWork() can emit before they are cleared.
    stopWork();
    isLoading_ = false;
    isConnecting_ = false;
    errorMessage_.reset();
    emit changed();
}

void RemindersController::refresh() {
    // A refresh during a connection would raise generation_ and so void the access answer, leaving
    // isConnecting_ set.
    if (!enabled_ || isConnecting_) return;
    const ReminderAuthorization before = authorization_;
    authorization_ = store_->authorization();
    if (authorization_ != before) emit collectionChanged();
    if (authorization_ != ReminderAuthorization::authorized) {
        stopWork();
        isLoading_ = false;
        emit changed();
        return;
    }
    // Each refresh supersedes the one before: if two are started, only the second one's number
    // still matches in fetchFinished().
    const std::uint64_t generation = ++generation_;
    isLoading_ = true;
    emit changed();
    QPointer<RemindersController> self(this);
    store_->fetch([self, generation](ReminderResult<ReminderSnapshot> result) {
        if (self) self->fetchFinished(generation, result);
    });
}

void RemindersController::fetchFinished(std::uint64_t generation, const ReminderResult<ReminderSnapshot>& result) {
    // The answer of a superseded or abandoned fetch is dropped.
    if (!enabled_ || generation != generation_) return;
    if (!result.ok()) {
        isLoading_ = false;
        // Access may have been withdrawn while the fetch ran. refresh() then takes up the new
        // authorization and empties the card, in place of an error.
        if (store_->authorization() != ReminderAuthorization::authorized) {
            refresh();
            return;
        }
        // A cancelled fetch is no failure to tell the user about, so the earlier message stays as
        // it was.
        if (!result.failure().is(ReminderError::cancelled)) {
            const ReminderFailure& failure = result.failure();
            // The store logged the cause; this says what the card shows for it.
            qCDebug(remindersLog()) << "reminders not loaded:" << QString::fromStdString(failure.description);
            errorMessage_ = failure.error ? failure.description : reminderErrorDescription(ReminderError::unavailable);
        }
        emit changed();
        return;
    }
    if (store_->authorization() != ReminderAuthorization::authorized) {
        refresh();
        return;
    }
    const std::optional<std::string> before = collection_.selectedID();
    // accepted_ is applied first, so that a read older than a saved completion does not bring the
    // completed reminder back as open.
    collection_.update(accepted_.apply(result.value()));
    // The user's list, missing from a read (another store for a while, a list
    // switched off), is shown again when it returns; a read that lacks it
    // shows another list without making that the user's choice.
    if (!focusPreview_ && preferredListID_ && collection_.list(*preferredListID_))
        collection_.select(*preferredListID_);
    // Scrolling goes back to the start only if this read changed the selected list; a plain
    // refresh asks for no reset.
    publishOpenItems(collection_.selectedID() != before);
    // With "A" preferred and a read that holds only "B", "B" is shown but not remembered, and "A"
    // is selected again once a read has it.
    if (!preferredListID_ || collection_.selectedID() == preferredListID_) rememberSelectedList();
    isLoading_ = false;
    sayWhetherSelectedListAnswered();
    emit collectionChanged();
    emit changed();
}

void RemindersController::connect() {
    if (!enabled_ || isConnecting_) return;
    if (store_->authorization() != ReminderAuthorization::notDetermined) {
        refresh();
        return;
    }
    isConnecting_ = true;
    errorMessage_.reset();
    emit changed();
    const std::uint64_t generation = generation_;
    QPointer<RemindersController> self(this);
    store_->requestAccess([self, generation](ReminderResult<ReminderAuthorization> result) {
        // Switching off raises generation_, so an answer to a request made before that is dropped
        // even if the controller has been switched on again.
        if (!self || !self->enabled_ || self->generation_ != generation) return;
        self->isConnecting_ = false;
        if (result.ok()) {
            self->authorization_ = result.value();
            // Emitted here because refresh() compares with authorization_, already set to the new
            // value, and would see no change.
            emit self->collectionChanged();
            self->refresh();
        } else {
            self->authorization_ = self->store_->authorization();
            qCDebug(remindersLog()) << "reminders not connected:"
                                    << QString::fromStdString(result.failure().description);
            self->errorMessage_ = connectFailedText;
            emit self->collectionChanged();
        }
        emit self->changed();
    });
}

void RemindersController::browse(int step) {
    interacted();
    if (!enabled_) return;
    // No change of list means nothing to cancel, publish or remember. The interaction above is
    // reported all the same.
    if (!collection_.cycle(step)) return;
    cancelPendingCompletion();
    browseDirection_ = step <= 0 ? -1 : 1;
    sayWhetherSelectedListAnswered();
    publishOpenItems(true);
    rememberSelectedList();
    emit collectionChanged();
    emit changed();
}

// Callers that act for the app, such as the focus preview, pass false so that no interaction is
// reported. The direction is 0 because a direct choice has none.
void RemindersController::selectList(const std::string& listID, bool userInitiated) {
    if (userInitiated) interacted();
    if (!enabled_) return;
    if (!collection_.select(listID)) return;
    cancelPendingCompletion();
    browseDirection_ = 0;
    sayWhetherSelectedListAnswered();
    publishOpenItems(true);
    rememberSelectedList();
    emit collectionChanged();
    emit changed();
}

void RemindersController::scroll(double distance) {
    interacted();
    // Compared afterwards so that scrolling against an end, where nothing moves, causes no redraw.
    const ReminderViewport before = viewport_;
    viewport_.scroll(distance);
    if (viewport_ != before) emit changed();
}

void RemindersController::showSoonest() {
    interacted();
    const ReminderViewport before = viewport_;
    viewport_.showSoonest();
    if (viewport_ != before) emit changed();
}

void RemindersController::setViewportHeight(double height) {
    // Heights under 1 are compared as 1, so 0 changes nothing when the height is already 1. NaN
    // and infinity are turned away before they reach the viewport.
    if (!std::isfinite(height) || std::max(height, 1.0) == viewport_.height) return;
    viewport_.update(static_cast<int>(openItems_.size()), height, false);
    emit changed();
}

void RemindersController::complete(const ReminderItem& item) {
    interacted();
    // One completion at a time: a second is ignored until the store has answered the first, even
    // if that one was cancelled.
    if (!enabled_ || authorization_ != ReminderAuthorization::authorized || pendingCompletionID_) return;
    const ReminderList* list = collection_.selected();
    if (!list || item.listID != list->id || !list->isWritable) return;
    // A reminder that changed since its row was drawn is not completed.
    if (std::find(openItems_.begin(), openItems_.end(), item) == openItems_.end()) return;

    const ReminderCancellation token;
    completionToken_ = token;
    pendingCompletionID_ = item.id;
    errorMessage_.reset();
    emit changed();
    QPointer<RemindersController> self(this);
    store_->complete(item, token, [self, item, token](ReminderOutcome outcome) {
        if (self) self->completionFinished(item, token, outcome);
    });
}

void RemindersController::completionFinished(const ReminderItem& item, const ReminderCancellation& token,
                                             const ReminderOutcome& outcome) {
    // Only the answer to the current token counts, so a repeated one finds the token cleared and
    // does nothing.
    if (!completionToken_ || !completionToken_->sameAs(token)) return;
    // Left by the user (another list or card, the card off): what the store
    // did is still shown, but neither celebrated nor told as a failure.
    const bool left = token.isCancelled();
    pendingCompletionID_.reset();
    completionToken_.reset();
    // An empty outcome means the store saved the change; otherwise it holds the failure.
    if (!outcome) {
        // Until the store's own reading shows it, a read handing on an older
        // one shows it completed all the same.
        accepted_.remember(item);
        collection_.markCompleted(item.id);
        publishOpenItems(false);
        emit collectionChanged();
        emit changed();
        if (!left) emit completed(item);
        refresh();
        return;
    }
    qCDebug(remindersLog()) << "reminder change not saved:" << QString::fromStdString(outcome->description);
    // The pending mark is already gone, so the signal is enough to draw the row as open again.
    if (left || !enabled_) {
        emit changed();
        return;
    }
    if (store_->authorization() == ReminderAuthorization::authorized) {
        errorMessage_ = outcome->error ? outcome->description : reminderErrorDescription(ReminderError::saveFailed);
        emit changed();
    } else {
        emit changed();
        refresh();
    }
}

// The store is told not to begin the completion; one it has begun goes on
// (a write is never cut short), so its row stays pending until it answers.
void RemindersController::cancelPendingCompletion() {
    if (!completionToken_ || completionToken_->isCancelled()) return;
    completionToken_->cancel();
    emit changed();
}

bool RemindersController::canCreate(const std::string& listID) const {
    if (!enabled_ || authorization_ != ReminderAuthorization::authorized || isCreating()) return false;
    const ReminderList* list = collection_.list(listID);
    return list && list->isWritable;
}

// Refuses at once, through the reply, with the first reason that applies: an empty title is told
// before missing access, and a running creation before a missing or read-only list.
void RemindersController::create(const ReminderDraft& draft, const std::string& listID, CreateReply reply) {
    const auto refuse = [&reply](ReminderError error) {
        if (reply) reply(ReminderResult<ReminderItem>(error));
    };
    if (draft.title.empty()) return refuse(ReminderError::emptyTitle);
    if (!enabled_ || authorization_ != ReminderAuthorization::authorized) return refuse(ReminderError::accessDenied);
    if (isCreating()) return refuse(ReminderError::busy);
    const ReminderList* list = collection_.list(listID);
    if (!list) return refuse(ReminderError::listUnavailable);
    if (!list->isWritable) return refuse(ReminderError::readOnly);

    const ReminderCancellation token;
    creationToken_ = token;
    emit changed();
    QPointer<RemindersController> self(this);
    store_->create(draft, listID, token, [self, token, reply](ReminderResult<ReminderItem> result) {
        if (self) {
            if (result.ok()) {
                if (self->enabled_) self->refresh();
            } else if (self->enabled_ && self->store_->authorization() != ReminderAuthorization::authorized) {
                self->refresh();
            }
            // Comes after the refresh, so the new reminder is already being read when the creation
            // is shown as finished.
            self->finishCreation(token);
        }
        // Outside the check on self: whoever asked gets the answer even if the controller is gone.
        if (reply) reply(result);
    });
}

void RemindersController::finishCreation(const ReminderCancellation& token) {
    if (!creationToken_ || !creationToken_->sameAs(token)) return;
    creationToken_.reset();
    emit changed();
}

// Looks through the items of all lists for an open reminder; an unknown or completed one leaves
// everything as it is.
void RemindersController::beginFocusPreview(const std::string& reminderID) {
    const auto& items = collection_.items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const ReminderItem& item) {
        return item.id == reminderID && !item.isCompleted;
    });
    if (found == items.end()) return;
    // Copied because selectList() changes the collection that found points into.
    const ReminderItem item = *found;
    // Set before selectList(), so that rememberSelectedList() sees a preview and leaves the user's
    // choice alone.
    focusPreview_ = FocusPreview{collection_.selectedID(), viewport_};
    selectList(item.listID, false);
    const auto row = std::find_if(openItems_.begin(), openItems_.end(),
                                  [&](const ReminderItem& open) { return open.id == reminderID; });
    if (row == openItems_.end()) return;
    const double top = ReminderViewport::rowHeight * static_cast<double>(row - openItems_.begin());
    // Puts the reminder's row at the top where possible: the third row asks for 2 × rowHeight, and
    // a row near the end stops at the largest offset.
    viewport_.offset = std::clamp(top, 0.0, viewport_.maximumOffset());
    emit changed();
}

void RemindersController::endFocusPreview(bool adopting) {
    if (!focusPreview_) return;
    const FocusPreview saved = *focusPreview_;
    if (adopting) {
        focusPreview_.reset();
        // The previewed list becomes the user's choice, stored and reported just as if it had been
        // picked.
        preferredListID_ = collection_.selectedID();
        if (onSelectedListChange) onSelectedListChange(preferredListID_);
        return;
    }
    if (saved.listID && collection_.list(*saved.listID)) {
        // Still within the preview, so going back is not remembered either. The saved viewport is
        // put back afterwards, as selecting a list resets it.
        selectList(*saved.listID, false);
        viewport_ = saved.viewport;
        // The list may have gained or lost reminders during the preview, so the restored viewport
        // is given the present count.
        viewport_.update(static_cast<int>(openItems_.size()), std::nullopt, false);
        emit changed();
    }
    focusPreview_.reset();
}

}  // namespace perchlight
