#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "reminders/reminder_collection.h"
#include "reminders/reminder_completion_memory.h"
#include "reminders/reminder_viewport.h"
#include "reminders/reminders_store.h"

namespace perchlight {

// The one model of the Reminders feature: access, the lists and reminders
// with the selected list, its open reminders, the rows' viewport, the
// running operations and the one sentence the card shows. It reaches the
// store only through `RemindersStore`. A newer request voids an older one by
// a generation counter (reads, access requests) or by the identity of a
// cancellation token (completions, creations), so a late answer never
// overwrites newer state. A completion the store may be writing is never
// shown open: its row stays pending until the store answers, even after the
// user left it, and one the store took shows completed in every read that
// still hands on the reminder as it was (ReminderCompletionMemory). Main
// thread only.
class RemindersController final : public QObject {
    Q_OBJECT

public:
    using CreateReply = RemindersStore::Reply<ReminderItem>;

    RemindersController(std::shared_ptr<RemindersStore> store, std::optional<std::string> selectedListID,
                        QObject* parent = nullptr);
    ~RemindersController() override;

    // --- Published state; every change is announced by `changed()`.
    ReminderAuthorization authorization() const { return authorization_; }
    // The store's own answer now, whether or not the card is on: the copy
    // above waits for the card's next refresh, which a card that is off skips.
    ReminderAuthorization storeAuthorization() const { return store_->authorization(); }
    const ReminderCollection& collection() const { return collection_; }
    const std::vector<ReminderItem>& openItems() const { return openItems_; }
    const ReminderViewport& viewport() const { return viewport_; }
    bool isLoading() const { return isLoading_; }
    bool isConnecting() const { return isConnecting_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // The reminder whose completion the store has not answered yet.
    const std::optional<std::string>& pendingCompletionID() const { return pendingCompletionID_; }
    // Whether that completion is still the user's (not left for another
    // list or card): the user waits for it.
    bool isSavingCompletion() const {
        return pendingCompletionID_ && completionToken_ && !completionToken_->isCancelled();
    }
    // +1 or -1 after browsing, 0 after choosing a list directly.
    int browseDirection() const { return browseDirection_; }
    bool isCreating() const { return creationToken_.has_value(); }
    bool isEnabled() const { return enabled_; }
    bool isPreviewing() const { return focusPreview_.has_value(); }

    // Told the selected list whenever it is remembered as the user's.
    std::function<void(const std::optional<std::string>&)> onSelectedListChange;
    // Told of every user action on the feature.
    std::function<void()> onInteraction;

    // --- Operations.
    void setEnabled(bool enabled);
    void refresh();
    // Asks for access when it was never asked, else refreshes.
    void connect();
    void browse(int step);
    void selectList(const std::string& listID, bool userInitiated);
    void scroll(double distance);
    void showSoonest();
    void setViewportHeight(double height);
    void complete(const ReminderItem& item);
    // Tells the store not to begin the pending completion; its row stays
    // pending until the store answers.
    void cancelPendingCompletion();
    bool canCreate(const std::string& listID) const;
    // A refused draft is answered at once, before this returns; otherwise
    // `reply` gets the store's answer later.
    void create(const ReminderDraft& draft, const std::string& listID, CreateReply reply);
    // Smart Focus: shows a reminder's row, then keeps or restores the list.
    void beginFocusPreview(const std::string& reminderID);
    void endFocusPreview(bool adopting);
    // The user's list goes by another id from now on (a store renewing ids
    // stored in an earlier form): followed, and told as the one to store.
    void renewSelectedListID(const std::string& earlier, const std::string& now);

Q_SIGNALS:
    void changed();
    // The collection or the access state changed (what Smart Focus reads).
    void collectionChanged();
    // One per completion the store confirmed.
    void completed(const perchlight::ReminderItem& item);

private:
    struct FocusPreview {
        std::optional<std::string> listID;
        ReminderViewport viewport;
    };

    void publishOpenItems(bool resetViewport);
    void sayWhetherSelectedListAnswered();
    void rememberSelectedList();
    void resetContents();
    void stopWork();
    void fetchFinished(std::uint64_t generation, const ReminderResult<ReminderSnapshot>& result);
    void completionFinished(const ReminderItem& item, const ReminderCancellation& token,
                            const ReminderOutcome& outcome);
    void finishCreation(const ReminderCancellation& token);
    void interacted();

    std::shared_ptr<RemindersStore> store_;
    ReminderAuthorization authorization_;
    ReminderCollection collection_;
    std::vector<ReminderItem> openItems_;
    ReminderViewport viewport_;
    bool isLoading_ = false;
    bool isConnecting_ = false;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> pendingCompletionID_;
    int browseDirection_ = 0;

    bool enabled_ = false;
    std::optional<std::string> preferredListID_;
    std::uint64_t generation_ = 0;
    std::optional<ReminderCancellation> completionToken_;
    ReminderCompletionMemory accepted_;
    std::optional<ReminderCancellation> creationToken_;
    std::optional<FocusPreview> focusPreview_;
};

}  // namespace perchlight
