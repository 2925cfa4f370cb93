/*
 * Checks how little of the card is repainted when its data changes, and that this little is
 * enough. The fixture shows a real window, lets its queued paints drain, and then installs an
 * event filter that records the painted areas. Both tests follow one cycle: bring the card to a
 * known state, settle, clear the record, change something, settle again and look at what was
 * recorded. The first test holds the areas against the rows of the layout; the second redraws just
 * those areas into an image and compares its pixels with the card drawn whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include "platform/corner_drawing.h"
#include "qt_test_application.h"
#include "systemstats/system_stats_card.h"
#include "timed_paint_support.h"

using namespace perchlight;

namespace {

const SystemStatsSettings fourMetrics({SystemMetric::cpu, SystemMetric::memory, SystemMetric::disk,
                                       SystemMetric::network},
                                      SystemStatsInterval::two);

// Disk, the second network figure and the connection flag are fixed, so a test changes just the
// rows whose arguments it varies. Leaving memory out also lists it as unavailable, which the card
// words differently from a reading still awaited.
SystemStatsSnapshot reading(double cpu, std::optional<SystemCapacity> memory, double download, Date at) {
    return {cpu,
            memory,
            SystemCapacity(120'000'000'000, 500'000'000'000),
            SystemNetworkRate(download, 2'000, true),
            at,
            memory ? std::set<SystemMetric>{} : std::set<SystemMetric>{SystemMetric::memory}};
}

const SystemStatsSnapshot first = reading(0.30, SystemCapacity(4'000'000'000, 16'000'000'000), 1'000, Date{1});

class SystemStatsCardRepaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureQtApplication(); }

    void SetUp() override {
        card.setCorner(PlayerCorner::right);
        card.setSettings(fourMetrics);
        card.setSnapshot(first);
        card.show();
        // A window gets no paint events before it is exposed, so settling earlier would leave the
        // first whole paint to land in the record.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        settle();
        // Installed after the window has settled, so the record starts without the paints of the
        // first showing.
        card.installEventFilter(&paints);
    }

    // The queued rows go out one per paint, each on a later turn of the
    // event loop: counted in turns, not in time, which a slow machine
    // spends before all have gone out.
    static void settle() { settlePaints(); }

    // toAlignedRect rounds outwards, so a row with fractional edges is covered to its last pixel.
    QRect tileFrame(std::size_t index) const { return toQRectF(card.layout().tiles[index].frame()).toAlignedRect(); }
    // The refresh text's line, clear of the rows above it.
    QRect footerLine() const { return toQRectF(card.layout().footerFrame()).toAlignedRect().adjusted(0, 3, 0, -3); }

    SystemStatsCard card{QColor(48, 176, 199)};
    // Declared after the card and so destroyed before it; Qt drops a destroyed filter from the
    // object it watched.
    PaintedAreas paints;
};

}  // namespace

TEST_F(SystemStatsCardRepaintTest, ARefreshRepaintsOnlyTheRowsThatChangedEachOnItsOwn) {
    struct Case {
        std::string name;
        std::function<void(SystemStatsCard&)> change;
        std::vector<std::size_t> changedRows;
        bool footer;
    };
    // Rows are numbered from the top: 0 is the processor, 1 memory, 3 the network. The readings
    // are dated 3 where the baseline has 1, so the case with equal figures shows that a new date
    // alone repaints nothing.
    const std::vector<Case> cases{
        {"the processor's figure",
         [](SystemStatsCard& c) { c.setSnapshot(reading(0.55, first.memory, 1'000, Date{3})); },
         {0},
         false},
        {"processor and network, far apart",
         [](SystemStatsCard& c) { c.setSnapshot(reading(0.55, first.memory, 80'000, Date{3})); },
         {0, 3},
         false},
        {"memory turns unavailable",
         [](SystemStatsCard& c) { c.setSnapshot(reading(0.30, std::nullopt, 1'000, Date{3})); },
         {1},
         false},
        {"the same figures a refresh later",
         [](SystemStatsCard& c) { c.setSnapshot(reading(0.30, first.memory, 1'000, Date{3})); },
         {},
         false},
        {"a new interval",
         [](SystemStatsCard& c) {
             SystemStatsSettings settings = fourMetrics;
             settings.setInterval(SystemStatsInterval::five);
             c.setSettings(settings);
         },
         {},
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share one card, so each starts by going back to the baseline. The paints this
        // causes are settled first and then dropped from the record.
        card.setSettings(fourMetrics);
        card.setSnapshot(first);
        settle();
        paints.clear();

        test.change(card);
        settle();

        std::vector<QRect> parts;
        for (std::size_t index = 0; index < card.layout().tiles.size(); ++index) parts.push_back(tileFrame(index));
        parts.push_back(footerLine());
        // The boxes are checked one by one, as their union would hide a paint that is too large.
        // For processor and network, a single box from row 0 to row 3 would touch four parts and
        // fail, while two separate boxes touch one each.
        for (const QRect& box : paints.boxes()) {
            const auto touched =
                std::count_if(parts.begin(), parts.end(), [&](const QRect& p) { return p.intersects(box); });
            EXPECT_LE(touched, 1) << "one paint of " << box.height() << " rows";
        }
        for (std::size_t index = 0; index < card.layout().tiles.size(); ++index) {
            const bool changed =
                std::find(test.changedRows.begin(), test.changedRows.end(), index) != test.changedRows.end();
            // A bar row's lines are shorter than its frame.
            const QRect lines = tileFrame(index).adjusted(0, 3, 0, -3);
            // The painted region cut to the row must equal the row, so a half painted row fails as
            // well. An unchanged row is tested with its full frame, without the 3 pixels trimmed
            // above and below, so that not even its edge may be painted.
            if (changed) EXPECT_EQ(paints.all() & lines, QRegion(lines)) << "row " << index;
            else EXPECT_FALSE(paints.all().intersects(tileFrame(index))) << "row " << index;
        }
        EXPECT_EQ(paints.all().intersects(footerLine()), test.footer);
    }
}

TEST_F(SystemStatsCardRepaintTest, TheRepaintedAreasShowWhatAWholePaintShows) {
    SystemStatsSettings everyFive = fourMetrics;
    everyFive.setInterval(SystemStatsInterval::five);
    // The changes build on one another: each starts from the state the one before left, and the
    // image is carried along, so a pixel missed in an early step can still show up later.
    const std::vector<std::function<void()>> changes{
        [&] { card.setSnapshot(reading(0.97, SystemCapacity(15'000'000'000, 16'000'000'000), 9'000'000, Date{3})); },
        [&] { card.setSnapshot(reading(0.02, std::nullopt, 0, Date{5})); },
        [&] { card.setSettings(everyFive); },
    };
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const CornerShapeStyle shape : allCornerShapeStyles) {
            SCOPED_TRACE(::testing::Message() << "corner " << int(corner) << ", shape " << int(shape));
            card.setCorner(corner);
            card.setShapeStyle(shape);
            // The last change leaves the card at the longer interval, so settings and snapshot are
            // put back for each corner and shape.
            card.setSettings(fourMetrics);
            card.setSnapshot(first);
            settle();
            // What is on screen: the card drawn whole, then only the areas it
            // asked to repaint drawn again, as the window keeps it between paints.
            QImage shown = card.grab().toImage();
            for (std::size_t step = 0; step < changes.size(); ++step) {
                paints.clear();
                changes[step]();
                settle();
                // A pixel that changed without being part of a requested repaint keeps its old
                // color here and differs from the fresh grab below. The record is read before that
                // grab and cleared at the start of the next step, so paints caused by grabbing are
                // not counted.
                repaintAreas(shown, card, {paints.all()});
                const QRect differing = differingArea(card.grab().toImage(), shown);
                EXPECT_TRUE(differing.isEmpty())
                    << "after change " << step << ", stale pixels at " << differing.x() << "," << differing.y() << ", "
                    << differing.width() << " x " << differing.height();
            }
        }
    }
}
