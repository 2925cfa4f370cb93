#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancellation.h"

namespace perchlight {

// One element of another application's user interface, as an accessibility
// service exposes it. Reads that fail answer none or empty; they are never
// errors.
class AccessibilityElement {
public:
    struct Point {
        double x = 0, y = 0;
    };
    struct Size {
        double width = 0, height = 0;
    };

    virtual ~AccessibilityElement() = default;
    virtual std::optional<std::string> text(std::string_view attribute) const = 0;
    virtual std::optional<bool> boolean(std::string_view attribute) const = 0;
    virtual std::vector<std::shared_ptr<AccessibilityElement>> elements(std::string_view attribute) const = 0;
    virtual std::optional<Point> point(std::string_view attribute) const = 0;
    virtual std::optional<Size> size(std::string_view attribute) const = 0;
    virtual std::vector<std::string> actionNames() const = 0;
    // Whether the application accepted the action.
    virtual bool perform(std::string_view action) = 0;
    virtual std::int32_t processID() const = 0;
    // The same element of the same application.
    virtual bool sameElement(const AccessibilityElement& other) const = 0;
};

using AccessibilityElementRef = std::shared_ptr<AccessibilityElement>;

// A running application as the process table knows it.
struct RunningApplication {
    std::int32_t processID = 0;
    std::string bundleIdentifier;
    bool terminated = false;
    bool active = false;
};

// Reading and pressing other applications' controls, and the process table
// behind it. Calls that name the main thread must only be made there.
class AccessibilityPlatform {
public:
    virtual ~AccessibilityPlatform() = default;
    // Whether this system has such a service at all.
    virtual bool isAvailable() const { return true; }
    virtual bool isTrusted() const = 0;
    // The application's root element, every message to it bounded by the time-out.
    virtual AccessibilityElementRef application(std::int32_t processID, double messagingTimeout) = 0;
    // The frontmost element at a screen point, across applications.
    virtual AccessibilityElementRef elementAt(AccessibilityElement::Point point) = 0;
    // A right click (down, then up) delivered to the process; false when the events could not be made.
    virtual bool postSecondaryClick(std::int32_t processID, AccessibilityElement::Point point) = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t processID) const = 0;
    virtual std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) const = 0;
    // Main thread: brings the application forward; whether it was accepted.
    virtual bool activate(std::int32_t processID) = 0;
    // Main thread: the process of the frontmost application.
    virtual std::optional<std::int32_t> frontmostProcess() const = 0;
    // Seconds of uptime, the clock request deadlines are measured on.
    virtual double uptime() const = 0;
    // Blocks the calling (worker) thread.
    virtual void wait(double seconds) = 0;
    // Runs `job` on the main thread and waits for it. Gives up, answering
    // false, once the cancellation is set: a quit that cancels the run while
    // the main thread waits for the worker must not deadlock.
    virtual bool onMainThread(const std::function<void()>& job, const AutomationCancellation& cancellation) = 0;
};

// No implementation reads and presses other applications' controls here
// (on Linux AT-SPI could: the browsers expose their trees there, but the
// browser steps are not built on it): never trusted, no applications.
class UnavailableAccessibility final : public AccessibilityPlatform {
public:
    bool isAvailable() const override { return false; }
    bool isTrusted() const override { return false; }
    AccessibilityElementRef application(std::int32_t, double) override { return nullptr; }
    AccessibilityElementRef elementAt(AccessibilityElement::Point) override { return nullptr; }
    bool postSecondaryClick(std::int32_t, AccessibilityElement::Point) override { return false; }
    std::optional<RunningApplication> runningApplication(std::int32_t) const override { return std::nullopt; }
    std::vector<RunningApplication> runningApplications(std::string_view) const override { return {}; }
    bool activate(std::int32_t) override { return false; }
    std::optional<std::int32_t> frontmostProcess() const override { return std::nullopt; }
    double uptime() const override;
    void wait(double seconds) override;
    bool onMainThread(const std::function<void()>& job, const AutomationCancellation& cancellation) override;
};

// The main-thread hop of a worker: queues the job on the application's
// thread and waits in short slices, giving up once the run is cancelled.
bool runOnMainThreadUnlessCancelled(const std::function<void()>& job, const AutomationCancellation& cancellation);

}  // namespace perchlight
