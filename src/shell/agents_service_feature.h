#pragma once

#include <memory>
#include <vector>

#include "input/agents_scroll_target.h"
#include "shell/feature_services.h"
#include "shell/minimized_corner_status.h"
#include "smartfocus/smart_focus_agent_events.h"

namespace perchlight {

class AgentsService;
struct KestrixAgent;

// The agents service as the shell drives it: switched on with its card, fed
// the card's scrolls, and handed to the card, the page, the mark and Smart Focus.
class AgentsServiceFeature final : public SwitchableFeature, public CardScrollTarget {
    Q_OBJECT
public:
    explicit AgentsServiceFeature(std::unique_ptr<AgentsService> service);
    ~AgentsServiceFeature() override;

    void setEnabled(bool enabled) override;
    AgentsService* service() { return service_.get(); }
    // The service behind the shell's agents feature; none when absent or a fake.
    static AgentsService* of(SwitchableFeature* feature);

    std::optional<std::string> gestureItemKey() const override { return scrolls_.gestureItemKey(); }
    void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                        bool inverted) override {
        scrolls_.trackpadScroll(deltaX, deltaY, phase, precise, momentum, inverted);
    }
    void resetTrackpadGesture() override { scrolls_.resetTrackpadGesture(); }
    bool scrollsContinuously() const override { return true; }
    void wheel(const CornerWheelAction& action) override { scrolls_.wheel(action); }

private:
    std::unique_ptr<AgentsService> service_;
    AgentsScrollTarget scrolls_;
};

// The minimised mark of the Agents card: the selected agent's state while
// connected, else unavailable.
MinimizedCornerStatus agentsMarkStatus(bool connected, const KestrixAgent* selected);

// What Smart Focus reads of one agent. The occupant text is equal for two
// agents exactly when they are the same occupant of the same pane.
SmartFocusAgent smartFocusAgent(const KestrixAgent& agent);
std::vector<SmartFocusAgent> smartFocusAgents(const AgentsService& service);

}  // namespace perchlight
