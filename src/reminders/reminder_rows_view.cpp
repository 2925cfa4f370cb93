/*
 * Shows the visible part of a reminder list as child widgets and keeps a row's widget, with its
 * running hold, as long as its item id stays in range. New content and the refresh timer both end
 * in a rebuild, which asks for the placements, reuses or creates a widget for each, fills it from
 * the content and removes the widgets left over. Two effects combine when a row is painted: an
 * entrance that the view drives for its rows together on a list switch, and a presence that a row
 * animates for itself when its item comes or goes. A finished hold travels from the hold control
 * through the row to the view's own callback, which receives the row's current item.
 */
#include "reminders/reminder_rows_view.h"
#include "platform/qt_text.h"

#include <algorithm>
#include <set>

#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QVariantAnimation>

#include "calendardata/date_time_texts.h"
#include "cards/card_accessibility.h"
#include "cards/card_spinner.h"
#include "cards/card_style.h"
#include "reminders/reminder_due_texts.h"
#include "reminders/reminder_hold_control.h"
#include "reminders/reminders_card_geometry.h"

namespace perchlight {
namespace {

// The ring is narrower than its column, with 3.5 points free on either side; the hold control
// takes the full 22 points as its input area.
constexpr double kRingColumn = 22;
constexpr double kRingDiameter = 15;
constexpr double kSpacing = 4;

}  // namespace

ReminderRowWidget::ReminderRowWidget(UptimeClock uptime, QWidget* parent)
    : QWidget(parent), control_(new ReminderHoldControl(std::move(uptime), this)), spinner_(new CardSpinner(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Card traits, so that a row scrolled partly under the card's edge is
    // reported by the part that shows.
    setCardAccessibleTraits(this, {});
    spinner_->hide();
    // The paint works from this copy of the hold for the arc, the countdown and the shake, so each
    // change of it needs a repaint.
    control_->onChange = [this](const ReminderCompletionHold& hold) {
        hold_ = hold;
        update();
    };
    // The row's callback is looked up when the hold completes, so it can be set after
    // construction, as rebuild() does.
    control_->onComplete = [this] {
        if (onComplete) onComplete();
    };
}

// Copies what the paint needs, so the row keeps no reference to the content. The row's geometry
// has to be set first: in a right corner the ring's place is taken from width().
void ReminderRowWidget::setRow(const ReminderItem& item, const ReminderRowsContent& content, Date now) {
    item_ = item;
    now_ = now;
    accent_ = content.accent;
    corner_ = content.layout.corner;
    // An empty optional equals no id, so with nothing pending or highlighted both flags are false.
    pending_ = content.pendingID == item.id;
    highlighted_ = content.highlightedID == item.id;
    reduceMotion_ = content.reduceMotion;
    dark_ = content.dark;
    const DateTimeTexts& texts = DateTimeTexts::current();
    const ReminderDetailLine line = reminderDetailLine(item, now, texts);
    detail_ = qt(line.text);
    overdue_ = line.isOverdue;
    // Titles come from other programs' files: the help is escaped.
    const QString help = qt(reminderHelpText(item, texts));
    setToolTip(Qt::convertFromPlainText(help, Qt::WhiteSpaceNormal));
    // A screen reader reads the help as it is, not the tooltip's markup.
    setAccessibleDescription(help);
    setAccessibleName(qt(item.title) + QStringLiteral(", ") + detail_);

    // A left corner starts the ring column at 0; a right one with a row 150 wide starts it at 150
    // - 22 = 128.
    const double ringX = corner_ == PlayerCorner::left ? 0 : width() - kRingColumn;
    control_->setGeometry(QRectF(ringX, 0, kRingColumn, reminderRowHeight).toRect());
    // A row being completed says so, and holding it does nothing more.
    const QString refusal = pending_            ? QStringLiteral("Being completed\u2026")
                            : content.pendingID ? QStringLiteral("Another reminder is being completed")
                                                : QString();
    // One pending completion disables the hold on all rows, since content.pendingID is tested here
    // and not only pending_. A list that is just not writable passes an empty refusal.
    control_->apply(item, content.viewport, corner_, content.writable && !content.pendingID, refusal);
    spinner_->setGeometry(QRectF(ringX + (kRingColumn - 12) / 2, (reminderRowHeight - 12) / 2, 12, 12).toRect());
    spinner_->setColor(cardSecondary(dark_));
    spinner_->setVisible(pending_);
    update();
}

void ReminderRowWidget::setEntrance(double offsetX, double opacity) {
    entranceOffset_ = offsetX;
    entranceOpacity_ = opacity;
    update();
}

// The animation is a child of the row and deletes itself when it stops. A row destroyed midway
// takes it along, and `then` does not run.
void ReminderRowWidget::animatePresence(double from, double to, bool reduceMotion, std::function<void()> then) {
    auto* change = new QVariantAnimation(this);
    change->setStartValue(from);
    change->setEndValue(to);
    change->setDuration(reduceMotion ? 100 : 220);
    change->setEasingCurve(QEasingCurve::OutQuad);
    presenceScales_ = !reduceMotion;
    // Taken at once, before the first tick, so that an arriving row is not painted at full
    // strength for a moment.
    presence_ = from;
    connect(change, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        presence_ = value.toDouble();
        update();
    });
    connect(change, &QVariantAnimation::finished, this, [this, to, then = std::move(then)] {
        presence_ = to;
        update();
        if (then) then();
    });
    change->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReminderRowWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two fades multiply: an entrance at 0.5 and a presence at 0.4 draw the row at 0.2.
    painter.setOpacity(entranceOpacity_ * presence_);
    painter.translate(entranceOffset_, 0);
    const QRectF frame(rect());
    if (presenceScales_ && presence_ < 1) {
        // A presence of 0.5 gives a scale of 0.94. Moving the origin to the centre and back makes
        // the row shrink about its middle instead of its top left corner.
        const double scale = 0.88 + 0.12 * presence_;
        painter.translate(frame.center());
        painter.scale(scale, scale);
        painter.translate(-frame.center());
    }
    // Painted before the wobble is applied, so the highlight stays still while the ring and texts
    // shake.
    if (highlighted_) {
        QColor fill = accent_;
        fill.setAlphaF(0.13);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, 5, 5);
    }
    // The shake moves the ring and texts; the hold input stays put.
    const ReminderRowWobble wobble = reminderRowWobble(hold_, reduceMotion_);
    painter.translate(frame.center() + QPointF(wobble.x, wobble.y));
    painter.rotate(wobble.degrees);
    painter.translate(-frame.center());

    const bool left = corner_ == PlayerCorner::left;
    const QRectF ringColumn(left ? 0 : frame.width() - kRingColumn, 0, kRingColumn, frame.height());
    // A pending row leaves the column empty for the spinner, which is a child widget placed there
    // by setRow().
    if (!pending_) {
        const QRectF ring(ringColumn.center().x() - kRingDiameter / 2, ringColumn.center().y() - kRingDiameter / 2,
                          kRingDiameter, kRingDiameter);
        QColor track = accent_;
        track.setAlphaF(hold_.isHolding() ? 0.25 : 1.0);
        painter.setPen(QPen(track, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        if (hold_.isHolding()) {
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, so 90 * 16 is the top and a negative span runs clockwise. A progress of
            // 0.25 spans -1440, a quarter turn.
            painter.setPen(QPen(accent_, 1.7, Qt::SolidLine, Qt::RoundCap));
            // From the top, clockwise.
            painter.drawArc(ring, 90 * 16, -static_cast<int>(hold_.progress() * 360 * 16));
            painter.setFont(cardFont(9, QFont::Bold, CardFontDesign::rounded));
            painter.setPen(accent_);
            painter.drawText(ring, Qt::AlignCenter, QString::number(hold_.countdown()));
        }
    }

    const double textX = left ? kRingColumn + kSpacing : 0;
    // A row 150 wide leaves 124 for the texts, starting at 26 in a left corner and at 0 in a right
    // one.
    const double textWidth = frame.width() - kRingColumn - kSpacing;
    const Qt::Alignment side = left ? Qt::AlignLeft : Qt::AlignRight;
    const QFont titleFont = cardFont(10.5, QFont::Medium);
    const QFont detailFont = cardFont(8.5, QFont::Normal);
    const double titleHeight = 13;
    const double detailHeight = 11;
    // Title, gap and detail are 25 high together; a frame of 28 leaves 1.5 above and below them.
    const double top = (frame.height() - titleHeight - 1 - detailHeight) / 2;
    painter.setPen(cardPrimary(dark_));
    drawTextLine(painter, QRectF(textX, top, textWidth, titleHeight), qt(item_.title), titleFont,
                 side | Qt::AlignVCenter);
    painter.setPen(overdue_ ? attentionColor() : cardSecondary(dark_));
    drawTextLine(painter, QRectF(textX, top + titleHeight + 1, textWidth, detailHeight), detail_, detailFont,
                 side | Qt::AlignVCenter);
}

// The timer is only set up here. Showing the view starts it and hiding stops it, so a hidden view
// does no timed rebuilds.
ReminderRowsView::ReminderRowsView(UptimeClock uptime, WallClock now, QWidget* parent)
    : QWidget(parent),
      uptime_(std::move(uptime)),
      now_(std::move(now)),
      refresh_(new QTimer(this)),
      entrance_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    refresh_->setInterval(refreshMilliseconds);
    connect(refresh_, &QTimer::timeout, this, &ReminderRowsView::refreshNow);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    connect(entrance_, &QVariantAnimation::valueChanged, this, &ReminderRowsView::applyEntrance);
}

bool ReminderRowsView::isSwitchingLists() const { return entrance_->state() == QAbstractAnimation::Running; }

void ReminderRowsView::setContent(const ReminderRowsContent& content) {
    // The first list to arrive is no switch, as there is no earlier one to leave; going from a
    // list to none does count.
    const bool switched = content.listID != content_.listID && content_.listID.has_value();
    content_ = content;
    // The entrance starts only after the rebuild, so isSwitchingLists() cannot yet tell rebuild()
    // that the new rows belong to a switch.
    buildingSwitch_ = switched;
    rebuild();
    buildingSwitch_ = false;
    if (!switched || !isVisible()) return;
    // Another list's rows come in from the side it was browsed to, fading;
    // with reduced motion, or chosen directly, they only fade, briefly.
    entranceDirection_ = content.reduceMotion ? 0 : content.browseDirection;
    // start() does nothing on a running animation, so a second switch during an entrance needs the
    // stop to begin again from 0.
    entrance_->stop();
    entrance_->setDuration(content.reduceMotion ? 100 : 320);
    entrance_->setEasingCurve(QEasingCurve::OutCubic);
    entrance_->start();
    applyEntrance();
}

// Outside an entrance the progress counts as 1, which puts rows at offset 0 and full opacity. At
// 0.25 after browsing forward they are drawn 0.75 * 44 = 33 points to the right, at a quarter of
// their opacity.
void ReminderRowsView::applyEntrance() {
    const double progress = isSwitchingLists() ? entrance_->currentValue().toDouble() : 1.0;
    const double offset = (1 - progress) * 44 * (entranceDirection_ > 0 ? 1 : entranceDirection_ < 0 ? -1 : 0);
    for (const auto& [id, row] : rows_) row->setEntrance(offset, std::clamp(progress, 0.0, 1.0));
}

bool ReminderRowsView::refreshRunning() const { return refresh_->isActive(); }

void ReminderRowsView::refreshNow() { rebuild(); }

void ReminderRowsView::showEvent(QShowEvent* event) {
    refresh_->start();
    QWidget::showEvent(event);
}

void ReminderRowsView::hideEvent(QHideEvent* event) {
    refresh_->stop();
    QWidget::hideEvent(event);
}

void ReminderRowsView::dismiss(ReminderRowWidget* row) {
    // Out of the map at once: a new row of the same id is a row of its own.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->holdControl()->setEnabled(false);
    // Starts from the row's present state, so a row that is still growing in does not jump to full
    // size before it leaves.
    row->animatePresence(row->presence(), 0, content_.reduceMotion, [row] {
        row->hide();
        row->deleteLater();
    });
}

void ReminderRowsView::rebuild() {
    const Date now = now_();
    std::vector<std::string> ids;
    for (const ReminderItem& item : content_.items) ids.push_back(item.id);
    // Rows come and go with a change of the items only while shown, and not
    // on the first build; a scroll or a refresh just places them.
    const bool itemsChanged = ids != shownIDs_ && isVisible() && !rows_.empty();
    const std::set<std::string> listed(ids.begin(), ids.end());
    // `ids` is moved from here and must not be read below; `listed` keeps the copy for telling
    // removed items from scrolled ones.
    shownIDs_ = std::move(ids);
    std::set<std::string> shown;
    const int count = static_cast<int>(content_.items.size());
    for (const ReminderRowPlacement& placement : reminderRowPlacements(content_.viewport, count, content_.layout)) {
        const ReminderItem& item = content_.items[static_cast<std::size_t>(placement.index)];
        shown.insert(item.id);
        // A new id gets a null entry, and the reference puts the widget created below straight
        // into the map.
        ReminderRowWidget*& row = rows_[item.id];
        bool arrives = false;
        if (!row) {
            row = new ReminderRowWidget(uptime_, this);
            // The capture copies the pointer, not the reference into the map, so the callback
            // still works once the entry is erased. The item is read at completion and is the one
            // last set.
            row->onComplete = [this, row] {
                if (onComplete) onComplete(row->item());
            };
            // A list switch brings its rows in as a whole; a single new item grows in.
            arrives = itemsChanged && !isSwitchingLists() && !buildingSwitch_;
        }
        row->setGeometry(
            QRectF(placement.center.x - placement.width / 2, placement.top, placement.width, reminderRowHeight)
                .toRect());
        row->setRow(item, content_, now);
        row->show();
        if (arrives) row->animatePresence(0, 1, content_.reduceMotion);
        // Rows built during an entrance take its current offset now instead of waiting for the
        // next tick.
        if (isSwitchingLists()) applyEntrance();
    }
    // A row that left the visible range takes its hold with it.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        // An item gone from the list plays its exit, which includes the old list's rows on a
        // switch. A row merely scrolled out is still listed and goes at once.
        if (itemsChanged && !listed.count(it->first)) {
            dismiss(it->second);
        } else {
            it->second->hide();
            // The widget lives until control is back in the event loop, so a rebuild reached from
            // a row's own callback does not destroy that row under it.
            it->second->deleteLater();
        }
        it = rows_.erase(it);
    }
}

// Null for an item outside the visible range, and for a row that is fading out, as that one has
// left the map.
ReminderRowWidget* ReminderRowsView::row(const std::string& id) const {
    const auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

// In the order of the ids, as the map sorts them, not in display order.
std::vector<ReminderRowWidget*> ReminderRowsView::rows() const {
    std::vector<ReminderRowWidget*> result;
    for (const auto& [id, row] : rows_) result.push_back(row);
    return result;
}

}  // namespace perchlight
