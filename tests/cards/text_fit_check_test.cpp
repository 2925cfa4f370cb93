// The check the font passes rely on (support/clipped_text.h): it finds text
// cut off by a widget's edge or by the rectangle it was drawn into, in
// labels and in painted cards alike, and leaves whole text alone. And the
// run draws with the font it chose, so a pass under a desktop's font tests
// that font.
#include <cmath>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "cards/card_style.h"
#include "clipped_text.h"
#include "widgets_application.h"

using namespace perchlight;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

namespace {

class PaintedText final : public QWidget {
public:
    explicit PaintedText(std::function<void(QPainter&)> paint) : paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

int lineHeight(const QFont& font) { return static_cast<int>(std::ceil(QFontMetricsF(font).height())); }

}  // namespace

TEST(TextFitCheckTest, FindsTextCutByItsLabelOrItsRectangleAndOnlyThat) {
    ensureWidgetsApplication();
    const QFont font = cardFont(14, QFont::Normal);
    const QString text = QStringLiteral("Quietly judging glyphs");
    const int width = QFontMetrics(font).horizontalAdvance(text);
    const int line = lineHeight(font);

    QLabel whole(text);
    whole.setFont(font);
    whole.resize(whole.sizeHint());
    EXPECT_THAT(test_support::clippedTexts(whole), IsEmpty());

    QLabel halved(text);
    halved.setFont(font);
    halved.resize(width, line / 2);
    EXPECT_THAT(test_support::clippedTexts(halved), SizeIs(1)) << "too short";

    QLabel narrow(text);
    narrow.setFont(font);
    narrow.resize(width / 2, line);
    EXPECT_THAT(test_support::clippedTexts(narrow), SizeIs(1)) << "too narrow";

    // A wrapped label a line shorter than its lines need, inside a parent
    // as a card's: its lines, centred, reach past both its edges.
    QWidget parent;
    auto* stack = new QVBoxLayout(&parent);
    stack->setContentsMargins(10, 10, 10, 10);
    auto* wrapped = new QLabel(QStringLiteral("one two three four five six seven"));
    wrapped->setFont(font);
    wrapped->setWordWrap(true);
    stack->addWidget(wrapped);
    const int wrapWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("one two three")) + 2;
    parent.resize(wrapWidth + 20, wrapped->heightForWidth(wrapWidth) + 20);
    stack->activate();
    EXPECT_THAT(test_support::clippedTexts(parent), IsEmpty());
    wrapped->setFixedHeight(wrapped->heightForWidth(wrapWidth) - line);
    parent.resize(wrapWidth + 20, wrapped->height() + 20);
    stack->activate();
    EXPECT_THAT(test_support::clippedTexts(parent), Not(IsEmpty())) << "the wrapped label";

    // Painted: a rectangle shorter than the line cuts it; one as tall as its
    // font's line, or text drawn unclipped inside the widget, does not.
    const auto painted = [&](QRectF box, int flags) {
        PaintedText widget([&](QPainter& painter) {
            painter.setFont(font);
            painter.drawText(box, flags | Qt::AlignLeft | Qt::AlignVCenter, text);
        });
        widget.resize(width + 40, 3 * line);
        return test_support::clippedTexts(widget);
    };
    EXPECT_THAT(painted(QRectF(10, 10, width + 4, line), 0), IsEmpty());
    EXPECT_THAT(painted(QRectF(10, 10, width + 4, line / 2.0), 0), SizeIs(1));
    EXPECT_THAT(painted(QRectF(10, 10, width / 2.0, line), 0), SizeIs(1));
    EXPECT_THAT(painted(QRectF(10, 10, width + 4, line / 2.0), Qt::TextDontClip), IsEmpty());
    EXPECT_THAT(painted(QRectF(-width / 2.0, 10, width + 4, line), Qt::TextDontClip), SizeIs(1)) << "past the edge";
}

TEST(TextFitCheckTest, WidgetsDrawWithTheFontTheRunChose) {
    ensureWidgetsApplication();
    // The font passes name their font; any other run draws with DejaVu Sans
    // (support/test_main.cpp), whatever the machine's default.
    // A font missing from the machine falls back to another: scripts/deps.sh installs them.
    const std::string chosen =
        qEnvironmentVariable("PERCHLIGHT_TEST_SANS", QStringLiteral("DejaVu Sans")).toStdString();
    EXPECT_EQ(QFontInfo(QApplication::font()).family().toStdString(), chosen);
    EXPECT_EQ(QFontInfo(cardFont(11, QFont::Normal)).family().toStdString(), chosen);
    EXPECT_EQ(QFontInfo(cardFont(11, QFont::DemiBold)).family().toStdString(), chosen);
}
