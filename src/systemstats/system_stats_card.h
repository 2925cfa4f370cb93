#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

#include "core/corner_geometry.h"
#include "core/system_stats_settings.h"
#include "systemstats/system_stats_card_layout.h"

class QMenu;
class QPainter;

namespace perchlight {

// The card the corner shows for System Stats: a small header, one tile per
// chosen metric along the corner's inner edge and a footer with the refresh
// interval and an options menu. It holds no state of its own: the owner feeds
// it the settings, the monitor's snapshot, the corner and the shape, and it
// draws what the pure layout and text functions compute.
class SystemStatsCard final : public QWidget {
    Q_OBJECT

public:
    explicit SystemStatsCard(QColor tint, QWidget* parent = nullptr);

    void setSettings(const SystemStatsSettings& settings);
    void setSnapshot(const SystemStatsSnapshot& snapshot);
    void setCorner(PlayerCorner corner);
    void setShapeStyle(CornerShapeStyle shape);

    // Paints the backdrop inside the corner outline (the shared card backdrop);
    // without one the card fills its outline with the palette's window colour.
    using BackdropPainter = std::function<void(QPainter&, const QRectF& square, PlayerCorner, CornerShapeStyle)>;
    void setBackdropPainter(BackdropPainter painter);
    // Fills the options menu; the footer's button and the context menu show the same items.
    using MenuFiller = std::function<void(QMenu&)>;
    void setMenuFiller(MenuFiller filler);

    const SystemStatsCardLayout& layout() const { return layout_; }
    const SystemStatsCardContent& content() const { return content_; }
    // The help text at a point of the card: a tile's detail sentence, the options label, or empty.
    QString helpText(QPointF point) const;
    // The menu the card would show now (empty when no filler is set).
    void fillMenu(QMenu& menu) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void relayout();
    void showMenu(QPoint globalPosition);
    void paintTile(QPainter& painter, const SystemStatsTileLayout& tile, const SystemStatsTileContent& content);
    void paintFooter(QPainter& painter);
    bool hits(QPointF point) const;

    QColor tint_;
    SystemStatsSettings settings_;
    SystemStatsSnapshot snapshot_;
    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle shape_ = CornerShapeStyle::straight;
    SystemStatsCardLayout layout_;
    SystemStatsCardContent content_;
    BackdropPainter backdrop_;
    MenuFiller menuFiller_;
};

}  // namespace perchlight
