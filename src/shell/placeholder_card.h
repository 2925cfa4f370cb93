#pragma once

#include <functional>

#include "cards/corner_card_widget.h"
#include "core/corner_app.h"

class QMenu;

namespace perchlight {

class AppModel;

// The card of a feature this build does not have yet: its symbol and name
// over the shared backdrop, with the shared context menu.
class PlaceholderCard final : public CornerCardWidget {
    Q_OBJECT
public:
    PlaceholderCard(AppModel& model, CornerApp app, std::function<bool()> dark, std::function<void(QMenu&)> fillMenu,
                    QWidget* parent = nullptr);

    CornerApp app() const { return app_; }

protected:
    void relayout() override {}
    void paintContent(QPainter& painter) override;

private:
    CornerApp app_;
};

}  // namespace perchlight
