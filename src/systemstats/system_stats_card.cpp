/*
 * Draws a corner card with a header, a tile for each metric and a footer, and repaints just the
 * parts that changed. Settings and snapshot are first turned into a layout and a content record;
 * painting, tooltips and accessibility elements read those two, pairing tiles by index. Changed
 * tiles and the footer are queued as repaint steps, and each paint event reports back to the queue
 * so that the next step can follow. A changed layout drops the queue and repaints the whole card.
 */
#include "systemstats/system_stats_card.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_style.h"
#include "platform/corner_drawing.h"

namespace perchlight {

namespace {

constexpr double lineSpacing = 3;
constexpr double barHeight = 3;
constexpr int footerKey = -1;  // tiles are keyed by their index

// Measuring and painting both take their fonts from these helpers, so a line's height fits the
// text drawn in it.
QFont tileTitleFont() { return cardFont(9, QFont::Medium); }
QFont tileValueFont() { return cardFont(9, QFont::Normal); }
QFont tileNetworkFont() { return cardFont(8, QFont::Normal); }

// A line as tall as its font's: at one pixel size the desktops' fonts differ
// by a few pixels, and a shorter line cuts the text.
double statsLineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// A tile's two lines, centred as one stack in its frame.
struct TileLines {
    QRectF first;
    QRectF second;
};

TileLines tileLines(const QRectF& frame, bool networkLine) {
    const double firstLineHeight = std::max(statsLineHeight(tileTitleFont()), statsLineHeight(tileValueFont()));
    const double secondLineHeight = networkLine ? statsLineHeight(tileNetworkFont()) : barHeight;
    const double stackHeight = firstLineHeight + lineSpacing + secondLineHeight;
    const double top = frame.center().y() - stackHeight / 2;
    return {QRectF(frame.left(), top, frame.width(), firstLineHeight),
            QRectF(frame.left(), top + firstLineHeight + lineSpacing, frame.width(), secondLineHeight)};
}

}  // namespace

SystemStatsCard::SystemStatsCard(QColor tint, QWidget* parent)
    : CornerCardWidget(tint, false, parent),
      barTint_(tint),
      options_(makeMenuButton(QString::fromUtf8(systemStatsOptionsLabel))) {
    setAccessibleName(QStringLiteral("System Stats"));
    // Needed here because setSettings and setSnapshot return early when they are given values
    // equal to the defaults.
    relayout();
}

void SystemStatsCard::setSettings(const SystemStatsSettings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    // Copied before relayout() overwrites them; the comparison afterwards decides between a
    // partial and a full repaint.
    const SystemStatsCardLayout placed = layout_;
    const SystemStatsCardContent shown = content_;
    relayout();
    if (layout_ == placed) {
        repaintChanges(shown);  // a new interval: the footer only
        return;
    }
    // Queued steps may point at tiles that have moved or gone, and the full update covers whatever
    // they would have drawn.
    steps_.clear();
    update();
}

void SystemStatsCard::setSnapshot(const SystemStatsSnapshot& snapshot) {
    if (snapshot == snapshot_) return;
    snapshot_ = snapshot;
    const SystemStatsCardContent shown = content_;
    // The layout does not depend on the snapshot, so only the content is built again.
    content_ = systemStatsCardContent(settings_, snapshot_);
    refreshTileElements();
    repaintChanges(shown);
}

void SystemStatsCard::repaintChanges(const SystemStatsCardContent& shown) {
    // A repaint asked for while the card was hidden never comes.
    steps_.forgetAwaitedPaint();
    for (std::size_t index = 0; index < content_.tiles.size(); ++index) {
        // A tile beyond the old count has nothing to be compared with and is queued in any case.
        if (index < shown.tiles.size() && drawsAlike(content_.tiles[index], shown.tiles[index])) continue;
        // The step looks up its area when it runs, not when it is queued, so it follows the
        // content of that moment. It returns false if it asked for no paint.
        steps_.queue(static_cast<int>(index), [this, index] {
            const QRect area = tileArea(index);
            if (area.isEmpty()) return false;
            update(area);
            return true;
        });
    }
    if (content_.refreshText != shown.refreshText) {
        steps_.queue(footerKey, [this] {
            update(footerBox().toAlignedRect());
            return true;
        });
    }
    steps_.run();
}

QRect SystemStatsCard::tileArea(std::size_t index) const {
    // An index past the end of either list gives an empty rectangle, on which a queued step asks
    // for nothing.
    if (index >= layout_.tiles.size() || index >= content_.tiles.size()) return {};
    const TileLines lines =
        tileLines(toQRectF(layout_.tiles[index].frame()), content_.tiles[index].networkLine.has_value());
    // One pixel more on each side for the antialiased edges of text and bar.
    return (lines.first | lines.second).toAlignedRect().adjusted(-1, -1, 1, 1);
}

QRectF SystemStatsCard::footerBox() const {
    const QRectF footer = toQRectF(layout_.footerFrame());
    const QRectF button = toQRectF(layout_.optionsButtonFrame());
    // Ends 4 short of the options button: a footer starting at 10 with the button at 150 is 136
    // wide.
    return {footer.left(), footer.top(), button.left() - 4 - footer.left(), footer.height()};
}

// Rebuilds what depends on settings, corner or shape. The button and the accessibility elements
// come last because they take their places and texts from the new layout and content. It does not
// call update(), so that is left to the caller.
void SystemStatsCard::relayout() {
    layout_ = systemStatsCardLayout(settings_.orderedMetrics(), corner(), shapeStyle());
    content_ = systemStatsCardContent(settings_, snapshot_);
    options_->setGeometry(toQRectF(layout_.optionsButtonFrame()).toAlignedRect());
    refreshTileElements();
}

void SystemStatsCard::refreshTileElements() {
    const std::size_t count = std::min(layout_.tiles.size(), content_.tiles.size());
    while (tileElements_.size() > count) {
        // Deleting a child directly also removes it from its Qt parent, so the card will not
        // delete it a second time.
        delete tileElements_.back();
        tileElements_.pop_back();
    }
    while (tileElements_.size() < count) {
        auto* element = new CardAccessibleElement(QAccessible::StaticText, this);
        // Qt keeps a child hidden if it is created after its parent was shown, so it has to be
        // shown explicitly.
        element->show();
        tileElements_.push_back(element);
    }
    for (std::size_t index = 0; index < count; ++index) {
        tileElements_[index]->setGeometry(toQRectF(layout_.tiles[index].frame()).toAlignedRect());
        // One element a tile: its metric's title, valued with its detail sentence.
        tileElements_[index]->setLabel(QString::fromStdString(content_.tiles[index].title));
        tileElements_[index]->setValue(QString::fromStdString(content_.tiles[index].detail));
    }
}

QString SystemStatsCard::helpText(QPointF point) const {
    if (!hits(point)) return {};
    // Tested before the tiles, so the button's text wins where the frames overlap.
    if (toQRectF(layout_.optionsButtonFrame()).contains(point)) return QString::fromUtf8(systemStatsOptionsLabel);
    for (std::size_t index = 0; index < layout_.tiles.size() && index < content_.tiles.size(); ++index) {
        if (toQRectF(layout_.tiles[index].frame()).contains(point))
            return QString::fromStdString(content_.tiles[index].detail);
    }
    return {};
}

bool SystemStatsCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpText(help->pos());
        if (text.isEmpty()) {
            // Takes away a tip left over from another tile. The event is handled here in both
            // cases and does not reach the base class.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return CornerCardWidget::event(event);
}

void SystemStatsCard::paintEvent(QPaintEvent* event) {
    // Stored before the base class paints, because paintContent receives just a painter but needs
    // this rectangle to limit the edge stroke.
    paintArea_ = event->rect();
    steps_.painted();  // the next changed row goes out once this one is drawn
    CornerCardWidget::paintEvent(event);
}

void SystemStatsCard::paintContent(QPainter& painter) {
    QPen edgePen(primary(0.09), 2);
    edgePen.setCapStyle(Qt::RoundCap);
    // In tiles: a row's repaint would otherwise rasterise the whole edge
    // where it crosses the row, enough spans to wake the thread pool.
    strokeInTiles(painter, CornerProgressEdge{corner(), shapeStyle()}.path(QRectF(0, 0, layout_.side, layout_.side)),
                  edgePen, paintArea_);

    // The header and the network line change sides with the layout, while tile titles stay left
    // and values right.
    const Qt::Alignment outerSide = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
    painter.setPen(primary());
    painter.setFont(cardFont(10, QFont::DemiBold));
    painter.drawText(toQRectF(layout_.headerFrame()), outerSide | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(systemStatsHeaderText));

    // Tiles are drawn at each paint, even when a single row was asked for; Qt clips what lies
    // outside the updated area.
    for (std::size_t index = 0; index < layout_.tiles.size() && index < content_.tiles.size(); ++index)
        paintTile(painter, layout_.tiles[index], content_.tiles[index]);
    paintFooter(painter);
}

void SystemStatsCard::paintTile(QPainter& painter, const SystemStatsTileLayout& tile,
                                const SystemStatsTileContent& content) {
    const QRectF frame = toQRectF(tile.frame());
    const TileLines lines = tileLines(frame, content.networkLine.has_value());
    const QRectF& firstLine = lines.first;
    painter.setPen(primary());
    painter.setFont(tileTitleFont());
    painter.drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(content.title));
    painter.setFont(tileValueFont());
    painter.drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(content.value));

    // A network line takes the place of the bar, so such a tile is finished here.
    if (content.networkLine) {
        const Qt::Alignment outerSide = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
        painter.setPen(secondary());
        painter.setFont(tileNetworkFont());
        painter.drawText(lines.second, outerSide | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(*content.networkLine));
        return;
    }
    const QRectF& track = lines.second;
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(0.1));
    painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    // Without a fraction, the empty track is all that is drawn.
    if (content.fraction) {
        // Bars fill from their leading edge in both corners.
        QRectF fill = track;
        // The clamp keeps the bar inside its track: on a track 80 wide, 0.25 gives 20 and 1.2
        // gives 80.
        fill.setWidth(track.width() * std::clamp(*content.fraction, 0.0, 1.0));
        painter.setBrush(barTint_);
        painter.drawRoundedRect(fill, barHeight / 2, barHeight / 2);
    }
    // The brush would otherwise carry over to whatever is drawn next with this painter.
    painter.setBrush(Qt::NoBrush);
}

// Draws in the same box that repaintChanges() updates, so the text and its repainted area cannot
// drift apart.
void SystemStatsCard::paintFooter(QPainter& painter) {
    painter.setPen(secondary());
    painter.setFont(cardFont(8, QFont::Normal));
    painter.drawText(footerBox(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(content_.refreshText));
}

}  // namespace perchlight
