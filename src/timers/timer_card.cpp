/*
 * Draws a countdown timer in a screen corner and passes the user's input to CountdownTimerService.
 * Input does not change the card's display of the timer directly: the service's stateChanged
 * signal leads to refresh, which updates texts, visibility and layout, and dateChanged leads to
 * dateMoved, which repaints just what has moved. Typed minutes become a setting through
 * commitMinutes, which the step, warning and start handlers call before they act. Painting and
 * child geometry share layout_, so relayout has to run before either relies on it.
 */
#include "timers/timer_card.h"
#include "platform/qt_text.h"

#include <algorithm>
#include <vector>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_keyboard.h"
#include "cards/card_paint_areas.h"
#include "cards/card_popover.h"
#include "cards/card_scene_item.h"
#include "cards/card_style.h"
#include "cards/corner_menu.h"
#include "platform/corner_drawing.h"
#include "settings/settings_kit.h"
#include "timers/countdown_timer_service.h"
#include "timers/timer_card_content.h"
#include "timers/timer_colors.h"
#include "timers/timer_fill_areas.h"
#include "timers/timer_warning_options.h"

namespace perchlight {

namespace {

// Around the wedge's moving edge: its antialiased pixels.
constexpr double sweepMargin = 2;

QColor timerFillColor(bool dark) { return QColor::fromRgbF(0.95F, 0.17F, 0.13F, dark ? 0.65F : 0.72F); }

CardButton::Look stepLook(CardSymbol symbol) {
    CardButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 11;
    look.symbolWeight = boldSymbolWeight;
    look.background = CardButton::Background::circle;
    look.backgroundOpacity = 0.065;
    return look;
}

}  // namespace

// Escape is accepted here and not passed on to the line edit; the card answers the signal by
// putting the stored minutes back.
void TimerMinuteField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TimerMinuteField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit focusChanged(true);
}

void TimerMinuteField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The field's own edit menu takes the focus while it is open; editing goes on.
    if (event->reason() != Qt::PopupFocusReason) emit focusChanged(false);
}

// The keyboard is borrowed before the line edit handles the press. TimerCard::setEditing gives it
// back when editing ends.
void TimerMinuteField::mousePressEvent(QMouseEvent* event) {
    borrowKeyboardForField(this);
    QLineEdit::mousePressEvent(event);
}

void TimerMinuteField::contextMenuEvent(QContextMenuEvent* event) {
    // The standard edit menu's actions in a menu of the corner's own kind: as
    // the field's child the standard menu would be drawn inside the corner's
    // scene, cut off at the panel's edge. The standard menu stays hidden and
    // keeps its actions until the shown one is gone.
    QMenu* standard = createStandardContextMenu();
    // The cast gives null when the parent is not a corner card; the menu is then made in its light
    // form.
    const auto* card = qobject_cast<const CornerCardWidget*>(parentWidget());
    QMenu* menu = newCornerMenu(this, card && card->isDark(),
                                [standard](QMenu& shown) { shown.addActions(standard->actions()); });
    if (!menu) {
        // createStandardContextMenu leaves ownership with the caller, so without a menu to show it
        // has to be deleted here.
        delete standard;
        return;
    }
    // addActions lends the actions without passing on their ownership, so deleting the standard
    // menu any earlier would empty the one on screen.
    connect(menu, &QObject::destroyed, standard, &QObject::deleteLater);
    popupCornerMenu(menu, QRect(event->globalPos(), QSize()));
    event->accept();
}

// The signals are connected before the field gets its first text, so that setText already runs
// relayout and refreshEditorButtons. The closing refresh then supplies what depends on the timer's
// state, such as the start button's look and the warning button's title.
TimerCard::TimerCard(CountdownTimerService& timer, QWidget* parent)
    : CornerCardWidget(timerSystemRed(), false, parent),
      timer_(timer),
      field_(new TimerMinuteField(this)),
      minus_(new CardButton(this)),
      plus_(new CardButton(this)),
      warning_(new CardButton(this)),
      reset_(new CardButton(this)),
      startPause_(new CardButton(this)),
      menu_(makeMenuButton(QStringLiteral("Timer options"))),
      countdownElement_(new CardAccessibleElement(QAccessible::StaticText, this)) {
    setAccessibleName(QStringLiteral("Timer"));
    countdownElement_->setLabel(QStringLiteral("Time remaining"));

    field_->setFrame(false);
    field_->setAlignment(Qt::AlignCenter);
    field_->setPlaceholderText(QStringLiteral("1"));
    field_->setAccessibleName(QStringLiteral("Timer minutes"));
    field_->setToolTip(QStringLiteral("Type 1–180 minutes, then press Return or Start."));
    field_->setFocusPolicy(Qt::ClickFocus);

    minus_->setLook(stepLook(CardSymbol::minus));
    minus_->setHelp(qt(timerMinuteStepLabel(-1)));
    plus_->setLook(stepLook(CardSymbol::plus));
    plus_->setHelp(qt(timerMinuteStepLabel(1)));

    CardButton::Look warningLook;
    warningLook.symbol = CardSymbol::beacon;
    warningLook.symbolSize = 10;
    warningLook.titleSize = 10;
    warningLook.titleBold = false;
    warningLook.trailingSymbol = CardSymbol::chevronDown;
    warningLook.trailingSymbolSize = 7;
    warningLook.spacing = 4;
    warningLook.background = CardButton::Background::capsule;
    warningLook.backgroundOpacity = 0.055;
    warningLook.contentOpacity = 0.65;
    warningLook.horizontalPadding = 7;
    warning_->setLook(warningLook);

    CardButton::Look resetLook;
    resetLook.symbol = CardSymbol::restart;
    resetLook.symbolSize = 11;
    reset_->setLook(resetLook);
    reset_->setHelp(QStringLiteral("Reset timer"));

    // textChanged also fires for setText, so minutes put in by the code update the font and the
    // step buttons just as typing does.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        relayout();  // the field's font follows the typed length
        refreshEditorButtons();
    });
    // Ending the editing takes the focus away, which commits once more through focusChanged; by
    // then the field already holds the stored minutes.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        commitMinutes();
        endEditing();
    });
    // The old minutes must be back in the field before the focus goes, because losing the focus
    // commits whatever text is there. In the other order Escape would store the entry it is meant
    // to drop.
    connect(field_, &TimerMinuteField::escapePressed, this, [this] {
        field_->setText(QString::number(timer_.state().settings.minutes));
        endEditing();
    });
    connect(field_, &TimerMinuteField::focusChanged, this, [this](bool focused) {
        setEditing(focused);
        if (!focused) commitMinutes();
        update();
    });

    // The typed entry is committed before the step, so that typing 20 and pressing plus steps from
    // the entry and not from the minutes stored earlier.
    const auto stepBy = [this](long long change) {
        commitMinutes();
        endEditing();
        timer_.adjustMinutes(change);
    };
    // Each slot holds its own copy of stepBy, since the local one is gone when the constructor
    // returns.
    connect(minus_, &QAbstractButton::clicked, this, [stepBy] { stepBy(-1); });
    connect(plus_, &QAbstractButton::clicked, this, [stepBy] { stepBy(1); });
    connect(warning_, &QAbstractButton::clicked, this, [this] {
        commitMinutes();
        endEditing();
        toggleWarningOptions();
    });
    connect(reset_, &QAbstractButton::clicked, this, [this] { timer_.reset(); });
    // The entry has to be stored before the start, because commitMinutes does nothing once the
    // timer has left the ready state.
    connect(startPause_, &QAbstractButton::clicked, this, [this] {
        commitMinutes();
        endEditing();
        timer_.startOrPause();
    });

    connect(&timer_, &CountdownTimerService::stateChanged, this, &TimerCard::refresh);
    connect(&timer_, &CountdownTimerService::dateChanged, this, &TimerCard::dateMoved);

    // Set ahead of refresh, which then finds no difference and leaves the field's text alone.
    shownMinutes_ = timer_.state().settings.minutes;
    field_->setText(QString::number(shownMinutes_));
    refresh();
}

// The popover does not exist until it is first opened, hence the test for null.
bool TimerCard::showsWarningOptions() const { return popover_ && popover_->isVisible(); }

QWidget* TimerCard::warningPopover() const { return popover_; }

QString TimerCard::statusText() const { return qt(timerStatusWord(timer_.state())); }

QString TimerCard::countdownText() const { return qt(timer_.state().countdown(timer_.date())); }

bool TimerCard::showsMinutesEditor() const { return timerShowsMinutesEditor(timer_.state()); }

double TimerCard::fillProgress() const { return timer_.state().progress(timer_.date()); }

// Hands the typed text to setMinutes and then writes the stored minutes back, so the field shows
// what was accepted and not what was typed. Outside the ready state it does nothing, so text left
// in the hidden field cannot change a timer that is running or paused.
void TimerCard::commitMinutes() {
    if (timer_.state().runState != CountdownRunState::ready) return;
    const std::string typed = field_->text().toStdString();
    timer_.updateSettings([&typed](CountdownTimerSettings& settings) { settings.setMinutes(typed); });
    field_->setText(QString::number(timer_.state().settings.minutes));
}

// Clearing the focus normally ends the editing through focusChanged. The direct call covers a
// field that no longer has the focus while editing still counts as open; when both happen,
// setEditing ignores the second.
void TimerCard::endEditing() {
    if (field_->hasFocus()) field_->clearFocus();
    setEditing(false);
}

// Several paths report the same end of editing, so a repeated value returns early: the keyboard is
// given back and the callback runs once per real change. The flag is set first, so a call coming
// back in from the callback sees the new value.
void TimerCard::setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    if (!editing) returnKeyboardFromField(field_);
    if (onEditingChanged) onEditingChanged(editing);
}

void TimerCard::refresh() {
    const CountdownTimerState& state = timer_.state();
    // The text is replaced only when the stored minutes differ from those last shown. Doing it on
    // each state change would wipe a half-typed entry when, say, a warning option changes.
    if (state.settings.minutes != shownMinutes_) {
        shownMinutes_ = state.settings.minutes;
        field_->setText(QString::number(shownMinutes_));
    }

    const TimerStartPauseLook look = timerStartPauseLook(state);
    CardButton::Look startLook;
    startLook.symbol = cardSymbolFromName(look.symbol);
    startLook.symbolSize = 9;
    startLook.symbolWeight = boldSymbolWeight;
    startLook.spacing = 5;
    startLook.titleSize = 11;
    startLook.background = CardButton::Background::capsule;
    startLook.backgroundOpacity = 0.09;
    startPause_->setLook(startLook);
    startPause_->setText(qt(look.title));
    startPause_->setAccessibleName(qt(look.accessibilityLabel));
    reset_->setEnabled(timerResetEnabled(state));

    warning_->setText(qt(timerWarningButtonTitle(state.settings)));
    warning_->setToolTip(qt(timerWarningButtonHelp(state)));
    warning_->setAccessibleName(warning_->text());

    const bool editor = timerShowsMinutesEditor(state);
    field_->setVisible(editor);
    minus_->setVisible(editor);
    plus_->setVisible(editor);
    if (!editor && field_->hasFocus()) endEditing();
    refreshEditorButtons();
    // Comes after the texts, because the warning button's place depends on its natural width, and
    // before describeCountdown, which reads the new layout.
    relayout();
    // The progress and text that the full repaint below will show; dateMoved compares against them
    // to find what has changed since.
    sweptProgress_ = fillProgress();
    shownCountdown_ = countdownText();
    describeCountdown(editor ? QString() : shownCountdown_);
    update();
}

// An empty text means that the minutes editor is showing, and hides the element from assistive
// tools.
void TimerCard::describeCountdown(const QString& countdown) {
    countdownElement_->setVisible(!countdown.isEmpty());
    countdownElement_->setGeometry(countdownArea());
    countdownElement_->setValue(countdown);
}

QRect TimerCard::countdownArea() const {
    return toQRectF(layout_.countdownFrame).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Compares the new progress and countdown with those last drawn and asks for a repaint of the
// difference alone. The accessible value is updated first, so it stays current for a hidden card
// too.
void TimerCard::dateMoved() {
    const double progress = fillProgress();
    const QString countdown = showsMinutesEditor() ? QString() : countdownText();
    describeCountdown(countdown);
    if (!isVisible()) {
        // Shown again, the card is drawn whole.
        sweptProgress_ = progress;
        shownCountdown_ = countdown;
        return;
    }
    // Dividing by the pixel ratio halves the limit on a display with ratio 2. The lower bound of 1
    // keeps a smaller ratio from raising it.
    const double largest = cardTimedAreaSide / std::max(1.0, devicePixelRatioF());
    const Rect square{0, 0, layout_.side, layout_.side};
    const auto swept =
        timerFillChangeAreas(sweptProgress_, progress, square, corner(), shapeStyle(), sweepMargin, largest);
    sweptProgress_ = progress;
    // No list at all calls for a full repaint. That differs from an empty list, which means that
    // the wedge needs no repaint.
    if (!swept) {
        shownCountdown_ = countdown;
        update();
        return;
    }
    // The wedge's edge and the countdown's line over the corner, asked for
    // at once: one paint and one flush to the display, each area drawn on
    // its own.
    std::vector<QRect> areas;
    for (const Rect& area : *swept) areas.push_back(toQRectF(area).toAlignedRect());
    // The date can move without changing the text; the countdown's area is then left out.
    if (countdown != shownCountdown_) {
        shownCountdown_ = countdown;
        areas.push_back(countdownArea());
    }
    if (!areas.empty()) updateCardAreas(*this, areas);
}

// Judges the steps by the text in the field, not only by the stored minutes, so the buttons follow
// an entry that is not committed yet.
void TimerCard::refreshEditorButtons() {
    const CountdownTimerSettings& settings = timer_.state().settings;
    const std::string typed = field_->text().toStdString();
    minus_->setEnabled(timerMinuteStepEnabled(settings, typed, -1));
    plus_->setEnabled(timerMinuteStepEnabled(settings, typed, 1));
}

// Places the children from the corner's current layout and refits the field's font and ink. It
// runs on each change of the typed text as well as from refresh, so it has to stay cheap and must
// not change that text, which would call it again.
void TimerCard::relayout() {
    layout_ = timerCardLayout(cornerLayout());
    const TimerEditorParts editor = timerEditorParts(layout_);
    minus_->setGeometry(toQRectF(editor.minus).toRect());
    plus_->setGeometry(toQRectF(editor.plus).toRect());
    const QRectF field = toQRectF(editor.field);
    field_->setGeometry(field.toRect());
    // An empty field shows its placeholder, so that is the text the font has to fit.
    const QString typed = field_->text().isEmpty() ? field_->placeholderText() : field_->text();
    field_->setFont(fittedFont(
        cardFont(timerMinuteFieldFontSize(field_->text().toStdString()), QFont::Medium, CardFontDesign::rounded), typed,
        field.width() - 4, 0.7));
    const QColor ink = primary();
    const QString style =
        QStringLiteral("QLineEdit { background: transparent; border: none; color: rgba(%1,%2,%3,%4); }")
            .arg(ink.red())
            .arg(ink.green())
            .arg(ink.blue())
            .arg(ink.alphaF());
    // Setting a style sheet makes Qt work out the widget's style again, so it is skipped while the
    // ink stays the same.
    if (field_->styleSheet() != style) field_->setStyleSheet(style);

    warning_->setGeometry(toQRectF(timerWarningButtonRect(layout_, warning_->naturalWidth())).toAlignedRect());
    const TimerControlsRow row = timerControlsRow(layout_);
    reset_->setGeometry(toQRectF(row.reset).toRect());
    startPause_->setGeometry(toQRectF(row.startPause).toRect());
    menu_->setGeometry(toQRectF(row.menu).toRect());
}

// Later drawing covers earlier drawing: the wedge lies under the minute marks, and the texts come
// last. Exactly one of countdown and minutes editor is painted, by the same test that refresh uses
// to show or hide the child widgets.
void TimerCard::paintContent(QPainter& painter) {
    const CountdownTimerState& state = timer_.state();
    const Rect square{0, 0, layout_.side, layout_.side};
    const Qt::Alignment outer = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;

    // The red wedge of time passed.
    QPolygonF wedge;
    // The square, corner and shape style have to match those dateMoved passes to
    // timerFillChangeAreas, or the repainted areas would miss the wedge's real edge.
    for (const Point& point : timerFillOutline(fillProgress(), square, corner(), shapeStyle()))
        wedge << QPointF(point.x, point.y);
    if (!wedge.isEmpty()) {
        QPainterPath fill;
        fill.addPolygon(wedge);
        fill.closeSubpath();
        // Band by band in a timed repaint's small area: its moving edge alone
        // is enough spans for the raster engine's thread pool.
        fillInBands(painter, fill, timerFillColor(isDark()), paintArea());
    }

    // One tick per minute, a light halo under a dark line.
    const TimerMarkWidths widths = timerMarkWidths(state.settings.minutes);
    QPen halo(QColor::fromRgbF(1, 1, 1, 0.38F), widths.halo, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    QPen line(QColor::fromRgbF(0, 0, 0, 0.85F), widths.line, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    halo.setMiterLimit(10);
    line.setMiterLimit(10);
    const auto marks = timerMinuteMarks(state.settings.minutes, square, corner(), shapeStyle());
    // All halos are drawn before the first dark line, so where marks stand close together no halo
    // covers a neighbour's line.
    for (const QPen& pen : {halo, line}) {
        painter.setPen(pen);
        for (const TimerMinuteMark& mark : marks)
            painter.drawLine(QPointF(mark.from.x, mark.from.y), QPointF(mark.to.x, mark.to.y));
    }

    // Status word.
    QFont statusFont = cardFont(9, QFont::DemiBold);
    statusFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    painter.setFont(statusFont);
    painter.setPen(secondary());
    painter.drawText(toQRectF(layout_.statusFrame), outer | Qt::AlignVCenter | Qt::TextSingleLine, statusText());

    if (!showsMinutesEditor()) {
        const QString countdown = countdownText();
        const QRectF frame = toQRectF(layout_.countdownFrame);
        painter.setFont(fittedFont(cardFont(timerCountdownFontSize(state), QFont::Medium, CardFontDesign::rounded),
                                   countdown, frame.width(), 0.7));
        painter.setPen(primary());
        painter.drawText(frame, outer | Qt::AlignVCenter | Qt::TextSingleLine, countdown);
        return;
    }

    // The minutes editor's field background and unit; the field draws the digits.
    const TimerEditorParts editor = timerEditorParts(layout_);
    painter.setPen(Qt::NoPen);
    // The background is stronger while the field has the focus; the focusChanged handler asks for
    // the repaint that makes this visible.
    painter.setBrush(primary(field_->hasFocus() ? 0.08 : 0.025));
    painter.drawRoundedRect(toQRectF(editor.field), 6, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(cardFont(9, QFont::Normal));
    painter.setPen(secondary());
    painter.drawText(toQRectF(editor.unit), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("min"));
}

// The popover is built on first use and then kept, hidden between openings. Its options are
// refreshed and its place is worked out on each opening, since settings and the button's position
// may have changed meanwhile.
void TimerCard::toggleWarningOptions() {
    if (showsWarningOptions()) {
        popover_->hide();
        return;
    }
    if (!popover_) {
        popover_ = newCardPopover<QFrame>(this, Qt::Popup);
        popover_->setAttribute(Qt::WA_NoMouseReplay);  // a press on the button closes it without reopening
        popover_->setObjectName(QStringLiteral("timerWarningPopover"));
        auto* stack = new QVBoxLayout(popover_);
        stack->setContentsMargins(16, 16, 16, 16);
        options_ = new TimerWarningOptions(timer_, popover_);
        stack->addWidget(options_);
        popover_->setFixedWidth(260);
        // The switch shows or hides the minutes row: the open popover grows
        // or shrinks with it instead of squeezing the note.
        connect(options_, &TimerWarningOptions::rowsChanged, this, [this] {
            if (showsWarningOptions()) placeWarningOptions();
        });
    }
    // Set on each opening and not just at creation, so the kit's current colours are used.
    popover_->setStyleSheet(
        QStringLiteral("QFrame#timerWarningPopover { background: %1; border: 1px solid %2; "
                       "border-radius: 10px; }")
            .arg(kitColor(SettingsColor::windowBackground).name(), kitColor(SettingsColor::cardBorder).name()));
    options_->refresh();
    placeWarningOptions();
    popover_->show();
}

// Sizes the popover first and then places it, as its position depends on its size. It runs before
// each showing and again when rows change while it is open.
void TimerCard::placeWarningOptions() {
    // A row shown or hidden just now has only asked for a new layout: both
    // layouts are brought up to date before the popover takes their size.
    for (QLayout* layout : {options_->layout(), popover_->layout()}) {
        layout->invalidate();
        layout->activate();
    }
    // Its height is the one for the width it has: the note wraps at that
    // width, not at the wider one it would prefer (which adjustSize takes),
    // and with some fonts needs a line more there.
    const int width = popover_->width();
    const int height = popover_->heightForWidth(width);
    // heightForWidth gives -1 when the layout's height does not depend on its width; the size hint
    // is used then.
    popover_->resize(width, height > 0 ? height : popover_->sizeHint().height());

    // Above the button: the corner sits at the bottom of the screen.
    const QRect button = globalRect(warning_, warning_->rect());
    const QPoint top(button.center().x(), button.top());
    // Centred on the button with a gap of 6. For a button centred at 400 with its top at 700, a
    // popover 260 wide and 200 high goes to 270, 494.
    QPoint position(top.x() - popover_->width() / 2, top.y() - popover_->height() - 6);
    if (const QRect available = cardPopoverScreenArea(button); available.isValid()) {
        // The inner max keeps the upper limit from falling below the lower one when the popover is
        // wider than the area, which std::clamp does not allow.
        position.setX(std::clamp(position.x(), available.left(),
                                 std::max(available.left(), available.right() - popover_->width())));
        // Without room above, it goes below the button with the same gap. QRect::bottom is the
        // last row inside, hence the extra 1: a button with bottom 23 gives 30.
        if (position.y() < available.top()) position.setY(button.bottom() + 1 + 6);
        position.setY(std::clamp(position.y(), available.top(),
                                 std::max(available.top(), available.bottom() + 1 - popover_->height())));
    }
    popover_->move(position);
}

// The card opens with the stored minutes, whatever text the field held before.
void TimerCard::showEvent(QShowEvent* event) {
    CornerCardWidget::showEvent(event);
    shownMinutes_ = timer_.state().settings.minutes;
    field_->setText(QString::number(shownMinutes_));
}

// The popover is a window of its own and is closed along with the card. A typed entry is committed
// before editing ends, so hiding the card keeps it, unlike Escape.
void TimerCard::hideEvent(QHideEvent* event) {
    CornerCardWidget::hideEvent(event);
    if (popover_) popover_->hide();
    commitMinutes();
    setEditing(false);
}

}  // namespace perchlight
