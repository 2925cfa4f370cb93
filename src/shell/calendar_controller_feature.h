#pragma once

#include <memory>
#include <vector>

#include "input/card_scroll_target.h"
#include "input/reminder_scroll_recognizer.h"
#include "shell/feature_services.h"

namespace perchlight {

class DelayScheduler;
struct CalendarSnapshot;
struct CalendarEvent;

// The calendar controller as the shell drives it, and the Calendar card's
// scroll target: wheel steps and sideways two-finger swipes browse the agenda
// one event at a time.
class CalendarControllerFeature final : public CalendarFeature, public CardScrollTarget {
    Q_OBJECT
public:
    // `scheduler`, when given, is the one the controller runs its deadlines on:
    // kept here so that it outlives the controller.
    explicit CalendarControllerFeature(std::unique_ptr<CalendarController> controller,
                                       std::unique_ptr<DelayScheduler> scheduler = nullptr, QObject* parent = nullptr);
    ~CalendarControllerFeature() override;

    void setEnabled(bool enabled) override;
    void setSuspended(bool suspended) override;
    void configure(const CalendarSettings& settings) override;
    void refresh() override;
    CalendarController* controller() override { return controller_.get(); }

    void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                        bool inverted) override;
    void resetTrackpadGesture() override { recognizer_.reset(); }
    void wheel(const CornerWheelAction& action) override;

private:
    std::unique_ptr<DelayScheduler> scheduler_;
    std::unique_ptr<CalendarController> controller_;
    ReminderScrollRecognizer recognizer_;
};

}  // namespace perchlight
