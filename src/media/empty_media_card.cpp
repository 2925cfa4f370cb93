/*
 * Draws the corner-shaped card with its message, hint and options button, and opens the same menu
 * from the button and from a context-menu request. A changed corner or shape goes through
 * relayout(), which recomputes layout_ and sizes the widget and button from it, while setDark()
 * just repaints. Painting and the mouse handlers read the same layout_, corner_ and shape_, so
 * these must change together.
 */
#include "media/empty_media_card.h"
#include "cards/corner_menu.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include "cards/card_button.h"
#include "cards/card_style.h"
#include "cards/card_symbols.h"
#include "media/media_card_texts.h"
#include "platform/corner_drawing.h"
#include "platform/player_background.h"

namespace perchlight {

namespace {

// The system's neutral grey, the backdrop's tint while nothing plays.
QColor systemGrayColor() { return QColor::fromRgbF(0.557F, 0.557F, 0.576F); }

QFont messageFont() { return cardFont(15, QFont::DemiBold, CardFontDesign::rounded); }
QFont hintFont() { return cardFont(10, QFont::Normal); }

}  // namespace

EmptyMediaCard::EmptyMediaCard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromUtf8(MediaCardText::noMediaPlaying));
    options_ = new CardButton(this);
    options_->setObjectName(QStringLiteral("optionsButton"));
    options_->setCursor(Qt::ArrowCursor);
    options_->setHelp(QString::fromUtf8(MediaCardText::mediaOptions));
    options_->setAccessibleName(QString::fromUtf8(MediaCardText::mediaOptions));
    // Reads dark_ at paint time, so a theme change needs a repaint of the button but no new
    // painter.
    options_->setPainter([this](QPainter& painter, const CardButton& button) {
        paintCardSymbol(painter, CardSymbol::ellipsis, QRectF(button.rect()).center(), 13,
                        cardPrimary(dark_, button.isDown() ? 0.6 : 1));
    });
    connect(options_, &QAbstractButton::pressed, this, [this] {
        // The menu opens on the press, and the release may then go to the menu instead of the
        // button. Clearing the down state first keeps the symbol from staying dimmed.
        options_->setDown(false);
        showMenu(globalRect(options_, options_->rect()));
    });
    // Needed because the setters return early for an unchanged value: a card left at its default
    // corner and shape would otherwise have no layout. It must follow the creation of options_,
    // which it positions.
    relayout();
}

void EmptyMediaCard::setCorner(PlayerCorner corner) {
    if (corner == corner_) return;
    corner_ = corner;
    relayout();
}

void EmptyMediaCard::setShapeStyle(CornerShapeStyle shape) {
    if (shape == shape_) return;
    shape_ = shape;
    relayout();
}

void EmptyMediaCard::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    update();
    options_->update();
}

void EmptyMediaCard::relayout() {
    layout_ = emptyMediaCardLayout(corner_, shape_);
    const int side = static_cast<int>(layout_.side);
    setFixedSize(side, side);
    // The aligned rectangle is the smallest whole-pixel one containing the layout's, so rounding
    // does not cut the button.
    options_->setGeometry(toQRectF(layout_.optionsButton).toAlignedRect());
    update();
}

QSize EmptyMediaCard::sizeHint() const { return {static_cast<int>(layout_.side), static_cast<int>(layout_.side)}; }

void EmptyMediaCard::fillMenu(QMenu& menu) const {
    if (menuFiller_) menuFiller_(menu);
}

void EmptyMediaCard::showMenu(QRect anchor) {
    popupCornerMenu(newCornerMenu(this, dark_, [this](QMenu& menu) { fillMenu(menu); }), anchor);
}

void EmptyMediaCard::contextMenuEvent(QContextMenuEvent* event) {
    const QPointF point = event->pos();
    // The widget is a square but the card fills just the corner shape within it. Ignoring the
    // event outside that shape lets Qt offer it to the parent widget.
    if (!CornerGeometry::contains({point.x(), point.y()}, {0, 0, layout_.side, layout_.side}, corner_, shape_)) {
        event->ignore();
        return;
    }
    // The rectangle has no extent, so the menu is anchored to the pointer position rather than to
    // an area as with the button.
    showMenu(QRect(event->globalPos(), QSize()));
}

void EmptyMediaCard::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (!CornerGeometry::contains({point.x(), point.y()}, {0, 0, layout_.side, layout_.side}, corner_, shape_)) {
        event->ignore();
        return;
    }
    // Keeps a press on the card from travelling on to the parent widget.
    event->accept();
}

void EmptyMediaCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, layout_.side, layout_.side);
    painter.setClipPath(CornerShape{corner_, shape_}.path(square));

    PlayerBackground backdrop;
    backdrop.corner = corner_;
    backdrop.tint = systemGrayColor();
    backdrop.shapeStyle = shape_;
    backdrop.artworkTint = false;
    backdrop.dark = dark_;
    // Saving and restoring confines the backdrop's painter changes, so the text starts from the
    // state and clip set above.
    painter.save();
    backdrop.paint(painter, square);
    painter.restore();

    // The text block: the message over the hint, 7 points apart, centred on
    // the block's centre and aligned to the corner's outer side.
    const Qt::Alignment side = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
    // Texts wrap (up to three lines) rather than being cut in a narrow font.
    const double width = layout_.textWidth;
    const double messageLine = QFontMetricsF(messageFont()).lineSpacing();
    const double hintLine = QFontMetricsF(hintFont()).lineSpacing();
    const QString message = QString::fromUtf8(MediaCardText::noMediaPlaying);
    const QString hint = QString::fromUtf8(MediaCardText::startSomething);
    // Heights come from the wrapped line count, so the block stays centred when a text wraps. The
    // limit of 3 must match the one given to drawTextBlock(), or the reserved height would not fit
    // the drawn lines.
    const double messageHeight =
        messageLine * static_cast<double>(wrapTextLines(message, messageFont(), width, 3).size());
    const double hintHeight = hintLine * static_cast<double>(wrapTextLines(hint, hintFont(), width, 3).size());
    // A message of 18, spacing of 7 and two hint lines of 12 make 49, so the block starts 24.5
    // above the centre.
    const double top = layout_.textCenter.y - (messageHeight + layout_.textSpacing + hintHeight) / 2;
    const double left = layout_.textCenter.x - width / 2;
    painter.setPen(cardPrimary(dark_));
    drawTextBlock(painter, QRectF(left, top, width, messageHeight), message, messageFont(), side, 3);
    painter.setPen(cardSecondary(dark_));
    drawTextBlock(painter, QRectF(left, top + messageHeight + layout_.textSpacing, width, hintHeight), hint, hintFont(),
                  side, 3);
}

}  // namespace perchlight
