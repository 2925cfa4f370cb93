#include "shell/placeholder_card.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include "cards/card_geometry.h"
#include "cards/card_symbols.h"
#include "platform/player_background.h"
#include "shell/app_model.h"

namespace perchlight {

PlaceholderCard::PlaceholderCard(AppModel& model, CornerApp app, std::function<bool()> dark,
                                 std::function<void(QMenu&)> fillMenu, QWidget* parent)
    : QWidget(parent), model_(model), app_(app), dark_(std::move(dark)), fillMenu_(std::move(fillMenu)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString::fromUtf8(cornerAppName(app).data()));
    // Redraws for corner, shape and appearance changes.
    connect(&model_, &AppModel::changed, this, qOverload<>(&QWidget::update));
}

void PlaceholderCard::paintEvent(QPaintEvent*) {
    const CornerLayout layout{model_.effectiveCorner(), model_.effectiveCornerShape()};
    const bool dark = dark_ && dark_();
    const double side = CornerGeometry::side(layout.shape);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PlayerBackground{layout.corner, QColor(), layout.shape, QImage(), false, dark}.paint(painter,
                                                                                           QRectF(0, 0, side, side));

    // Symbol and name sit in the deep part of the figure, by the screen corner.
    const QColor primary = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217);
    const QColor secondary = dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    const QString name = QString::fromUtf8(cornerAppName(app_).data());
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const double width = cornerLabelWidth(cornerAppName(app_), layout) + 40;
    const double baseline = layout.shape == CornerShapeStyle::rounded ? side - 44 : side - 34;
    const Point center = mirroredPoint(width / 2 + 14, baseline, layout.corner, layout.shape);
    const QRectF text(center.x - width / 2, center.y - 11, width, 22);
    painter.setPen(primary);
    painter.drawText(text, (layout.corner == PlayerCorner::left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                     name);
    const Point symbolCenter = mirroredPoint(14 + 11, baseline - 28, layout.corner, layout.shape);
    paintCardSymbol(painter, cornerAppSymbol(app_), QRectF(symbolCenter.x - 11, symbolCenter.y - 11, 22, 22),
                    secondary);
}

void PlaceholderCard::contextMenuEvent(QContextMenuEvent* event) {
    if (!fillMenu_) return;
    QMenu menu(this);
    fillMenu_(menu);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

}  // namespace perchlight
