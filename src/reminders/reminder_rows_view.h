#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "calendardata/reminder_records.h"
#include "cards/card_geometry.h"
#include "core/clock.h"
#include "reminders/reminder_completion_hold.h"
#include "reminders/reminder_viewport.h"

class QTimer;
class QVariantAnimation;

namespace perchlight {

class CardSpinner;
class ReminderHoldControl;

// What the rows draw, all from the card.
struct ReminderRowsContent {
    std::optional<std::string> listID;  // the rows belong to this list
    int browseDirection = 0;  // +1, -1 after browsing; 0 after choosing
    std::vector<ReminderItem> items;  // display order
    ReminderViewport viewport;
    CornerLayout layout;
    QColor accent;
    bool writable = false;
    std::optional<std::string> pendingID;
    std::optional<std::string> highlightedID;
    bool reduceMotion = false;
    bool dark = false;
};

// One reminder row: the ring on the screen-edge side (a spinner while its
// completion is saved), the title and the due line, the hold input over the
// ring, and the shake while a hold runs.
class ReminderRowWidget final : public QWidget {
    Q_OBJECT
public:
    ReminderRowWidget(UptimeClock uptime, QWidget* parent);

    void setRow(const ReminderItem& item, const ReminderRowsContent& content, Date now);
    const ReminderItem& item() const { return item_; }
    ReminderHoldControl* holdControl() const { return control_; }
    const ReminderCompletionHold& hold() const { return hold_; }
    bool isPending() const { return pending_; }
    bool isHighlighted() const { return highlighted_; }
    // A list switch's entrance: drawn moved across and faded.
    void setEntrance(double offsetX, double opacity);
    // A row that comes or goes with a change of the list's items: it fades
    // and grows from (or shrinks to) 0.88 about its centre, only fades with
    // reduced motion. `then` runs once the change is over.
    void animatePresence(double from, double to, bool reduceMotion, std::function<void()> then = {});
    double presence() const { return presence_; }

    std::function<void()> onComplete;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReminderItem item_;
    Date now_;
    QColor accent_;
    PlayerCorner corner_ = PlayerCorner::left;
    bool pending_ = false;
    bool highlighted_ = false;
    bool reduceMotion_ = false;
    bool dark_ = false;
    QString detail_;
    bool overdue_ = false;
    ReminderCompletionHold hold_;
    double entranceOffset_ = 0;
    double entranceOpacity_ = 1;
    double presence_ = 1;
    bool presenceScales_ = true;
    ReminderHoldControl* control_;
    CardSpinner* spinner_;
};

// The stack of rows in the centre area: only the visible ones are built,
// each placed to fit the corner's inner edge. A row keeps its hold while
// its reminder stays visible. The due texts are redrawn every 30 seconds
// while the rows are shown.
class ReminderRowsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int refreshMilliseconds = 30000;

    ReminderRowsView(UptimeClock uptime, WallClock now, QWidget* parent = nullptr);

    void setContent(const ReminderRowsContent& content);
    std::function<void(const ReminderItem&)> onComplete;

    ReminderRowWidget* row(const std::string& id) const;
    std::vector<ReminderRowWidget*> rows() const;
    bool refreshRunning() const;
    // Whether a list switch's entrance runs now.
    bool isSwitchingLists() const;
    // Draws the rows again for the current time.
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void applyEntrance();
    // Lets a row whose item left the list go with its exit, not at once.
    void dismiss(ReminderRowWidget* row);

    UptimeClock uptime_;
    WallClock now_;
    ReminderRowsContent content_;
    std::map<std::string, ReminderRowWidget*> rows_;
    QTimer* refresh_;
    QVariantAnimation* entrance_;
    int entranceDirection_ = 0;
    std::vector<std::string> shownIDs_;
    bool buildingSwitch_ =
        false;  // the rows being built are another list's  // the item ids of the last build, in order
};

}  // namespace perchlight
