#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <qwindowdefs.h>

#include "core/clock.h"
#include "core/corner_minimization.h"
#include "reminders/reminder_confetti_controller.h"
#include "shell/corner_card_registry.h"
#include "shell/minimized_corner_status.h"

class QTimer;
class QWidget;
class QWindow;

namespace perchlight {

class CompositingWatch;

class AppModel;
class DesktopColorScheme;
class DesktopMotionPreference;
class GlobalPointerSource;
class PlayerView;
class CornerHostingView;
class PlayerScrollHandler;
class TrackpadContactReader;

// Owns the floating corner panel: keeps it in the chosen bottom corner of
// the chosen screen and runs the pointer engine, which decides whether the
// pointer is over the corner figure, whether the corner is hovered and when
// it minimises.
//
// The panel is a frameless tool window that stays on top, on every desktop,
// never takes focus and is translucent. Its X input shape is the figure as
// drawn now, so clicks elsewhere reach the windows beneath without this
// app seeing them, and the panel's own enter and leave events tell the
// engine when the pointer crosses the figure. Nothing reaches the app while
// the pointer moves elsewhere; only while a button is held outside the
// figure does it listen for that button's release.
class CornerWindowController final : public QObject {
    Q_OBJECT

public:
    struct Environment {
        // The buttons held anywhere; none or unavailable: a button held
        // outside the figure does not keep the corner open.
        GlobalPointerSource* pointer = nullptr;
        UptimeClock uptime;
        std::function<QPoint()> pointerPosition;  // Qt screen coordinates
        DesktopColorScheme* colorScheme = nullptr;
        // The desktop's reduce-motion choice; none: motion is not reduced.
        DesktopMotionPreference* motion = nullptr;
        CornerCardRegistry cards = CornerCardRegistry::standard();
        // Status of the minimised mark per card; the standard sources when none.
        std::optional<MinimizedStatusProviders> marks;
        // Whether a compositor shows translucent windows (the completion
        // burst needs one); none: asked of the X server.
        std::function<bool()> compositing;
        // Touchpad contacts; none: the touchpads' event devices.
        std::function<std::unique_ptr<TrackpadContactReader>()> makeTrackpad;
        // Asks the window manager to keep the panel on every desktop and out
        // of task bars and pagers, called before each time the panel is
        // shown, right after, and again once it is mapped (exposed); none:
        // the EWMH hints.
        std::function<void(QWindow*)> keepOnAllDesktops;
        // Whether the shown panel is shown as a window manager would: one
        // manages it (on X11, its WM_STATE), or none runs; none: asked of
        // the X server.
        std::function<bool(QWindow*)> managedByWindowManager;
        // How long after each show of the panel and after a window manager's
        // arrival that is checked, and between the tries to map it again.
        int mappingCheckDelayMs = 500;

        static Environment system(GlobalPointerSource* pointer, DesktopColorScheme* colorScheme,
                                  DesktopMotionPreference* motion);
    };

    CornerWindowController(AppModel& model, Environment environment, QObject* parent = nullptr);
    ~CornerWindowController() override;

    // Places, shows or hides the panel for the current model and screens.
    void updatePlacement();
    // The pointer engine, for a point in screen coordinates at an uptime.
    void refreshHover(QPoint point, double uptime);
    // Removes everything the controller installed and hides the panel for good.
    void tearDown();
    // A window manager took the screen. A panel mapped while it was starting
    // can be left unmapped and unmanaged, its map request lost: a little
    // later (and so a little after every show), a shown panel that a running
    // window manager does not manage is hidden and shown again, which asks
    // the manager anew, a few times at most.
    void windowManagerArrived();

    QWidget* panel() const { return panel_; }
    PlayerView* view() const { return view_; }
    CornerHostingView* hosting() const { return hosting_; }
    // Before sleep: resize drags end and the touchpad reader stops.
    void prepareForSleep();
    const CornerMinimization& minimization() const { return minimization_; }
    // The uptime instant the pending re-check is scheduled for.
    std::optional<double> scheduledCollapse() const { return scheduledCollapse_; }
    // The panel pixels that take clicks now; the rest pass through to the
    // windows beneath (on X11; elsewhere the whole panel takes them).
    const QRegion& inputRegion() const { return inputRegion_; }
    bool isInteracting() const;
    // The burst over the corner after a completion; one for the process.
    ReminderConfettiController* confetti() const { return confetti_; }
    // None while the panel is hidden, the corner is minimised or another card shows.
    std::optional<ReminderConfettiAnchor> makeConfettiAnchor() const;
    bool isTornDown() const { return tornDown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHoverNow();
    bool pointerInside(QPoint point) const;
    bool isBusy(bool inside, bool* buttonHeldOutside = nullptr) const;
    void updateInputShape();
    void updateShapeMask();
    void manualMinimization(bool minimized);
    void askForDesktopHints();
    void checkMapping();
    bool shownByWindowManager(QWindow* window) const;

    AppModel& model_;
    Environment environment_;
    QWidget* panel_ = nullptr;
    PlayerView* view_ = nullptr;
    CornerHostingView* hosting_ = nullptr;
    PlayerScrollHandler* scrollHandler_ = nullptr;
    ReminderConfettiController* confetti_ = nullptr;
    CornerMinimization minimization_;
    QTimer* collapse_ = nullptr;
    QTimer* mappingCheck_ = nullptr;
    int mappingTries_ = 0;
    bool remapping_ = false;
    std::optional<double> scheduledCollapse_;
    QRegion inputRegion_;
    // What the pointer's hover state depends on besides the pointer itself.
    // Placing the corner after a change of the model asks the X server where
    // the pointer is only when one of these changed: a card ticking every
    // second changes the model every second.
    struct HoverInputs {
        bool visible = false;
        QRect geometry;
        QRegion input;
        double expansion = 1;
        std::optional<double> dragExpansion;
        bool minimized = false;
        bool automaticMinimization = false;
        bool scrubbing = false;
        bool timerEditing = false;
        bool hovered = false;
        bool interacting = false;
        std::optional<CornerApp> visibleApp;
        std::optional<CornerApp> presentedApp;
        bool operator==(const HoverInputs&) const = default;
    };
    HoverInputs hoverInputs() const;
    std::optional<HoverInputs> hoverSeen_;  // at the last refresh of the hover state
    WId shapedWindow_ = 0;
    CompositingWatch* compositing_ = nullptr;
    bool placementQueued_ = false;
    // The hints are asked once more when the panel shown last is mapped.
    bool hintsAwaitMapping_ = false;
    bool tornDown_ = false;
    QRegion shapeMask_;
};

// The standard mark sources for the services the model has.
MinimizedStatusProviders standardMarkProviders(AppModel& model);

}  // namespace perchlight
