/*
 * Drives a queue of repaint steps against a widget whose paint handler reports back to that queue.
 * One case lets paints arrive and checks their order and areas; the other gets no paint and
 * releases the queue by hand.
 */
#include "cards/card_update_sequence.h"

#include <vector>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "widgets_application.h"

namespace perchlight {
namespace {

// A card that records every paint's area.
struct RecordingCard : QWidget {
    CardUpdateSequence steps{this};
    std::vector<QRect> painted;
    void paintEvent(QPaintEvent* event) override {
        painted.push_back(event->region().boundingRect());
        steps.painted();
    }
};

TEST(CardUpdateSequenceTest, EachAreaIsDrawnOnItsOwnAfterThePreviousOne) {
    ensureWidgetsApplication();
    RecordingCard card;
    card.resize(200, 200);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // Showing the card paints it too; dropping those records leaves just the areas the steps ask
    // for.
    card.painted.clear();

    // Merged into one paint, these areas would have the bounding rectangle (10, 10) to (170, 190),
    // which matches neither.
    const QRect top(10, 10, 10, 10), bottom(150, 180, 20, 10);
    int nothingRuns = 0;
    card.steps.queue(0, [&] {
        card.update(top);
        return true;
    });
    card.steps.queue(1, [&] {
        ++nothingRuns;
        return false;
    });  // needs no repaint: the next goes at once
    card.steps.queue(2, [&] {
        card.update(bottom);
        return true;
    });
    card.steps.queue(0, [&] {
        ADD_FAILURE() << "a key still queued is queued once";
        return true;
    });
    card.steps.run();
    // The turn limit makes a missing paint fail the size check below instead of hanging the run.
    for (int turn = 0; turn < 20 && card.painted.size() < 2; ++turn) QCoreApplication::processEvents();
    ASSERT_EQ(card.painted.size(), 2U);
    EXPECT_EQ(card.painted[0], top);
    EXPECT_EQ(card.painted[1], bottom);
    EXPECT_EQ(nothingRuns, 1);
}

TEST(CardUpdateSequenceTest, APaintThatNeverComesHoldsTheStepsOnlyUntilTheNextFrame) {
    ensureWidgetsApplication();
    RecordingCard card;  // never shown: asked-for paints never come
    int runs = 0;
    card.steps.queue(0, [&] {
        ++runs;
        return true;
    });
    card.steps.queue(1, [&] {
        ++runs;
        return true;
    });
    card.steps.run();
    // Returning true promises a paint, so the second step has to wait for it.
    EXPECT_EQ(runs, 1);
    card.steps.forgetAwaitedPaint();
    card.steps.run();
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace perchlight
