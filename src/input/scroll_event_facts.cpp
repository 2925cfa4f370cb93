/*
 * Reduces a Qt wheel event to plain values for the recognisers. The choice between pixel and angle
 * deltas is made first, since it decides the unit of both deltas; phase, momentum, modifiers and
 * time are then filled in independently of it.
 */
#include "input/scroll_event_facts.h"

#include "input/shortcut_keys.h"

namespace perchlight {

namespace {

constexpr double eighthsOfADegreePerNotch = 120;

}  // namespace

ScrollPhase scrollPhaseFor(Qt::ScrollPhase phase) {
    switch (phase) {
    case Qt::ScrollBegin: return ScrollPhase::began;
    case Qt::ScrollUpdate: return ScrollPhase::changed;
    case Qt::ScrollEnd: return ScrollPhase::ended;
    case Qt::NoScrollPhase:
    // Momentum has no phase of its own here; scrollEventFacts reports it through the separate
    // flag.
    case Qt::ScrollMomentum: return ScrollPhase::none;
    }
    return ScrollPhase::none;
}

ScrollEventFacts scrollEventFacts(const QWheelEvent& event) {
    ScrollEventFacts facts;
    const QPoint pixels = event.pixelDelta();
    // Only touchpad-like devices report phases; their first event often
    // carries no movement yet, and must still count as a touchpad event.
    facts.precise = !pixels.isNull() || event.phase() != Qt::NoScrollPhase;
    if (facts.precise) {
        facts.deltaX = pixels.x();
        facts.deltaY = pixels.y();
    } else {
        // Fine wheels give fractions: an angle of 60 becomes 0.5 lines.
        facts.deltaX = event.angleDelta().x() / eighthsOfADegreePerNotch;
        facts.deltaY = event.angleDelta().y() / eighthsOfADegreePerNotch;
    }
    facts.inverted = event.inverted();
    facts.phase = scrollPhaseFor(event.phase());
    facts.momentum = event.phase() == Qt::ScrollMomentum;
    facts.modifiers = shortcutModifiers(event.modifiers());
    // Qt's timestamp is in milliseconds, so 2500 becomes 2.5.
    facts.time = static_cast<double>(event.timestamp()) / 1000;
    return facts;
}

}  // namespace perchlight
