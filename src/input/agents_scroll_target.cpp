#include "input/agents_scroll_target.h"

namespace perchlight {

void AgentsScrollTarget::wheel(const CornerWheelAction& action) {
    switch (action.kind) {
    case CornerWheelAction::Kind::horizontal:
        if (browse) browse(action.step);
        break;
    case CornerWheelAction::Kind::scroll:
        if (scroll) scroll(action.distance);
        break;
    case CornerWheelAction::Kind::vertical:
        break;  // vertical wheels scroll this card continuously instead
    }
}

}  // namespace perchlight
