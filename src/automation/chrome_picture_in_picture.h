/*
 * Opens picture-in-picture for a playing Chrome item by working Chrome's media controls panel. The
 * controller holds the steps and sees Chrome only through the abstract transport, so another
 * transport can stand in for the system one. The system transport's deadline starts when it is
 * built, so it should be created just before open is called. Failures of these steps travel as
 * ChromePictureInPictureFailure, whose error describes itself in a sentence for the user.
 */
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/accessibility.h"
#include "automation/accessibility_snapshot.h"
#include "core/cancellation.h"
#include "core/playback_snapshot.h"

namespace perchlight {

// alreadyOpen means the enter button wasn't pressed, though the panel may have been opened to find
// that out.
enum class ChromePictureInPictureResult { opened, alreadyOpen };

struct ChromePictureInPictureError {
    // changed means a press met a node that no longer fits or an AXPress that failed; unconfirmed
    // means the press was accepted but no exit button showed up in the polls after it.
    enum class Kind { accessibilityRequired, controlsUnavailable, noMatchingVideo, ambiguous, changed, unconfirmed };
    Kind kind = Kind::controlsUnavailable;
    std::string description() const;
    friend bool operator==(const ChromePictureInPictureError&, const ChromePictureInPictureError&) = default;
};

class ChromePictureInPictureFailure : public std::exception {
public:
    explicit ChromePictureInPictureFailure(ChromePictureInPictureError::Kind kind) : error_{kind} {}
    const ChromePictureInPictureError& error() const { return error_; }
    const char* what() const noexcept override { return "Chrome picture in picture failed"; }

private:
    ChromePictureInPictureError error_;
};

// How the Chrome steps reach Chrome. One transport serves one request.
class ChromePictureInPictureTransport {
public:
    virtual ~ChromePictureInPictureTransport() = default;
    virtual bool isTrusted() const = 0;
    virtual std::vector<ChromeMediaNode> snapshot(std::int32_t processID,
                                                  const AutomationCancellation& cancellation) = 0;
    virtual void activate(std::int32_t processID, const AutomationCancellation& cancellation) = 0;
    virtual void press(const ChromeMediaNode& node, std::int32_t processID,
                       const AutomationCancellation& cancellation) = 0;
    virtual void wait(double seconds) = 0;
};

// The transport over the platform's accessibility service, with a deadline
// fixed at creation.
class SystemChromePictureInPictureTransport final : public ChromePictureInPictureTransport {
public:
    // Seconds for a whole request. The two polls pause for at most 2 x 12 x 0.1 = 2.4 of them,
    // which leaves the rest for reads, activation and presses.
    static constexpr double deadlineSeconds = 8.0;
    static constexpr double messagingTimeout = 0.35;

    explicit SystemChromePictureInPictureTransport(AccessibilityPlatform& platform);

    bool isTrusted() const override { return platform_.isTrusted(); }
    std::vector<ChromeMediaNode> snapshot(std::int32_t processID, const AutomationCancellation& cancellation) override;
    void activate(std::int32_t processID, const AutomationCancellation& cancellation) override;
    void press(const ChromeMediaNode& node, std::int32_t processID,
               const AutomationCancellation& cancellation) override;
    void wait(double seconds) override { platform_.wait(seconds); }

private:
    void checkTarget(std::int32_t processID, const AutomationCancellation& cancellation) const;

    AccessibilityPlatform& platform_;
    // Measured on the platform's uptime: built at 100, the checks throw from 108 on.
    double expires_;
    // Borrowed from the caller of snapshot for the reader's check, so it means something only
    // during a read.
    const AutomationCancellation* readingFor_ = nullptr;
    // Its check callback captures this object, and it turns the node ids of snapshots into
    // elements for press.
    AccessibilityTreeReader reader_;
};

// Moves the playing Chrome item's video into Chrome's picture-in-picture
// window through its media controls panel. Blocks; never on the main thread.
class ChromePictureInPictureController {
public:
    static constexpr int pollAttempts = 12;
    static constexpr double pollPause = 0.1;

    explicit ChromePictureInPictureController(ChromePictureInPictureTransport& transport) : transport_(transport) {}

    static bool supports(const PlaybackSnapshot& snapshot);
    ChromePictureInPictureResult open(const PlaybackSnapshot& snapshot, const AutomationCancellation& cancellation);

    static std::vector<const ChromeMediaNode*> mediaControlsWindows(const std::vector<ChromeMediaNode>& roots);
    static const ChromeMediaNode* mediaControlsButton(const std::vector<ChromeMediaNode>& roots);
    // Throws noMatchingVideo or ambiguous.
    static const ChromeMediaNode& pictureInPictureButton(const std::vector<ChromeMediaNode>& roots,
                                                         const PlaybackSnapshot& snapshot);

private:
    ChromePictureInPictureTransport& transport_;
};

}  // namespace perchlight
