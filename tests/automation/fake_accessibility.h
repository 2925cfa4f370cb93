/*
 * Provides an in-memory desktop for tests of code that drives other applications through
 * accessibility. Elements form a tree of attributes, children and action handlers; the platform
 * maps process ids to such trees and also plays the process table, clock, pointer and main thread.
 * Calls run synchronously and many leave a record, so a test sets up state and hooks, runs the
 * code and then reads what was clicked, activated, waited for or performed. Hooks run inside the
 * calls, which lets a test change the desktop midway.
 */
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "automation/accessibility.h"

namespace perchlight::testing {

// An element of a fake application's interface. Attributes are set by the
// test; actions run the test's handlers and are recorded.
class FakeElement final : public AccessibilityElement, public std::enable_shared_from_this<FakeElement> {
public:
    using Value = std::variant<std::string, bool, Point, Size>;

    // The role is stored as an ordinary attribute, so it is read, and can be replaced, like the
    // others.
    explicit FakeElement(std::string role, std::int32_t processID = 0) : pid(processID) {
        attributes["AXRole"] = std::move(role);
    }

    // Needs an element already owned by a shared_ptr, or shared_from_this throws. Pass text as
    // std::string, since older standard libraries turn a string literal into the variant's bool.
    std::shared_ptr<FakeElement> set(const std::string& attribute, Value value) {
        attributes[attribute] = std::move(value);
        return shared_from_this();
    }
    // Returns the parent, not the child, so chained calls add siblings.
    std::shared_ptr<FakeElement> add(std::shared_ptr<FakeElement> child) {
        children.push_back(child);
        return shared_from_this();
    }

    std::optional<std::string> text(std::string_view attribute) const override { return read<std::string>(attribute); }
    std::optional<bool> boolean(std::string_view attribute) const override { return read<bool>(attribute); }
    std::vector<std::shared_ptr<AccessibilityElement>> elements(std::string_view attribute) const override {
        if (attribute != "AXChildren") return {};
        ++childReads;
        // Hands out a copy of the list, so a handler may add or remove children while a caller
        // walks an earlier result.
        return {children.begin(), children.end()};
    }
    std::optional<Point> point(std::string_view attribute) const override { return read<Point>(attribute); }
    std::optional<Size> size(std::string_view attribute) const override { return read<Size>(attribute); }
    std::vector<std::string> actionNames() const override { return {actions.begin(), actions.end()}; }
    // The attempt is recorded first, even if it fails. A handler decides the result, whether or
    // not its action is listed in actions; without one, success means the action is listed.
    bool perform(std::string_view action) override {
        performed.emplace_back(action);
        auto handler = handlers.find(std::string(action));
        if (handler != handlers.end()) return handler->second();
        return actions.count(std::string(action)) > 0;
    }
    std::int32_t processID() const override { return pid; }
    bool sameElement(const AccessibilityElement& other) const override { return &other == this; }

    std::map<std::string, Value, std::less<>> attributes;
    std::vector<std::shared_ptr<FakeElement>> children;
    // Assigning a new set drops this default, so elements that should stay pressable must name
    // AXPress again.
    std::set<std::string> actions{"AXPress"};
    std::map<std::string, std::function<bool()>> handlers;
    std::vector<std::string> performed;
    mutable int childReads = 0;
    std::int32_t pid;

private:
    template <typename T>
    std::optional<T> read(std::string_view attribute) const {
        // A missing attribute and one of another type both read as none: an AXValue holding true
        // has no text.
        auto found = attributes.find(attribute);
        if (found == attributes.end()) return std::nullopt;
        if (const T* value = std::get_if<T>(&found->second)) return *value;
        return std::nullopt;
    }
};

inline std::shared_ptr<FakeElement> element(std::string role, std::string title = {}) {
    auto e = std::make_shared<FakeElement>(std::move(role));
    // An empty title leaves AXTitle absent, not present and empty.
    if (!title.empty()) e->set("AXTitle", std::move(title));
    return e;
}

// The process table, clock and accessibility service of a fake desktop.
class FakeAccessibility final : public AccessibilityPlatform {
public:
    bool isTrusted() const override { return trusted; }
    AccessibilityElementRef application(std::int32_t processID, double timeout) override {
        messagingTimeout = timeout;
        auto root = roots.find(processID);
        return root == roots.end() ? nullptr : root->second;
    }
    // The answer does not depend on the point; the test chooses the hit element and can check the
    // recorded point.
    AccessibilityElementRef elementAt(AccessibilityElement::Point point) override {
        hitPoint = point;
        return hit;
    }
    bool postSecondaryClick(std::int32_t processID, AccessibilityElement::Point point) override {
        // The click is recorded before the hook runs, so the hook already sees it in clicks.
        clicks.push_back({processID, point});
        if (onClick) onClick();
        return true;
    }
    std::optional<RunningApplication> runningApplication(std::int32_t processID) const override {
        for (const auto& app : apps)
            if (app.processID == processID) return app;
        return std::nullopt;
    }
    std::vector<RunningApplication> runningApplications(std::string_view bundle) const override {
        std::vector<RunningApplication> out;
        for (const auto& app : apps)
            if (app.bundleIdentifier == bundle) out.push_back(app);
        return out;
    }
    bool activate(std::int32_t processID) override {
        // Refused attempts are recorded too, but leave the frontmost process as it was.
        activations.push_back(processID);
        if (activationAccepted) frontmost = processID;
        return activationAccepted;
    }
    std::optional<std::int32_t> frontmostProcess() const override { return frontmost; }
    double uptime() const override { return now; }
    void wait(double seconds) override {
        waits.push_back(seconds);
        // Time moves without sleeping: a wait of 0.5 from the initial 100 makes uptime 100.5, and
        // the hook sees the new time.
        now += seconds;
        if (onWait) onWait();
    }
    bool onMainThread(const std::function<void()>& job, const AutomationCancellation& cancellation) override {
        // The order matters: the hop is counted, the hook runs, and then cancellation is checked.
        // A hook can therefore cancel at a chosen hop and keep that hop's job from running.
        ++mainThreadHops;
        if (onMainThreadHop) onMainThreadHop();
        if (cancellation.isCancelled()) return false;
        job();
        return true;
    }

    bool trusted = true;
    bool activationAccepted = true;
    double now = 100;
    double messagingTimeout = 0;
    std::vector<RunningApplication> apps;
    std::map<std::int32_t, std::shared_ptr<FakeElement>> roots;
    std::optional<std::int32_t> frontmost;
    std::shared_ptr<FakeElement> hit;
    std::optional<AccessibilityElement::Point> hitPoint;
    struct Click {
        std::int32_t pid;
        AccessibilityElement::Point point;
    };
    std::vector<Click> clicks;
    std::vector<std::int32_t> activations;
    std::vector<double> waits;
    std::function<void()> onWait;
    std::function<void()> onMainThreadHop;
    int mainThreadHops = 0;
    std::function<void()> onClick;
};

// The kind of the failure a run threw, or none when it threw nothing of that type.
template <typename Failure, typename Run>
auto failureKind(Run run) -> std::optional<decltype(std::declval<Failure>().error().kind)> {
    // Exceptions of other types are not caught here and fail the calling test.
    try {
        run();
    } catch (const Failure& failure) {
        return failure.error().kind;
    }
    return std::nullopt;
}

}  // namespace perchlight::testing
