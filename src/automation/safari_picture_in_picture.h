/*
 * Opens picture in picture for a video playing in Safari by way of Safari's accessibility tree.
 * The controller turns a playback snapshot into a target and works through the transport
 * interface: read the tree, select the tab, show the menu of its audio indicator, press the item.
 * The searches between those steps run on plain snapshot nodes, apart from any live element. The
 * system transport carries the steps out on the AccessibilityPlatform and keeps its expiry time
 * and the menu it opened from one call to the next.
 */
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "automation/accessibility.h"
#include "automation/accessibility_snapshot.h"
#include "automation/chrome_picture_in_picture.h"

namespace perchlight {

// The kind is the one field, so two errors are equal exactly when their kinds are.
struct SafariPictureInPictureError {
    enum class Kind { controlsUnavailable, noMatchingTab, ambiguous, changed, unavailable, unconfirmed };
    Kind kind = Kind::controlsUnavailable;
    std::string description() const;
    friend bool operator==(const SafariPictureInPictureError&, const SafariPictureInPictureError&) = default;
};

// Carries the error through a throw. The text of what() is the same for every kind, so a handler
// that has to tell the cases apart reads error() instead.
class SafariPictureInPictureFailure : public std::exception {
public:
    explicit SafariPictureInPictureFailure(SafariPictureInPictureError::Kind kind) : error_{kind} {}
    const SafariPictureInPictureError& error() const { return error_; }
    const char* what() const noexcept override { return "Safari picture in picture failed"; }

private:
    SafariPictureInPictureError error_;
};

// The processes of one run: the one that plays (Safari or one of its web
// processes) and the one Safari whose tree is read.
struct SafariTarget {
    // Differs from safariProcessID when a web process is the one that plays.
    std::int32_t processID = 0;
    std::string bundleIdentifier;
    std::int32_t safariProcessID = 0;
    // Compares all three fields, so a Safari started again under another process number counts as
    // a different target.
    friend bool operator==(const SafariTarget&, const SafariTarget&) = default;
};

// The searches over one snapshot of Safari's tree.
namespace SafariMediaControls {
// Holds copies of the two nodes, so it stays valid after the roots it was found in are gone.
struct Selection {
    SafariMediaNode window;
    SafariMediaNode tab;
};
Selection selection(const std::vector<SafariMediaNode>& roots, std::string_view title);
const SafariMediaNode& audioIndicator(const Selection& selection);
// Empty when there is no such item to return, which a caller has to check before pressing.
std::optional<SafariMediaNode> pictureInPictureItem(const Selection& selection);
}  // namespace SafariMediaControls

// The controller reaches Safari through this interface alone, so another implementation can stand
// in for the system one. The steps that act on Safari take the target and the cancellation anew on
// each call.
class SafariPictureInPictureTransport {
public:
    virtual ~SafariPictureInPictureTransport() = default;
    virtual bool isTrusted() const = 0;
    virtual SafariTarget target(const PlaybackSnapshot& snapshot) = 0;
    virtual std::vector<SafariMediaNode> snapshot(const SafariTarget& target,
                                                  const AutomationCancellation& cancellation) = 0;
    virtual void select(const SafariMediaControls::Selection& selection, const SafariTarget& target,
                        const AutomationCancellation& cancellation) = 0;
    virtual void showMenu(const SafariMediaNode& indicator, const SafariTarget& target,
                          const AutomationCancellation& cancellation) = 0;
    virtual void press(const SafariMediaNode& item, const SafariTarget& target,
                       const AutomationCancellation& cancellation) = 0;
    // Takes no cancellation, so a run that was cancelled can still use it to clean up.
    virtual void closeOwnedMenu() = 0;
    virtual void wait(double seconds) = 0;
};

// One object keeps state across the steps of a run: the expiry and the opened menu are members,
// not arguments.
class SystemSafariPictureInPictureTransport final : public SafariPictureInPictureTransport {
public:
    static constexpr double deadlineSeconds = 12.0;
    static constexpr double messagingTimeout = 0.25;

    explicit SystemSafariPictureInPictureTransport(AccessibilityPlatform& platform);

    bool isTrusted() const override { return platform_.isTrusted(); }
    SafariTarget target(const PlaybackSnapshot& snapshot) override;
    std::vector<SafariMediaNode> snapshot(const SafariTarget& target,
                                          const AutomationCancellation& cancellation) override;
    void select(const SafariMediaControls::Selection& selection, const SafariTarget& target,
                const AutomationCancellation& cancellation) override;
    void showMenu(const SafariMediaNode& indicator, const SafariTarget& target,
                  const AutomationCancellation& cancellation) override;
    void press(const SafariMediaNode& item, const SafariTarget& target,
               const AutomationCancellation& cancellation) override;
    void closeOwnedMenu() override;
    void wait(double seconds) override { platform_.wait(seconds); }

private:
    void checkTarget(const SafariTarget& target, const AutomationCancellation& cancellation) const;
    bool safariIsFrontmost(const SafariTarget& target, const AutomationCancellation& cancellation);
    AccessibilityElementRef liveElement(const SafariMediaNode& node, const std::string& identifier) const;

    // Borrowed, not owned: the platform has to outlive this transport.
    AccessibilityPlatform& platform_;
    // Has no initial value here, so the constructor must set it before anything compares against
    // it.
    double expires_;
    // Borrowed from a caller and null at first; it must not be followed once that caller's
    // cancellation object is gone.
    const AutomationCancellation* readingFor_ = nullptr;
    AccessibilityElementRef ownedMenu_;
    bool openedMenu_ = false;
    // Declared last, so it is built after the members above and destroyed before them.
    AccessibilityTreeReader reader_;
};

class SafariPictureInPictureController {
public:
    static constexpr int pollAttempts = 12;
    static constexpr int confirmationChecks = 6;
    // In seconds, the unit the transport's wait takes.
    static constexpr double pollPause = 0.1;

    explicit SafariPictureInPictureController(SafariPictureInPictureTransport& transport) : transport_(transport) {}

    // Static, so support can be asked for a snapshot before any transport exists.
    static bool supports(const PlaybackSnapshot& snapshot);
    ChromePictureInPictureResult open(const PlaybackSnapshot& snapshot, const AutomationCancellation& cancellation);

private:
    SafariMediaNode waitForItem(const SafariTarget& target, std::string_view title,
                                const AutomationCancellation& cancellation);
    ChromePictureInPictureResult run(const SafariTarget& target, std::string_view title,
                                     const AutomationCancellation& cancellation);

    // Borrowed: the transport has to outlive the controller.
    SafariPictureInPictureTransport& transport_;
};

// The one entry of both browsers' picture in picture.
class BrowserPictureInPictureController {
public:
    explicit BrowserPictureInPictureController(AccessibilityPlatform& platform) : platform_(platform) {}
    static bool supports(const PlaybackSnapshot& snapshot);
    // Returns normally when the window opened or was open already.
    void open(const PlaybackSnapshot& snapshot, const AutomationCancellation& cancellation);

private:
    // Borrowed for the controller's whole life, and the one thing it keeps: no state of a run
    // stays here between calls.
    AccessibilityPlatform& platform_;
};

}  // namespace perchlight
