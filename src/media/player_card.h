#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "core/clock.h"
#include "core/corner_geometry.h"
#include "core/playback_snapshot.h"
#include "media/player_card_layout.h"
#include "cards/card_backdrop.h"
#include "cards/card_update_sequence.h"

class QMenu;
class QTimer;
class QVariantAnimation;

namespace perchlight {

class CardButton;
class MediaProgressView;

// Everything the media card shows, as its owner reads it from the root model.
struct PlayerCardValues {
    PlaybackSnapshot snapshot;
    QImage artwork;  // null without artwork
    QColor tint;
    QString source;  // the playing app's display name
    PlayerCorner corner = PlayerCorner::right;
    CornerShapeStyle shapeStyle = CornerShapeStyle::straight;
    bool artworkTint = true;
    std::optional<QString> commandError;
    int playerIndex = 0;
    int playerCount = 1;
    std::optional<QString> feedback;
    bool commandsBusy = false;
    bool canCloseChromeTab = false;
    bool canOpenPictureInPicture = false;
    bool pictureInPictureBusy = false;
    bool dark = false;
    bool reduceMotion = false;

    bool operator==(const PlayerCardValues&) const = default;
};

// What the card asks of its owner. The card never talks to a service.
struct PlayerCardActions {
    std::function<void(int step)> onBrowse;
    std::function<void(MediaCommand)> onControl;
    std::function<void()> onOpenSource;
    std::function<void(double position, const PlaybackSnapshot& track)> onSeek;
    std::function<void(bool scrubbing)> onScrubbing;
    std::function<void()> onCloseChromeTab;
    std::function<void()> onPictureInPicture;
    std::function<void()> onControlHelp;  // the error button: the Media settings page
};

// The card the corner shows for a known player: title and artist over the
// artwork backdrop, the playing app's name with a small equalizer, the
// transport, a player badge when several players report, a feedback line,
// the elapsed time, the seekable progress line along the corner's edge and an
// options menu (also the context menu). It keeps one piece of state, the
// position being scrubbed; everything else comes from `setValues`.
class PlayerCard final : public QWidget {
    Q_OBJECT

public:
    explicit PlayerCard(QWidget* parent = nullptr);
    ~PlayerCard() override;

    void setValues(const PlayerCardValues& values);
    const PlayerCardValues& values() const { return values_; }
    void setActions(PlayerCardActions actions) { actions_ = std::move(actions); }
    // Appends the corner's shared items (settings, switch app, move, minimise,
    // quit) to the options menu and the context menu.
    using MenuFiller = std::function<void(QMenu&)>;
    void setCornerMenuFiller(MenuFiller filler) { cornerMenuFiller_ = std::move(filler); }
    // The clock of the time label and the progress line; the system's by default.
    void setClock(WallClock clock);

    // The menu the card offers now.
    void fillMenu(QMenu& menu) const;

    const PlayerCardLayout& layout() const { return layout_; }
    const ControlRowLayout& controlRow() const { return row_; }
    QString timeText() const;
    // The line under the title: the feedback when there is one, else the subtitle.
    QString subtitleLineText() const;
    bool showsFeedback() const { return values_.feedback.has_value(); }
    std::optional<double> scrubPosition() const { return scrubPosition_; }
    MediaProgressView* progressView() const { return progress_; }
    int timelineInterval() const;  // ms between redraws of time and progress
    bool equalizerAnimates() const;
    // Whether timed redraws are scheduled: only while the card is shown.
    bool redrawsScheduled() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum FrameStep { equalizerStep, timeLabelStep, progressLineStep };

    void relayout();
    void frame();
    void tick();
    void queueStep(FrameStep step);
    bool runStep(FrameStep step);
    void refreshTimers();
    void refreshButtons();
    void refreshProgress();
    void previewChanged(std::optional<double> position);
    void showOptionsMenu();
    void paintSubtitleLine(QPainter& painter, bool feedback, const QString& text, double opacity);
    QSizeF trailingSize() const;
    QRect timeLabelArea() const;
    QString identity() const;

    PlayerCardValues values_;
    PlayerCardActions actions_;
    MenuFiller cornerMenuFiller_;
    WallClock clock_;
    Date date_;
    std::optional<double> scrubPosition_;
    PlayerCardLayout layout_;
    ControlRowLayout row_;

    CardButton* badge_ = nullptr;
    CardButton* sourceButton_ = nullptr;
    CardButton* titleButton_ = nullptr;
    CardButton* previous_ = nullptr;
    CardButton* playPause_ = nullptr;
    CardButton* next_ = nullptr;
    CardButton* closeTab_ = nullptr;
    CardButton* options_ = nullptr;
    CardButton* errorButton_ = nullptr;
    MediaProgressView* progress_ = nullptr;

    // One timer drives every timed redraw, so that the equalizer's frames
    // and the second's tick share their wake-ups.
    QTimer* frames_ = nullptr;
    int frame_ = 0;
    // The areas a frame redraws (the bars, the label, the line's end), one
    // after the other within the same wake-up.
    CardUpdateSequence steps_{this};
    QString shownTime_;  // the time label's text as last drawn
    // The line under the title fades (and the feedback capsule scales) between
    // what it showed and what it shows now.
    QVariantAnimation* lineTransition_ = nullptr;
    struct LineContent {
        bool feedback = false;
        QString text;
        bool operator==(const LineContent&) const = default;
    };
    // The backdrop (artwork, gradients, outline) changes rarely; it is drawn
    // once into a picture and reused for every redraw of the time and bars.
    CardBackdrop backdrop_;
    LineContent line_;
    std::optional<LineContent> previousLine_;
    double lineProgress_ = 1;
};

}  // namespace perchlight
