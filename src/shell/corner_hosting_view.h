#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <QWidget>

#include "core/clock.h"
#include "core/corner_apps.h"
#include "core/corner_geometry.h"
#include "core/favorite_apps.h"
#include "input/app_switch_gesture.h"
#include "input/trackpad_contact_frames.h"
#include "input/trackpad_contact_reader.h"

class QTouchEvent;

namespace perchlight {

class AppModel;

// The content of the corner panel and the corner's input hub. It hosts the
// root corner view and, besides:
//
// - reads raw touchpad contacts while the pointer rests on the corner and
//   turns them into double taps: three fingers switch to the next card, four
//   fingers to the next favourite;
// - takes the same touches from the window's own touch events while the
//   reader cannot run;
// - swallows the click a touchpad makes of a tap (the primary or, for a
//   three-finger tap on Linux, the middle button) while the fingers are down
//   or just after, together with its release;
// - tells Smart Focus that the user took over when a key is pressed in the
//   panel or the corner is clicked.
//
// It watches every input event of its window before any widget sees it,
// exactly as the window receives it. Main thread only.
class CornerHostingView final : public QWidget {
    Q_OBJECT

public:
    // Becomes the content of `panel` when one is given (it can be placed
    // later as well). The reader defaults to the touchpads' event devices.
    explicit CornerHostingView(AppModel& model, QWidget* panel = nullptr,
                               std::unique_ptr<TrackpadContactReader> reader = nullptr);
    ~CornerHostingView() override;

    // The root corner view, owned from now on and filling this view.
    void setRootView(QWidget* root);
    QWidget* rootView() const { return root_; }

    // Called by the corner window's pointer engine on every evaluation.
    void setPointerInside(bool inside);
    // Before the machine sleeps, and internally.
    void stopTrackpad();
    // At quit: ends resize drags, stops watching the window and the reader.
    void tearDown();
    // Both double-tap recognisers cancelled, the contact frames reset and the
    // device forgotten (the corner window calls it when the corner minimises
    // or restores).
    void resetTouchTracking();
    void cancelDoubleTaps();
    // A scroll over the corner forgets a pending four-finger tap only.
    void cancelFavoriteDoubleTap();

    // A card is shown, at least two are enabled, no resize drag runs and the
    // panel is on screen.
    bool isEligible() const;
    bool favoriteTapsEnabled() const;
    // A point of the panel (origin top left) on the visible corner figure,
    // in the figure square's coordinates; none off the figure.
    std::optional<Point> cornerPoint(QPointF panelPoint) const;

    // --- What the view runs on; the defaults are the system's.
    void setUptimeClock(UptimeClock clock) { uptime_ = std::move(clock); }
    // The pointer's position on screen.
    void setCursorPosition(std::function<QPointF()> position) { cursorPosition_ = std::move(position); }
    // The desktop's double-click interval in seconds.
    void setDoubleClickInterval(std::function<double()> interval) { doubleClickInterval_ = std::move(interval); }

    // --- State, for the corner window and tests.
    TrackpadContactReader& trackpad() const { return *trackpad_; }
    bool trackpadAttempted() const { return trackpadAttempted_; }
    bool pointerInside() const { return pointerInside_; }
    const AppSwitchGesture& appGesture() const { return appGesture_; }
    const AppSwitchGesture& favoriteGesture() const { return favoriteGesture_; }
    const TrackpadContactFrames& contactFrames() const { return contactFrames_; }
    std::optional<std::uint64_t> contactDevice() const { return contactDevice_; }
    bool isTornDown() const { return tornDown_; }
    // The window whose events the view watches now.
    QWindow* watchedWindow() const { return watched_; }

    // One input event of the panel's window, before any widget sees it;
    // true swallows it. The window filter calls it; tests may too.
    bool handleWindowEvent(QEvent* event);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FavoriteTapContext {
        bool enabled = false;
        FavoriteApps favorites;
        CornerApps apps;
        std::optional<CornerApp> displayed;
        PlayerCorner corner = PlayerCorner::right;
        CornerShapeStyle shape = CornerShapeStyle::straight;
        friend bool operator==(const FavoriteTapContext&, const FavoriteTapContext&) = default;
    };

    void watchWindow();
    void refreshFavoriteContext();
    void wireSwipeMonitor();
    void switchBySwipe(int step);
    void handleFrame(const std::vector<TrackpadContact>& contacts, std::uint64_t device, double timestamp);
    void handleTouches(QTouchEvent* event);
    void recognize(const std::vector<AppSwitchTouch>& touches, std::optional<Point> pointer);
    std::optional<Point> pointerOnCorner() const;
    bool swipeKeepsContactStream() const;
    void keepPresentedApp();

    AppModel& model_;
    QPointer<QWidget> root_;
    AppSwitchGesture appGesture_{AppSwitchGesture::Fingers::three};
    AppSwitchGesture favoriteGesture_{AppSwitchGesture::Fingers::four};
    // The next release of a tap button is swallowed because its press was.
    bool suppressesTapRelease_ = false;
    std::optional<FavoriteTapContext> favoriteTapContext_;
    bool pointerInside_ = false;
    std::unique_ptr<TrackpadContactReader> trackpad_;
    bool trackpadAttempted_ = false;
    TrackpadContactFrames contactFrames_;
    std::optional<std::uint64_t> contactDevice_;
    QPointer<QWindow> watched_;
    bool tornDown_ = false;
    struct PressDecision {
        Qt::MouseButton button = Qt::NoButton;
        std::uint64_t timestamp = 0;
        bool swallowed = false;
    };
    std::optional<PressDecision> lastPress_;

    UptimeClock uptime_;
    std::function<QPointF()> cursorPosition_;
    std::function<double()> doubleClickInterval_;
};

// Ends the drag of every resize grip in a view tree (the view included).
void cancelCornerResize(QWidget* view);

}  // namespace perchlight
