/*
 * Draws the progress line of a media card and turns mouse, keyboard and accessibility input on it
 * into seeks. The owner pushes state in through setValues; positions come back through onPreview
 * while a drag runs and through onSeek when it ends on the same item. A press on the line starts a
 * drag, which also installs an application-wide event filter and a polling timer; the ways out of
 * a drag, apart from destruction, go through cancelInteraction, which undoes both. Painting keeps
 * a pending stretch of the edge so that ordinary playback redraws only the part that moved.
 */
#include "media/media_progress_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include "media/media_card_texts.h"
#include "platform/corner_drawing.h"
#include "platform/progress_stretch.h"

namespace perchlight {

namespace {

constexpr int watchdogInterval = 100;  // ms

QColor labelColor(bool dark, double opacity) {
    QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// The line as an accessible slider: its value is the position in seconds, and
// the increase and decrease actions seek five seconds.
class MediaProgressAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit MediaProgressAccessible(MediaProgressView* view) : QAccessibleWidget(view, QAccessible::Slider) {}

    // Qt asks for the value interface through this call; without the cast an assistive tool would
    // see a slider with no value, since the base class does not know of it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: return QString::fromUtf8(MediaCardText::progressLabel);
        case QAccessible::Help:
        case QAccessible::Description: return QString::fromUtf8(MediaCardText::progressHelp);
        default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !view()->isSeekable();
        return s;
    }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::increaseAction()) view()->seekBy(mediaProgressKeyStep);
        if (name == QAccessibleActionInterface::decreaseAction()) view()->seekBy(-mediaProgressKeyStep);
    }
    QVariant currentValue() const override { return view()->accessibleValue(); }
    // Setting a value outright is ignored; the increase and decrease actions are what move the
    // position here.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return view()->accessibleMaximum(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return mediaProgressKeyStep; }

private:
    // The cast holds because the factory below builds this class only after qobject_cast has
    // confirmed the view.
    MediaProgressView* view() const { return static_cast<MediaProgressView*>(widget()); }
};

QAccessibleInterface* progressAccessibleFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<MediaProgressView*>(object)) return new MediaProgressAccessible(view);
    // Null tells Qt that this factory does not handle the object, so others can be tried.
    return nullptr;
}

}  // namespace

MediaProgressView::MediaProgressView(QWidget* parent) : QWidget(parent), clock_(systemWallClock()) {
    // The static initialiser registers the factory once per process, however many views are
    // created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(progressAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QString::fromUtf8(MediaCardText::progressIdentifier));
    setAccessibleName(QString::fromUtf8(MediaCardText::progressLabel));
    setAccessibleDescription(QString::fromUtf8(MediaCardText::progressHelp));
    setAttribute(Qt::WA_TranslucentBackground);
    // Moves must arrive with no button held, or hovering would never be noticed.
    setMouseTracking(true);
    values_.date = clock_();
    visibilityTimer_ = new QTimer(this);
    visibilityTimer_->setInterval(watchdogInterval);
    connect(visibilityTimer_, &QTimer::timeout, this, &MediaProgressView::checkVisibility);
    refreshInputShape();
}

// Ends a drag without cancelInteraction, since cursor and repaint no longer matter. The empty
// preview still goes out so that the receiver does not keep showing a scrubbed position.
MediaProgressView::~MediaProgressView() {
    if (monitoring_) qApp->removeEventFilter(this);
    if (drag_) {
        drag_.reset();
        sendPreview(std::nullopt);
    }
}

Rect MediaProgressView::bounds() const { return {0, 0, static_cast<double>(width()), static_cast<double>(height())}; }

bool MediaProgressView::isSeekable() const { return isMediaProgressSeekable(values_.snapshot, values_.enabled); }

MediaProgressSpan MediaProgressView::span() const {
    return mediaProgressSpan(bounds(), values_.corner, values_.style, values_.bottomClearance);
}

bool MediaProgressView::hitsLine(QPointF point) const {
    return isOnMediaProgressBand({point.x(), point.y()}, bounds(), values_.corner, values_.style, span());
}

MediaProgressLook MediaProgressView::look() const {
    MediaProgressLookInputs inputs;
    inputs.seekable = isSeekable();
    inputs.hovering = hovering_;
    inputs.dragging = drag_.has_value();
    inputs.focusedInActiveWindow = hasFocus() && window() && window()->isActiveWindow();
    inputs.dark = dark_;
    if (values_.snapshot) {
        inputs.duration = values_.snapshot->duration();
        // Outside a drag the position is taken at the date last handed in, not at the current
        // time, so the line moves only when setValues brings a new date.
        inputs.position = drag_ ? drag_->position : values_.snapshot->position(values_.date);
    }
    return mediaProgressLook(inputs);
}

double MediaProgressView::accessibleMaximum() const {
    return values_.snapshot ? values_.snapshot->duration().value_or(0) : 0;
}

double MediaProgressView::accessibleValue() const {
    if (drag_) return drag_->position;
    return values_.snapshot ? values_.snapshot->position(values_.date) : 0;
}

void MediaProgressView::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    repaintAll();
}

void MediaProgressView::setValues(const Values& values) {
    if (drag_) {
        // The check needs the old and the new values side by side, so it runs before values_ is
        // replaced. A drag that does not survive is cancelled here, which withdraws its preview
        // and sends no seek.
        const MediaProgressFrame before{values_.snapshot, values_.corner, values_.style, values_.enabled,
                                        values_.bottomClearance};
        const MediaProgressFrame after{values.snapshot, values.corner, values.style, values.enabled,
                                       values.bottomClearance};
        if (!mediaProgressDragSurvives(drag_->track, before, after)) cancelInteraction();
    }
    // Both this flag and the old look read values_ and must be taken before the assignment.
    // Seekability counts as shape because it decides whether the view has a mask and takes the
    // mouse at all.
    const bool shapeChanged = values.corner != values_.corner || values.style != values_.style ||
                              values.bottomClearance != values_.bottomClearance ||
                              isMediaProgressSeekable(values.snapshot, values.enabled) != isSeekable();
    const MediaProgressLook before = look();
    values_ = values;
    if (shapeChanged) refreshInputShape();

    if (isSeekable()) {
        if (window() && !drag_) {
            // The line may have moved under a resting pointer, with no mouse event to report it,
            // so the last known point is tested again.
            if (pointer_) {
                updateHover(*pointer_);
            } else {
                clearHover();
            }
        }
    } else {
        clearHover();
    }
    setToolTip(QString::fromUtf8(isSeekable() ? MediaCardText::progressSeekable : MediaCardText::progressUnavailable));
    announceValue();
    if (shapeChanged) {
        repaintAll();
    } else {
        updateChange(before, look());
    }
}

void MediaProgressView::updateChange(const MediaProgressLook& before, const MediaProgressLook& after) {
    if (before == after) return;
    // Takes the old look with only the new ends put in; if that equals the new look, nothing but
    // the ends has changed and a partial repaint is enough. A played part that appears or vanishes
    // also needs the whole line.
    MediaProgressLook moved = before;
    moved.played = after.played;
    moved.knobAt = after.knobAt;
    if (!(moved == after) || !before.played || !after.played) {
        repaintAll();
        return;
    }
    if (wholeRepaintPending_) return;
    // Playing only moves the end of the played part (and the knob with it):
    // repaint just the stretch of the edge between the two ends. The timed
    // update then stays small instead of stroking the whole edge again.
    const MediaProgressSpan used = span();
    // Looks hold playback fractions while the edge is drawn in edge fractions. With a span of 0.1
    // to 1, a move from 0.50 to 0.51 becomes the stretch 0.55 to 0.559.
    const double from = used.trackFraction(std::min(*before.played, *after.played));
    const double through = used.trackFraction(std::max(*before.played, *after.played));
    const CornerProgressEdge edge{values_.corner, values_.style, mediaProgressOutset};
    const double margin = std::max(after.lineWidth, 2 * after.knobRadius.value_or(0)) + 4;  // caps, knob, shadow
    // Qt may merge several updates into one paint, so the stretch grows to cover the moves since
    // the last paint instead of being replaced.
    changedStretch_ =
        changedStretch_ ? std::pair{std::min(changedStretch_->first, from), std::max(changedStretch_->second, through)}
                        : std::pair{from, through};
    update(progressStretchArea(edge, rect(), from, through, margin));
}

void MediaProgressView::repaintAll() {
    // The flag holds until the next paintEvent and makes updateChange skip its partial work
    // meanwhile.
    wholeRepaintPending_ = true;
    changedStretch_.reset();
    update();
}

void MediaProgressView::refreshInputShape() {
    if (!isSeekable()) {
        // Clicks pass through to the card; the line is only drawn.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setFocusPolicy(Qt::NoFocus);
        // A mask left from a seekable state would go on clipping the drawing.
        clearMask();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setFocusPolicy(Qt::ClickFocus);
    const MediaProgressSpan used = span();
    const CornerProgressEdge edge{values_.corner, values_.style, mediaProgressOutset};
    QPainterPathStroker stroker;
    // The band is 22 wide, slightly more than hitsLine accepts. The mask only decides which events
    // reach the view; hitsLine makes the exact decision.
    stroker.setWidth(2 * mediaProgressBandHalfWidth + 2);  // a pixel of slack for the rounded mask
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QRectF area = rect();
    QPainterPath band = stroker.createStroke(edge.path(area, used.start, used.end));
    // Cuts away the half of the band beyond the corner's outline, so that clicks there do not land
    // on this view.
    band = band.intersected(CornerShape{values_.corner, values_.style}.path(area));
    QRegion region;
    for (const QPolygonF& polygon : band.toFillPolygons()) region += QRegion(polygon.toPolygon());
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);  // an empty mask would mean no mask at all
    setMask(region);
}

void MediaProgressView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask is in widget coordinates and built from the size, so it has to be rebuilt with each
    // resize.
    refreshInputShape();
}

void MediaProgressView::updateHover(QPointF point) {
    const bool hovering = isSeekable() && hitsLine(point);
    // Moves arrive in numbers; only a change of state is worth a new cursor and a whole repaint.
    if (hovering == hovering_) return;
    hovering_ = hovering;
    if (!drag_) setCursorForState();
    repaintAll();
}

void MediaProgressView::clearHover() {
    if (!hovering_) return;
    hovering_ = false;
    if (!drag_) setCursorForState();
    repaintAll();
}

void MediaProgressView::setCursorForState() {
    if (drag_) {
        setCursor(Qt::ClosedHandCursor);
    } else if (hovering_) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void MediaProgressView::sendPreview(std::optional<double> position) {
    // Delivered later, so the receiver never runs inside this view's event
    // handling; the callback outlives the view if the view goes first.
    if (!onPreview) return;
    // Calls queued to the same object run in the order they were posted, so the empty preview that
    // ends a drag arrives after the drag's last position.
    QMetaObject::invokeMethod(
        qApp, [callback = onPreview, position] { callback(position); }, Qt::QueuedConnection);
}

void MediaProgressView::updateDrag(QPointF point) {
    if (!drag_) return;
    // The pointer may stray from the band during a drag: the point is mapped to the edge without a
    // hit test and clamped to the span. The duration is that of the item the drag began on.
    const auto position = mediaProgressPosition({point.x(), point.y()}, bounds(), values_.corner, values_.style, span(),
                                                drag_->track.duration());
    // A point with no edge fraction leaves the last position in force.
    if (!position) return;
    drag_->position = *position;
    sendPreview(*position);
    announceValue();
    repaintAll();
}

void MediaProgressView::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    pointer_ = point;
    if (event->button() != Qt::LeftButton || !isSeekable() || !hitsLine(point) || !window() || !window()->isVisible()) {
        // An ignored press goes on to the parent widget, so the card can still react to it.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // isSeekable has just confirmed that there is a snapshot. The live position is only a starting
    // value, kept if updateDrag finds no fraction for the point.
    drag_ = Drag{*values_.snapshot, values_.snapshot->position(clock_())};
    setCursorForState();
    updateDrag(point);
    // The flag keeps installing and removing the filter paired. The filter sits on the application
    // because wheel, key and button events during a drag may go to other widgets of the window.
    if (!monitoring_) {
        qApp->installEventFilter(this);
        monitoring_ = true;
    }
    visibilityTimer_->start();
    event->accept();
}

void MediaProgressView::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position();
    if (drag_) {
        updateDrag(event->position());
    } else {
        updateHover(event->position());
    }
    event->accept();
}

void MediaProgressView::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // cancelInteraction clears drag_, so the item and the final position are taken out of it
    // first.
    const PlaybackSnapshot track = drag_->track;
    updateDrag(event->position());
    const double position = drag_->position;
    cancelInteraction();
    // Hovering was not followed during the drag; the release point settles it.
    updateHover(event->position());
    // A drag whose item changed under it ends without a seek.
    if (isSeekable() && values_.snapshot->matchesTrack(track) && onSeek) onSeek(position, track);
    event->accept();
}

void MediaProgressView::leaveEvent(QEvent* event) {
    pointer_.reset();
    // During a drag the pointer may leave without losing the emphasis; the release sorts the hover
    // out.
    if (!drag_) clearHover();
    QWidget::leaveEvent(event);
}

bool MediaProgressView::seekBy(double seconds) {
    // Uses the current time, not the date of the last values, so a step counts from where playback
    // is now. The result is false when the item cannot seek, a drag is running or no handler is
    // set.
    const auto target = mediaProgressKeySeek(values_.snapshot, values_.enabled, drag_.has_value(), seconds, clock_());
    if (!target || !onSeek) return false;
    onSeek(*target, *values_.snapshot);
    return true;
}

void MediaProgressView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    // Arrow keys are accepted even when seekBy does nothing, so they do not move on to the parent.
    case Qt::Key_Down: seekBy(-mediaProgressKeyStep); break;
    case Qt::Key_Right:
    case Qt::Key_Up: seekBy(mediaProgressKeyStep); break;
    case Qt::Key_Escape:
        // Without a drag there is nothing to cancel, and Escape is left to the parent.
        if (!drag_) {
            event->ignore();
            return;
        }
        cancelInteraction();
        break;
    default: event->ignore(); return;
    }
    event->accept();
}

void MediaProgressView::focusOutEvent(QFocusEvent* event) {
    cancelInteraction();
    QWidget::focusOutEvent(event);
    // Focus is part of the emphasis, so the look can change even when no drag was running.
    repaintAll();
}

void MediaProgressView::hideEvent(QHideEvent* event) {
    cancelInteraction();
    QWidget::hideEvent(event);
}

bool MediaProgressView::event(QEvent* event) {
    // The event filter compares against window(), which a new parent may change, so the drag ends
    // while the old window is still in place.
    if (event->type() == QEvent::ParentAboutToChange) cancelInteraction();
    // The focused look also depends on the window being active. A plain update is enough:
    // paintEvent gives up a pending stretch when the repainted area reaches the rest of the line.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) update();
    return QWidget::event(event);
}

// May be called at any time, with or without a drag; the timer and the filter are released before
// the check for one. It never seeks. drag_ is cleared before the cursor, the announced value and
// the repaint, because these read it.
void MediaProgressView::cancelInteraction() {
    visibilityTimer_->stop();
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
    if (!drag_) return;
    drag_.reset();
    sendPreview(std::nullopt);
    setCursorForState();
    announceValue();
    repaintAll();
}

// Polled every 100 ms during a drag, as a second check beside hideEvent that the line can still be
// seen.
void MediaProgressView::checkVisibility() {
    if (!drag_) return;
    if (!window() || !window()->isVisible() || !isVisible()) cancelInteraction();
}

bool MediaProgressView::eventFilter(QObject* watched, QEvent* event) {
    if (!drag_) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::Wheel) return false;
    // Only this view's window is watched; events of other windows pass untouched.
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        if (widget->window() != window()) return false;
    } else if (auto* handle = qobject_cast<QWindow*>(watched)) {
        if (handle != window()->windowHandle()) return false;
    } else {
        return false;
    }
    if (type == QEvent::Wheel) return true;  // the card's scroll gestures wait for the drag
    if (type == QEvent::KeyPress) {
        // Other keys go on to their receiver; only Escape is swallowed, so that it ends the drag
        // and nothing else.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        cancelInteraction();
        return true;
    }
    // The right button ends the drag, but its press still reaches the widget under it.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) cancelInteraction();
    return false;
}

void MediaProgressView::announceValue() {
    // Skips the work when no assistive tool is listening, as this runs with each drag move and
    // each new set of values.
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent change(this, accessibleValue());
    QAccessible::updateAccessibility(&change);
}

void MediaProgressView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MediaProgressLook shown = look();
    const MediaProgressSpan used = span();
    const CornerProgressEdge edge{values_.corner, values_.style, mediaProgressOutset};
    const QRectF area = rect();

    // After a timed move of the played end only a short stretch around it is
    // stroked: an antialiased stroke of the whole edge is enough spans for the
    // raster engine to wake its thread pool. The stretch runs well past the
    // repainted area, so its round caps stay outside it.
    double from = used.start;
    double through = used.end;
    bool stretch = changedStretch_ && !wholeRepaintPending_;
    if (stretch) {
        const double reach =
            4 * (shown.lineWidth + 2 * shown.knobRadius.value_or(0) + 4) / std::max(1, width() + height());
        from = std::max(used.start, changedStretch_->first - reach);
        through = std::min(used.end, changedStretch_->second + reach);
        // Only while the paint stays near the stretch: a paint of a larger
        // area (the window exposed, the card beneath repainted) that reaches
        // the rest of the line draws it whole, or the rest would be blank.
        QPainterPath rest;
        // Collects the parts of the line that a partial stroke would leave out.
        if (from > used.start) rest.addPath(edge.path(area, used.start, from));
        if (through < used.end) rest.addPath(edge.path(area, through, used.end));
        QPainterPathStroker band;
        band.setWidth(shown.lineWidth + 2);  // with its antialiased rim
        band.setCapStyle(Qt::RoundCap);
        if (!rest.isEmpty() && band.createStroke(rest).intersects(QRectF(event->rect()))) {
            stretch = false;
            from = used.start;
            through = used.end;
        }
    }
    // Both are used up by this paint; a later change starts a new stretch.
    wholeRepaintPending_ = false;
    changedStretch_.reset();

    // Even that stretch, stroked at once, can be enough spans for the pool:
    // it is stroked in small tiles.
    const auto stroke = [&](const QPainterPath& path, const QPen& pen) {
        if (stretch) {
            strokeInTiles(painter, path, pen, event->rect());
        } else {
            painter.strokePath(path, pen);
        }
    };
    QPen pen(labelColor(dark_, shown.trackOpacity), shown.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    stroke(edge.path(area, from, through), pen);

    if (shown.played) {
        pen.setColor(labelColor(dark_, shown.playedOpacity));
        const double playedEnd = used.trackFraction(*shown.played);
        // Nothing is drawn when the played part ends before the stretch begins; otherwise it is
        // cut off at the stretch's end. In a whole paint `from` is the start of the span, so the
        // played part is drawn from there.
        if (playedEnd > from) stroke(edge.path(area, from, std::min(through, playedEnd)), pen);
    }
    if (shown.knobRadius && shown.knobAt) {
        // The knob comes last to lie on top of both strokes. Its playback fraction is converted to
        // the same edge fraction as the played end, so the two stay together.
        const auto centre = CornerGeometry::progressPoint(used.trackFraction(*shown.knobAt), bounds(), values_.corner,
                                                          values_.style, mediaProgressOutset);
        if (centre) {
            const double radius = *shown.knobRadius;
            QPainterPath knob;
            knob.addEllipse(QPointF(centre->x, centre->y), radius, radius);
            paintSoftShadow(painter, knob, QColor::fromRgbF(0, 0, 0, 0.2F), 3, QPointF(0, 1));
            painter.fillPath(knob, labelColor(dark_, 1));
        }
    }
}

}  // namespace perchlight
