/*
 * Turns the Show and Hide events of registered objects into a count of open interactions and
 * signals for their begin and end. Objects enter the list through add(), either registered by a
 * caller or picked up when a QMenu shows while an application is being filtered. From then on the
 * event filter passes their events to setShown(), which acts on changes of state, and forget()
 * ends the interaction of an object destroyed while shown. clear() is the exception: it drops
 * shown entries without a signal.
 */
#include "platform/interaction_tracker.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

namespace perchlight {

namespace {

// QWidget and QWindow both publish it; this layer stays clear of widgets.
bool isShownNow(const QObject* window) { return window->property("visible").toBool(); }

}  // namespace

CornerInteractionTracker::CornerInteractionTracker(QObject* parent) : QObject(parent) {}

CornerInteractionTracker::~CornerInteractionTracker() { clear(); }

void CornerInteractionTracker::track(QObject* window) { add(window, false); }

void CornerInteractionTracker::trackPopover(QObject* popover) { add(popover, true); }

void CornerInteractionTracker::add(QObject* window, bool popover) {
    if (!window) return;
    if (Entry* entry = find(window)) {
        // The popover mark is gained but not lost: track() after trackPopover() keeps it. Marking
        // a window that is already up takes effect at its next Show.
        entry->popover = entry->popover || popover;
        return;
    }
    entries_.push_back({window, window, popover, false});
    window->installEventFilter(this);
    // A member-function connection: `destroyed` comes from the QObject
    // destructor, after the subclass parts are gone.
    connect(window, &QObject::destroyed, this, &CornerInteractionTracker::forget);
    if (isShownNow(window)) setShown(entries_.back(), true);
}

void CornerInteractionTracker::trackMenusOf(QCoreApplication* application) {
    if (!application || application_ == application) return;
    if (application_) application_->removeEventFilter(this);
    application_ = application;
    application->installEventFilter(this);
}

void CornerInteractionTracker::clear() {
    if (application_) application_->removeEventFilter(this);
    application_ = nullptr;
    // The list is emptied before detaching; `alive` is null for a window already destroyed, which
    // is skipped.
    std::vector<Entry> entries;
    entries.swap(entries_);
    for (Entry& entry : entries) {
        if (!entry.alive) continue;
        entry.alive->removeEventFilter(this);
        disconnect(entry.alive, nullptr, this, nullptr);
    }
}

bool CornerInteractionTracker::isActive() const { return activeCount() > 0; }

int CornerInteractionTracker::activeCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.shown; }));
}

bool CornerInteractionTracker::isTracking(const QObject* window) const {
    return std::any_of(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window == window; });
}

// The pointer leads into the vector, so it is good only until an entry is added or erased.
CornerInteractionTracker::Entry* CornerInteractionTracker::find(const QObject* window) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window == window; });
    return it == entries_.end() ? nullptr : &*it;
}

void CornerInteractionTracker::setShown(Entry& entry, bool shown) {
    // With the application filtered too, one Show reaches eventFilter() twice, through the
    // application and through the window; the second stops here.
    if (entry.shown == shown) return;
    // The handlers may track or forget windows: `entry` is not read after them.
    QObject* window = entry.window;
    const bool popover = entry.popover;
    entry.shown = shown;
    if (shown) {
        // Told before the corner re-evaluates, so the previewed card is kept.
        if (popover) emit popoverWillShow(window);
        emit interactionBegan(window);
    } else {
        emit interactionEnded(window);
    }
}

void CornerInteractionTracker::forget(QObject* window) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window == window; });
    if (it == entries_.end()) return;
    const bool wasShown = it->shown;
    // Erased before the signal, so with two menus up and one destroyed, a handler already reads an
    // activeCount() of 1.
    entries_.erase(it);
    if (wasShown) emit interactionEnded(window);
}

bool CornerInteractionTracker::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide) return false;
    if (Entry* entry = find(watched)) {
        setShown(*entry, type == QEvent::Show);
    } else if (type == QEvent::Show && application_ && watched->inherits("QMenu")) {
        add(watched, false);
        // Looked up again, as handlers run by add() may have changed the list; if add() found the
        // menu visible, this changes nothing.
        if (Entry* added = find(watched)) setShown(*added, true);
    }
    return false;
}

}  // namespace perchlight
