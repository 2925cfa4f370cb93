#pragma once

#include <memory>

#include "core/clock.h"

#include "shell/feature_services.h"

namespace perchlight {

class SmartFocusCoordinator;

// Smart Focus in the app: the coordinator fed from the root model's services
// and settings, and the corner's flags.
class SmartFocusCoordinatorFeature final : public SmartFocusFeature {
    Q_OBJECT
public:
    // The system's uptime and wall clocks unless a test gives its own.
    SmartFocusCoordinatorFeature(UptimeClock uptime = systemUptimeClock(), WallClock wallNow = systemWallClock());
    ~SmartFocusCoordinatorFeature() override;

    std::optional<CornerApp> presentedApp() const override;
    void start(AppModel& model) override;
    void userSelected(CornerApp app) override;
    void keepPresentedApp() override;
    void updateInteraction(bool active, bool hovering) override;
    void reconcile() override;
    void refreshScheduledEvents() override;
    void suspend() override;
    void resume() override;
    // For the menus and the Apps page; none before start.
    SmartFocusCoordinator* coordinator() const { return coordinator_.get(); }

private:
    UptimeClock uptime_;
    WallClock wallNow_;
    std::unique_ptr<SmartFocusCoordinator> coordinator_;
};

}  // namespace perchlight
