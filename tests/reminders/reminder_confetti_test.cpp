/*
 * Tests the completion confetti in two layers. The first tests call the frame functions directly,
 * which turn a piece index, an elapsed time and a scene into a position, rotation and opacity, or
 * into nothing when the piece is not in the air. The later ones run the controller that opens a
 * window for a burst, using a fake clock and a fake compositor answer. What joins the layers is
 * the canvas geometry: the window shows part of the canvas, placed so that the burst meets the
 * corner square.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "reminders/reminder_confetti.h"
#include "reminders/reminder_confetti_controller.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// A piece without a frame at this time is not drawn, so counting the frames present gives the
// number of visible pieces.
int piecesInTheAir(double elapsed, const ReminderConfettiScene& scene) {
    int count = 0;
    for (int i = 0; i < reminderConfettiPieceCount; ++i) count += reminderConfettiPieceFrame(i, elapsed, scene) ? 1 : 0;
    return count;
}

}  // namespace

// Pins the generated values, since a changed seed or order of random draws would alter the burst.
// The last piece is checked as well because a draw added or dropped partway through would leave
// the first one intact.
TEST(ReminderConfetti, PiecesComeFromTheFixedSeed) {
    const auto& pieces = reminderConfettiPieces();
    const ReminderConfettiPiece& first = pieces.front();
    EXPECT_NEAR(degrees(first.angle), 74.33, 0.005);
    EXPECT_NEAR(first.speed, 430.08, 0.005);
    EXPECT_NEAR(first.delay, 0.0205, 0.00005);
    EXPECT_NEAR(first.lifetime, 1.0821, 0.00005);
    EXPECT_NEAR(first.spin, 341.63, 0.005);
    EXPECT_NEAR(first.phase, 6.2217, 0.00005);
    EXPECT_NEAR(first.spread, -5.075, 0.0005);
    EXPECT_NEAR(first.width, 4.784, 0.0005);
    EXPECT_NEAR(first.height, 6.282, 0.0005);
    const ReminderConfettiPiece& last = pieces.back();
    EXPECT_NEAR(degrees(last.angle), 68.75, 0.005);
    EXPECT_NEAR(last.speed, 320.68, 0.005);
    EXPECT_NEAR(last.spin, -279.01, 0.005);
}

TEST(ReminderConfetti, BurstsFromTheInnerEdgeAndIsOverBeforeTheWindowCloses) {
    // The straight corner's burst point moves from 18 at 0 to 106 at 1, while at 1 the rounded
    // style puts it further out, at about 135.42.
    EXPECT_DOUBLE_EQ(reminderConfettiBurstPoint(CornerShapeStyle::straight, 1), 106);
    EXPECT_NEAR(reminderConfettiBurstPoint(CornerShapeStyle::rounded, 1), 135.42, 0.005);
    EXPECT_DOUBLE_EQ(reminderConfettiBurstPoint(CornerShapeStyle::straight, 0), 18);

    double longest = 0;
    // A piece ends at its delay plus its lifetime, not at its lifetime alone; the first piece, for
    // instance, ends at 0.0205 + 1.0821 = 1.1026 s.
    for (const auto& piece : reminderConfettiPieces()) longest = std::max(longest, piece.delay + piece.lifetime);
    EXPECT_LE(longest, 1.36);
    const ReminderConfettiScene scene;
    EXPECT_EQ(piecesInTheAir(0, scene), 0);
    // By 0.1 s the whole set is visible, so no delay may reach that long.
    EXPECT_EQ(piecesInTheAir(0.1, scene), reminderConfettiPieceCount);
    EXPECT_EQ(piecesInTheAir(1.36, scene), 0);
}

TEST(ReminderConfetti, ReducedMotionKeepsTwelveStillPiecesInARing) {
    ReminderConfettiScene scene;
    scene.reduceMotion = true;
    EXPECT_EQ(piecesInTheAir(0.1, scene), reminderConfettiReducedPieceCount);
    const auto frame = reminderConfettiPieceFrame(0, 0.5, scene);
    ASSERT_TRUE(frame);
    const double b = reminderConfettiBurstPoint(CornerShapeStyle::straight, 1);
    // Turns the canvas position into an offset from the burst point. The corner lies 16 in from
    // the canvas edges, and y is flipped because canvas y grows downwards while the burst distance
    // is measured up from the bottom.
    const double x = frame->position.x - 16 - b;
    const double y = (scene.canvasHeight - 16 - frame->position.y) - b;
    EXPECT_NEAR(std::hypot(x, y), 20, 1e-9);
    EXPECT_EQ(frame->scaleX, 1);
    EXPECT_NEAR(frame->rotationDegrees, degrees(reminderConfettiPieces()[0].phase), 1e-9);
    // The rotation at 0.9 s equals that at 0.5 s: with reduced motion it comes from the phase
    // alone and spin adds nothing.
    EXPECT_DOUBLE_EQ(reminderConfettiPieceFrame(0, 0.9, scene)->rotationDegrees, frame->rotationDegrees);
}

TEST(ReminderConfetti, MirrorsForTheRightCornerAndFadesInAndOut) {
    ReminderConfettiScene left;
    ReminderConfettiScene right;
    right.corner = PlayerCorner::right;
    const auto a = reminderConfettiPieceFrame(3, 0.4, left);
    const auto b = reminderConfettiPieceFrame(3, 0.4, right);
    ASSERT_TRUE(a && b);
    // Mirroring maps x to 420 - x, so a piece at 100 on the left appears at 320 on the right and
    // the two sum to 420.
    EXPECT_NEAR(a->position.x + b->position.x, 420, 1e-9);
    EXPECT_EQ(a->position.y, b->position.y);
    EXPECT_EQ(a->rotationDegrees, b->rotationDegrees);  // rotation is not mirrored
    const double delay = reminderConfettiPieces()[3].delay;
    // The fade-in counts from the piece's own delay, not from the start of the burst, and is half
    // done after 0.04 s.
    EXPECT_NEAR(reminderConfettiPieceFrame(3, delay + 0.04, left)->opacity, 0.5, 1e-9);

    EXPECT_TRUE(reminderConfettiPieceFrame(0, 0.5, left)->isEllipse);
    EXPECT_FALSE(reminderConfettiPieceFrame(1, 0.5, left)->isEllipse);
    EXPECT_EQ(reminderConfettiColor(4, true), (ConfettiColor{1, 1, 1}));
    EXPECT_EQ(reminderConfettiColor(9, false), (ConfettiColor{0.3, 0.76, 0.88}));
    EXPECT_EQ(reminderConfettiColor(5, false), (ConfettiColor{0.28, 0.62, 1.0}));
}

namespace {

// Holds a real corner widget and a controller whose clock and compositor check read the fixture's
// fields. Changing uptime or compositing in a test therefore takes effect at the controller's next
// query, with no need to rebuild it.
class ConfettiRig : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWidgetsApplication();
        corner = std::make_unique<QWidget>();
        corner->setGeometry(1000, 600, 256, 256);
        corner->show();
        controller = std::make_unique<ReminderConfettiController>(ReminderConfettiController::Environment{
            [this] { return uptime; }, [this] { return compositing; }, nullptr, nullptr});
        // Repeats the widget's geometry: the controller is given the square's frame through the
        // anchor, separately from the widget.
        anchor = {QRect(1000, 600, 256, 256), PlayerCorner::right, CornerShapeStyle::straight, 1, "home"};
    }

    std::unique_ptr<QWidget> corner;
    // Declared after the corner so that it is destroyed first, while the widget it was shown over
    // still exists.
    std::unique_ptr<ReminderConfettiController> controller;
    ReminderConfettiAnchor anchor;
    double uptime = 50;
    bool compositing = true;
};

}  // namespace

TEST_F(ConfettiRig, ShowsAClickThroughWindowOnTheCornersOuterEdges) {
    controller->show(anchor, corner.get());
    ReminderConfettiView* panel = controller->panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Perchlight completion");
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // The square ends at 1000 + 256 = 1256 and 600 + 256 = 856, so a 404 pixel window sharing
    // those edges starts at 852, 452.
    EXPECT_EQ(panel->geometry(), QRect(1256 - 404, 856 - 404, 404, 404));
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_GT(*controller->remainingMilliseconds(), 1300);
}

// The corner sits flush in a screen corner: the window stops at the square's
// outer edges, and the canvas's corner point still lands on the square's
// outer corner.
TEST_F(ConfettiRig, StopsAtTheSquaresOuterEdgesOnEitherSide) {
    for (const PlayerCorner side : {PlayerCorner::left, PlayerCorner::right}) {
        SCOPED_TRACE(side == PlayerCorner::left ? "left" : "right");
        anchor.corner = side;
        controller->show(anchor, corner.get());
        ReminderConfettiView* panel = controller->panel();
        ASSERT_TRUE(panel);
        const QRect window = panel->geometry();
        EXPECT_EQ(window.bottom(), anchor.frame.bottom());
        if (side == PlayerCorner::left) {
            EXPECT_EQ(window.left(), anchor.frame.left());
        } else {
            EXPECT_EQ(window.right(), anchor.frame.right());
        }
        ReminderConfettiScene scene;
        scene.corner = side;
        const Rect shown = reminderConfettiShownCanvas(scene);
        EXPECT_EQ(window.size(), QSize(int(shown.width), int(shown.height)));
        const double inset = reminderConfettiCornerInset;
        const double cornerX = side == PlayerCorner::left ? inset : scene.canvasWidth - inset;
        // Translates the canvas's corner point to the screen. The window displays just the shown
        // rectangle, so that rectangle's origin is subtracted before the window's position is
        // added.
        const QPointF cornerPoint =
            QPointF(window.topLeft()) + QPointF(cornerX - shown.x, scene.canvasHeight - inset - shown.y);
        // Adds 256 instead of using right() or bottom(), because QRect returns the last pixel
        // there: bottom() is 855 for this square, while its outer edge is at 856.
        const QPointF squareCorner = side == PlayerCorner::left
                                         ? QPointF(anchor.frame.left(), anchor.frame.top() + 256)
                                         : QPointF(anchor.frame.left() + 256, anchor.frame.top() + 256);
        EXPECT_EQ(cornerPoint, squareCorner);
    }
}

TEST_F(ConfettiRig, ASecondCompletionRestartsTheBurst) {
    controller->show(anchor, corner.get());
    // QPointer becomes null when the view is destroyed, so the test can keep watching the old view
    // after the controller has let go of it.
    QPointer<ReminderConfettiView> first = controller->panel();
    uptime += 0.5;
    controller->show(anchor, corner.get());
    EXPECT_NE(controller->panel(), first.data());
    EXPECT_FALSE(first->isVisible());
    // Deferred deletes normally wait for the event loop, which does not run here, so they are
    // delivered by hand. Until then the old view is hidden but still allocated, which also makes
    // the pointer comparison above meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The new view counts from the second show at uptime 50.5; keeping the first start would give
    // 0.5.
    EXPECT_NEAR(controller->panel()->elapsed(), 0, 1e-9);
    EXPECT_GT(*controller->remainingMilliseconds(), 1300);
}

TEST_F(ConfettiRig, AChangedAnchorEndsTheBurstAndTheSameOneKeepsIt) {
    controller->show(anchor, corner.get());
    controller->update(anchor);
    EXPECT_TRUE(controller->panel());
    ReminderConfettiAnchor moved = anchor;
    // Even a change of side alone ends the burst; the window is not moved across to follow the
    // anchor.
    moved.corner = PlayerCorner::left;
    controller->update(moved);
    EXPECT_FALSE(controller->panel());
    EXPECT_FALSE(controller->anchor());
    EXPECT_FALSE(controller->remainingMilliseconds());

    controller->show(anchor, corner.get());
    controller->update(std::nullopt);  // another card, or minimised
    EXPECT_FALSE(controller->panel());
}

TEST_F(ConfettiRig, NoBurstOverAHiddenCornerOrWithoutACompositor) {
    corner->hide();
    controller->show(anchor, corner.get());
    EXPECT_FALSE(controller->panel());
    EXPECT_FALSE(controller->anchor());
    corner->show();
    // The corner is visible again at this point, so the refusal can come only from the missing
    // compositor.
    compositing = false;
    controller->show(anchor, corner.get());
    EXPECT_FALSE(controller->panel());
}
