/*
 * Draws the calendar card and turns clicks and sideways scrolling into calls on the
 * CalendarController. The controller's changed signal leads to controllerChanged, which moves the
 * selection dot and then runs relayout; relayout places the child buttons and asks for a repaint
 * if something drawn differs. A timer that runs while the card is shown calls tick, which repaints
 * just the texts and the time mark that moved. Both paths share shownTimed_, the record of what
 * was last shown. Painting, accessible elements and repaint areas take their boxes from rowBox, so
 * their heights have to agree.
 */
#include "calendar/calendar_card.h"
#include "platform/qt_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "calendar/calendar_card_geometry.h"
#include "calendar/calendar_controller.h"
#include "calendar/calendar_detail_view.h"
#include "calendar/calendar_time_texts.h"
#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_popover.h"
#include "cards/card_style.h"
#include "cards/card_symbols.h"
#include "cards/corner_menu.h"
#include "settings/settings_kit.h"
#include "platform/corner_drawing.h"

namespace perchlight {
namespace {

// Tint of the card without a selected event, and the colour of an event whose calendar is not in
// the snapshot.
const QColor kPurple(175, 82, 222);

// Texts lean to the side of the screen the card's corner is on.
Qt::Alignment sideAlignment(PlayerCorner corner) {
    return corner == PlayerCorner::right ? Qt::AlignRight : Qt::AlignLeft;
}

// Centre and width come from the card geometry, the height from the caller. A centre of (100, 50),
// a width of 80 and a height of 14 give a box from (60, 43) to (140, 57). A row's height is
// repeated in relayout, describeDrawnTexts, tick and paintContent: change it in all of them, or
// the repainted area and the accessible box no longer cover the text.
QRectF rowBox(CalendarCardRow row, CornerLayout layout, double height) {
    const CalendarRowFrame frame = calendarRowFrame(row, layout);
    return {frame.center.x - frame.width / 2, frame.center.y - height / 2, frame.width, height};
}

QPointF qpoint(Point point) { return {point.x, point.y}; }

// The parent owns the button. Later changes to its look start from look(), so that the title size
// and weight set here survive.
CardButton* textButton(QWidget* parent, double size, bool bold) {
    auto* button = new CardButton(parent);
    CardButton::Look look;
    look.titleSize = size;
    look.titleBold = bold;
    button->setLook(look);
    return button;
}

}  // namespace

// Builds the children once; which of them show, and where, is left to relayout. The callbacks of
// the card may still be unset here, so each is tested at the moment it is used.
CalendarCard::CalendarCard(CalendarController& calendar, QWidget* parent)
    : CornerCardWidget(kPurple, true, parent),
      calendar_(calendar),
      now_(new CardButton(this)),
      allDay_(textButton(this, 7.5, true)),
      title_(new CardButton(this)),
      bottom_(new CardButton(this)),
      statusAction_(textButton(this, 10, true)),
      previous_(textButton(this, 10, true)),
      position_(textButton(this, 8, false)),
      next_(textButton(this, 10, true)),
      join_(textButton(this, 9, true)),
      menu_(makeMenuButton(QStringLiteral("Calendar options"))),
      dayElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      timeElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      rangeElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      statusElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      timeline_(new QTimer(this)),
      dotMove_(new QVariantAnimation(this)) {
    dotMove_->setDuration(180);
    dotMove_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each frame of the move writes the dot's present place, which paintStrip reads; the target
    // stays apart in dotTarget_.
    connect(dotMove_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        dotFraction_ = value.toDouble();
        update();
    });
    setAccessibleName(QStringLiteral("Calendar"));
    // Scrolling sideways browses the events; up and down do nothing.
    CardScrollEdges edges;
    edges.leading = [this] { calendar_.browse(-1); };
    edges.trailing = [this] { calendar_.browse(1); };
    setCardScrollActions(this, edges);
    CardButton::Look nowLook;
    nowLook.symbol = CardSymbol::clockArrowCirclepath;
    nowLook.symbolSize = 11;
    nowLook.background = CardButton::Background::circle;
    nowLook.backgroundOpacity = 0.06;
    now_->setLook(nowLook);
    now_->setHelp(QStringLiteral("Now \u00B7 Next upcoming event"));
    now_->setAccessibleName(QStringLiteral("Go to Now. Next upcoming event"));
    now_->setObjectName(QStringLiteral("calendarNow"));
    for (CardButton* step : {previous_, next_}) {
        CardButton::Look look = step->look();
        look.symbol = step == previous_ ? CardSymbol::chevronLeft : CardSymbol::chevronRight;
        look.symbolSize = 10;
        step->setLook(look);
    }
    previous_->setHelp(QStringLiteral("Previous event"));
    next_->setHelp(QStringLiteral("Next event"));
    CardButton::Look allDayLook = allDay_->look();
    allDayLook.symbol = CardSymbol::sunMax;
    allDayLook.symbolSize = 7.5;
    allDayLook.spacing = 3;
    allDayLook.horizontalPadding = 4;
    allDayLook.background = CardButton::Background::capsule;
    allDay_->setLook(allDayLook);
    position_->setHelp(QStringLiteral("Back to now"));

    // Invitation text comes from other people: drawn as plain text only.
    title_->setPainter([this](QPainter& painter, const CardButton& button) {
        // Reads the title from the controller at each paint, so the button holds no copy that
        // could go stale.
        painter.setPen(primary());
        drawTextBlock(painter, QRectF(button.rect()), titleText(), cardFont(12, QFont::DemiBold),
                      sideAlignment(corner()), 2);
    });
    bottom_->setPainter([this](QPainter& painter, const CardButton& button) {
        // A failed link comes before overlaps. bottomText and the click handler below test in the
        // same order, so that the line, its symbol and what a click opens belong together.
        const bool overlaps = !calendar_.linkError() && !calendar_.agenda().overlaps().empty();
        const bool acts = calendar_.linkError() || overlaps;
        const QColor color = acts ? primary() : secondary();
        const QFont font = cardFont(9, QFont::Normal);
        QRectF box(button.rect());
        if (overlaps) {
            // The overlap summary leads with its symbol, on the text's near side.
            constexpr double symbolWidth = 14;
            // A text too long for the line is cut to what the symbol leaves free, which keeps the
            // symbol inside the box.
            const double textWidth =
                std::min(QFontMetricsF(font).horizontalAdvance(bottomText()), box.width() - symbolWidth);
            // In a box from 0 to 100 with a text 60 wide, the right corner puts the symbol's 14
            // units at 26 and the text from 40 to 100. In the left corner the symbol starts at 0
            // and the text at 14.
            const double symbolLeft =
                corner() == PlayerCorner::right ? box.right() - textWidth - symbolWidth : box.left();
            paintCardSymbol(painter, CardSymbol::rectangleOnRectangle, QPointF(symbolLeft + 5, box.center().y()), 9,
                            color);
            // The right corner needs no such shift: its text is aligned to the far edge and ends
            // up beside the symbol by itself.
            if (corner() == PlayerCorner::left) box.setLeft(box.left() + symbolWidth);
        }
        painter.setPen(color);
        drawTextLine(painter, box, bottomText(), font, sideAlignment(corner()) | Qt::AlignVCenter);
    });

    // Pins the selection before the popover opens. Otherwise the selection could move on with the
    // clock, and controllerChanged closes the popover as soon as another event is selected.
    const auto pinned = [this](auto&& open) {
        return [this, open] {
            calendar_.pinSelection();
            open();
        };
    };
    // Returns a copy of the id, looked up at the click, and an empty string when nothing is
    // selected.
    const auto selectedID = [this] {
        const CalendarEvent* event = calendar_.agenda().selected();
        return event ? event->id : std::string();
    };
    connect(now_, &QAbstractButton::clicked, this, [this] { calendar_.showNow(); });
    connect(position_, &QAbstractButton::clicked, this, [this] { calendar_.showNow(); });
    connect(previous_, &QAbstractButton::clicked, this, [this] { calendar_.browse(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { calendar_.browse(1); });
    connect(allDay_, &QAbstractButton::clicked, this, [this] {
        calendar_.pinSelection();
        presentPopover(CalendarPopover::allDay(calendar_.dayTimeline(std::nullopt).interval.start));
    });
    connect(title_, &QAbstractButton::clicked, this,
            pinned([this, selectedID] { presentPopover(CalendarPopover::details(selectedID())); }));
    // Looks at the state at the time of the click. With neither a failed link nor overlaps the
    // line is plain information and the click does nothing.
    connect(bottom_, &QAbstractButton::clicked, this, [this, selectedID] {
        if (calendar_.linkError()) {
            calendar_.pinSelection();
            presentPopover(CalendarPopover::details(selectedID()));
        } else if (!calendar_.agenda().overlaps().empty()) {
            calendar_.pinSelection();
            presentPopover(CalendarPopover::overlaps(selectedID()));
        }
    });
    connect(statusAction_, &QAbstractButton::clicked, this, &CalendarCard::performStatusAction);
    connect(join_, &QAbstractButton::clicked, this, &CalendarCard::join);

    // Set up here but not started: showEvent and hideEvent decide when it runs.
    timeline_->setInterval(timelineMilliseconds);
    connect(timeline_, &QTimer::timeout, this, &CalendarCard::tick);
    connect(&calendar_, &CalendarController::changed, this, &CalendarCard::controllerChanged);
    // Recorded before the first changed signal, so that controllerChanged compares with real
    // values. The dot is placed before relayout because relayout notes its position as drawn.
    shownSelection_ = calendar_.agenda().selectedID;
    shownAuthorization_ = static_cast<int>(calendar_.authorization());
    placeSelectedDot();
    relayout();
}

bool CalendarCard::timelineRunning() const { return timeline_->isActive(); }

// Collects what can change by the passing of time alone, so that tick can compare it with the last
// state. Parts that are not shown stay empty, which makes their appearing or vanishing count as a
// change too.
CalendarCard::TimedParts CalendarCard::timedParts() const {
    TimedParts parts;
    const CornerLayout layout = cornerLayout();
    if (calendar_.authorization() == CalendarAuthorization::authorized && !calendar_.settings().calendarIDs.empty()) {
        parts.day = dayText();
        if (const auto now = calendar_.dayTimeline(std::nullopt).nowFraction) {
            QRectF mark;
            if (const auto end = calendarStripPoint(*now, layout)) mark = QRectF(qpoint(*end), QSizeF());
            // The tick's ends can come in either order; normalized() turns a negative width or
            // height into a proper box before the two are joined.
            if (const auto tick = calendarNowTick(*now, layout))
                mark = mark.united(QRectF(qpoint(tick->first), qpoint(tick->second)).normalized());
            // Room for the width of the strokes, which reach past the points they are drawn
            // through.
            parts.nowMark = mark.adjusted(-3, -3, 3, 3);
        }
    }
    // The rows for an event and the status message exclude each other, just as in paintContent.
    if (showsEvent()) {
        parts.time = timeText();
        parts.range = rangeText();
    } else {
        parts.status = statusMessage();
    }
    return parts;
}

// The controller goes first, so that the texts compared below already belong to the new time. If
// that announces a change, relayout has renewed shownTimed_ and the comparison finds nothing left
// to repaint.
void CalendarCard::tick() {
    calendar_.tick();
    // The timeline fires every 15 seconds; mostly nothing the card shows has
    // changed, and a change is a text or the current-time mark moving a
    // little. Each is drawn again on its own: the whole card at once is an
    // area the raster engine would hand to its thread pool.
    const TimedParts now = timedParts();
    // A copy, since the member is overwritten on the next line while the old values are still
    // needed below.
    const TimedParts shown = shownTimed_;
    shownTimed_ = now;
    if (!(now == shown)) describeDrawnTexts();
    const CornerLayout layout = cornerLayout();
    // The area is captured by value, because the step may run after this call has returned.
    const auto queueArea = [this](int key, QRect area) {
        steps_.queue(key, [this, area] {
            update(area.adjusted(-2, -2, 2, 2));  // descenders and antialiasing reach past the box
            return true;
        });
    };
    if (now.time != shown.time) queueArea(0, rowBox(CalendarCardRow::eventTime, layout, 13).toAlignedRect());
    if (now.range != shown.range) queueArea(1, rowBox(CalendarCardRow::eventTimeRange, layout, 13).toAlignedRect());
    if (now.day != shown.day) queueArea(2, rowBox(CalendarCardRow::dayLabel, layout, 12).toAlignedRect());
    if (now.status != shown.status) queueArea(3, rowBox(CalendarCardRow::statusMessage, layout, 42).toAlignedRect());
    // Covers the old place as well as the new one. With the new place alone, the mark of the
    // earlier time would stay on the card.
    if (now.nowMark != shown.nowMark) queueArea(4, now.nowMark.united(shown.nowMark).toAlignedRect());
    steps_.forgetAwaitedPaint();
    steps_.run();
}

// The first tick comes a full interval after this, not at once.
void CalendarCard::showEvent(QShowEvent* event) {
    timeline_->start();
    CornerCardWidget::showEvent(event);
}

// The popover is a window of its own and would otherwise stay on the screen after its card is
// gone.
void CalendarCard::hideEvent(QHideEvent* event) {
    timeline_->stop();
    closePopover();
    CornerCardWidget::hideEvent(event);
}

// Runs on each change the controller announces, also on those that leave the card as it is. The
// compared values are stored after the test, so that the next signal is measured against this one.
void CalendarCard::controllerChanged() {
    // Another event or another access state: the open popover no longer fits.
    const int authorization = static_cast<int>(calendar_.authorization());
    if (calendar_.agenda().selectedID != shownSelection_ || authorization != shownAuthorization_) closePopover();
    shownSelection_ = calendar_.agenda().selectedID;
    shownAuthorization_ = authorization;
    // Has to come before relayout, which compares the dot's place with the drawn one to decide on
    // a repaint.
    placeSelectedDot();
    relayout();
}

// Sends the dot to the start of the selected event on the shown day, by an animation or in one
// jump. Without a selection, or with an all-day event or one that has no marker that day, the
// target is empty and the dot disappears.
void CalendarCard::placeSelectedDot() {
    const CalendarDayTimeline& day = calendar_.dayTimeline(std::nullopt);
    std::optional<double> target;
    // An empty selectedID equals no marker's id, so no separate test is needed. The first match
    // counts, as in paintStrip, so that dot and span belong to the same marker.
    for (const CalendarTimelineMarker& marker : day.markers)
        if (marker.event.id == calendar_.agenda().selectedID) {
            target = marker.startFraction;
            break;
        }
    // Fractions are relative to their day: 0.5 on another day is another moment, so a change of
    // day is a jump and not a move.
    const double dayStart = day.interval.start.sinceReference;
    // Easing needs a place to start from and one to go to, on the same day, on a visible card, and
    // with motion allowed.
    const bool eases = target && dotFraction_ && dayStart == dotDay_ && !reducesMotion() && isVisible();
    // Same target as before: leave now, so that a signal arriving during a move does not start it
    // over.
    if (target == dotTarget_ && dayStart == dotDay_) return;
    dotTarget_ = target;
    dotDay_ = dayStart;
    // Stopped before the place is set, or the running move would overwrite it at its next frame.
    dotMove_->stop();
    if (!eases) {
        // No update() here: relayout, which follows in the callers, sees the changed fraction and
        // repaints.
        dotFraction_ = target;
        return;
    }
    // Starts from where the dot is now. If a move from 0.2 to 0.6 has reached 0.4 when 0.8 is
    // chosen, the new one runs from 0.4 to 0.8 without a leap.
    dotMove_->setStartValue(*dotFraction_);
    dotMove_->setEndValue(*target);
    dotMove_->start();
}

// Shows one popover at a time. Asking for the one that is already open leaves it alone; any other
// is closed first and a new window is built.
void CalendarCard::presentPopover(const CalendarPopover& popover) {
    if (popover_ && popover_->id() == popover.id() && popoverWindow_) return;
    closePopover();
    popover_ = popover;
    // A frameless popup: a click elsewhere closes it, like a menu.
    auto* window = newCardPopover<QWidget>(this);
    followKitAppearance(window);
    // Closing deletes the window, whether the card or a click elsewhere closed it; the destroyed
    // handler below then clears the card's pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new CalendarDetailView(calendar_, popover, window);
    // The callback is tested when the link is clicked, so it may be set after the popover was
    // opened.
    view->openMeetingLink = [this](const MeetingLink& link, const std::string& eventID) {
        if (openMeetingLink) openMeetingLink(link, eventID);
    };
    view->onSelect = [this](const CalendarPopover& next) {
        // Put off to the event loop, because presentPopover closes the window of the very view
        // whose callback is running here.
        QTimer::singleShot(0, this, [this, next] { presentPopover(next); });
    };
    layout->addWidget(view);
    popoverWindow_ = window;
    connect(window, &QObject::destroyed, this, [this, window] {
        // The old window may be destroyed after its successor is shown. When A is replaced by B
        // and A goes later, popoverWindow_ holds B, and the record of B must stay. The captured
        // pointer is compared and not followed.
        if (popoverWindow_ != window) return;
        popoverWindow_ = nullptr;
        popover_.reset();
    });
    // Below the card's square where the screen has room, else above it.
    const QRect card = globalRect(this, rect());
    const QPoint topLeft = card.topLeft();
    const QSize size = view->size();
    const QRect screen = cardPopoverScreenArea(card);
    // Centred on the card: a card 200 wide and a view 260 wide give an offset of -30, so 30 stick
    // out on either side.
    QPoint place(topLeft.x() + (width() - size.width()) / 2, topLeft.y() + height());
    if (screen.isValid()) {
        // With a card from 600 to 800, a view 300 high and a screen whose bottom is 999, the view
        // would reach 1100 and goes to 600 - 300 = 300 instead.
        if (place.y() + size.height() > screen.bottom()) place.setY(topLeft.y() - size.height());
        // std::clamp needs an upper bound that is not below the lower one. The inner max ensures
        // that for a view wider than the screen, which then starts at the left edge.
        place.setX(std::clamp(place.x(), screen.left(), std::max(screen.left(), screen.right() - size.width())));
        // On a screen too low for it above the card too, it overlaps the card rather than leave the screen.
        place.setY(std::clamp(place.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    }
    window->move(place);
    // Called with the window already placed but not yet visible, the last moment to change it
    // unseen.
    if (popoverWillShow) popoverWillShow(window);
    window->show();
}

void CalendarCard::closePopover() {
    popover_.reset();
    // The pointer is cleared before close(), so that whatever closing sets off finds no open
    // popover and cannot close it twice.
    if (QWidget* window = std::exchange(popoverWindow_, nullptr)) window->close();
}

// The values fill the struct by position, so their order has to follow its fields. The two
// callbacks are optional: an unset one counts as false or as an empty text.
CalendarStatusInputs CalendarCard::statusInputs() const {
    const CalendarAgenda& agenda = calendar_.agenda();
    return {calendar_.authorization(),
            calendar_.isLoading(),
            calendar_.isConnecting(),
            calendar_.errorMessage(),
            calendar_.settings().calendarIDs.empty(),
            !agenda.browsableEvents.empty(),
            !agenda.allDay.empty(),
            readsDesktopStore && readsDesktopStore(),
            storeAbsence ? storeAbsence() : std::string()};
}

bool CalendarCard::showsEvent() const { return calendar_.agenda().selected() != nullptr; }

// The comparison uses the user's calendar and the presentation date, so at midnight the label can
// change without any change of events; timedParts carries it for that reason.
QString CalendarCard::dayText() const {
    const Date day = calendar_.dayTimeline(std::nullopt).interval.start;
    const auto& texts = CalendarTimeTexts::current(calendar_.currentCalendar());
    const Date now = calendar_.presentationDate();
    // "Today" or the date: the card has no "Tomorrow".
    return texts.calendar().isSameDay(day, now) ? QStringLiteral("Today") : qt(texts.monthDayText(day));
}

QString CalendarCard::dayHelp() const {
    const Date day = calendar_.dayTimeline(std::nullopt).interval.start;
    return qt(CalendarTimeTexts::current(calendar_.currentCalendar()).fullDateText(day)) +
           QStringLiteral(" \u00B7 Timeline from midnight to midnight");
}

QString CalendarCard::rangeHelp() const {
    const CalendarEvent* event = calendar_.agenda().selected();
    return event ? qt(CalendarTimeTexts::current(calendar_.currentCalendar()).detailTimeText(*event)) : QString();
}

// The spoken form of the capsule's short label: "All day · 3" is read as "3 all-day events on" and
// the full date.
QString CalendarCard::allDayLabel() const {
    const CalendarDayTimeline& day = calendar_.dayTimeline(std::nullopt);
    return QString::number(day.allDay.size()) + QStringLiteral(" all-day events on ") +
           qt(CalendarTimeTexts::current(calendar_.currentCalendar()).fullDateText(day.interval.start));
}

// Relative to the presentation date, so the result changes as time passes. An all-day event has a
// fixed text instead.
QString CalendarCard::timeText() const {
    const CalendarEvent* event = calendar_.agenda().selected();
    if (!event) return {};
    if (event->isAllDay) return QStringLiteral("All-day event");
    return qt(
        CalendarTimeTexts::current(calendar_.currentCalendar()).relativeTimeText(*event, calendar_.presentationDate()));
}

QString CalendarCard::rangeText() const {
    const CalendarEvent* event = calendar_.agenda().selected();
    if (!event) return {};
    const auto& texts = CalendarTimeTexts::current(calendar_.currentCalendar());
    return qt(event->isAllDay ? texts.dayRangeText(*event) : texts.timeRangeText(*event));
}

QString CalendarCard::titleText() const {
    const CalendarEvent* event = calendar_.agenda().selected();
    return event ? qt(event->title) : QString();
}

// The first that applies wins: the failed link, the overlaps, the calendar's title, and a plain
// word when the event's calendar is not known.
QString CalendarCard::bottomText() const {
    const CalendarEvent* event = calendar_.agenda().selected();
    if (!event) return {};
    if (calendar_.linkError()) return QStringLiteral("Couldn\u2019t open meeting");
    const auto overlaps = calendar_.agenda().overlaps();
    if (!overlaps.empty()) return qt(calendarOverlapSummaryText(overlaps));
    const CalendarSource* source = calendar_.source(*event);
    return source ? qt(source->title) : QStringLiteral("Calendar");
}

QString CalendarCard::statusMessage() const { return qt(calendarStatusMessage(statusInputs())); }
CalendarStatusButton CalendarCard::statusButton() const { return calendarStatusButton(statusInputs()); }

QString CalendarCard::joinTitle() const {
    return qt(calendarJoinTitle(calendar_.isOpeningLink(), calendar_.preferredLink(), !calendar_.links().empty()));
}

QString CalendarCard::positionText() const {
    // The day's events in the popovers' order, all-day first, without
    // copying them.
    const CalendarDayTimeline& day = calendar_.dayTimeline(std::nullopt);
    const auto& selectedID = calendar_.agenda().selectedID;
    // Timed events continue the count after the all-day ones: with two all-day events, the third
    // marker has index 2 + 2 = 4. A selected event that is not on this day leaves the index empty,
    // while the total is still passed on.
    std::optional<std::size_t> index;
    if (selectedID) {
        for (std::size_t i = 0; !index && i < day.allDay.size(); ++i)
            if (day.allDay[i].id == *selectedID) index = i;
        for (std::size_t i = 0; !index && i < day.markers.size(); ++i)
            if (day.markers[i].event.id == *selectedID) index = day.allDay.size() + i;
    }
    return qt(calendarPositionText(index, day.allDay.size() + day.markers.size()));
}

// Looked up in the snapshot each time, so a calendar's new colour needs no update here.
QColor CalendarCard::eventColor(const std::string& calendarID) const {
    for (const CalendarSource& source : calendar_.snapshot().calendars) {
        if (source.id == calendarID) return QColor::fromRgbF(source.red, source.green, source.blue);
    }
    return kPurple;
}

QColor CalendarCard::cardTint() const {
    const CalendarEvent* event = calendar_.agenda().selected();
    return event ? eventColor(event->calendarID) : kPurple;
}

void CalendarCard::performStatusAction() {
    // Decided anew at the click, from the same inputs relayout used for the button's title.
    switch (statusButton().action) {
    case CalendarStatusAction::showAllDayEvents:
        calendar_.pinSelection();
        presentPopover(CalendarPopover::allDay(calendar_.dayTimeline(std::nullopt).interval.start));
        break;
    case CalendarStatusAction::openCalendarSettings:
        if (openCalendarSettings) openCalendarSettings();
        break;
    case CalendarStatusAction::connect: calendar_.connect(); break;
    case CalendarStatusAction::none: break;
    }
}

// Opens the preferred link at once if there is one. Otherwise a popover helps: the list of links
// to choose from, or the event's details when it has none.
void CalendarCard::join() {
    const CalendarEvent* event = calendar_.agenda().selected();
    if (!event) return;
    // Copied, because the event belongs to the agenda's lists, and the calls below may lead to
    // those being rebuilt.
    const std::string id = event->id;
    if (const auto& link = calendar_.preferredLink()) {
        if (openMeetingLink) openMeetingLink(*link, id);
        return;
    }
    calendar_.pinSelection();
    presentPopover(calendar_.links().empty() ? CalendarPopover::details(id) : CalendarPopover::links(id));
}

// The entries are fixed when the menu is filled, but an action runs later. It therefore looks up
// the selection again and does not capture the event pointer, which could be stale by then.
void CalendarCard::fillOwnMenu(QMenu& menu) {
    const CalendarEvent* event = calendar_.agenda().selected();
    const std::size_t allDayCount = calendar_.dayTimeline(std::nullopt).allDay.size();
    for (const CalendarMenuItem& item : calendarMenuItems(event != nullptr, allDayCount, calendar_.isLoading())) {
        QAction* action = menu.addAction(qt(item.title), this, [this, which = item.action] {
            const CalendarEvent* selected = calendar_.agenda().selected();
            switch (which) {
            case CalendarMenuAction::backToNow: calendar_.showNow(); break;
            case CalendarMenuAction::eventDetails:
                // The event may have gone while the menu was open; the entry then does nothing.
                if (selected) {
                    calendar_.pinSelection();
                    presentPopover(CalendarPopover::details(selected->id));
                }
                break;
            case CalendarMenuAction::allDayEvents:
                calendar_.pinSelection();
                presentPopover(CalendarPopover::allDay(calendar_.dayTimeline(std::nullopt).interval.start));
                break;
            case CalendarMenuAction::refresh: calendar_.refresh(); break;
            }
        });
        action->setEnabled(item.enabled);
    }
    menu.addSeparator();
}

// Brings each child to the controller's present state, hidden ones included, and repaints the card
// only at the end, if something drawn by the card itself has changed. It may be called as often as
// needed: with an unchanged state it moves nothing.
void CalendarCard::relayout() {
    setTint(cardTint());
    const CornerLayout layout = cornerLayout();
    const CalendarAgenda& agenda = calendar_.agenda();
    const CalendarEvent* event = agenda.selected();
    // The strip and its buttons need both access and at least one chosen calendar; the painting
    // and the accessible texts use the same condition.
    const bool stripShown =
        calendar_.authorization() == CalendarAuthorization::authorized && !calendar_.settings().calendarIDs.empty();
    const auto place = [&](QWidget* widget, CalendarCardRow row, double height, bool visible) {
        widget->setGeometry(rowBox(row, layout, height).toRect());
        widget->setVisible(visible);
    };
    const Point nowCenter = calendarRowFrame(CalendarCardRow::nowButton, layout).center;
    // A square of 22 around the row's centre: a centre of (40, 30) puts its corner at (29, 19).
    now_->setGeometry(QRectF(nowCenter.x - 11, nowCenter.y - 11, 22, 22).toRect());
    now_->setVisible(stripShown);

    const CalendarDayTimeline& day = calendar_.dayTimeline(std::nullopt);
    const std::size_t allDayCount = day.allDay.size();
    allDay_->setText(QStringLiteral("All day \u00B7 %1").arg(allDayCount));
    allDay_->setHelp(QStringLiteral("Show this day\u2019s all-day events"));
    allDay_->setAccessibleName(allDayLabel());
    CardButton::Look allDayLook = allDay_->look();
    allDayLook.backgroundColor = cardTint();
    // Stronger while the selected event is itself an all-day one, since such an event has no
    // marker on the strip.
    allDayLook.backgroundOpacity = event && event->isAllDay ? 0.25 : 0.1;
    allDay_->setLook(allDayLook);
    {
        // The capsule hugs its label on the corner's side of the row.
        const QRectF row = rowBox(CalendarCardRow::allDayMarker, layout, 13);
        // Rounded up so that the label is not cut by a fraction, and held to the row. A natural
        // width of 52.3 becomes 53; in the right corner, with the row ending at 190, the capsule
        // starts at 137.
        const double width = std::min(row.width(), std::ceil(allDay_->naturalWidth()));
        const double x = layout.corner == PlayerCorner::left ? row.left() : row.right() - width;
        allDay_->setGeometry(QRectF(x, row.top(), width, row.height()).toRect());
        allDay_->setVisible(stripShown && allDayCount > 0);
    }

    place(title_, CalendarCardRow::eventTitle, 34, event != nullptr);
    place(bottom_, CalendarCardRow::bottomLine, 14, event != nullptr);
    // Without an event both buttons are hidden, so their old texts can stay until the next event
    // replaces them.
    if (event) {
        title_->setHelp(titleText());
        title_->setAccessibleName(titleText() + QStringLiteral(". Show event details"));
        const auto overlaps = agenda.overlaps();
        bottom_->setHelp(calendar_.linkError() ? qt(*calendar_.linkError())
                         : overlaps.empty()    ? QString()
                                               : QStringLiteral("Show overlapping events"));
        // Read as what it shows: the calendar, the overlaps or the failed join.
        bottom_->setAccessibleName(bottomText());
    }
    const CalendarStatusButton status = statusButton();
    statusAction_->setText(qt(status.title));
    statusAction_->setEnabled(status.enabled);
    place(statusAction_, CalendarCardRow::statusButton, 18, event == nullptr);

    // Toolbar: browsing at the start, Join and the options at the end.
    const QRectF toolbar = rowBox(CalendarCardRow::toolbar, layout, 22);
    const bool browsing = !agenda.browsableEvents.empty();
    const auto index = agenda.selectedIndex();
    // Without a selection both directions work, since browsing then starts at the first or the
    // last event. With five events, index 0 disables the left arrow and index 4 the right one.
    previous_->setEnabled(!index || *index != 0);
    next_->setEnabled(!index || *index + 1 != agenda.browsableEvents.size());
    position_->setText(positionText());
    position_->setAccessibleName(
        QStringLiteral("%1 events on this day. Back to now").arg(day.allDay.size() + day.markers.size()));
    join_->setText(joinTitle());
    join_->setEnabled(!calendar_.isOpeningLink());
    join_->setHelp(qt(calendarJoinHelp(calendar_.preferredLink())));
    CardButton::Look joinLook = join_->look();
    joinLook.background = CardButton::Background::roundedRectangle;
    joinLook.cornerRadius = 5;
    joinLook.backgroundColor = cardTint();
    joinLook.backgroundOpacity = 0.12;
    joinLook.horizontalPadding = 6;
    join_->setLook(joinLook);

    // Laid out from the left, with gaps of 4. From 10, the left arrow takes 10 to 28 and the
    // position starts at 32; if that is 30 wide, the right arrow starts at 66.
    double x = toolbar.left();
    previous_->setGeometry(QRectF(x, toolbar.top(), 18, 22).toRect());
    x += 22;
    // The least width leaves a short text enough room to be clicked.
    const double positionWidth = std::max(24.0, position_->naturalWidth());
    position_->setGeometry(QRectF(x, toolbar.top(), positionWidth, 22).toRect());
    x += positionWidth + 4;
    next_->setGeometry(QRectF(x, toolbar.top(), 18, 22).toRect());
    for (QWidget* widget :
         {static_cast<QWidget*>(previous_), static_cast<QWidget*>(position_), static_cast<QWidget*>(next_)}) {
        widget->setVisible(browsing);
    }
    double end = toolbar.right();
    if (!browsing && !event) {
        // Only the options: centred in the row.
        menu_->setGeometry(QRectF(toolbar.center().x() - 9, toolbar.top(), 18, 22).toRect());
    } else {
        menu_->setGeometry(QRectF(end - 18, toolbar.top(), 18, 22).toRect());
    }
    // The options button's 18 and a gap of 4. With the toolbar ending at 200, the options take 182
    // to 200 and Join ends at 178.
    end -= 22;
    const double joinWidth = std::max(30.0, join_->naturalWidth());
    join_->setGeometry(QRectF(end - joinWidth, toolbar.top(), joinWidth, 22).toRect());
    join_->setVisible(event != nullptr);
    // Renewed here too, so that the next tick compares with what this layout shows and not with an
    // older state.
    shownTimed_ = timedParts();
    describeDrawnTexts();
    // The controller announces much the card does not draw (a read starting,
    // a link being resolved); the buttons redraw themselves. Each repaint of
    // a busy day's strip is costly, so only a change of what is drawn here
    // repaints it. A new look or size repaints the card in any case.
    const DrawnState drawn{shownTimed_, calendar_.agendaVersion(), agenda.selectedID, dotFraction_,
                           stripShown,  event != nullptr};
    if (drawn_ != drawn) {
        drawn_ = drawn;
        update();
    }
}

// The card paints these texts itself, so no widget speaks for them; the elements mirror text and
// place for assistive tools. Called after a layout and from a tick that changed something.
void CalendarCard::describeDrawnTexts() {
    const CornerLayout layout = cornerLayout();
    const bool stripShown =
        calendar_.authorization() == CalendarAuthorization::authorized && !calendar_.settings().calendarIDs.empty();
    const bool event = showsEvent();
    dayElement_->setVisible(stripShown);
    dayElement_->setGeometry(rowBox(CalendarCardRow::dayLabel, layout, 12).toRect());
    dayElement_->setLabel(dayText());
    dayElement_->setHelp(dayHelp());
    timeElement_->setVisible(event);
    timeElement_->setGeometry(rowBox(CalendarCardRow::eventTime, layout, 13).toRect());
    timeElement_->setLabel(timeText());
    rangeElement_->setVisible(event);
    rangeElement_->setGeometry(rowBox(CalendarCardRow::eventTimeRange, layout, 13).toRect());
    rangeElement_->setLabel(rangeText());
    rangeElement_->setHelp(rangeHelp());
    // Without an event: the title and the status message, read as one.
    statusElement_->setVisible(!event);
    statusElement_->setGeometry(rowBox(CalendarCardRow::statusTitle, layout, 13)
                                    .united(rowBox(CalendarCardRow::statusMessage, layout, 42))
                                    .toRect());
    statusElement_->setLabel(QStringLiteral("Calendar. ") + statusMessage());
}

// Later strokes cover earlier ones, so the order matters: the bare strip, the elapsed part, the
// time tick, the quarter marks, the selected event's span, the events' dots, and on top the
// selection dot.
void CalendarCard::paintStrip(QPainter& painter) {
    const CornerLayout layout = cornerLayout();
    const double side = CornerGeometry::side(layout.shape);
    const QRectF square(0, 0, side, side);
    const CornerProgressEdge edge{layout.corner, layout.shape, calendarStripOutset};
    const CalendarDayTimeline& day = calendar_.dayTimeline(std::nullopt);
    // Turns a fraction of the day into a fraction of the edge path. Each stroke has to go through
    // it to line up with the points of calendarStripPoint.
    const auto e = calendarStripEdgeFraction;
    painter.strokePath(edge.path(square, e(0), e(1)),
                       QPen(primary(0.15), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Without a present time on this day, neither the elapsed part nor the tick is drawn.
    if (day.nowFraction) {
        painter.strokePath(edge.path(square, e(0), e(*day.nowFraction)),
                           QPen(primary(0.25), 2, Qt::SolidLine, Qt::FlatCap));
        if (const auto tick = calendarNowTick(*day.nowFraction, layout)) {
            painter.setPen(QPen(primary(0.85), 1, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(qpoint(tick->first), qpoint(tick->second));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(0.3));
    // The ends and quarters of the day: 0.25 is six o'clock on a day of 24 hours.
    for (const double hour : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        if (const auto point = calendarStripPoint(hour, layout)) painter.drawEllipse(qpoint(*point), 1, 1);
    }
    const auto& selectedID = calendar_.agenda().selectedID;
    const CalendarTimelineMarker* selected = nullptr;
    for (const CalendarTimelineMarker& marker : day.markers) {
        // Keeps the first match, the same one placeSelectedDot aims at.
        if (!selected && marker.event.id == selectedID) selected = &marker;
    }
    if (selected) {
        QColor span = eventColor(selected->event.calendarID);
        span.setAlphaF(0.75f);
        painter.strokePath(edge.path(square, e(selected->startFraction), e(selected->endFraction)),
                           QPen(span, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    }
    // Only the dots inside the part painted now: the card is painted in
    // several parts, and a dot outside the clip draws nothing.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    painter.setPen(QPen(primary(0.25), 0.5));
    for (const StripDot& dot : stripDots(day, layout)) {
        // The box reaches 4 to each side, more than the dot's 2.25 plus half its pen: a dot at
        // (50, 50) paints within 47.5 to 52.5 and is tested as 46 to 54. Without clipping the box
        // is null and each dot is drawn.
        if (!clip.isNull() && !clip.intersects(QRectF(dot.at.x() - 4, dot.at.y() - 4, 8, 8))) continue;
        painter.setBrush(eventColor(dot.calendarID));
        painter.drawEllipse(dot.at, 2.25, 2.25);
    }
    // Uses the moving fraction, not the marker's own, so the ring can still be on its way while
    // the span is already at the new event.
    if (selected && dotFraction_) {
        if (const auto point = calendarStripPoint(*dotFraction_, layout)) {
            // A faint dark ring below the bright one sets the dot off from whatever colours lie
            // under it.
            painter.setPen(QPen(QColor(0, 0, 0, 51), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(qpoint(*point), 5, 5);
            painter.setPen(QPen(primary(), 1.5));
            painter.setBrush(eventColor(selected->event.calendarID));
            painter.drawEllipse(qpoint(*point), 4, 4);
        }
    }
}

// Keeps the dots of the last agenda version, day and card layout, and works them out again when
// one of these differs. Colours are not kept: paintStrip looks them up by calendar id. The
// returned reference holds until the next rebuild.
const std::vector<CalendarCard::StripDot>& CalendarCard::stripDots(const CalendarDayTimeline& day,
                                                                   CornerLayout layout) {
    const std::uint64_t agenda = calendar_.agendaVersion();
    if (stripDots_ && stripDots_->agenda == agenda && stripDots_->day == day.interval && stripDots_->layout == layout)
        return stripDots_->dots;
    // A busy day stacks many events on one spot: each spot and calendar is
    // drawn once, where its last event was (so what lies on top stays on
    // top), rather than the same dot thousands of times.
    std::vector<StripDot> dots;
    // The views point into the ids of day.markers, which stay in place while this set exists.
    std::set<std::tuple<double, double, std::string_view>> drawn;
    // From last to first, so that the last event on a spot is the one kept. For work, home, work
    // on one spot, the pass keeps the third and the second and drops the first; reversed, home is
    // drawn below work, as it would be with all three.
    for (auto marker = day.markers.rbegin(); marker != day.markers.rend(); ++marker) {
        const auto point = calendarStripPoint(marker->startFraction, layout);
        if (!point) continue;
        const QPointF at = qpoint(*point);
        if (drawn.emplace(at.x(), at.y(), marker->event.calendarID).second)
            dots.push_back({at, marker->event.calendarID});
    }
    std::reverse(dots.begin(), dots.end());
    stripDots_ = StripDots{agenda, day.interval, layout, std::move(dots)};
    return stripDots_->dots;
}

// Paints what has no widget of its own. The title, the bottom line and the toolbar are child
// buttons and paint themselves.
void CalendarCard::paintContent(QPainter& painter) {
    steps_.painted();
    const CornerLayout layout = cornerLayout();
    const Qt::Alignment align = sideAlignment(layout.corner) | Qt::AlignVCenter;
    const bool stripShown =
        calendar_.authorization() == CalendarAuthorization::authorized && !calendar_.settings().calendarIDs.empty();
    if (stripShown) {
        paintStrip(painter);
        const QRectF dayBox = rowBox(CalendarCardRow::dayLabel, layout, 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cardTint());
        // The coloured dot, 5 across, sits at the outer end of the row. The text box below gives
        // up 9 units on that side, which leaves a gap of 4 between them.
        const double dotX = layout.corner == PlayerCorner::left ? dayBox.left() + 2.5 : dayBox.right() - 2.5;
        painter.drawEllipse(QPointF(dotX, dayBox.center().y()), 2.5, 2.5);
        painter.setPen(secondary());
        const QRectF textBox = dayBox.adjusted(layout.corner == PlayerCorner::left ? 9 : 0, 0,
                                               layout.corner == PlayerCorner::left ? 0 : -9, 0);
        drawTextLine(painter, textBox, dayText(),
                     fittedFont(cardFont(9, QFont::Normal), dayText(), textBox.width(), 0.75), align);
    } else {
        // Without a timeline to show, a faint line along the card's edge takes the strip's place.
        const double side = CornerGeometry::side(layout.shape);
        painter.strokePath(CornerProgressEdge{layout.corner, layout.shape, 0}.path(QRectF(0, 0, side, side)),
                           QPen(primary(0.08), 2));
    }
    // The same choice as in timedParts and describeDrawnTexts, so that what is painted, compared
    // and read aloud agrees.
    if (showsEvent()) {
        painter.setPen(primary());
        drawTextLine(painter, rowBox(CalendarCardRow::eventTime, layout, 13), timeText(), cardFont(10, QFont::Medium),
                     align);
        drawTextLine(painter, rowBox(CalendarCardRow::eventTimeRange, layout, 13), rangeText(),
                     cardFont(10, QFont::Normal, CardFontDesign::monospaced), align);
    } else {
        painter.setPen(primary());
        drawTextLine(painter, rowBox(CalendarCardRow::statusTitle, layout, 13), QStringLiteral("Calendar"),
                     cardFont(10, QFont::DemiBold), align);
        drawTextBlock(painter, rowBox(CalendarCardRow::statusMessage, layout, 42), statusMessage(),
                      cardFont(11, QFont::Normal), sideAlignment(layout.corner), 3);
    }
}

}  // namespace perchlight
