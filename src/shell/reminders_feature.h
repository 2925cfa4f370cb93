#pragma once

#include <memory>

#include "input/card_scroll_target.h"
#include "input/reminder_scroll_recognizer.h"
#include "reminders/reminder_list_open_model.h"
#include "reminders/reminders_controller.h"
#include "shell/feature_services.h"

namespace perchlight {

// The Reminders feature as the shell drives it: the controller, and the
// card's scrolls (two-finger gestures through the list recogniser, wheel
// steps browse the lists, wheel scrolls move the rows).
class RemindersControllerFeature final : public RemindersFeature, public CardScrollTarget {
    Q_OBJECT
public:
    explicit RemindersControllerFeature(std::unique_ptr<RemindersController> controller);
    ~RemindersControllerFeature() override;

    void setEnabled(bool enabled) override { controller_->setEnabled(enabled); }
    void refresh() override { controller_->refresh(); }
    void cancelPendingCompletion() override { controller_->cancelPendingCompletion(); }
    RemindersController* controller() const override { return controller_.get(); }

    std::optional<std::string> gestureItemKey() const override;
    void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                        bool inverted) override;
    void resetTrackpadGesture() override { recognizer_.reset(); }
    bool scrollsContinuously() const override { return true; }
    void wheel(const CornerWheelAction& action) override;

private:
    std::unique_ptr<RemindersController> controller_;
    ReminderScrollRecognizer recognizer_;
};

// The list-opening model as the shell drives it.
class ReminderListOpenFeature final : public ReminderListOpenerFeature {
    Q_OBJECT
public:
    explicit ReminderListOpenFeature(std::unique_ptr<ReminderListOpenModel> model);
    ~ReminderListOpenFeature() override;

    void cancel() override { model_->cancel(); }
    void open(const ReminderList& list, const std::vector<ReminderList>& lists) override { model_->open(list, lists); }
    ReminderListOpenModel* model() const override { return model_.get(); }

private:
    std::unique_ptr<ReminderListOpenModel> model_;
};

}  // namespace perchlight
