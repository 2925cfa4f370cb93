#pragma once

#include <functional>

#include <QWidget>

#include "core/corner_app.h"
#include "core/corner_geometry.h"

class QMenu;

namespace perchlight {

class AppModel;

// The card of a feature this build does not have yet: its symbol and name
// over the shared backdrop, with the shared context menu.
class PlaceholderCard final : public QWidget {
    Q_OBJECT

public:
    PlaceholderCard(AppModel& model, CornerApp app, std::function<bool()> dark,
                    std::function<void(QMenu&)> fillMenu, QWidget* parent = nullptr);

    CornerApp app() const { return app_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    AppModel& model_;
    CornerApp app_;
    std::function<bool()> dark_;
    std::function<void(QMenu&)> fillMenu_;
};

}  // namespace perchlight
