#pragma once

#include <utility>
#include <vector>

#include "platform/desktop_panels.h"

namespace perchlight::testing {

// Panels as a test sets them; each change is told as the desktop would.
class FakeDesktopPanels final : public DesktopPanels {
public:
    std::vector<QRect> bottomPanels() const override { return panels_; }
    std::vector<StrutlessPanel> strutlessPanels() const override { return strutless_; }
    void set(std::vector<QRect> panels, std::vector<StrutlessPanel> strutless = {}) {
        panels_ = std::move(panels);
        strutless_ = std::move(strutless);
        emit changed();
    }
    void announceWindowManager() { emit windowManagerArrived(); }

private:
    std::vector<QRect> panels_;
    std::vector<StrutlessPanel> strutless_;
};

}  // namespace perchlight::testing
