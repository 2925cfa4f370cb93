/*
 * Draws the minimised mark and decides when its status is read again. refresh() is the hub: it
 * asks the source for the app's status at the clock's time, updates the accessible texts, stores a
 * changed status and asks for a repaint, then starts or stops the timer. The timer, the show event
 * and, while the mark is visible, the setters for appearance and source lead into it. Painting
 * asks no source: paintEvent() hands the stored appearance and status to the static paintMark(),
 * which needs no widget of its own.
 */
#include "shell/minimized_corner_view.h"
#include "cards/corner_menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include "cards/card_style.h"
#include "cards/card_symbols.h"
#include "platform/corner_drawing.h"

namespace perchlight {

namespace {

QColor primaryLabel(bool dark) { return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217); }

// The primary tint depends on the scheme and the custom one on the status itself, so both are
// settled before the lookup, which is given nothing but the kind of tint.
QColor tintColor(const MinimizedCornerStatus& status, bool dark) {
    if (status.tint == MarkTint::primary) return primaryLabel(dark);
    if (status.tint == MarkTint::custom) return toQColor(status.customTint);
    return toQColor(markTintColor(status.tint));
}

}  // namespace

MinimizedCornerView::MinimizedCornerView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(static_cast<int>(markSide), static_cast<int>(markSide));
    // A child of the widget, which deletes it. It is not started here: updateTicking() does that
    // once the mark is visible.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    // A coarse timer may fire a little early or late. That does not add up, because each refresh
    // reads the clock anew.
    ticker_->setTimerType(Qt::CoarseTimer);
    connect(ticker_, &QTimer::timeout, this, &MinimizedCornerView::refresh);
    clock_ = [] { return Date::now(); };
}

void MinimizedCornerView::setAppearance(const Appearance& appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    // A hidden mark is refreshed when it shows: naming it for assistive
    // technology costs a lookup the corner's first frame need not wait for.
    if (isVisible()) refresh();
}

void MinimizedCornerView::setStatusSource(std::function<MinimizedCornerStatus(CornerApp, Date)> source) {
    source_ = std::move(source);
    if (isVisible()) refresh();
}

void MinimizedCornerView::setClock(std::function<Date()> clock) { clock_ = std::move(clock); }

void MinimizedCornerView::setMenuFiller(std::function<void(QMenu&)> filler) { menuFiller_ = std::move(filler); }

void MinimizedCornerView::refresh() {
    // setClock() may have stored an empty function, and calling one would throw.
    const Date now = clock_ ? clock_() : Date::now();
    MinimizedCornerStatus status =
        source_ ? source_(appearance_.app, now) : unavailableMarkStatus(unavailableMarkText(appearance_.app));
    // Each change is announced to assistive technology: only real ones, not
    // every tick of a mark that shows the time.
    const QString name = QString::fromStdString(minimizedCornerLabel(appearance_.app, status));
    if (name != accessibleName()) setAccessibleName(name);
    const QString hint = QString::fromStdString(minimizedCornerHint(appearance_.minimizeWhenIdle));
    if (hint != accessibleDescription()) setAccessibleDescription(hint);
    if (!(status == status_)) {
        status_ = std::move(status);
        update();
    }
    // Has to follow the assignment above, since the choice rests on the stored status.
    updateTicking();
}

bool MinimizedCornerView::isTicking() const { return ticker_->isActive(); }

void MinimizedCornerView::updateTicking() {
    const bool tick = isVisible() && status_.changesWithTime;
    // Starting a running QTimer begins its interval again, so refreshes arriving faster than once
    // a second would keep putting the tick off.
    if (tick && !ticker_->isActive()) ticker_->start();
    if (!tick && ticker_->isActive()) ticker_->stop();
}

// Qt marks the widget visible before it sends this event, so the refresh can already start the
// timer.
void MinimizedCornerView::showEvent(QShowEvent*) { refresh(); }

void MinimizedCornerView::hideEvent(QHideEvent*) { ticker_->stop(); }

void MinimizedCornerView::paintMark(QPainter& painter, const QRectF& rect, const Appearance& appearance,
                                    const MinimizedCornerStatus& status) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = CornerShape{appearance.corner, appearance.shape}.path(rect);
    // Painted before the clip is set, as the shadow falls outside the outline; what follows is cut
    // to the figure.
    paintSoftShadow(painter, outline, QColor(0, 0, 0, 41), 5, QPointF(0, 2));
    painter.setClipPath(outline);

    const double grey = appearance.dark ? 0.14 : 0.97;
    painter.fillRect(rect,
                     QColor::fromRgbF(static_cast<float>(grey), static_cast<float>(grey), static_cast<float>(grey)));
    const QColor tint = tintColor(status, appearance.dark);
    painter.fillRect(rect, fadedColor(tint, 0.08));

    const CornerProgressEdge edge{appearance.corner, appearance.shape, 0};
    // The label colour already carries an alpha of 217 / 255, about 0.85. The factor 0.14 / 0.85
    // is about 0.165, and the two multiplied come back to 0.14.
    QPen track(fadedColor(primaryLabel(appearance.dark), 0.14 / 0.85), 1.5, Qt::SolidLine, Qt::FlatCap);
    painter.strokePath(edge.path(rect), track);
    // With the progress hidden and no dashes asked for, the faint track is the only line left.
    if (!status.progressHidden) {
        const QColor line = appearance.app == CornerApp::pomodoro ? QColor(Qt::white) : tint;
        painter.strokePath(edge.path(rect, 0, status.progress), QPen(line, 1.5, Qt::SolidLine, Qt::RoundCap));
    } else if (status.dashes) {
        QPen dashed(tint, 1.5, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({2 / 1.5, 2 / 1.5});  // in pen widths: 2 on, 2 off
        painter.strokePath(edge.path(rect), dashed);
    }

    // The symbol sits 12 points in from the screen edge and from the bottom.
    const double scale = rect.width() / markSide;
    // In a 96 by 96 rectangle at the origin the scale is 2, so the inset is 24 and the symbol 20
    // wide. In the right corner x is 72 and the box runs from 62 to 82 both ways. Pen widths and
    // shadow do not scale.
    const double inset = 12 * scale;
    const double symbol = 10 * scale;
    const double x = appearance.corner == PlayerCorner::left ? rect.left() + inset : rect.right() - inset;
    const QRectF box(x - symbol / 2, rect.bottom() - inset - symbol / 2, symbol, symbol);
    paintCardSymbol(painter, cornerAppSymbol(appearance.app), box, tint);
    painter.restore();
}

void MinimizedCornerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMark(painter, QRectF(0, 0, width(), height()), appearance_, status_);
}

void MinimizedCornerView::contextMenuEvent(QContextMenuEvent* event) {
    popupCornerMenu(newCornerMenu(this, appearance_.dark, menuFiller_), QRect(event->globalPos(), QSize()));
}

}  // namespace perchlight
