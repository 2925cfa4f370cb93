#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>

class QVariantAnimation;

#include "calendar/calendar_card_texts.h"
#include "calendar/calendar_day_timeline.h"
#include "calendar/calendar_popover.h"
#include "cards/card_geometry.h"
#include "cards/card_update_sequence.h"
#include "cards/corner_card_widget.h"

class QMenu;
class QTimer;

namespace perchlight {

class CalendarController;
class CardAccessibleElement;
class CardButton;
struct MeetingLink;

// The Calendar card: the shown day's strip along the inner edge, the Now
// button, the day label and all-day marker, the selected event (how soon,
// its times, title and calendar, overlaps or a link error) or a status with
// one action, and the toolbar with browsing, Join and the options. It reads
// the controller live and acts only through it; its one state is the open
// popover. Its 15-second timeline runs only while it is shown.
class CalendarCard final : public CornerCardWidget {
    Q_OBJECT
public:
    static constexpr int timelineMilliseconds = 15000;

    explicit CalendarCard(CalendarController& calendar, QWidget* parent = nullptr);

    // Bound by the shell: the app model's join and the Calendar settings page.
    std::function<void(const MeetingLink& link, const std::string& eventID)> openMeetingLink;
    std::function<void()> openCalendarSettings;
    // Whether the desktop's calendars are read rather than a calendar folder (its words).
    std::function<bool()> readsDesktopStore;
    // Why the store in use is not there (the status line says it); empty when it is.
    std::function<std::string()> storeAbsence;
    // Called with each popover window before it shows, so the corner counts
    // it as an interaction (it stays open, Smart Focus keeps its card).
    std::function<void(QWidget* window)> popoverWillShow;

    const std::optional<CalendarPopover>& popover() const { return popover_; }
    // The open popover's window (its content is a `CalendarDetailView`).
    QWidget* popoverWindow() const { return popoverWindow_; }
    void presentPopover(const CalendarPopover& popover);
    void closePopover();

    // The card's own items, before the corner's common ones.
    void fillOwnMenu(QMenu& menu);

    // What the card shows now.
    bool showsEvent() const;
    QString dayText() const;
    QString timeText() const;
    QString rangeText() const;
    QString titleText() const;
    // The day label's and the time range's help texts.
    QString dayHelp() const;
    QString rangeHelp() const;
    // The all-day marker's accessibility label.
    QString allDayLabel() const;
    // The texts the card draws itself, as assistive technology reads them.
    CardAccessibleElement* dayElement() const { return dayElement_; }
    CardAccessibleElement* timeElement() const { return timeElement_; }
    CardAccessibleElement* rangeElement() const { return rangeElement_; }
    CardAccessibleElement* statusElement() const { return statusElement_; }
    QString bottomText() const;
    QString statusMessage() const;
    CalendarStatusButton statusButton() const;
    QString joinTitle() const;
    QString positionText() const;
    QColor cardTint() const;
    CardButton* previousButton() const { return previous_; }
    CardButton* nextButton() const { return next_; }
    CardButton* joinButton() const { return join_; }
    CardButton* statusActionButton() const { return statusAction_; }
    CardButton* titleButton() const { return title_; }
    CardButton* bottomButton() const { return bottom_; }
    CardButton* allDayButton() const { return allDay_; }
    bool timelineRunning() const;

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void controllerChanged();
    void performStatusAction();
    void join();
    void paintStrip(QPainter& painter);
    // Moves the selected dot to the selection's place: eased within one
    // day, at once to another day, without a selection or under reduce motion.
    void placeSelectedDot();

public:
    // Where the selected dot is drawn now (a fraction of the day), for tests.
    std::optional<double> selectedDotFraction() const { return dotFraction_; }

private:
    // What the card draws that follows the clock: refreshed on each tick of
    // the timeline, where only the parts that changed are drawn again.
    struct TimedParts {
        QString time;
        QString range;
        QString day;
        QString status;
        QRectF nowMark;  // the current-time tick and the elapsed line's end
        bool operator==(const TimedParts&) const = default;
    };
    TimedParts timedParts() const;
    // What the card itself draws from the controller, as last drawn.
    struct DrawnState {
        TimedParts timed;
        std::uint64_t agenda = 0;
        std::optional<std::string> selectedID;
        std::optional<double> dot;
        bool stripShown = false;
        bool showsEvent = false;
        bool operator==(const DrawnState&) const = default;
    };
    std::optional<DrawnState> drawn_;

public:
    // One step of the 15-second timeline (the timer's, and tests').
    void tick();

private:
    CalendarStatusInputs statusInputs() const;
    // Places the drawn texts' elements and gives them what is drawn now.
    void describeDrawnTexts();
    QColor eventColor(const std::string& calendarID) const;

    // The strip's event dots, each spot and calendar once, in drawing order;
    // kept while the agenda, the day and the corner stay, as the card is
    // painted in several parts and a busy day has thousands of events.
    struct StripDot {
        QPointF at;
        std::string calendarID;
    };
    struct StripDots {
        std::uint64_t agenda = 0;
        DateInterval day;
        CornerLayout layout;
        std::vector<StripDot> dots;
    };
    const std::vector<StripDot>& stripDots(const CalendarDayTimeline& day, CornerLayout layout);
    std::optional<StripDots> stripDots_;

    CalendarController& calendar_;
    CardButton* now_;
    CardButton* allDay_;
    CardButton* title_;
    CardButton* bottom_;
    CardButton* statusAction_;
    CardButton* previous_;
    CardButton* position_;
    CardButton* next_;
    CardButton* join_;
    CardButton* menu_;
    CardAccessibleElement* dayElement_;
    CardAccessibleElement* timeElement_;
    CardAccessibleElement* rangeElement_;
    CardAccessibleElement* statusElement_;
    QTimer* timeline_;
    TimedParts shownTimed_;
    CardUpdateSequence steps_{this};
    std::optional<CalendarPopover> popover_;
    QWidget* popoverWindow_ = nullptr;
    std::optional<std::string> shownSelection_;
    int shownAuthorization_ = -1;
    QVariantAnimation* dotMove_;
    std::optional<double> dotFraction_;  // where the selected dot is drawn
    std::optional<double> dotTarget_;
    double dotDay_ = 0;  // the start of the day the dot is on
};

}  // namespace perchlight
