/*
 * Adapts the reminders controller and the list-opening model to the shell's feature interfaces:
 * each adapter owns its object and passes its changed signal on as the feature's own. Card input
 * runs the other way: touchpad events go through a recogniser kept between calls, wheel actions
 * arrive already classified, and both end in the controller's browse() or scroll().
 */
#include "shell/reminders_feature.h"

namespace perchlight {

RemindersControllerFeature::RemindersControllerFeature(std::unique_ptr<RemindersController> controller)
    : controller_(std::move(controller)) {
    connect(controller_.get(), &RemindersController::changed, this, &FeatureService::changed);
}

RemindersControllerFeature::~RemindersControllerFeature() = default;

std::optional<std::string> RemindersControllerFeature::gestureItemKey() const {
    return controller_->collection().selectedID().value_or("");
}

void RemindersControllerFeature::trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise,
                                                bool momentum, bool inverted) {
    // An event may yield no action, and then the controller is left alone; otherwise a browse
    // carries a step and a scroll a distance.
    const auto action = recognizer_.consume(deltaX, deltaY, phase, precise, momentum, inverted);
    if (!action) return;
    switch (action->kind) {
    case ReminderScrollAction::Kind::browse: controller_->browse(action->step); break;
    case ReminderScrollAction::Kind::scroll: controller_->scroll(action->distance); break;
    }
}

void RemindersControllerFeature::wheel(const CornerWheelAction& action) {
    switch (action.kind) {
    case CornerWheelAction::Kind::horizontal:
    case CornerWheelAction::Kind::vertical: controller_->browse(action.step); break;
    case CornerWheelAction::Kind::scroll: controller_->scroll(action.distance); break;
    }
}

ReminderListOpenFeature::ReminderListOpenFeature(std::unique_ptr<ReminderListOpenModel> model)
    : model_(std::move(model)) {
    connect(model_.get(), &ReminderListOpenModel::changed, this, &FeatureService::changed);
}

ReminderListOpenFeature::~ReminderListOpenFeature() = default;

}  // namespace perchlight
