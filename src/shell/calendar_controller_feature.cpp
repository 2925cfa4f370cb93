/*
 * Drives a calendar controller for the shell and turns scroll input into browsing. Settings and
 * state calls go straight to the controller, whose `changed` signal is passed on. Trackpad events
 * first pass through a recognizer, while wheel actions arrive already classified; both end in
 * `browse` with a step.
 */
#include "shell/calendar_controller_feature.h"

#include "calendar/calendar_controller.h"
#include "platform/delay_scheduler.h"

namespace perchlight {

CalendarControllerFeature::CalendarControllerFeature(std::unique_ptr<CalendarController> controller,
                                                     std::unique_ptr<DelayScheduler> scheduler, QObject* parent)
    : CalendarFeature(parent), scheduler_(std::move(scheduler)), controller_(std::move(controller)) {
    QObject::connect(controller_.get(), &CalendarController::changed, this, &FeatureService::changed);
}

// Members are destroyed in reverse order of declaration, so the controller goes before its
// scheduler. Defaulted here because the header only forward-declares the scheduler, and
// `unique_ptr` needs the complete type to delete it.
CalendarControllerFeature::~CalendarControllerFeature() = default;

void CalendarControllerFeature::setEnabled(bool enabled) { controller_->setEnabled(enabled); }
void CalendarControllerFeature::setSuspended(bool suspended) { controller_->setSuspended(suspended); }
void CalendarControllerFeature::configure(const CalendarSettings& settings) { controller_->configure(settings); }
void CalendarControllerFeature::refresh() { controller_->refresh(); }

void CalendarControllerFeature::trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise,
                                               bool momentum, bool inverted) {
    // The card has nothing to scroll: only the sideways steps count.
    const auto action = recognizer_.consume(deltaX, deltaY, phase, precise, momentum, inverted);
    if (action && action->kind == ReminderScrollAction::Kind::browse) controller_->browse(action->step);
}

// Actions of another kind are dropped without effect.
void CalendarControllerFeature::wheel(const CornerWheelAction& action) {
    if (action.kind == CornerWheelAction::Kind::horizontal) controller_->browse(action.step);
}

}  // namespace perchlight
