#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>

#include "cards/card_symbols.h"

namespace perchlight {

// The one button of the cards: a symbol, a title, or both (plus an optional
// trailing symbol), on no background, a circle or a capsule of the card's
// primary colour at a faint opacity. A card that draws something else (a
// badge, a text block) hands it a painter instead. It takes clicks only
// inside its hit shape and never takes keyboard focus, so pressing it leaves
// the focus where the card has it.
class CardButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Background { none, circle, capsule, roundedRectangle };
    enum class HitShape { rectangle, circle, capsule };

    struct Look {
        std::optional<CardSymbol> symbol;
        double symbolSize = 11;
        double symbolWeight = regularSymbolWeight;
        double symbolOffsetX = 0;  // the play triangle sits a point to the right
        double titleSize = 11;
        bool titleBold = true;
        std::optional<CardSymbol> trailingSymbol;
        double trailingSymbolSize = 7;
        double spacing = 5;  // between symbol, title and trailing symbol
        Background background = Background::none;
        double backgroundOpacity = 0;
        // The background's colour when not the primary one (a card's tint).
        std::optional<QColor> backgroundColor;
        double cornerRadius = 5;  // of the rounded rectangle
        double contentOpacity = 1;  // of the primary colour
        // The symbol's and title's colour when not the primary one (white
        // on a button filled with a tint).
        std::optional<QColor> contentColor;
        double horizontalPadding = 0;
    };

    // Draws the whole button in place of the look.
    using Painter = std::function<void(QPainter&, const CardButton&)>;

    explicit CardButton(QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setPainter(Painter painter);
    void setHitShape(HitShape shape) { hitShape_ = shape; }
    void setDark(bool dark);
    // The help text, shown as the tooltip and read as the accessible name; a
    // card that names the button apart sets the accessible name after it.
    void setHelp(const QString& help);
    // Makes it a hit area over what the card draws itself: it draws
    // nothing, hovered or not.
    void makeHitArea();
    // Whether painting it leaves its area as it was (a hit area, or no look
    // to draw and no painter of its own).
    bool drawsNothing() const;

    // The width the look's content needs with its padding.
    double naturalWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintLook(QPainter& painter);

    Look look_;
    Painter painter_;
    HitShape hitShape_ = HitShape::rectangle;
    bool dark_ = false;
    bool hovered_ = false;
    bool hitArea_ = false;
};

}  // namespace perchlight
