#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// The burst of confetti over the corner when a reminder of the shown list is
// completed: 44 pieces fly up from the middle of the corner's inner edge and
// fall away within 1.36 seconds; the burst's window lives 1.4 seconds.
// Everything here is closed-form, so a frame costs only arithmetic.

inline constexpr double reminderConfettiCanvas = 420;
// The canvas reaches this far past the corner's outer edges: the corner
// point lies this far in from the canvas's outer corner.
inline constexpr double reminderConfettiCornerInset = 16;
inline constexpr double reminderConfettiDuration = 1.4;
inline constexpr int reminderConfettiPieceCount = 44;
// With reduced motion only the first pieces show, in a still ring.
inline constexpr int reminderConfettiReducedPieceCount = 12;

// The pieces' fixed generator: a 64-bit linear congruential sequence from
// one seed, so every burst looks the same.
class ConfettiRandom {
public:
    explicit ConfettiRandom(std::uint64_t seed = 0xC0FFEE) : state_(seed) {}
    // 0 ≤ u < 1.
    double next();

private:
    std::uint64_t state_;
};

struct ReminderConfettiPiece {
    double angle = 0;  // radians above the horizontal, away from the screen's side edge
    double speed = 0;  // points per second
    double delay = 0;  // seconds after the burst starts
    double lifetime = 0;  // seconds drawn
    double spin = 0;  // degrees per second, either way
    double phase = 0;  // radians
    double spread = 0;  // points along the inner edge
    double width = 0;
    double height = 0;

    static ReminderConfettiPiece make(ConfettiRandom& random);
};

// The 44 pieces, made once and shared by every burst.
const std::array<ReminderConfettiPiece, reminderConfettiPieceCount>& reminderConfettiPieces();

// The burst point's distance (along both axes) from the corner point, for
// the corner's shape at an expansion (0 … 1).
double reminderConfettiBurstPoint(CornerShapeStyle shape, double expansion);

// One piece in one frame, in canvas coordinates (y down).
struct ReminderConfettiPieceFrame {
    Point position;
    double opacity = 0;
    double rotationDegrees = 0;
    double scaleX = 1;
    bool isEllipse = false;
    int colorIndex = 0;  // into the palette of five
};

struct ReminderConfettiScene {
    PlayerCorner corner = PlayerCorner::left;
    CornerShapeStyle shape = CornerShapeStyle::straight;
    double expansion = 1;
    bool reduceMotion = false;
    double canvasWidth = reminderConfettiCanvas;
    double canvasHeight = reminderConfettiCanvas;
};

// The part of the canvas the burst's window shows, in canvas coordinates:
// all but the strips past the corner's outer edges, which lie off the screen
// (or over a panel) where the corner sits flush in a screen corner.
Rect reminderConfettiShownCanvas(const ReminderConfettiScene& scene);

// None while the piece is not in the air at `elapsed` seconds.
std::optional<ReminderConfettiPieceFrame> reminderConfettiPieceFrame(int index, double elapsed,
                                                                     const ReminderConfettiScene& scene);

// The palette's colour (sRGB components) for an index; the fifth is white
// in the dark scheme.
struct ConfettiColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const ConfettiColor&, const ConfettiColor&) = default;
};
ConfettiColor reminderConfettiColor(int index, bool dark);

}  // namespace perchlight
