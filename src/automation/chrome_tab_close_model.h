#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "automation/chrome_tabs.h"
#include "platform/executor.h"

namespace perchlight {

// The tabs a search shows: all when the trimmed search is empty, else those
// whose title or URL contains it, ignoring case.
std::vector<ChromeTab> filteredChromeTabs(const std::vector<ChromeTab>& tabs, std::string_view search);

// The Chrome tab picker's model: lists the playing Chrome process's tabs,
// resembling ones first, and closes the chosen one. Main thread only.
class ChromeTabCloseModel final : public QObject {
    Q_OBJECT
public:
    ChromeTabCloseModel(AppleEventTransport& transport, std::unique_ptr<Executor> executor);
    ~ChromeTabCloseModel() override;

    bool isPresented() const { return isPresented_; }
    const std::vector<ChromeTab>& tabs() const { return tabs_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    std::optional<ChromeTab> selectedTab() const;
    bool isBusy() const { return isBusy_; }
    bool isClosing() const { return isClosing_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::string& mediaTitle() const { return mediaTitle_; }
    // Close Tab is offered for a selected tab the search still shows.
    bool canClose(std::string_view search) const;

    bool supports(const PlaybackSnapshot& snapshot) const;
    void present(const PlaybackSnapshot& snapshot);
    void refresh();
    void select(std::optional<std::string> id);
    void closeSelectedTab();
    void dismiss();
    void update(const std::optional<PlaybackSnapshot>& snapshot);

    // Closes the window; set by the window.
    std::function<void()> onDismiss;

signals:
    void changed();

private:
    struct Operation {
        std::uint64_t id = 0;
        AutomationCancellation cancellation;
    };
    Operation startOperation();
    bool takeCurrent(std::uint64_t id);

    AppleEventTransport& transport_;
    bool isPresented_ = false;
    std::vector<ChromeTab> tabs_;
    std::optional<std::string> selectedID_;
    bool isBusy_ = false;
    bool isClosing_ = false;
    std::optional<std::string> error_;
    std::string mediaTitle_;
    std::optional<PlaybackSnapshot> origin_;
    std::optional<Operation> operation_;
    std::uint64_t nextOperation_ = 1;
    std::unique_ptr<Executor> executor_;  // last: gone before the rest
};

}  // namespace perchlight
