#include "systemstats/system_stats_card.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

#include "platform/corner_drawing.h"

namespace perchlight {

namespace {

QPainterPath toPainterPath(const ShapePath& shape, bool closed) {
    QPainterPath path;
    for (const auto& line : shape.polylines()) {
        if (line.empty()) continue;
        path.moveTo(line.front().x, line.front().y);
        for (std::size_t index = 1; index < line.size(); ++index) path.lineTo(line[index].x, line[index].y);
        if (closed) path.closeSubpath();
    }
    return path;
}

QFont systemFont(double pointSize, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

constexpr double lineSpacing = 3;
constexpr double firstLineHeight = 11;
constexpr double barHeight = 3;
constexpr double networkLineHeight = 10;

}  // namespace

SystemStatsCard::SystemStatsCard(QColor tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("System Stats"));
    relayout();
}

void SystemStatsCard::setSettings(const SystemStatsSettings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    relayout();
}

void SystemStatsCard::setSnapshot(const SystemStatsSnapshot& snapshot) {
    if (snapshot == snapshot_) return;
    snapshot_ = snapshot;
    content_ = systemStatsCardContent(settings_, snapshot_);
    update();
}

void SystemStatsCard::setCorner(PlayerCorner corner) {
    if (corner == corner_) return;
    corner_ = corner;
    relayout();
}

void SystemStatsCard::setShapeStyle(CornerShapeStyle shape) {
    if (shape == shape_) return;
    shape_ = shape;
    relayout();
}

void SystemStatsCard::setBackdropPainter(BackdropPainter painter) {
    backdrop_ = std::move(painter);
    update();
}

void SystemStatsCard::setMenuFiller(MenuFiller filler) { menuFiller_ = std::move(filler); }

void SystemStatsCard::relayout() {
    layout_ = systemStatsCardLayout(settings_.orderedMetrics(), corner_, shape_);
    content_ = systemStatsCardContent(settings_, snapshot_);
    setFixedSize(static_cast<int>(layout_.side), static_cast<int>(layout_.side));
    updateGeometry();
    update();
}

QSize SystemStatsCard::sizeHint() const {
    return {static_cast<int>(layout_.side), static_cast<int>(layout_.side)};
}

bool SystemStatsCard::hits(QPointF point) const {
    return CornerGeometry::contains({point.x(), point.y()}, {0, 0, layout_.side, layout_.side}, corner_, shape_);
}

QString SystemStatsCard::helpText(QPointF point) const {
    if (!hits(point)) return {};
    if (toQRectF(layout_.optionsButtonFrame()).contains(point)) return QString::fromUtf8(systemStatsOptionsLabel);
    for (std::size_t index = 0; index < layout_.tiles.size() && index < content_.tiles.size(); ++index) {
        if (toQRectF(layout_.tiles[index].frame()).contains(point))
            return QString::fromStdString(content_.tiles[index].detail);
    }
    return {};
}

void SystemStatsCard::fillMenu(QMenu& menu) const {
    if (menuFiller_) menuFiller_(menu);
}

void SystemStatsCard::showMenu(QPoint globalPosition) {
    QMenu menu(this);
    fillMenu(menu);
    if (!menu.isEmpty()) menu.exec(globalPosition);
}

bool SystemStatsCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpText(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void SystemStatsCard::contextMenuEvent(QContextMenuEvent* event) {
    if (!hits(event->pos())) {
        event->ignore();
        return;
    }
    showMenu(event->globalPos());
}

void SystemStatsCard::mousePressEvent(QMouseEvent* event) {
    const QRectF button = toQRectF(layout_.optionsButtonFrame());
    if (event->button() == Qt::LeftButton && button.contains(event->position())) {
        showMenu(mapToGlobal(button.bottomLeft().toPoint()));
        return;
    }
    QWidget::mousePressEvent(event);
}

void SystemStatsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, layout_.side, layout_.side);
    const Rect figure{0, 0, layout_.side, layout_.side};
    const QPainterPath outline = toPainterPath(CornerGeometry::path(figure, corner_, shape_), true);
    painter.setClipPath(outline);

    if (backdrop_) {
        painter.save();
        backdrop_(painter, square, corner_, shape_);
        painter.restore();
    } else {
        painter.fillPath(outline, palette().color(QPalette::Window));
    }

    const QColor primary = palette().color(QPalette::WindowText);
    QPen edgePen(withOpacity(primary, 0.08), 2);
    edgePen.setCapStyle(Qt::RoundCap);
    painter.strokePath(toPainterPath(CornerGeometry::progressPath(figure, corner_, shape_, 0, 0, 1), false), edgePen);

    const Qt::Alignment outerSide = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
    painter.setPen(primary);
    painter.setFont(systemFont(10, QFont::DemiBold));
    painter.drawText(toQRectF(layout_.headerFrame()), outerSide | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(systemStatsHeaderText));

    for (std::size_t index = 0; index < layout_.tiles.size() && index < content_.tiles.size(); ++index)
        paintTile(painter, layout_.tiles[index], content_.tiles[index]);
    paintFooter(painter);
}

void SystemStatsCard::paintTile(QPainter& painter, const SystemStatsTileLayout& tile,
                                const SystemStatsTileContent& content) {
    const QRectF frame = toQRectF(tile.frame());
    const QColor primary = palette().color(QPalette::WindowText);
    const double secondLineHeight = content.networkLine ? networkLineHeight : barHeight;
    const double stackHeight = firstLineHeight + lineSpacing + secondLineHeight;
    const double top = frame.center().y() - stackHeight / 2;

    const QRectF firstLine(frame.left(), top, frame.width(), firstLineHeight);
    painter.setPen(primary);
    painter.setFont(systemFont(9, QFont::Medium));
    painter.drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(content.title));
    painter.setFont(systemFont(9, QFont::Normal));
    painter.drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(content.value));

    const double secondTop = top + firstLineHeight + lineSpacing;
    if (content.networkLine) {
        const Qt::Alignment outerSide = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
        painter.setPen(withOpacity(primary, 0.6));
        painter.setFont(systemFont(8, QFont::Normal));
        painter.drawText(QRectF(frame.left(), secondTop, frame.width(), networkLineHeight),
                         outerSide | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(*content.networkLine));
        return;
    }
    const QRectF track(frame.left(), secondTop, frame.width(), barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(primary, 0.09));
    painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    if (content.fraction) {
        // Bars fill from their leading edge in both corners.
        QRectF fill = track;
        fill.setWidth(track.width() * std::clamp(*content.fraction, 0.0, 1.0));
        painter.setBrush(tint_);
        painter.drawRoundedRect(fill, barHeight / 2, barHeight / 2);
    }
    painter.setBrush(Qt::NoBrush);
}

void SystemStatsCard::paintFooter(QPainter& painter) {
    const QRectF footer = toQRectF(layout_.footerFrame());
    const QRectF button = toQRectF(layout_.optionsButtonFrame());
    const QColor secondary = withOpacity(palette().color(QPalette::WindowText), 0.6);
    painter.setPen(secondary);
    painter.setFont(systemFont(8, QFont::Normal));
    painter.drawText(QRectF(footer.left(), footer.top(), button.left() - 4 - footer.left(), footer.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(content_.refreshText));
    painter.setFont(systemFont(11, QFont::DemiBold));
    painter.drawText(button, Qt::AlignCenter, QStringLiteral("…"));
}

}  // namespace perchlight
