/*
 * Checks the card in three layers: the geometry of its layout, the texts derived from settings and
 * snapshot, and the widget that joins the two. The layout and content tests call plain functions
 * and compare exact results. The widget tests go through the setters and then read back layout,
 * content, help text, menu and accessible elements, taking positions from the card's own layout
 * instead of repeating coordinates. A widget cannot exist without a Qt application, so these tests
 * begin with ensureQtApplication.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "clipped_text.h"
#include "platform/corner_drawing.h"
#include "qt_test_application.h"
#include "systemstats/system_stats_card.h"

using namespace perchlight;

namespace {

// The order matters: the layout test expects tile 0 to carry the first metric listed here, and so
// on down the rows.
const std::vector<SystemMetric> allFour{allSystemMetrics.begin(), allSystemMetrics.end()};

}  // namespace

TEST(SystemStatsCardLayoutTest, FourRowsInTheStraightLeftCorner) {
    const auto layout = systemStatsCardLayout(allFour, PlayerCorner::left, CornerShapeStyle::straight);
    ASSERT_EQ(layout.tiles.size(), 4u);
    // The rows are 28 apart and each is 28 wider than the one above, as the straight figure widens
    // downwards. Their left edge stays at 8, so a center is 8 plus half the width: 8 + 73 / 2 =
    // 44.5 for the first row and 8 + 157 / 2 = 86.5 for the last.
    const double ys[] = {104, 132, 160, 188};
    const double widths[] = {73, 101, 129, 157};
    const double xs[] = {44.5, 58.5, 72.5, 86.5};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(layout.tiles[index].metric, allFour[index]);
        EXPECT_DOUBLE_EQ(layout.tiles[index].center.y, ys[index]);
        EXPECT_DOUBLE_EQ(layout.tiles[index].width, widths[index]);
        EXPECT_DOUBLE_EQ(layout.tiles[index].center.x, xs[index]);
    }
    EXPECT_DOUBLE_EQ(layout.headerCenter.y, 82);
    EXPECT_DOUBLE_EQ(layout.headerWidth, 55);
    // The footer starts at the same left edge as the rows: 8 + 164 / 2 = 90.
    EXPECT_EQ(layout.footerCenter, (Point{90, 209}));
    EXPECT_DOUBLE_EQ(layout.footerWidth, 164);
    EXPECT_FALSE(layout.alignsTrailing);
    EXPECT_DOUBLE_EQ(layout.side, 224);
}

TEST(SystemStatsCardLayoutTest, OneRowSitsAtTheBottomAndWidens) {
    const auto straight = systemStatsCardLayout({SystemMetric::disk}, PlayerCorner::left, CornerShapeStyle::straight);
    ASSERT_EQ(straight.tiles.size(), 1u);
    // A lone row takes the place of the last of four, at 188, and not that of the first at 104.
    // The header moves down with it and stays 22 above the row, as 82 is above 104.
    EXPECT_DOUBLE_EQ(straight.tiles[0].center.y, 188);
    EXPECT_DOUBLE_EQ(straight.headerCenter.y, 166);
    // 73 is the width of the top row when there are four; lower down the figure has more room.
    EXPECT_GT(straight.tiles[0].width, 73);

    const auto rounded = systemStatsCardLayout({SystemMetric::cpu}, PlayerCorner::left, CornerShapeStyle::rounded);
    // The rounded figure has a side of 200 instead of 224, and row, header and footer all sit 24
    // higher than in the straight one: 188 becomes 164, 166 becomes 142 and 209 becomes 185.
    EXPECT_DOUBLE_EQ(rounded.tiles[0].center.y, 164);
    // The width under a curve is no round number, hence the tolerance in place of an exact
    // comparison.
    EXPECT_NEAR(rounded.tiles[0].width, 174.0, 0.05);
    EXPECT_DOUBLE_EQ(rounded.headerCenter.y, 142);
    EXPECT_EQ(rounded.footerCenter, (Point{96, 185}));
    EXPECT_DOUBLE_EQ(rounded.side, 200);

    const auto roundedRight =
        systemStatsCardLayout({SystemMetric::cpu}, PlayerCorner::right, CornerShapeStyle::rounded);
    // Mirrored across the side of 200: 200 - 96 = 104.
    EXPECT_EQ(roundedRight.footerCenter, (Point{104, 185}));
}

TEST(SystemStatsCardLayoutTest, TheRightCornerMirrorsEveryPart) {
    for (const auto shape : allCornerShapeStyles) {
        const auto left = systemStatsCardLayout(allFour, PlayerCorner::left, shape);
        const auto right = systemStatsCardLayout(allFour, PlayerCorner::right, shape);
        EXPECT_TRUE(right.alignsTrailing);
        for (std::size_t index = 0; index < left.tiles.size(); ++index) {
            // Mirroring turns a center x into the side minus x, so the first straight row goes
            // from 44.5 to 224 - 44.5 = 179.5. Heights and widths must stay as they are, or the
            // two corners would differ in more than direction.
            EXPECT_DOUBLE_EQ(right.tiles[index].center.x, left.side - left.tiles[index].center.x);
            EXPECT_DOUBLE_EQ(right.tiles[index].center.y, left.tiles[index].center.y);
            EXPECT_DOUBLE_EQ(right.tiles[index].width, left.tiles[index].width);
        }
        EXPECT_DOUBLE_EQ(right.headerCenter.x, left.side - left.headerCenter.x);
        EXPECT_DOUBLE_EQ(right.footerCenter.x, left.side - left.footerCenter.x);
        // The options button stays at the footer's right end in both corners.
        EXPECT_DOUBLE_EQ(right.optionsButtonFrame().maxX(), right.footerFrame().maxX());
    }
}

TEST(SystemStatsCardLayoutTest, UsableWidthFollowsTheFigure) {
    // 100 lies between the limits, while 0 and 224 run into them. The rounded figure shares the
    // lower limit but reaches 176 at its full side, more than the 164 of the straight one.
    EXPECT_DOUBLE_EQ(systemStatsUsableWidth(100, CornerShapeStyle::straight), 80);
    EXPECT_DOUBLE_EQ(systemStatsUsableWidth(0, CornerShapeStyle::straight), 24);  // never below 24
    EXPECT_DOUBLE_EQ(systemStatsUsableWidth(224, CornerShapeStyle::straight), 164);  // never above the content
    EXPECT_DOUBLE_EQ(systemStatsUsableWidth(0, CornerShapeStyle::rounded), 24);  // above the quarter circle
    EXPECT_DOUBLE_EQ(systemStatsUsableWidth(200, CornerShapeStyle::rounded), 176);
}

TEST(SystemStatsCardContentTest, WaitingUnavailableAndLiveTiles) {
    const SystemStatsSettings settings({SystemMetric::network, SystemMetric::cpu, SystemMetric::memory},
                                       SystemStatsInterval::sixty);
    const auto waiting = systemStatsCardContent(settings, SystemStatsSnapshot::empty());
    ASSERT_EQ(waiting.tiles.size(), 3u);
    // The settings name the network first, yet it comes last: tiles follow the order of the
    // metrics themselves, not that of the caller.
    EXPECT_EQ(waiting.tiles[0].metric, SystemMetric::cpu);
    EXPECT_EQ(waiting.tiles[2].metric, SystemMetric::network);
    EXPECT_EQ(waiting.tiles[0].value, "—");
    // A tile without a reading has no fraction at all, which is not the same as a fraction of 0.
    EXPECT_FALSE(waiting.tiles[0].fraction);
    EXPECT_EQ(waiting.tiles[2].networkLine, "Waiting for sample");
    EXPECT_EQ(waiting.refreshText, "60s refresh");

    // One snapshot holds three situations: a processor figure, memory that is absent and listed as
    // unavailable, and a network reading without a connection. Value and fraction look the same
    // for a memory tile that waits and one that failed, so the detail text is what tells them
    // apart.
    const SystemStatsSnapshot live(0.374, std::nullopt, std::nullopt, SystemNetworkRate(0, 0, false), Date{1},
                                   {SystemMetric::memory});
    const auto content = systemStatsCardContent(settings, live);
    // The text is rounded to whole percent, while the fraction keeps the full 0.374.
    EXPECT_EQ(content.tiles[0].value, "37%");
    EXPECT_EQ(content.tiles[0].fraction, 0.374);
    EXPECT_EQ(content.tiles[1].value, "—");
    EXPECT_EQ(content.tiles[1].detail, "RAM reading unavailable");
    EXPECT_FALSE(content.tiles[1].fraction);
    EXPECT_EQ(content.tiles[2].networkLine, "No active connection");
    // The network tile has no fraction even though a reading is there.
    EXPECT_FALSE(content.tiles[2].fraction);
}

TEST(SystemStatsCardTest, RelaysOutOnNewSettingsAndShowsHelpPerTile) {
    ensureQtApplication();
    SystemStatsCard card(QColor(48, 176, 199));
    card.setCorner(PlayerCorner::left);
    card.setSettings(SystemStatsSettings({SystemMetric::cpu}, SystemStatsInterval::two));
    // No shape has been set yet, and 224 is the side of the straight figure, so that is the shape
    // a new card starts with.
    EXPECT_EQ(card.size(), QSize(224, 224));
    ASSERT_EQ(card.layout().tiles.size(), 1u);

    card.setSnapshot(SystemStatsSnapshot(0.5, std::nullopt, std::nullopt, std::nullopt, Date{1}, {}));
    // Copied out of the layout, because the settings change below gives the card a new one.
    const Point tile = card.layout().tiles[0].center;
    // Help is looked up by position. The center of the row must give the sentence of its metric,
    // and the center of the button the button's own text, although both belong to one widget.
    EXPECT_EQ(card.helpText({tile.x, tile.y}).toStdString(), "50% CPU usage across all cores");
    const Rect button = card.layout().optionsButtonFrame();
    EXPECT_EQ(card.helpText({button.midX(), button.midY()}), "System Stats options");
    EXPECT_TRUE(card.helpText({2, 2}).isEmpty());  // outside the corner figure

    // Layout and content are matched by index, so their tile counts have to change together; one
    // left behind would pair a row with the wrong text or with none.
    card.setSettings(SystemStatsSettings({SystemMetric::cpu, SystemMetric::disk}, SystemStatsInterval::two));
    EXPECT_EQ(card.layout().tiles.size(), 2u);
    EXPECT_EQ(card.content().tiles.size(), 2u);

    card.setShapeStyle(CornerShapeStyle::rounded);
    EXPECT_EQ(card.size(), QSize(200, 200));
    // Painting every state must not trip over anything.
    card.setCorner(PlayerCorner::right);
    // Grabbing makes the card paint itself at once, without being shown.
    EXPECT_FALSE(card.grab().isNull());
}

TEST(SystemStatsCardTest, EveryRowDrawsItsTextWhole) {
    // Each row's lines are as tall as their fonts: a desktop's font is taller
    // than DejaVu Sans at the same size.
    ensureQtApplication();
    SystemStatsCard card(QColor(48, 176, 199));
    card.setSettings(SystemStatsSettings({allFour.begin(), allFour.end()}, SystemStatsInterval::two));
    const SystemStatsSnapshot waiting = SystemStatsSnapshot::empty();
    const SystemStatsSnapshot live(0.374, SystemCapacity(4'000'000'000, 16'000'000'000),
                                   SystemCapacity(250'000'000'000, 500'000'000'000),
                                   SystemNetworkRate(1'250'000, 98'000, true), Date{1}, {});
    // Waiting and live snapshots give different texts, and shape and corner change the room a row
    // has, so all combinations are tried on the same card.
    for (const SystemStatsSnapshot& snapshot : {waiting, live}) {
        card.setSnapshot(snapshot);
        for (const auto shape : allCornerShapeStyles) {
            for (const PlayerCorner corner : {PlayerCorner::left, PlayerCorner::right}) {
                card.setShapeStyle(shape);
                card.setCorner(corner);
                EXPECT_TRUE(test_support::textIsWhole(card))
                    << static_cast<int>(shape) << " " << static_cast<int>(corner);
            }
        }
    }
}

TEST(SystemStatsCardTest, TheOptionsButtonAndTheContextMenuShareTheirItems) {
    ensureQtApplication();
    SystemStatsCard card(Qt::cyan);
    // Without a filler the menu simply stays empty; asking for it must not fail.
    QMenu empty;
    card.fillMenu(empty);
    EXPECT_TRUE(empty.isEmpty());

    int fills = 0;
    // The calls are counted because a filler run twice for one menu would list its items twice.
    card.setMenuFiller([&](QMenu& menu) {
        ++fills;
        menu.addAction(QStringLiteral("Settings…"));
    });
    QMenu menu;
    card.fillMenu(menu);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(menu.actions().size(), 1);
}

TEST(SystemStatsCardTest, EachTileIsOneAccessibleElementAndTheOptionsButtonIsNamed) {
    ensureQtApplication();
    SystemStatsCard card(QColor(48, 176, 199));
    card.setCorner(PlayerCorner::right);
    card.setSettings(SystemStatsSettings({SystemMetric::cpu, SystemMetric::memory}, SystemStatsInterval::two));
    card.setSnapshot(SystemStatsSnapshot(0.5, SystemCapacity(4'000'000'000, 16'000'000'000), std::nullopt, std::nullopt,
                                         Date{1}, {}));

    const auto& tiles = card.tileElements();
    ASSERT_EQ(tiles.size(), 2u);
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        // Qt keeps and owns the interface it returns, so nothing here deletes it.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tiles[index]);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), card.content().tiles[index].title);
        EXPECT_EQ(element->text(QAccessible::Value).toStdString(), card.content().tiles[index].detail);
        // The bus carries no text value: a screen reader reads the sentence as the description.
        EXPECT_EQ(element->text(QAccessible::Description).toStdString(), card.content().tiles[index].detail);
        // Without children, a screen reader meets one element per row and does not step through
        // title, value and detail separately.
        EXPECT_EQ(element->childCount(), 0);
        EXPECT_EQ(tiles[index]->geometry(), toQRectF(card.layout().tiles[index].frame()).toAlignedRect());
        // Clicks and hovers go through to the card, which shows the help text.
        EXPECT_TRUE(tiles[index]->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // The loop compares the elements with the card's own content, which would pass if both were
    // wrong in the same way. A sentence written out here rules that out.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tiles[0])->text(QAccessible::Value).toStdString(),
              "50% CPU usage across all cores");

    // A new reading updates the value; fewer metrics drop the extra element.
    card.setSnapshot(SystemStatsSnapshot(0.25, std::nullopt, std::nullopt, std::nullopt, Date{2}, {}));
    // The change is looked up through the element of the same row, so the new reading has to reach
    // the accessible value and not just the painted text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tiles[0])->text(QAccessible::Value).toStdString(),
              "25% CPU usage across all cores");
    // The element left over must belong to the new metric and not to the old first row. It carries
    // its name although the snapshot holds no disk figure.
    card.setSettings(SystemStatsSettings({SystemMetric::disk}, SystemStatsInterval::two));
    ASSERT_EQ(card.tileElements().size(), 1u);
    EXPECT_EQ(card.tileElements()[0]->accessibleName(), "Disk");

    CardButton* options = card.optionsButton();
    EXPECT_EQ(options->toolTip(), "System Stats options");
    EXPECT_EQ(options->accessibleName(), "System Stats options");
    // The button is a widget of its own, so its geometry has to follow the frame that the layout
    // reserves for it.
    EXPECT_EQ(options->geometry(), toQRectF(card.layout().optionsButtonFrame()).toAlignedRect());
}
