/*
 * Lists Chrome's tabs and closes the chosen one on an executor, then brings each result back to
 * the main thread. present stores the item and calls refresh, select marks a tab, and
 * closeSelectedTab closes it and dismisses the picker on success. One operation is current at a
 * time: starting another or dismissing cancels it, and takeCurrent discards results whose id has
 * been superseded. State changes are announced through changed, after which observers read the
 * model again.
 */
#include "automation/chrome_tab_close_model.h"

#include <QString>

#include "automation/automation_failure.h"
#include "automation/automation_log.h"
#include "automation/browser_picture_in_picture_model.h"
#include "automation/folded_text.h"
#include "platform/main_thread.h"

namespace perchlight {

std::vector<ChromeTab> filteredChromeTabs(const std::vector<ChromeTab>& tabs, std::string_view search) {
    // QString compares without case beyond ASCII letters too, which a byte-wise search of the
    // UTF-8 text would not.
    const QString needle = QString::fromStdString(trimmedText(search));
    if (needle.isEmpty()) return tabs;
    std::vector<ChromeTab> out;
    for (const ChromeTab& tab : tabs)
        if (QString::fromStdString(tab.title).contains(needle, Qt::CaseInsensitive) ||
            QString::fromStdString(tab.url).contains(needle, Qt::CaseInsensitive))
            out.push_back(tab);
    return out;
}

ChromeTabCloseModel::ChromeTabCloseModel(AppleEventTransport& transport, std::unique_ptr<Executor> executor)
    : transport_(transport), executor_(std::move(executor)) {}

// Cancelling first lets a running job end early; the executor then goes while the members its jobs
// refer to still exist.
ChromeTabCloseModel::~ChromeTabCloseModel() {
    if (operation_) operation_->cancellation.cancel();
    executor_.reset();
}

std::optional<ChromeTab> ChromeTabCloseModel::selectedTab() const {
    if (!selectedID_) return std::nullopt;
    for (const ChromeTab& tab : tabs_)
        if (tab.id() == *selectedID_) return tab;
    return std::nullopt;
}

bool ChromeTabCloseModel::canClose(std::string_view search) const {
    if (isBusy_ || !selectedTab()) return false;
    for (const ChromeTab& tab : filteredChromeTabs(tabs_, search))
        if (tab.id() == *selectedID_) return true;
    return false;
}

bool ChromeTabCloseModel::supports(const PlaybackSnapshot& snapshot) const {
    return transport_.isAvailable() && ChromeTabController::supports(snapshot);
}

// The copy goes to the job while the stored one is what later gets cancelled, so copies of the
// cancellation must share their state.
ChromeTabCloseModel::Operation ChromeTabCloseModel::startOperation() {
    if (operation_) operation_->cancellation.cancel();
    operation_ = Operation{nextOperation_++, AutomationCancellation()};
    return *operation_;
}

// On a new model two refreshes in a row get ids 1 and 2; when the result of 1 arrives, 2 is
// current and it is dropped. The busy flags are cleared here only for the current one.
bool ChromeTabCloseModel::takeCurrent(std::uint64_t id) {
    if (!operation_ || operation_->id != id) return false;
    operation_.reset();
    isBusy_ = false;
    isClosing_ = false;
    return true;
}

void ChromeTabCloseModel::present(const PlaybackSnapshot& snapshot) {
    dismiss();
    origin_ = snapshot;
    mediaTitle_ = snapshot.title.value_or("Now Playing");
    isPresented_ = true;
    // Does nothing unless origin_ and isPresented_ are set, hence the order.
    refresh();
    emit changed();
}

void ChromeTabCloseModel::refresh() {
    // A close in progress is left alone, as starting a refresh would cancel it; a running refresh
    // may be replaced.
    if (!origin_ || !isPresented_ || isClosing_) return;
    const Operation operation = startOperation();
    tabs_.clear();
    selectedID_.reset();
    error_.reset();
    isBusy_ = true;
    emit changed();
    // The job works on copies and the transport, and touches the model's members only after
    // postToMain.
    executor_->post([this, snapshot = *origin_, operation, &transport = transport_] {
        std::optional<std::vector<ChromeTab>> tabs;
        std::optional<std::string> failure;
        try {
            tabs = ChromeTabController(transport).tabs(snapshot, operation.cancellation);
        } catch (...) {
            failure = automationFailureSentence(std::current_exception()).value_or("");
        }
        postToMain(this, [this, id = operation.id, tabs = std::move(tabs), failure = std::move(failure)] {
            if (!takeCurrent(id)) return;
            if (tabs) {
                std::vector<ChromeTab> ordered;
                std::vector<ChromeTab> others;
                // Order within each group is kept: of tabs A, B and C where only B resembles the
                // title, the list becomes B, A, C with B selected.
                for (const ChromeTab& tab : *tabs) (tab.resembles(mediaTitle_) ? ordered : others).push_back(tab);
                // Exactly one resembling tab is chosen in advance; several leave the choice to the user.
                if (ordered.size() == 1) selectedID_ = ordered.front().id();
                ordered.insert(ordered.end(), others.begin(), others.end());
                tabs_ = std::move(ordered);
            } else {
                qCWarning(automationLog).noquote()
                    << "cannot list Chrome's tabs:" << QString::fromStdString(failure.value_or(""));
                error_ = failure;
            }
            emit changed();
        });
    });
}

void ChromeTabCloseModel::select(std::optional<std::string> id) {
    if (selectedID_ == id) return;
    selectedID_ = std::move(id);
    emit changed();
}

void ChromeTabCloseModel::closeSelectedTab() {
    const auto tab = selectedTab();
    if (!origin_ || !tab || !isPresented_ || isBusy_) return;
    const Operation operation = startOperation();
    isBusy_ = true;
    isClosing_ = true;
    error_.reset();
    emit changed();
    executor_->post([this, snapshot = *origin_, tab = *tab, operation, &transport = transport_] {
        std::optional<std::string> failure;
        try {
            ChromeTabController(transport).close(tab, snapshot, operation.cancellation);
        } catch (...) {
            // The fallback keeps failure set even when no sentence is given; otherwise a close
            // that threw would look like success and dismiss the picker.
            failure = automationFailureSentence(std::current_exception()).value_or("");
        }
        postToMain(this, [this, id = operation.id, failure = std::move(failure)] {
            if (!takeCurrent(id)) return;
            if (!failure) {
                dismiss();
                return;
            }
            qCWarning(automationLog).noquote()
                << "cannot close the Chrome tab:" << QString::fromStdString(failure.value_or(""));
            error_ = failure;
            // After a failed close the user must pick a tab again before another attempt.
            selectedID_.reset();
            emit changed();
        });
    });
}

void ChromeTabCloseModel::dismiss() {
    if (operation_) operation_->cancellation.cancel();
    operation_.reset();
    origin_.reset();
    tabs_.clear();
    selectedID_.reset();
    error_.reset();
    isBusy_ = false;
    isClosing_ = false;
    if (isPresented_) {
        // Cleared before the callback, so a dismiss called from within it doesn't run onDismiss a
        // second time.
        isPresented_ = false;
        if (onDismiss) onDismiss();
    }
    emit changed();
}

void ChromeTabCloseModel::update(const std::optional<PlaybackSnapshot>& snapshot) {
    if (!isPresented_ || !origin_) return;
    if (!snapshot || !isSameAutomationItem(*snapshot, *origin_)) dismiss();
}

}  // namespace perchlight
