#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "automation/accessibility.h"
#include "core/cancellation.h"
#include "core/playback_snapshot.h"
#include "platform/executor.h"

namespace perchlight {

// Whether two snapshots are the same item for an operation started on the
// first: player, track identifier, title and artist, in that order.
bool isSameAutomationItem(const PlaybackSnapshot& a, const PlaybackSnapshot& b);

// The app's side of the media card's picture-in-picture action: decides
// whether a request may start, runs it off the main thread and publishes
// whether one runs and how the last one failed. Main thread only.
class BrowserPictureInPictureModel final : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(bool)>;
    // The blocking browser run; the production one drives Chrome or Safari.
    using Run = std::function<void(const PlaybackSnapshot&, const AutomationCancellation&)>;

    BrowserPictureInPictureModel(AccessibilityPlatform& platform, std::unique_ptr<Executor> executor, Run run = {});
    ~BrowserPictureInPictureModel() override;

    bool isBusy() const { return operation_.has_value(); }
    const std::optional<std::string>& error() const { return error_; }
    bool hasAccessibilityAccess() const { return hasAccessibilityAccess_; }

    // Whether the platform can do this at all for the item.
    bool supports(const PlaybackSnapshot& snapshot) const;
    void open(const PlaybackSnapshot& snapshot, Completion completion);
    void reset();
    void update(const std::optional<PlaybackSnapshot>& snapshot);
    // Reads the trust check again (when the app becomes active).
    void refreshAccess();

signals:
    void changed();

private:
    struct Operation {
        std::uint64_t id = 0;
        AutomationCancellation cancellation;
    };
    void finish(std::uint64_t id, std::optional<std::string> failure, const Completion& completion);

    AccessibilityPlatform& platform_;
    Run run_;
    std::optional<std::string> error_;
    bool hasAccessibilityAccess_ = false;
    std::optional<PlaybackSnapshot> origin_;
    std::optional<Operation> operation_;
    std::uint64_t nextOperation_ = 1;
    // Last, so that it is gone (its running job finished) before the rest.
    std::unique_ptr<Executor> executor_;
};

}  // namespace perchlight
