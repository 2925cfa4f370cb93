/*
 * Keeps the recogniser's enabled state and the published status in step with the user's setting.
 * Frames, device and recogniser are cleared together, so none is left holding touches the others
 * have forgotten.
 */
#include "input/experimental_app_swipe_monitor.h"

namespace perchlight {

ExperimentalAppSwipeMonitor::ExperimentalAppSwipeMonitor(QObject* parent) : QObject(parent) {}

void ExperimentalAppSwipeMonitor::configure(bool enabled, bool available) {
    enabled_ = enabled;
    available_ = available;
    recognizer_.setEnabled(enabled && available);
    if (!enabled) {
        // An intercepting recogniser keeps its frames and device here.
        if (!recognizer_.isIntercepting()) stopTap();
        setStatus(Status::off);
        return;
    }
    // Turned on, but there is no tap to install.
    setStatus(Status::unavailable);
}

void ExperimentalAppSwipeMonitor::stopTap() {
    frames_.reset();
    device_.reset();
    recognizer_.reset();
}

void ExperimentalAppSwipeMonitor::resetRecognizer() {
    frames_.reset();
    device_.reset();
    recognizer_.setEnabled(false);
    // Ends enabled only when both flags hold.
    recognizer_.setEnabled(enabled_ && available_);
}

void ExperimentalAppSwipeMonitor::setStatus(Status status) {
    if (status_ == status) return;
    status_ = status;
    emit statusChanged(status);
}

}  // namespace perchlight
