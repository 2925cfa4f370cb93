/*
 * Shows the media player as a square corner card, with its buttons, status line, time label,
 * progress view and menu. setValues takes in the owner's state, relayout turns it into geometry,
 * and the button painters and paintEvent read it when they draw; user input goes back out through
 * the optional callbacks in actions_. While the card is visible, one timer advances date_, the
 * moment that both the time label and the progress line are drawn for. Each timed redraw is split
 * into small steps queued in steps_, and paintEvent reports back when one has been drawn. A change
 * to anything the time label depends on needs a relayout, because the label's width shapes the
 * control row.
 */
#include "media/player_card.h"
#include "cards/corner_menu.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include "cards/card_button.h"
#include "cards/card_style.h"
#include "cards/card_symbols.h"
#include "cards/literal_text.h"
#include "media/media_card_texts.h"
#include "media/media_progress_view.h"
#include "cards/card_backdrop.h"
#include "platform/corner_drawing.h"
#include "platform/player_background.h"

namespace perchlight {

namespace {

// Both constants scale a colour's strength, where 1 is the full symbol colour.
constexpr double disabledOpacity = 0.3;
constexpr double pressedOpacity = 0.6;

QString qText(const std::string& text) { return QString::fromStdString(text); }
std::string stdText(const QString& text) { return text.toStdString(); }

// How strongly a button's symbol shows for its state.
double buttonOpacity(const CardButton& button) {
    // Disabled is tested first, so a disabled button shows at 0.3 whatever its pressed state.
    if (!button.isEnabled()) return disabledOpacity;
    return button.isDown() ? pressedOpacity : 1;
}

// Built once, on first use. trailingSize measures with this font and paintEvent draws with it, so
// the label's box and its text stay in step.
const QFont& timeFont() {
    static const QFont font = cardFont(9, QFont::Medium, CardFontDesign::monospaced);
    return font;
}

// Used both for measuring in sourceFont and for drawing in the source painter. If the two
// differed, the measured width would no longer fit the drawn label.
constexpr double sourceLetterSpacing = 0.8;

QFont sourceFont() {
    QFont font = cardFont(8, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, sourceLetterSpacing);
    return font;
}

}  // namespace

// Builds the child widgets once; later changes only move, enable or repaint them. The four refresh
// calls at the end touch the buttons, progress_ and frames_, so they must stay after all of those
// exist.
PlayerCard::PlayerCard(QWidget* parent) : QWidget(parent), clock_(systemWallClock()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Now Playing"));
    date_ = clock_();

    // The card is each button's parent and deletes it, so the members can be plain pointers.
    const auto makeButton = [this](const char* name) {
        auto* button = new CardButton(this);
        button->setObjectName(QString::fromUtf8(name));
        button->setCursor(Qt::ArrowCursor);
        return button;
    };
    badge_ = makeButton("playerBadge");
    badge_->setHitShape(CardButton::HitShape::capsule);
    badge_->setHelp(QString::fromUtf8(MediaCardText::badgeHelp));
    sourceButton_ = makeButton("sourceButton");
    titleButton_ = makeButton("titleButton");
    previous_ = makeButton("previousButton");
    previous_->setHelp(QString::fromUtf8(MediaCardText::previousTrack));
    previous_->setAccessibleName(QString::fromUtf8(MediaCardText::previousTrack));
    playPause_ = makeButton("playPauseButton");
    playPause_->setHitShape(CardButton::HitShape::circle);
    next_ = makeButton("nextButton");
    next_->setHelp(QString::fromUtf8(MediaCardText::nextTrack));
    next_->setAccessibleName(QString::fromUtf8(MediaCardText::nextTrack));
    closeTab_ = makeButton("closeTabButton");
    closeTab_->setHelp(QString::fromUtf8(MediaCardText::closeChromeTabHelp));
    closeTab_->setAccessibleName(QString::fromUtf8(MediaCardText::closeChromeTab));
    options_ = makeButton("optionsButton");
    options_->setHelp(QString::fromUtf8(MediaCardText::playerOptions));
    options_->setAccessibleName(QString::fromUtf8(MediaCardText::playerOptions));
    errorButton_ = makeButton("errorButton");

    // The callback is looked up at the click rather than now, so actions_ may be filled or
    // replaced later, and an empty entry makes the click do nothing.
    connect(badge_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onBrowse) actions_.onBrowse(1);
    });
    const auto openSource = [this] {
        if (actions_.onOpenSource) actions_.onOpenSource();
    };
    connect(sourceButton_, &QAbstractButton::clicked, this, openSource);
    connect(titleButton_, &QAbstractButton::clicked, this, openSource);
    // Returns a slot that holds its own copy of the command, because this parameter is gone by the
    // time a button is clicked.
    const auto control = [this](MediaCommand command) {
        return [this, command] {
            if (actions_.onControl) actions_.onControl(command);
        };
    };
    connect(previous_, &QAbstractButton::clicked, this, control(MediaCommand::previous));
    connect(playPause_, &QAbstractButton::clicked, this, control(MediaCommand::togglePlayPause));
    connect(next_, &QAbstractButton::clicked, this, control(MediaCommand::next));
    connect(closeTab_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onCloseChromeTab) actions_.onCloseChromeTab();
    });
    connect(errorButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onControlHelp) actions_.onControlHelp();
    });
    // Connected to pressed, not clicked, so the menu opens as the mouse goes down.
    connect(options_, &QAbstractButton::pressed, this, &PlayerCard::showOptionsMenu);

    badge_->setPainter([this](QPainter& painter, const CardButton& button) {
        // The half-point inset keeps the one-point outline inside the button. A 40 by 16 button
        // gives an area of 39 by 15 and a radius of 7.5, which rounds the ends fully.
        const QRectF area = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = area.height() / 2;
        const bool dark = values_.dark;
        const double level = dark ? 0.22 : 0.96;
        painter.setPen(QPen(cardPrimary(dark, 0.08), 1));
        painter.setBrush(
            QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level)));
        painter.drawRoundedRect(area, radius, radius);
        painter.setPen(dark ? QColor(255, 255, 255) : QColor::fromRgbF(0, 0, 0, 0.8F));
        painter.setFont(cardFont(8, QFont::DemiBold, CardFontDesign::rounded));
        painter.drawText(button.rect(), Qt::AlignCenter,
                         qText(playerBadgeText(values_.playerIndex, values_.playerCount)));
    });

    // Lays out the bars, a gap and the label as one block, at the left edge or, on trailing
    // layouts, against the right one. With a bar frame of 12, a button 100 wide leaves 83 for the
    // label; a label of 50 makes the block 67 wide and starts it at 33.
    sourceButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        const QColor color = fadedColor(cardSecondary(values_.dark), button.isDown() ? pressedOpacity : 1);
        const QFont font = sourceFont();
        const QString label = qText(playerSourceLabel(stdText(values_.source)));
        const double gap = 5;
        const double available = button.width() - equalizerFrameSide - gap;
        const double textWidth = std::min(QFontMetricsF(font).horizontalAdvance(label), available);
        const double total = equalizerFrameSide + gap + textWidth;
        const double left = layout_.alignsTrailing ? button.width() - total : 0;
        const double midY = button.height() / 2.0;

        // An unknown playing state counts as not playing. Reduced motion passes a constant time,
        // so the heights stay the same from one paint to the next.
        const auto heights = equalizerBarHeights(values_.snapshot.playing.value_or(false),
                                                 values_.reduceMotion ? 0 : clock_().sinceReference);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Three bars and the two gaps between them, centred in the square frame.
        const double barsWidth = 3 * equalizerBarWidth + 2 * equalizerBarSpacing;
        double x = left + (equalizerFrameSide - barsWidth) / 2;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            const double height = heights[i];  // with reduced motion: one still frame
            painter.drawRoundedRect(QRectF(x, midY - height / 2, equalizerBarWidth, height), 1, 1);
            x += equalizerBarWidth + equalizerBarSpacing;
        }
        painter.setPen(color);
        // The font passed here has no letter spacing of its own; the spacing travels as the last
        // argument.
        drawTextLine(painter, QRectF(left + equalizerFrameSide + gap, 0, textWidth + 1, button.height()), label,
                     cardFont(8, QFont::DemiBold), Qt::AlignLeft, sourceLetterSpacing);
    });

    titleButton_->setPainter([this](QPainter& painter, const CardButton& button) {
        painter.setPen(cardPrimary(values_.dark, button.isDown() ? pressedOpacity : 1));
        drawTextBlock(painter, button.rect(), qText(playerTitleText(values_.snapshot)),
                      cardFont(14, QFont::DemiBold, CardFontDesign::rounded),
                      layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft, 2);
    });

    // Symbol and size are copied into the painter, which outlives this constructor. Colour and
    // opacity are worked out at each paint, so a theme or state change needs only an update of the
    // button.
    const auto symbolPainter = [this](CardSymbol symbol, double size) {
        return [this, symbol, size](QPainter& painter, const CardButton& button) {
            paintCardSymbol(painter, symbol, QRectF(button.rect()).center(), size,
                            cardPrimary(values_.dark, buttonOpacity(button)));
        };
    };
    previous_->setPainter(symbolPainter(CardSymbol::backwardEnd, 11));
    next_->setPainter(symbolPainter(CardSymbol::forwardEnd, 11));
    options_->setPainter(symbolPainter(CardSymbol::ellipsis, 13));
    playPause_->setPainter([this](QPainter& painter, const CardButton& button) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(cardPrimary(values_.dark, 0.065));
        painter.drawEllipse(QRectF(button.rect()));
        const bool playing = values_.snapshot.playing.value_or(false);
        // The play triangle sits a point to the right to look centred.
        const QPointF centre = QRectF(button.rect()).center() + QPointF(playing ? 0 : 1, 0);
        paintCardSymbol(painter, playing ? CardSymbol::pause : CardSymbol::play, centre, 12,
                        cardPrimary(values_.dark, buttonOpacity(button)));
    });
    closeTab_->setPainter([this](QPainter& painter, const CardButton& button) {
        paintCardSymbol(painter, CardSymbol::xmark, QRectF(button.rect()).center(), 10,
                        fadedColor(cardSecondary(values_.dark), buttonOpacity(button)));
    });
    errorButton_->setPainter([](QPainter& painter, const CardButton& button) {
        paintCardSymbol(painter, CardSymbol::exclamationCircle, QRectF(button.rect()).center(), 10,
                        fadedColor(attentionColor(), buttonOpacity(button)));
    });

    progress_ = new MediaProgressView(this);
    progress_->setClock(clock_);
    progress_->onSeek = [this](double position, const PlaybackSnapshot& track) {
        if (actions_.onSeek) actions_.onSeek(position, track);
    };
    progress_->onPreview = [card = QPointer<PlayerCard>(this)](std::optional<double> position) {
        if (card) card->previewChanged(position);
    };

    frames_ = new QTimer(this);
    frames_->setTimerType(Qt::PreciseTimer);  // the bars' frames keep their minimum interval
    connect(frames_, &QTimer::timeout, this, &PlayerCard::frame);

    // Runs from 0 to 1. The value is the new line's opacity, and one minus it is the opacity of
    // the line being replaced.
    lineTransition_ = new QVariantAnimation(this);
    lineTransition_->setStartValue(0.0);
    lineTransition_->setEndValue(1.0);
    lineTransition_->setEasingCurve(QEasingCurve::OutCubic);
    connect(lineTransition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        lineProgress_ = value.toDouble();
        // Repaints only the status line's strip, with a margin of four points on each side,
        // instead of the whole card at every animation step.
        update(toQRectF(layout_.subtitleFrame).toAlignedRect().adjusted(-4, -4, 4, 4));
    });
    // Reached only when the animation runs to its end. A stop() does not emit finished, so
    // setValues can stop a running fade without losing the outgoing line it has just stored.
    connect(lineTransition_, &QVariantAnimation::finished, this, [this] { previousLine_.reset(); });

    relayout();
    refreshButtons();
    refreshProgress();
    refreshTimers();
}

PlayerCard::~PlayerCard() {
    // A card replaced in the middle of a scrub still ends the scrub for its owner.
    if (scrubPosition_ && actions_.onScrubbing) {
        // The call is queued on the application with a copy of the callback, because the card no
        // longer exists when the event loop delivers it.
        QMetaObject::invokeMethod(
            qApp, [callback = actions_.onScrubbing] { callback(false); }, Qt::QueuedConnection);
    }
}

// All states without a player ID share one identity, so going from one of them to another does not
// count as a change of player.
QString PlayerCard::identity() const { return qText(values_.snapshot.playerID().value_or("empty")); }

void PlayerCard::setClock(WallClock clock) {
    clock_ = std::move(clock);
    // The progress view holds its own clock, which has to be the same one or its line would drift
    // away from the time label.
    progress_->setClock(clock_);
    date_ = clock_();
    refreshProgress();
    update();
}

namespace {

// Players report their position again and again while they play; such a
// report changes only the time label and the progress line.
bool onlyPositionMoved(const PlayerCardValues& before, const PlayerCardValues& after) {
    // Copies the three timing fields over and compares the rest through the type's own equality. A
    // report that moves only the elapsed time from 10 to 11 seconds gives true; one that also
    // changes the playing state gives false.
    PlayerCardValues moved = before;
    moved.snapshot.elapsedTimeMicros = after.snapshot.elapsedTimeMicros;
    moved.snapshot.timestampEpochMicros = after.snapshot.timestampEpochMicros;
    moved.snapshot.durationMicros = after.snapshot.durationMicros;  // streams revise it as they go
    return moved == after;
}

}  // namespace

// Takes one of three paths: nothing for equal values, a tick for a mere position report, or a full
// refresh. Both short paths require a running timer, so a card whose redraws are stopped goes
// through the full refresh even for equal values.
void PlayerCard::setValues(const PlayerCardValues& values) {
    if (values == values_ && frames_->isActive()) return;
    if (frames_->isActive() && onlyPositionMoved(values_, values)) {
        values_ = values;
        tick();
        return;
    }
    // Both comparisons need the old values, so they are made before values_ is overwritten.
    const QString oldIdentity = identity();
    const bool snapshotChanged = !(values.snapshot == values_.snapshot);
    values_ = values;
    if (identity() != oldIdentity && scrubPosition_) {
        // Another player: the scrub of the old one is over.
        scrubPosition_.reset();
        if (actions_.onScrubbing) actions_.onScrubbing(false);
    }

    // Feedback takes the subtitle's place while it is present. The flag belongs to the comparison,
    // so the same text still counts as a new line when it changes from one kind to the other.
    LineContent line{
        values_.feedback.has_value(),
        values_.feedback ? *values_.feedback : qText(playerSubtitleText(values_.snapshot, stdText(values_.source)))};
    if (!(line == line_)) {
        // Only a change that involves feedback fades. Going from one track's subtitle to the next
        // gives false for both tests and swaps at once; feedback appearing, changing or leaving
        // gives true.
        const bool animate = line.feedback != line_.feedback || line.feedback;
        previousLine_ = line_;
        line_ = line;
        if (animate && isVisible()) {
            lineTransition_->stop();
            lineTransition_->setDuration(values_.reduceMotion ? 100 : 200);
            lineProgress_ = 0;
            lineTransition_->start();
        } else {
            // Dropping the old line makes paintEvent draw the new one at full opacity straight
            // away.
            previousLine_.reset();
            lineProgress_ = 1;
        }
    }

    // Must come before relayout, whose time label width depends on date_. A change of theme or
    // corner alone keeps the moment already shown.
    if (snapshotChanged) date_ = clock_();
    relayout();
    refreshButtons();
    refreshProgress();
    refreshTimers();
    update();
}

// Converts seconds to the timer's milliseconds, so an interval of 1 becomes 1000.
int PlayerCard::timelineInterval() const {
    return static_cast<int>(playerCardControls(values_.snapshot, values_.commandsBusy).timelineInterval * 1000);
}

bool PlayerCard::equalizerAnimates() const { return values_.snapshot.playing.value_or(false) && !values_.reduceMotion; }

bool PlayerCard::redrawsScheduled() const { return frames_->isActive(); }

void PlayerCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What the card shows now, then the timed redraws again.
    date_ = clock_();
    relayout();
    refreshProgress();
    refreshTimers();
}

void PlayerCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The card no longer counts as visible here, so this stops the timer and drops the queued
    // steps.
    refreshTimers();
}

void PlayerCard::refreshTimers() {
    // Nothing is redrawn on a timer while the card is hidden (the corner
    // minimised to its mark, another card shown).
    if (!isVisible()) {
        frames_->stop();
        // Queued steps may be waiting for a paint, and a hidden card receives none.
        steps_.clear();
        return;
    }
    // Redraws are rationed: every second while playing, once a minute otherwise,
    // the bars at most every 0.3 seconds and only while they move.
    const CardFrameRhythm rhythm = cardFrameRhythm(timelineInterval() / 1000.0, equalizerAnimates());
    const int interval = static_cast<int>(std::lround(rhythm.intervalSeconds * 1000));
    // A timer already running at the right interval is left alone. Restarting it on every
    // setValues would put off the next timeout each time, and frequent reports could keep the card
    // from ever ticking.
    if (frames_->interval() != interval || !frames_->isActive()) {
        frame_ = 0;
        frames_->start(interval);
    }
}

// Runs at the faster rhythm the bars may need and does a full tick only when the counter wraps.
// With three frames per tick, frame_ goes 1, 2, 0, and the third timeout also updates the label
// and the line.
void PlayerCard::frame() {
    const CardFrameRhythm rhythm = cardFrameRhythm(timelineInterval() / 1000.0, equalizerAnimates());
    frame_ = (frame_ + 1) % rhythm.framesPerTick;
    steps_.forgetAwaitedPaint();
    // Queued ahead of the steps that tick adds, so the bars come before the label and the line.
    if (equalizerAnimates()) queueStep(equalizerStep);
    if (frame_ == 0) {
        tick();
        return;
    }
    steps_.run();
}

// Also called by setValues for a position report. It leaves frame_ alone, so such a report does
// not shift the timer's own rhythm.
void PlayerCard::tick() {
    date_ = clock_();
    queueStep(timeLabelStep);
    queueStep(progressLineStep);
    steps_.run();
}

void PlayerCard::queueStep(FrameStep step) {
    steps_.queue(step, [this, step] { return runStep(step); });
}

// Returns true when the step has asked for a repaint that the next step should wait for, and false
// when the queue can go straight on.
bool PlayerCard::runStep(FrameStep step) {
    switch (step) {
    case equalizerStep: sourceButton_->update(); return true;
    case timeLabelStep: {
        // Taken before relayout, because the label's box may move or shrink and the old area is
        // still needed for erasing it.
        const QRect before = timeLabelArea();
        relayout();  // the label's width follows its text
        // Only the label: the buttons beside it are filled circles and
        // symbols, whose antialiased fills the raster engine would hand to
        // its pool. A position report within the second the label shows
        // changes nothing.
        if (timeText() == shownTime_ && timeLabelArea() == before) return false;
        // Covers the old and the new box, so no remains of a wider text stay behind.
        update(QRegion(before) | timeLabelArea());
        return true;
    }
    case progressLineStep: refreshProgress(); return false;  // the last step: nothing waits for its paint
    }
    return false;
}
// Size of the item at the end of the control row. The error button comes first, then the fixed
// width used beside the close button, and only then the measured text, rounded up: 33.2 becomes
// 34.
QSizeF PlayerCard::trailingSize() const {
    if (values_.commandError) return {16, 24};
    if (values_.canCloseChromeTab) return {playerTimeLabelWidthBesideChrome, 12};
    return {std::ceil(QFontMetricsF(timeFont()).horizontalAdvance(timeText())), 12};
}

// Works out all geometry from values_, scrubPosition_ and date_ and moves the children to it.
// Callers that want to repaint the label's old place must read timeLabelArea before calling this.
void PlayerCard::relayout() {
    layout_ = playerCardLayout(values_.corner, values_.shapeStyle, !values_.artwork.isNull(), values_.playerIndex,
                               values_.playerCount);
    const QSizeF trailing = trailingSize();
    row_ =
        controlRowLayout(layout_, values_.shapeStyle, values_.canCloseChromeTab, {trailing.width(), trailing.height()});
    const int side = static_cast<int>(layout_.side);
    setFixedSize(side, side);

    if (layout_.badgeFrame) {
        // Measured with the same font the badge painter uses, so the capsule fits its text.
        const QFontMetricsF metrics(cardFont(8, QFont::DemiBold, CardFontDesign::rounded));
        const QString text = qText(playerBadgeText(values_.playerIndex, values_.playerCount));
        const Rect badge =
            playerBadgeRect(layout_, {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())});
        badge_->setGeometry(toQRectF(badge).toAlignedRect());
    }
    badge_->setVisible(layout_.badgeFrame.has_value());
    // toAlignedRect rounds outward: a frame from 10.4 to 30.2 becomes 10 to 31, so a button is
    // never smaller than its computed frame.
    sourceButton_->setGeometry(toQRectF(layout_.sourceFrame).toAlignedRect());
    titleButton_->setGeometry(toQRectF(layout_.titleFrame).toAlignedRect());
    previous_->setGeometry(toQRectF(row_.previous).toAlignedRect());
    playPause_->setGeometry(toQRectF(row_.playPause).toAlignedRect());
    next_->setGeometry(toQRectF(row_.next).toAlignedRect());
    closeTab_->setVisible(row_.closeTab.has_value());
    if (row_.closeTab) closeTab_->setGeometry(toQRectF(*row_.closeTab).toAlignedRect());
    options_->setGeometry(toQRectF(row_.options).toAlignedRect());
    errorButton_->setVisible(values_.commandError.has_value());
    // The error button takes the time label's place, and paintEvent leaves the label out while
    // there is an error.
    if (values_.commandError) errorButton_->setGeometry(toQRectF(row_.trailing).toAlignedRect());
    // The view covers the whole card from its origin, so card coordinates are also the view's, and
    // event can hand a point to hitsLine without mapping it.
    progress_->setGeometry(0, 0, side, side);
    progress_->raise();
}

void PlayerCard::refreshButtons() {
    const PlayerCardControls controls = playerCardControls(values_.snapshot, values_.commandsBusy);
    previous_->setEnabled(controls.previousEnabled);
    next_->setEnabled(controls.nextEnabled);
    playPause_->setEnabled(controls.playPauseEnabled);
    playPause_->setHelp(qText(controls.playPauseHelp));
    playPause_->setAccessibleName(qText(controls.playPauseLabel));
    // The close button has no disabled state; relayout shows or hides it instead.
    closeTab_->setEnabled(true);

    const std::string source = stdText(values_.source);
    badge_->setAccessibleName(qText(playerBadgeAccessibilityLabel(values_.playerIndex, values_.playerCount)));
    sourceButton_->setHelp(qText(openSourceText(source)));
    sourceButton_->setAccessibleName(qText(playerSourceLabel(source)));
    titleButton_->setHelp(qText(playerTitleHelp(values_.snapshot, source)));
    titleButton_->setAccessibleName(qText(playerTitleText(values_.snapshot)));
    titleButton_->setAccessibleDescription(qText(openSourceText(source)));
    // Without an error the old texts may stay, since relayout hides the button.
    if (values_.commandError) {
        errorButton_->setHelp(*values_.commandError);
        errorButton_->setAccessibleName(qText(commandErrorAccessibilityLabel(stdText(*values_.commandError))));
    }
    // The painters read values_, which the buttons know nothing about, so each one is told to
    // repaint here.
    for (CardButton* button :
         {badge_, sourceButton_, titleButton_, previous_, playPause_, next_, closeTab_, options_, errorButton_})
        button->update();
}

void PlayerCard::refreshProgress() {
    MediaProgressView::Values values;
    values.snapshot = values_.snapshot;
    values.corner = values_.corner;
    values.style = values_.shapeStyle;
    // Passes the card's own date_ rather than a fresh reading, so the line and the time label show
    // the same moment.
    values.date = date_;
    values.enabled = playerCardControls(values_.snapshot, values_.commandsBusy).progressEnabled;
    values.bottomClearance = 0;
    progress_->setDark(values_.dark);
    progress_->setValues(values);
}

// A position means a scrub is under way, and no position means it has ended. The owner hears only
// the changes: 10, 12, then none gives one true and one false.
void PlayerCard::previewChanged(std::optional<double> position) {
    const bool wasScrubbing = scrubPosition_.has_value();
    scrubPosition_ = position;
    if (wasScrubbing != position.has_value() && actions_.onScrubbing) actions_.onScrubbing(position.has_value());
    const QRect before = timeLabelArea();
    relayout();
    update(QRegion(before) | timeLabelArea());
}

QRect PlayerCard::timeLabelArea() const {
    // The label is drawn two points taller than its box.
    return toQRectF(row_.trailing).toAlignedRect().adjusted(-1, -3, 1, 3);
}

// Depends on the snapshot, the scrub position and date_. After a change to any of them the label's
// width may differ, so relayout has to follow.
QString PlayerCard::timeText() const { return qText(playerCardTimeText(values_.snapshot, scrubPosition_, date_)); }

QString PlayerCard::subtitleLineText() const { return line_.text; }

QSize PlayerCard::sizeHint() const { return {static_cast<int>(layout_.side), static_cast<int>(layout_.side)}; }

// Puts the browser entries first and then whatever the owner's filler adds. The callbacks are
// copied into the entries, so an open menu works without reading actions_ again, even if it is
// replaced meanwhile.
void PlayerCard::fillMenu(QMenu& menu) const {
    bool browserItems = false;
    if (values_.canOpenPictureInPicture) {
        QAction* action =
            menu.addAction(QString::fromUtf8(values_.pictureInPictureBusy ? MediaCardText::openingPictureInPicture
                                                                          : MediaCardText::openPictureInPicture));
        // While busy, the entry stays in the menu with its other text but cannot be chosen.
        action->setEnabled(!values_.pictureInPictureBusy);
        const auto callback = actions_.onPictureInPicture;
        QObject::connect(action, &QAction::triggered, &menu, [callback] {
            if (callback) callback();
        });
        browserItems = true;
    }
    if (values_.canCloseChromeTab) {
        QAction* action = menu.addAction(QString::fromUtf8(MediaCardText::closeChromeTab));
        const auto callback = actions_.onCloseChromeTab;
        QObject::connect(action, &QAction::triggered, &menu, [callback] {
            if (callback) callback();
        });
        browserItems = true;
    }
    // Added only below browser entries, so the menu does not begin with a separator.
    if (browserItems) menu.addSeparator();
    if (cornerMenuFiller_) cornerMenuFiller_(menu);
}

void PlayerCard::showOptionsMenu() {
    // The popup takes over the mouse, so the button may not see the release that would end its
    // pressed look.
    options_->setDown(false);
    popupCornerMenu(newCornerMenu(this, values_.dark, [this](QMenu& menu) { fillMenu(menu); }),
                    globalRect(options_, options_->rect()));
}

void PlayerCard::contextMenuEvent(QContextMenuEvent* event) {
    const QRectF square(0, 0, layout_.side, layout_.side);
    // The factor 1.0 turns the integer coordinates into doubles, which the braces require, since
    // they reject a narrowing conversion.
    if (!CornerGeometry::contains({event->pos().x() * 1.0, event->pos().y() * 1.0}, toRect(square), values_.corner,
                                  values_.shapeStyle)) {
        event->ignore();
        return;
    }
    // An empty rectangle at the cursor serves as the anchor, where the options button passes its
    // own outline.
    popupCornerMenu(newCornerMenu(this, values_.dark, [this](QMenu& menu) { fillMenu(menu); }),
                    QRect(event->globalPos(), QSize()));
}

void PlayerCard::mousePressEvent(QMouseEvent* event) {
    // Clicks outside the outline belong to whatever lies below the corner.
    const QPointF point = event->position();
    if (!CornerGeometry::contains({point.x(), point.y()}, {0, 0, layout_.side, layout_.side}, values_.corner,
                                  values_.shapeStyle)) {
        event->ignore();
        return;
    }
    // Accepting keeps a press on the card's free area from travelling on to the parent widget.
    event->accept();
}

// Handles tooltips for the parts that are drawn or shared rather than being buttons: the subtitle,
// unless feedback covers it, and a progress line that cannot be sought.
bool PlayerCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        const QPointF point = help->pos();
        if (!line_.feedback && toQRectF(layout_.subtitleFrame).contains(point)) {
            text = qText(playerSubtitleHelp(values_.snapshot));
        } else if (progress_->hitsLine(point) && !progress_->isSeekable()) {
            text = QString::fromUtf8(MediaCardText::progressUnavailable);
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer the tooltip to the parent widget, although the
            // function still returns true.
            event->ignore();
        } else {
            showLiteralToolTip(help->globalPos(), text, this);  // an artist and album from the player
        }
        return true;
    }
    return QWidget::event(event);
}

// Draws one status line, plain or as a feedback capsule. During a fade paintEvent calls it twice,
// and a fully transparent or empty line costs nothing.
void PlayerCard::paintSubtitleLine(QPainter& painter, bool feedback, const QString& text, double opacity) {
    if (opacity <= 0 || text.isEmpty()) return;
    const QRectF frame = toQRectF(layout_.subtitleFrame);
    const Qt::Alignment side = layout_.alignsTrailing ? Qt::AlignRight : Qt::AlignLeft;
    painter.save();
    painter.setOpacity(opacity);
    if (!feedback) {
        painter.setPen(cardSecondary(values_.dark));
        drawTextLine(painter, frame, text, cardFont(11, QFont::Normal), side);
        painter.restore();
        return;
    }
    const QFont font = cardFont(10, QFont::Medium);
    const QFontMetricsF metrics(font);
    // The 14 points are the padding of seven on each side that the text is inset by below. A text
    // of 100 gives a capsule of 114, unless the frame is narrower.
    const double width = std::min(metrics.horizontalAdvance(text) + 14, frame.width());
    const double height = std::min(metrics.height() + 8, frame.height());
    const double x = layout_.alignsTrailing ? frame.right() - width : frame.left();
    const QRectF capsule(x, frame.center().y() - height / 2, width, height);
    if (!values_.reduceMotion) {
        // The capsule grows from 92 % as it fades in.
        const double scale = 0.92 + 0.08 * opacity;
        // Moving the origin to the capsule's centre and back makes it grow from its middle. At an
        // opacity of 0.5 the scale is 0.96.
        painter.translate(capsule.center());
        painter.scale(scale, scale);
        painter.translate(-capsule.center());
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(values_.dark ? QColor::fromRgbF(0.16F, 0.16F, 0.17F, 0.82F)
                                  : QColor::fromRgbF(0.99F, 0.99F, 0.98F, 0.85F));
    painter.drawRoundedRect(capsule, height / 2, height / 2);
    painter.setPen(attentionColor());
    drawTextLine(painter, capsule.adjusted(7, 0, -7, 0), text, font, Qt::AlignHCenter);
    painter.restore();
}

// Draws from the back to the front: backdrop with placeholder, status line, then time label. The
// buttons and the progress view are children and paint themselves.
void PlayerCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The cached backdrop is already cut to the figure: only the part that
    // changed is copied, without a clip path.
    PlayerBackground background;
    background.corner = values_.corner;
    background.tint = values_.tint;
    background.shapeStyle = values_.shapeStyle;
    background.artwork = values_.artwork;
    background.artworkTint = values_.artworkTint;
    background.dark = values_.dark;
    // The placeholder note is as still as the backdrop and goes into its
    // picture: filling the large symbol on every redraw is what woke the pool.
    BackdropOverlay placeholder;
    if (layout_.placeholder) {
        const QPointF center = toQRectF(*layout_.placeholder).center();
        // The key stands for the note's position, so a moved note gets a different key; the theme
        // reaches the backdrop through background.dark.
        placeholder.key = qHashMulti(0, center.x(), center.y());
        placeholder.paint = [center, dark = values_.dark](QPainter& backdrop) {
            paintCardSymbol(backdrop, CardSymbol::musicNote, center, playerPlaceholderSize, cardPrimary(dark, 0.25),
                            0.8);
        };
    }
    backdrop_.paint(painter, event->rect(), background, devicePixelRatioF(), true, placeholder);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    steps_.painted();  // the frame's next area goes out once this one is drawn

    // Cross-fades the two lines: at a progress of 0.25 the old one shows at 0.75 and the new one
    // at 0.25. Without an old line the current one is drawn in full.
    if (previousLine_) paintSubtitleLine(painter, previousLine_->feedback, previousLine_->text, 1 - lineProgress_);
    paintSubtitleLine(painter, line_.feedback, line_.text, previousLine_ ? lineProgress_ : 1);

    if (!values_.commandError) {
        // The time label shrinks down to 65 % before it would be cut.
        const QRectF box = toQRectF(row_.trailing);
        QFont font = timeFont();
        const QString text = timeText();
        const QRect labelArea = timeLabelArea();
        // Recorded only when the whole label lies in the painted region. After a partial paint
        // some of the old text could remain, and runStep would wrongly skip the repaint that
        // replaces it.
        if ((event->region() & labelArea) == QRegion(labelArea)) shownTime_ = text;
        const double natural = QFontMetricsF(font).horizontalAdvance(text);
        // A text of 50 in a box of 40 gives 0.8 and a size of 7 pixels. In a box of 20 the ratio
        // of 0.4 is held at 0.65, which gives 6 pixels.
        if (natural > box.width() && natural > 0)
            font.setPixelSize(std::max(1, qRound(9 * std::max(0.65, box.width() / natural))));
        painter.setPen(cardSecondary(values_.dark));
        painter.setFont(font);
        // The box grows by two points above and below, which timeLabelArea covers with its margin
        // of three.
        painter.drawText(box.adjusted(0, -2, 0, 2), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

}  // namespace perchlight
