#pragma once

#include <utility>
#include <vector>

#include "platform/desktop_panels.h"

namespace perchlight::testing {

// Panels as a test sets them; each change is told as the desktop would.
class FakeDesktopPanels final : public DesktopPanels {
public:
    std::vector<QRect> bottomPanels() const override { return panels_; }
    void set(std::vector<QRect> panels) {
        panels_ = std::move(panels);
        emit changed();
    }

private:
    std::vector<QRect> panels_;
};

}  // namespace perchlight::testing
