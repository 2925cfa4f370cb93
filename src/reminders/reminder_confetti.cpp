/*
 * Computes a confetti burst as a pure function of time. A fixed random sequence gives each piece
 * its constants once; reminderConfettiPieceFrame then derives position, turn and opacity from the
 * elapsed seconds, with no state carried between frames. Frames can therefore be skipped or asked
 * for in any order.
 */
#include "reminders/reminder_confetti.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perchlight {

// Unsigned overflow wraps the state modulo 2^64. The top 53 bits fill a double's precision, and
// the scale of 2^-53 keeps the largest result just below 1.
double ConfettiRandom::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
}

ReminderConfettiPiece ReminderConfettiPiece::make(ConfettiRandom& random) {
    double u[10];
    // The ten draws are taken up front in a fixed order. Another number of draws would shift the
    // sequence for the pieces that follow.
    for (double& value : u) value = random.next();
    constexpr double pi = std::numbers::pi;
    ReminderConfettiPiece piece;
    // From 18 up to 77 degrees, converted to radians: a draw of 0.5 gives 47.5 degrees.
    piece.angle = (18 + 59 * u[0]) * pi / 180;
    piece.speed = 280 + 180 * u[1];
    piece.delay = 0.06 * u[2];
    piece.lifetime = 1.05 + 0.25 * u[3];
    // One draw picks the direction, another the rate, from 180 up to 420 degrees per second.
    piece.spin = (180 + 240 * u[5]) * (u[4] < 0.5 ? -1 : 1);
    piece.phase = 2 * pi * u[6];
    piece.spread = 18 * (u[7] - 0.5);
    piece.width = 2.5 + 2.5 * u[8];
    piece.height = 4 + 3.5 * u[9];
    return piece;
}

const std::array<ReminderConfettiPiece, reminderConfettiPieceCount>& reminderConfettiPieces() {
    static const auto pieces = [] {
        std::array<ReminderConfettiPiece, reminderConfettiPieceCount> made;
        ConfettiRandom random;
        for (ReminderConfettiPiece& piece : made) piece = ReminderConfettiPiece::make(random);
        return made;
    }();
    return pieces;
}

// At expansion 1 the rounded shape gives 200 × 0.707 - 6, about 135.4, and otherwise the result is
// 224 × 0.5 - 6 = 106.
double reminderConfettiBurstPoint(CornerShapeStyle shape, double expansion) {
    // The middle of the inner edge at the corner's current size, 6 points
    // towards the screen corner.
    if (shape == CornerShapeStyle::rounded) return (48 + expansion * 152) * std::numbers::sqrt2 / 2 - 6;
    return (48 + expansion * 176) * 0.5 - 6;
}

Rect reminderConfettiShownCanvas(const ReminderConfettiScene& scene) {
    const double inset = reminderConfettiCornerInset;
    const double left = scene.corner == PlayerCorner::left ? inset : 0;
    return {left, 0, scene.canvasWidth - inset, scene.canvasHeight - inset};
}

std::optional<ReminderConfettiPieceFrame> reminderConfettiPieceFrame(int index, double elapsed,
                                                                     const ReminderConfettiScene& scene) {
    if (index < 0 || index >= reminderConfettiPieceCount) return std::nullopt;
    if (scene.reduceMotion && index >= reminderConfettiReducedPieceCount) return std::nullopt;
    const ReminderConfettiPiece& piece = reminderConfettiPieces()[static_cast<std::size_t>(index)];
    const double t = elapsed - piece.delay;
    // Written as a negation so that a time that is not a number also yields no frame.
    if (!(t > 0 && t < piece.lifetime)) return std::nullopt;

    const double b = reminderConfettiBurstPoint(scene.shape, scene.expansion);
    ReminderConfettiPieceFrame frame;
    // Fades in over the first 0.08 seconds and out over the last 0.4: with a lifetime of 1.2, the
    // opacity at 1.0 is 0.2 / 0.4 = 0.5.
    frame.opacity = std::min(t / 0.08, 1.0) * std::min((piece.lifetime - t) / 0.4, 1.0);
    double x = 0;
    double y = 0;
    if (scene.reduceMotion) {
        x = b + 20 * std::cos(piece.phase);
        y = b + 20 * std::sin(piece.phase);
        frame.rotationDegrees = piece.phase * 180 / std::numbers::pi;
    } else {
        // The integral of a speed decaying as exp(-2.3 t), so a piece slows as if by drag:
        // launched at 460 points per second, it approaches 200 points of travel. The t² term below
        // pulls it down meanwhile.
        const double k = (1 - std::exp(-2.3 * t)) / 2.3;
        x = b + piece.spread + k * piece.speed * std::cos(piece.angle) + 4 * t * std::sin(8 * t + piece.phase);
        y = b - piece.spread + k * piece.speed * std::sin(piece.angle) - 65 * t * t;
        frame.rotationDegrees = piece.phase * 180 / std::numbers::pi + piece.spin * t;
        // Swings the width between 0.4 and 1 of its full size, which looks like a piece tumbling.
        frame.scaleX = 0.4 + 0.6 * std::abs(std::cos(piece.phase + 7 * t));
    }
    // Burst coordinates run away from the screen's side edge and upwards
    // from the corner point, inset from the canvas's outer corner.
    const double inset = reminderConfettiCornerInset;
    const double canvasX = scene.corner == PlayerCorner::left ? inset + x : scene.canvasWidth - inset - x;
    // Flips y to run downwards: on a 420-point canvas, a height of 100 lands at 420 - 16 - 100 =
    // 304.
    frame.position = {canvasX, scene.canvasHeight - inset - y};
    frame.isEllipse = index % 5 == 0;
    frame.colorIndex = index % 5;
    return frame;
}

ConfettiColor reminderConfettiColor(int index, bool dark) {
    // The second remainder brings negative indexes into range: -1 becomes 4.
    switch (((index % 5) + 5) % 5) {
    case 0: return {0.28, 0.62, 1.0};
    case 1: return {0.68, 0.46, 0.96};
    case 2: return {0.22, 0.8, 0.68};
    case 3: return {1.0, 0.8, 0.26};
    default: return dark ? ConfettiColor{1, 1, 1} : ConfettiColor{0.3, 0.76, 0.88};
    }
}

}  // namespace perchlight
