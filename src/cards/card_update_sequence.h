#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

namespace perchlight {

// A card's timed updates handed on one after the other, each once the one
// before has been drawn, all within the same wake-up. In the corner's scene
// a card is one item, and updates reaching the scene together merge into
// their bounding box (a time label at one end and a progress line's end at
// the other make most of the card), drawn at the idle opacity through an
// offscreen picture with enough rows for the raster engine to hand the blend
// to its thread pool, which wakes every pool thread. Small areas one by one
// wake nothing but the main thread.
class CardUpdateSequence {
public:
    // A step asks for the repaint of its area and says whether it did.
    using Step = std::function<bool()>;

    explicit CardUpdateSequence(QWidget* card) : card_(card) {}

    // Queues `step` under `key`; a key still queued is not queued again.
    void queue(int key, Step step);
    // Runs the queued steps in order until one has asked for a repaint.
    void run();
    // For the card's paintEvent: the next step goes out once this paint has
    // left the card, by a queued call that runs in the same wake-up.
    void painted();
    // For each new frame: a paint asked for that never came (the card
    // covered or hidden) must not hold the steps back.
    void forgetAwaitedPaint() { awaitingPaint_ = false; }
    void clear();

private:
    struct Queued {
        int key;
        Step step;
    };
    QPointer<QWidget> card_;
    std::vector<Queued> steps_;
    bool awaitingPaint_ = false;
    bool posted_ = false;
};

}  // namespace perchlight
