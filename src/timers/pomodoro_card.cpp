#include "timers/pomodoro_card.h"
#include "platform/qt_text.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_style.h"
#include "platform/corner_drawing.h"
#include "platform/progress_stretch.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_texts.h"
#include "timers/timer_colors.h"

namespace perchlight {

namespace {

QFont titleFont() {
    QFont font = cardFont(9, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

QFont todayFont() { return cardFont(9, QFont::Normal); }

constexpr double glowWidth = 3.4;

CardButton::Look symbolLook(CardSymbol symbol, double size) {
    CardButton::Look look;
    look.symbol = symbol;
    look.symbolSize = size;
    return look;
}

}  // namespace

PomodoroCard::PomodoroCard(PomodoroService& service, QWidget* parent)
    : CornerCardWidget(pomodoroTint(), true, parent),
      service_(service),
      restart_(new CardButton(this)),
      startPause_(new CardButton(this)),
      skip_(new CardButton(this)),
      menu_(makeMenuButton(QStringLiteral("Pomodoro options"))),
      redraw_(new QTimer(this)),
      progressElement_(new CardAccessibleElement(QAccessible::ProgressBar, this)),
      badgeElement_(new CardAccessibleElement(QAccessible::StaticText, this)),
      timeElement_(new CardAccessibleElement(QAccessible::StaticText, this)) {
    setAccessibleName(QStringLiteral("Pomodoro"));
    progressElement_->setLabel(QStringLiteral("Timer progress"));
    timeElement_->setLabel(QStringLiteral("Time remaining"));
    restart_->setLook(symbolLook(CardSymbol::restart, 11));
    restart_->setToolTip(QStringLiteral("Restart this phase"));
    restart_->setAccessibleName(QStringLiteral("Restart timer"));
    skip_->setLook(symbolLook(CardSymbol::forwardEnd, 11));
    skip_->setToolTip(QStringLiteral("Skip this phase"));
    skip_->setAccessibleName(QStringLiteral("Skip phase"));

    connect(restart_, &QAbstractButton::clicked, this, [this] { service_.restartPhase(); });
    connect(startPause_, &QAbstractButton::clicked, this, [this] { service_.startOrPause(); });
    connect(skip_, &QAbstractButton::clicked, this, [this] { service_.skipPhase(); });
    connect(&service_, &PomodoroService::stateChanged, this, &PomodoroCard::refresh);

    redraw_->setSingleShot(true);
    redraw_->setTimerType(Qt::CoarseTimer);
    connect(redraw_, &QTimer::timeout, this, &PomodoroCard::redraw);
    relayout();
    refresh();
}

int PomodoroCard::redrawInterval() const { return pomodoroRedrawSeconds(service_.state()) * 1000; }

bool PomodoroCard::isRedrawScheduled() const { return redraw_->isActive(); }

void PomodoroCard::showEvent(QShowEvent* event) {
    CornerCardWidget::showEvent(event);
    lineProgress_ = phaseProgress();
    relayout();
    scheduleRedraw();
}

void PomodoroCard::hideEvent(QHideEvent* event) {
    CornerCardWidget::hideEvent(event);
    redraw_->stop();
    steps_.clear();
}

void PomodoroCard::scheduleRedraw() {
    if (!isVisible()) return;
    int delay = redrawInterval();
    if (service_.state().isRunning()) {
        // The shown seconds are rounded up, so they change as the time left
        // passes a whole second: redraw just after that moment.
        const double remaining = service_.state().remaining(service_.now());
        const double fraction = remaining - std::floor(remaining);
        delay = static_cast<int>(std::lround((fraction > 0.001 ? fraction : 1.0) * 1000)) + 15;
    }
    redraw_->start(delay);
}

// A timed redraw repaints the time label, then the moved end of the progress
// line once the label is drawn. In the corner's scene the card is one item
// whose updates, handed on together, merge into their bounding box: the
// label and the line's end would make most of the card, drawn through an
// offscreen picture tall enough for the raster engine to wake its thread
// pool. Each small area alone stays on the main thread.
void PomodoroCard::redraw() {
    steps_.forgetAwaitedPaint();
    steps_.queue(timeLabelStep, [this] { return runStep(timeLabelStep); });
    steps_.queue(progressLineStep, [this] { return runStep(progressLineStep); });
    steps_.run();
    describeDrawnParts();
    scheduleRedraw();
}

void PomodoroCard::describeDrawnParts() {
    const PomodoroState& state = service_.state();
    const double side = layout_.side;
    progressElement_->setGeometry(
        CornerProgressEdge{corner(), shapeStyle(), 0}.path(QRectF(0, 0, side, side)).boundingRect().toAlignedRect());
    progressElement_->setValue(qt(pomodoroProgressAccessibilityValue(state, service_.now())));
    const QFontMetricsF badgeMetrics(cardFont(8, QFont::DemiBold, CardFontDesign::rounded));
    const QString badge = badgeText();
    badgeElement_->setGeometry(
        toQRectF(pomodoroBadgeRect(layout_, {badgeMetrics.horizontalAdvance(badge), badgeMetrics.height()}))
            .toAlignedRect());
    badgeElement_->setLabel(qt(pomodoroSessionBadgeAccessibilityLabel(state)));
    timeElement_->setGeometry(timeLabelArea());
    timeElement_->setValue(timeText());
}

bool PomodoroCard::runStep(RedrawStep step) {
    switch (step) {
    case timeLabelStep:
        if (todayText() != shownToday_) {
            // A new day or a completed session: the count's width moves
            // the controls row, a rare change drawn whole.
            relayout();
            update();
            return true;
        }
        if (timeText() == shownTime_) return false;
        update(timeLabelArea());
        return true;
    case progressLineStep: {
        const double before = lineProgress_;
        lineProgress_ = phaseProgress();
        if (lineProgress_ == before) return false;
        const QRectF square(0, 0, layout_.side, layout_.side);
        update(progressStretchArea(CornerProgressEdge{corner(), shapeStyle(), 0}, square, before, lineProgress_,
                                   glowWidth / 2 + 3));
        return false;  // the last step: nothing waits for its paint
    }
    }
    return false;
}

void PomodoroCard::refresh() {
    const PomodoroState& state = service_.state();
    const StartPauseButtonLook look = pomodoroStartPauseLook(state);
    CardButton::Look buttonLook;
    buttonLook.symbol = cardSymbolFromName(look.symbol);
    buttonLook.symbolSize = 12;
    buttonLook.symbolWeight = boldSymbolWeight;
    buttonLook.symbolOffsetX = state.isRunning() ? 0 : 1;
    buttonLook.background = CardButton::Background::circle;
    buttonLook.backgroundOpacity = 0.065;
    startPause_->setLook(buttonLook);
    startPause_->setHelp(qt(look.tooltip));
    lineProgress_ = phaseProgress();
    relayout();
    scheduleRedraw();
    update();
}

void PomodoroCard::relayout() {
    layout_ = pomodoroCardLayout(cornerLayout());
    const double todayWidth = std::ceil(QFontMetricsF(todayFont()).horizontalAdvance(todayText()));
    const PomodoroControlsRow row = pomodoroControlsRow(layout_, todayWidth);
    shownToday_ = todayText();
    restart_->setGeometry(toQRectF(row.restart).toRect());
    startPause_->setGeometry(toQRectF(row.startPause).toRect());
    skip_->setGeometry(toQRectF(row.skip).toRect());
    menu_->setGeometry(toQRectF(row.menu).toRect());
    describeDrawnParts();
}

QString PomodoroCard::titleText() const { return qt(pomodoroPhaseTitle(service_.state().phase)); }

QString PomodoroCard::timeText() const { return qt(minutesSecondsText(service_.state().remaining(service_.now()))); }

QString PomodoroCard::hintText() const { return qt(pomodoroTaskOrHint(service_.state())); }

QString PomodoroCard::badgeText() const { return qt(pomodoroSessionBadge(service_.state())); }

QString PomodoroCard::todayText() const {
    return qt(pomodoroTodayText(service_.state(), service_.now(), service_.calendar()));
}

double PomodoroCard::phaseProgress() const { return service_.state().progress(service_.now()); }

QRect PomodoroCard::timeLabelArea() const { return toQRectF(layout_.timeFrame).toAlignedRect(); }

void PomodoroCard::paintEvent(QPaintEvent* event) {
    paintRegion_ = event->region();
    CornerCardWidget::paintEvent(event);
    steps_.painted();  // the redraw's next area goes out once this one is drawn
}

void PomodoroCard::paintContent(QPainter& painter) {
    const QRectF square(0, 0, layout_.side, layout_.side);
    const Qt::Alignment outer = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
    const CornerProgressEdge edge{corner(), shapeStyle(), 0};

    // The phase's progress along the inner edge: a faint track, then a white
    // line with a soft red glow. A timed redraw's few pixels of the line are
    // stroked in small tiles: even clipped to them, an antialiased stroke can
    // be enough spans for the raster engine to wake its thread pool.
    const QRect area = paintRegion_.boundingRect();
    QPen track(primary(0.08), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    track.setMiterLimit(10);
    strokeInTiles(painter, edge.path(square), track, area);
    if (lineProgress_ > 0) {
        const QPainterPath fill = edge.path(square, 0, lineProgress_);
        QColor glow = pomodoroTint();
        glow.setAlphaF(0.45F);
        strokeInTiles(painter, fill, QPen(glow, glowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), area);
        strokeInTiles(painter, fill, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), area);
    }

    // Session badge.
    const QFont badgeFont = cardFont(8, QFont::DemiBold, CardFontDesign::rounded);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QString badge = badgeText();
    const Rect pill = pomodoroBadgeRect(layout_, {badgeMetrics.horizontalAdvance(badge), badgeMetrics.height()});
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(0.06));
    painter.drawRoundedRect(toQRectF(pill), pill.height / 2, pill.height / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(badgeFont);
    painter.setPen(primary());
    painter.drawText(toQRectF(pill), Qt::AlignCenter, badge);

    // Phase title.
    painter.setFont(titleFont());
    painter.setPen(pomodoroTint());
    painter.drawText(toQRectF(layout_.titleFrame), outer | Qt::AlignVCenter | Qt::TextSingleLine, titleText());

    // Time left.
    const QString time = timeText();
    if ((paintRegion_ & timeLabelArea()) == QRegion(timeLabelArea())) shownTime_ = time;
    const QRectF timeFrame = toQRectF(layout_.timeFrame);
    painter.setFont(fittedFont(cardFont(28, QFont::Medium, CardFontDesign::rounded), time, timeFrame.width(), 0.75));
    painter.setPen(primary());
    painter.drawText(timeFrame, outer | Qt::AlignVCenter | Qt::TextSingleLine, time);

    // Task or hint.
    const QRectF hintFrame = toQRectF(layout_.hintFrame);
    const QFont hintFont = cardFont(11, QFont::Normal);
    painter.setFont(hintFont);
    painter.setPen(secondary());
    const QString hint = QFontMetricsF(hintFont).elidedText(hintText(), Qt::ElideRight, hintFrame.width());
    painter.drawText(hintFrame, outer | Qt::AlignVCenter | Qt::TextSingleLine, hint);

    // Today's count, at the end of the controls row.
    const QString today = todayText();
    const double todayWidth = std::ceil(QFontMetricsF(todayFont()).horizontalAdvance(today));
    const PomodoroControlsRow row = pomodoroControlsRow(layout_, todayWidth);
    painter.setFont(todayFont());
    painter.setPen(secondary());
    painter.drawText(toQRectF(row.today).adjusted(0, -2, 1, 2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     today);
}

}  // namespace perchlight
