#pragma once

#include <vector>

#include <QColor>

#include "cards/card_update_sequence.h"
#include "cards/corner_card_widget.h"
#include "core/system_stats_settings.h"
#include "systemstats/system_stats_card_layout.h"

class QPainter;

namespace perchlight {

class CardButton;
class CardAccessibleElement;

// The card the corner shows for System Stats: a small header, one tile per
// chosen metric along the corner's inner edge and a footer with the refresh
// interval and an options menu. It holds no state of its own: the owner feeds
// it the settings, the monitor's snapshot, the corner, the shape and the
// scheme, and it draws what the pure layout and text functions compute.
class SystemStatsCard final : public CornerCardWidget {
    Q_OBJECT

public:
    // `tint` fills the bars; the backdrop carries no wash.
    explicit SystemStatsCard(QColor tint, QWidget* parent = nullptr);

    void setSettings(const SystemStatsSettings& settings);
    void setSnapshot(const SystemStatsSnapshot& snapshot);

    const SystemStatsCardLayout& layout() const { return layout_; }
    const SystemStatsCardContent& content() const { return content_; }
    // The help text at a point of the card: a tile's detail sentence, the options label, or empty.
    QString helpText(QPointF point) const;
    CardButton* optionsButton() const { return options_; }
    // The tiles as assistive technology sees them, in the layout's order.
    const std::vector<CardAccessibleElement*>& tileElements() const { return tileElements_; }

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Asks for the repaint of what differs from `shown`, one row at a time:
    // a refresh changes a few figures, and the whole card at once is an area
    // large enough to wake the raster engine's thread pool.
    void repaintChanges(const SystemStatsCardContent& shown);
    QRect tileArea(std::size_t index) const;
    QRectF footerBox() const;  // the refresh text's box, beside the options button
    void refreshTileElements();
    void paintTile(QPainter& painter, const SystemStatsTileLayout& tile, const SystemStatsTileContent& content);
    void paintFooter(QPainter& painter);

    QColor barTint_;
    SystemStatsSettings settings_;
    SystemStatsSnapshot snapshot_;
    SystemStatsCardLayout layout_;
    SystemStatsCardContent content_;
    CardButton* options_ = nullptr;
    std::vector<CardAccessibleElement*> tileElements_;
    CardUpdateSequence steps_{this};
    QRect paintArea_;
};

}  // namespace perchlight
