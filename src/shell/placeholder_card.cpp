/*
 * Paints a card with just an app's symbol and name, and keeps it in step with the model. One
 * lambda copies corner, shape and scheme into the base card, at construction and at each change of
 * the model, and paintContent() places everything from the resulting layout.
 */
#include "shell/placeholder_card.h"

#include <QPainter>

#include "cards/card_geometry.h"
#include "cards/card_style.h"
#include "cards/card_symbols.h"
#include "shell/app_model.h"

namespace perchlight {

PlaceholderCard::PlaceholderCard(AppModel& model, CornerApp app, std::function<bool()> dark,
                                 std::function<void(QMenu&)> fillMenu, QWidget* parent)
    : CornerCardWidget(QColor(), false, parent), app_(app) {
    setAccessibleName(QString::fromUtf8(cornerAppName(app).data()));
    setMenuFiller(std::move(fillMenu));
    // Follows the corner, the shape and the scheme.
    const auto follow = [this, &model, dark = std::move(dark)] {
        setCorner(model.effectiveCorner());
        setShapeStyle(model.effectiveCornerShape());
        setDark(dark && dark());
    };
    // The signal reports later changes only, so the first values are taken by hand.
    follow();
    connect(&model, &AppModel::changed, this, follow);
}

void PlaceholderCard::paintContent(QPainter& painter) {
    const CornerLayout layout = cornerLayout();
    const double side = CornerGeometry::side(layout.shape);
    // Symbol and name sit in the deep part of the figure, by the screen corner.
    const QString name = QString::fromUtf8(cornerAppName(app_).data());
    painter.setFont(cardFont(15, QFont::DemiBold));
    const double width = cornerLabelWidth(cornerAppName(app_), layout) + 40;
    const double baseline = layout.shape == CornerShapeStyle::rounded ? side - 44 : side - 34;
    // Before mirroring, a width of 100 gives a centre of 64, so the text spans 14 to 114. The
    // symbol's centre at 14 + 11 puts its edge at 14 too, in line with the text.
    const Point center = mirroredPoint(width / 2 + 14, baseline, layout.corner, layout.shape);
    const QRectF text(center.x - width / 2, center.y - 11, width, 22);
    painter.setPen(primary());
    painter.drawText(text, (layout.corner == PlayerCorner::left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                     name);
    const Point symbolCenter = mirroredPoint(14 + 11, baseline - 28, layout.corner, layout.shape);
    paintCardSymbol(painter, cornerAppSymbol(app_), QRectF(symbolCenter.x - 11, symbolCenter.y - 11, 22, 22),
                    secondary());
}

}  // namespace perchlight
