/*
 * Runs keyed steps in order, pausing after one that returns true until the wait is cleared, as
 * painted() does before posting the next run().
 */
#include "cards/card_update_sequence.h"

#include <algorithm>

namespace perchlight {

void CardUpdateSequence::queue(int key, Step step) {
    const bool queued = std::any_of(steps_.begin(), steps_.end(), [key](const Queued& q) { return q.key == key; });
    if (!queued) steps_.push_back({key, std::move(step)});
}

void CardUpdateSequence::run() {
    posted_ = false;
    while (!awaitingPaint_ && !steps_.empty()) {
        const Step step = std::move(steps_.front().step);
        // Removed before it runs, so a step may queue its own key again.
        steps_.erase(steps_.begin());
        awaitingPaint_ = step && step();
    }
}

void CardUpdateSequence::painted() {
    awaitingPaint_ = false;
    if (steps_.empty() || posted_ || !card_) return;
    // Keeps further paints from posting a second run() before the first starts.
    posted_ = true;
    QMetaObject::invokeMethod(
        card_, [this] { run(); }, Qt::QueuedConnection);
}

void CardUpdateSequence::clear() {
    steps_.clear();
    awaitingPaint_ = false;
}

}  // namespace perchlight
