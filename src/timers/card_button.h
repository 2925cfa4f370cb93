#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>

#include "timers/card_symbols.h"

namespace perchlight {

// A plain button on a timer card: a symbol, a title, or both (plus an
// optional trailing symbol), on no background, a circle or a capsule of the
// card's primary colour at a faint opacity. It never takes keyboard focus, so
// pressing it leaves the minutes field's focus to the card.
class CardButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Background { none, circle, capsule };

    struct Look {
        std::optional<CardSymbol> symbol;
        double symbolSize = 11;
        bool symbolBold = false;
        double symbolOffsetX = 0;  // the play triangle sits a point to the right
        double titleSize = 11;
        bool titleBold = true;
        std::optional<CardSymbol> trailingSymbol;
        double trailingSymbolSize = 7;
        double spacing = 5;  // between symbol, title and trailing symbol
        Background background = Background::none;
        double backgroundOpacity = 0;
        double contentOpacity = 1;  // of the primary colour
        double horizontalPadding = 0;
    };

    explicit CardButton(QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setDark(bool dark);
    // Title and symbol together as one accessible name and tooltip.
    void setHelp(const QString& help);
    // The width the content needs with its padding.
    double naturalWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look look_;
    bool dark_ = false;
    bool hovered_ = false;
};

}  // namespace perchlight
