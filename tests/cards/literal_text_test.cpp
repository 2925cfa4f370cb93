#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>
#include <QScreen>
#include <QApplication>
#include <QKeySequence>
#include <QPushButton>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/corner_card_widget.h"
#include "cards/literal_text.h"
#include "drawn_text.h"
#include "hostile_strings.h"
#include "widgets_application.h"

using namespace perchlight;

using test_support::drawnShownToolTip;
using test_support::drawnToolTip;

namespace {

// A bare card with one drawn area, whose help the card shows as its tooltip.
class AreaCard final : public CornerCardWidget {
public:
    AreaCard() : CornerCardWidget(QColor(), false, nullptr) {}

protected:
    void relayout() override {}
    void paintContent(QPainter&) override {}
};

QString drawnButtonText(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

}  // namespace

TEST(LiteralTextTest, ToolTipsAndButtonsShowOutsideTextCharacterForCharacter) {
    ensureWidgetsApplication();
    for (const auto& hostile : test_support::hostileStrings()) {
        if (!hostile.utf8) continue;  // a QString never holds such bytes
        SCOPED_TRACE(hostile.name);
        const QString text = QString::fromStdString(hostile.text);
        EXPECT_EQ(drawnToolTip(literalToolTip(text)), text);

        CardButton card;
        card.setHelp(text);
        EXPECT_EQ(drawnToolTip(card.toolTip()), text);
        EXPECT_EQ(card.accessibleName(), text);

        QPushButton button(literalButtonText(text));
        EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
        EXPECT_EQ(drawnButtonText(button.text()), text);
    }
    // The two faults this replaces: markup drawn as markup, and an address
    // escaped for a tooltip that shows it as plain text.
    EXPECT_EQ(drawnToolTip(literalToolTip("<b>x</b><img src=\"a.png\">")), "<b>x</b><img src=\"a.png\">");
    EXPECT_EQ(drawnToolTip(literalToolTip("https://youtube.com/watch?v=1&t=10")), "https://youtube.com/watch?v=1&t=10");
}

// A long tooltip, an address of no spaces among them, wraps at a readable
// width and stays on the screen, even shown at its right edge.
TEST(LiteralTextTest, ALongToolTipWrapsOnScreen) {
    ensureWidgetsApplication();
    QWidget anchor;
    anchor.show();
    const QRect screen = anchor.screen()->geometry();
    const QString address = QStringLiteral("https://example.zoom.us/j/81234567890?pwd=Zm9vYmFy%3aYmF6cXV4%7bquux&tk=") +
                            QString(200, QLatin1Char('q'));
    const QString sentence = QStringLiteral("Hold the mouse button or Space for two seconds to complete. ").repeated(4);
    for (const QString& text : {address, sentence}) {
        QToolTip::showText(screen.topRight() + QPoint(-4, 40), literalToolTip(text), &anchor);
        QWidget* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(drawnShownToolTip(), text);
        EXPECT_LE(tip->width(), tip->fontMetrics().averageCharWidth() * 90) << "a readable line";
        EXPECT_GT(tip->height(), 2 * tip->fontMetrics().lineSpacing()) << "wrapped";
        EXPECT_TRUE(screen.contains(tip->geometry())) << "on the screen";
        QToolTip::hideText();
    }
    EXPECT_EQ(literalToolTip(QStringLiteral("Buy milk")), QStringLiteral("Buy milk")) << "short text stays plain";
}

// A card answers the tooltip event itself for what it draws; the help of a
// drawn area (a badge, a line) is outside text as often as a button's.
TEST(LiteralTextTest, ADrawnAreaShowsItsHelpLiterally) {
    ensureWidgetsApplication();
    AreaCard card;
    card.resize(card.sizeHint());
    auto* area = new CardAccessibleElement(QAccessible::StaticText, &card);
    area->setGeometry(card.width() - 70, card.height() - 40, 60, 30);
    card.show();
    const QPoint inside = area->geometry().center();
    ASSERT_TRUE(card.hits(inside));
    for (const auto& hostile : test_support::hostileStrings()) {
        if (!hostile.utf8) continue;
        SCOPED_TRACE(hostile.name);
        const QString text = QString::fromStdString(hostile.text);
        area->setHelp(text);
        QHelpEvent event(QEvent::ToolTip, inside, card.mapToGlobal(inside));
        QCoreApplication::sendEvent(&card, &event);
        EXPECT_EQ(drawnShownToolTip().toStdString(), hostile.text);
        QToolTip::hideText();
    }
}
