#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QCoreApplication;

namespace perchlight {

// The menus and popovers that hold the corner open while they are up. A
// tracked window (a QWidget or QWindow: anything that gets Show and Hide
// events) counts as an interaction from its Show to its Hide, and leaves for
// good when it is destroyed, hidden or not, so a menu deleted while open
// never keeps the corner from collapsing.
//
// The corner window owns one through the root model (`AppModel::interactions()`).
// A popover of a card registers itself once, before it is first shown:
//
//     model.interactions().trackPopover(popover);
//
// Menus need nothing: every QMenu of the application is tracked when it shows.
class CornerInteractionTracker final : public QObject {
    Q_OBJECT

public:
    explicit CornerInteractionTracker(QObject* parent = nullptr);
    ~CornerInteractionTracker() override;

    // Counts `window` while it is shown, from now on (at once when it is
    // shown already). Tracking a window twice changes nothing.
    void track(QObject* window);
    // As `track`, and every time the popover shows, `popoverWillShow` is
    // emitted before `interactionBegan`.
    void trackPopover(QObject* popover);
    // Tracks every menu (QMenu) of `application` when it shows.
    void trackMenusOf(QCoreApplication* application);
    // Stops following everything; nothing counts any more.
    void clear();

    bool isActive() const;
    int activeCount() const;
    bool isTracking(const QObject* window) const;

signals:
    void interactionBegan(QObject* window);
    void interactionEnded(QObject* window);
    // A tracked popover is about to show; Smart Focus keeps the card it previews.
    void popoverWillShow(QObject* popover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QObject* window = nullptr;  // identity only: it may be mid-destruction
        QPointer<QObject> alive;
        bool popover = false;
        bool shown = false;
    };

    void add(QObject* window, bool popover);
    Entry* find(const QObject* window);
    void setShown(Entry& entry, bool shown);
    void forget(QObject* window);

    std::vector<Entry> entries_;
    QPointer<QCoreApplication> application_;
};

}  // namespace perchlight
