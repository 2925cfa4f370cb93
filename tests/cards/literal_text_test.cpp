#include <gtest/gtest.h>

#include <QKeySequence>
#include <QPushButton>
#include <QTextDocument>

#include "cards/card_button.h"
#include "cards/literal_text.h"
#include "hostile_strings.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

// What a tooltip draws: Qt takes text that might be rich as HTML.
QString drawnToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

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
