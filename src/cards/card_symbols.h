#pragma once

#include <optional>
#include <string_view>

#include <QColor>
#include <QRectF>

class QPainter;

namespace perchlight {

// The one set of small pictures the cards and the settings window draw, by
// the names their tables use ("play.fill", "timer", "checkmark.circle.fill",
// …). Each is drawn by us as vector paths in one colour, so it follows the
// card's or the palette's appearance, scales cleanly and looks the same on
// every desktop (icon themes differ too much to rely on them).
enum class CardSymbol {
    // Transport and card furniture.
    play,
    pause,
    forwardEnd,
    backwardEnd,
    restart,
    ellipsis,
    minus,
    plus,
    chevronDown,
    arrowUp,
    arrowDown,
    xmark,
    checkmark,
    checkmarkCircleFill,
    exclamationCircle,
    circle,
    beacon,
    // Apps and settings pages.
    musicNote,
    musicNoteList,
    sliders,
    halfFilledCircle,
    grid,
    timer,
    stopwatch,
    checklist,
    chartBar,
    terminal,
    gauge,
    calendar,
    waveform,
    // The calendar card's browsing and markers.
    chevronLeft,
    chevronRight,
    clockArrowCirclepath,
    sunMax,
    rectangleOnRectangle,
    // Smart Focus's held card.
    pin,
    // The calendar detail's location, the reminders page's gestures and the
    // Chrome tab window's header.
    mappinAndEllipse,
    handDraw,
    rectangleBadgeXmark,
};

std::optional<CardSymbol> cardSymbolFromName(std::string_view name);
std::string_view cardSymbolName(CardSymbol symbol);

// Weights thicken strokes and dots: 1 regular, 1.25 bold, below 1 lighter.
inline constexpr double regularSymbolWeight = 1.0;
inline constexpr double boldSymbolWeight = 1.25;

// The box a symbol covers when drawn at a size (the font size it stands
// beside) around a centre: wider than high for the ellipsis and the skip
// arrows, square for the line pictures.
QRectF cardSymbolBox(CardSymbol symbol, QPointF center, double size);

// Draws a symbol at a size centred on a point.
void paintCardSymbol(QPainter& painter, CardSymbol symbol, QPointF center, double size, const QColor& color,
                     double weight = regularSymbolWeight);
// Draws the named symbol centred in a box, as large as its box fits but no
// larger than the box's shorter side; an unknown name draws a small circle, so
// a missing picture shows as a placeholder rather than a gap.
void paintCardSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

}  // namespace perchlight
