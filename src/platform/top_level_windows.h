#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace perchlight {

// The desktop's top-level application windows and bringing one forward.
class TopLevelWindows {
public:
    using Window = std::uint32_t;
    // Each process owning a window, with its topmost one.
    using Owners = std::map<std::int32_t, Window>;

    virtual ~TopLevelWindows() = default;
    // None when the desktop can't tell (no window manager, Wayland).
    virtual std::optional<Owners> owners() = 0;
    // True when the request was sent.
    virtual bool bringForward(Window window) = 0;
};

// Over an X11 window manager (EWMH): the stacking client list with each
// client's process id; bringing forward switches to the window's desktop and
// asks for it to be active, as a pager does. Connects anew for every call,
// since the calls are rare.
class X11TopLevelWindows final : public TopLevelWindows {
public:
    // `display` as in $DISPLAY; none: the environment's.
    explicit X11TopLevelWindows(std::optional<std::string> display = std::nullopt) : display_(std::move(display)) {}

    std::optional<Owners> owners() override;
    bool bringForward(Window window) override;

private:
    std::optional<std::string> display_;
};

// For a desktop without X11 window management: nothing can be found.
class UnavailableTopLevelWindows final : public TopLevelWindows {
public:
    std::optional<Owners> owners() override { return std::nullopt; }
    bool bringForward(Window) override { return false; }
};

}  // namespace perchlight
