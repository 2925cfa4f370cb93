#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/corner_app.h"
#include "smartfocus/smart_focus_kind.h"

namespace perchlight {

// What an event points at: a card, and optionally one item inside it (a
// player, reminder, agent or calendar event). No item means the whole card.
struct SmartFocusTarget {
    CornerApp app{};
    std::optional<std::string> itemID;

    friend bool operator==(const SmartFocusTarget&, const SmartFocusTarget&) = default;
};

// One occurrence that may be previewed. Times are seconds of system uptime.
class SmartFocusEvent {
public:
    // createdAt = at, readyAt = at + delay, expiresAt = at + lifetime.
    SmartFocusEvent(std::string id, SmartFocusTarget target, SmartFocusKind kind, std::string title, double at,
                    double delay, double lifetime);

    const std::string& id() const { return id_; }
    const SmartFocusTarget& target() const { return target_; }
    SmartFocusKind kind() const { return kind_; }
    const std::string& title() const { return title_; }
    double createdAt() const { return createdAt_; }
    double readyAt() const { return readyAt_; }
    double expiresAt() const { return expiresAt_; }

    friend bool operator==(const SmartFocusEvent&, const SmartFocusEvent&) = default;

private:
    std::string id_;
    SmartFocusTarget target_;
    SmartFocusKind kind_;
    std::string title_;
    double createdAt_;
    double readyAt_;
    double expiresAt_;
};

// The preview being shown. A paused preview has no deadline and keeps the time
// it had left in savedRemaining.
struct SmartFocusPresentation {
    SmartFocusEvent event;
    std::optional<CornerApp> returnApp;
    std::optional<double> deadline;
    double savedRemaining = 0;

    bool isPaused() const { return !deadline.has_value(); }
    // Seconds left at uptime `now`, never more than the kind's display time
    // and never below zero.
    double remaining(double now) const;

    friend bool operator==(const SmartFocusPresentation&, const SmartFocusPresentation&) = default;
};

}  // namespace perchlight

template <>
struct std::hash<perchlight::SmartFocusTarget> {
    std::size_t operator()(const perchlight::SmartFocusTarget& target) const noexcept;
};
