/*
 * Drives a real PlayerCard window the way a user and a media player would, and checks what it
 * shows and which actions it calls. The fixture keeps one set of values and a clock of its own: a
 * test edits the values, hands them over with apply(), and moves time by changing the clock.
 * Clicks, keys and drags go in through QTest, and the recorded calls are compared afterwards.
 * Paint tests watch the areas of paint events, so they let earlier repaints finish before they
 * start recording. A last test covers the empty card, which needs neither clock nor player.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>

#include <algorithm>
#include <vector>

#include "cards/card_button.h"
#include "clipped_text.h"
#include "media/empty_media_card.h"
#include "media/media_progress_view.h"
#include "media/player_card.h"
#include "drawn_text.h"
#include "media_card_fixtures.h"
#include "platform/corner_drawing.h"
#include "timed_paint_support.h"

using namespace perchlight;
using perchlight::testing::cardNow;
using perchlight::testing::seekableSong;

namespace {

// Separators become "---", so that one list comparison checks texts, order and grouping together.
QStringList menuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Several passes, so that work posted while one pass runs gets its turn in a later one. This does
// not wait for timers that are not yet due; tests that depend on those add qWait or qWaitFor.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A card on screen with a settable clock and every action recorded.
class PlayerCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads the member at the moment of the call, so a test moves the card's time
        // just by assigning now. It is installed before the first values, which are shown relative
        // to it.
        card.setClock([this] { return now; });
        PlayerCardActions actions;
        actions.onBrowse = [this](int step) { browses.push_back(step); };
        actions.onControl = [this](MediaCommand command) { commands.push_back(command); };
        actions.onOpenSource = [this] { ++openSource; };
        actions.onSeek = [this](double position, const PlaybackSnapshot& track) {
            seeks.push_back(position);
            seekTracks.push_back(track);
        };
        actions.onScrubbing = [this](bool scrubbing) { scrubbing_.push_back(scrubbing); };
        actions.onCloseChromeTab = [this] { ++closeTab; };
        actions.onPictureInPicture = [this] { ++pictureInPicture; };
        actions.onControlHelp = [this] { ++controlHelp; };
        card.setActions(actions);
        card.setCornerMenuFiller([](QMenu& menu) { menu.addAction(QStringLiteral("Settings\u2026")); });
        values.snapshot = seekableSong();
        values.source = QStringLiteral("Spotify");
        values.tint = QColor(200, 100, 50);
        card.setValues(values);
        card.show();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to click
        // or paint in a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    }

    // Edits to values reach the card only through this call. They also pile up within a test: a
    // flag set for one step still holds in the next unless it is put back.
    void apply() { card.setValues(values); }
    // Looks up by object name and gives null when nothing matches. Callers use the pointer at
    // once, so renaming a button in the card means renaming it here too.
    CardButton* button(const char* name) const { return card.findChild<CardButton*>(QString::fromUtf8(name)); }
    // Turns a fraction of the playing time into a point on the progress line: 0.25 of the
    // 200-second song is 50 s. The span first maps playback to a fraction of the drawn track, then
    // the geometry finds the point for the corner and shape in values, which must already be
    // applied. The result is in the view's coordinates; some tests also pass it to card.childAt,
    // which relies on the view and the card sharing an origin.
    QPoint linePoint(double playback) const {
        MediaProgressView* view = card.progressView();
        const MediaProgressSpan span = view->span();
        const Rect bounds{0, 0, static_cast<double>(view->width()), static_cast<double>(view->height())};
        const auto point = CornerGeometry::progressPoint(span.trackFraction(playback), bounds, values.corner,
                                                         values.shapeStyle, mediaProgressOutset);
        // Rounding to whole pixels shifts the position slightly, which is why a seek read back
        // from such a point is compared with a tolerance.
        return QPointF(point->x, point->y).toPoint();
    }

    Date now = cardNow();
    PlayerCard card;
    PlayerCardValues values;
    std::vector<int> browses;
    std::vector<MediaCommand> commands;
    std::vector<double> seeks;
    std::vector<PlaybackSnapshot> seekTracks;
    std::vector<bool> scrubbing_;
    int openSource = 0, closeTab = 0, pictureInPicture = 0, controlHelp = 0;
};

}  // namespace

TEST_F(PlayerCardTest, TransportButtonsFollowTheSnapshot) {
    EXPECT_TRUE(button("previousButton")->isEnabled());
    EXPECT_EQ(button("playPauseButton")->toolTip(), "Pause");
    EXPECT_EQ(button("playPauseButton")->accessibleName(), "Pause");
    EXPECT_EQ(button("previousButton")->toolTip(), "Previous track");
    EXPECT_EQ(button("nextButton")->accessibleName(), "Next track");

    QTest::mouseClick(button("playPauseButton"), Qt::LeftButton);
    QTest::mouseClick(button("nextButton"), Qt::LeftButton);
    QTest::mouseClick(button("previousButton"), Qt::LeftButton);
    EXPECT_EQ(commands,
              (std::vector<MediaCommand>{MediaCommand::togglePlayPause, MediaCommand::next, MediaCommand::previous}));

    values.snapshot.playing = false;
    // Forbidding skips disables previous and next but leaves play and pause working.
    values.snapshot.prohibitsSkip = true;
    apply();
    EXPECT_EQ(button("playPauseButton")->toolTip(), "Play");
    EXPECT_FALSE(button("previousButton")->isEnabled());
    EXPECT_FALSE(button("nextButton")->isEnabled());
    EXPECT_TRUE(button("playPauseButton")->isEnabled());
    // A disabled button must swallow the click, so the count stays at the three commands from
    // above.
    QTest::mouseClick(button("nextButton"), Qt::LeftButton);
    EXPECT_EQ(commands.size(), 3u);

    values.commandsBusy = true;
    apply();
    EXPECT_FALSE(button("playPauseButton")->isEnabled());
    EXPECT_FALSE(card.progressView()->isSeekable());

    // Busy is cleared first, so that the missing process identifier alone accounts for the
    // disabled button. The tooltip then gives the reason in place of the action.
    values.commandsBusy = false;
    values.snapshot.processIdentifier.reset();
    apply();
    EXPECT_FALSE(button("playPauseButton")->isEnabled());
    EXPECT_EQ(button("playPauseButton")->toolTip(), "Open this player to use its controls");
}

TEST_F(PlayerCardTest, BadgeTitleAndSourceButtons) {
    EXPECT_FALSE(button("playerBadge")->isVisible());
    EXPECT_TRUE(card.layout().placeholder);
    // The index counts from zero while the spoken text counts from one: index 1 of 3 reads "Player
    // 2 of 3".
    values.playerIndex = 1;
    values.playerCount = 3;
    apply();
    CardButton* badge = button("playerBadge");
    ASSERT_TRUE(badge->isVisible());
    EXPECT_FALSE(card.layout().placeholder);
    EXPECT_EQ(badge->accessibleName(), "Player 2 of 3. Next player");
    EXPECT_EQ(badge->toolTip(), "Two fingers left or right to switch players");
    // QRect::right() is left + width - 1, so one is added to get the true edge: 224 - 8 = 216.
    EXPECT_EQ(badge->geometry().right() + 1, 216);  // against the right corner's outer side
    EXPECT_TRUE(test_support::textIsWhole(card));
    QTest::mouseClick(badge, Qt::LeftButton);
    // The recorded value is a step, not a player's index: the badge asks for one player forward.
    EXPECT_EQ(browses, std::vector<int>{1});

    EXPECT_EQ(button("titleButton")->toolTip(), "Harbour Lights \u2014 Open Spotify");
    EXPECT_EQ(button("sourceButton")->toolTip(), "Open Spotify");
    EXPECT_EQ(button("sourceButton")->accessibleName(), "SPOTIFY");
    QTest::mouseClick(button("titleButton"), Qt::LeftButton);
    QTest::mouseClick(button("sourceButton"), Qt::LeftButton);
    // Title and source share one action, so the two clicks add up to 2.
    EXPECT_EQ(openSource, 2);
}

// The subtitle falls back in order: feedback first, then the artist, then the name of the source.
// Clearing one value must bring the next one into view.
TEST_F(PlayerCardTest, FeedbackReplacesTheSubtitleAndAnErrorReplacesTheTime) {
    EXPECT_EQ(card.subtitleLineText(), "The Quiet Hours");
    values.feedback = QStringLiteral("Seeking\u2026");
    apply();
    EXPECT_TRUE(card.showsFeedback());
    EXPECT_EQ(card.subtitleLineText(), "Seeking\u2026");
    values.feedback.reset();
    values.snapshot.artist.reset();
    apply();
    EXPECT_EQ(card.subtitleLineText(), "Spotify");

    EXPECT_FALSE(button("errorButton")->isVisible());
    values.commandError = QStringLiteral("Spotify isn\u2019t running.");
    apply();
    CardButton* error = button("errorButton");
    ASSERT_TRUE(error->isVisible());
    EXPECT_EQ(error->toolTip(), "Spotify isn\u2019t running.");
    EXPECT_EQ(error->accessibleName(), "Spotify isn\u2019t running. Open player settings.");
    // The error button takes over the trailing area, where the time otherwise stands. The layout
    // works in doubles, and toAlignedRect gives the smallest whole-pixel rectangle that contains
    // it.
    EXPECT_EQ(error->geometry(), QRectF(card.controlRow().trailing.x, card.controlRow().trailing.y,
                                        card.controlRow().trailing.width, card.controlRow().trailing.height)
                                     .toAlignedRect());
    QTest::mouseClick(error, Qt::LeftButton);
    EXPECT_EQ(controlHelp, 1);
}

TEST_F(PlayerCardTest, APositionReportMovesTheLabelAtOnceAndTheProgressLineAfterIt) {
    // In the corner's scene the card's updates handed on together merge into
    // one box; the label (bottom) and the line's moving end (along the
    // diagonal) are kept apart so that each stays a small area.
    now = now.adding(10);
    values.snapshot.elapsedTimeMicros = 60e6;
    // Stamping the report with the current time leaves nothing to add for time passed since, so 60
    // s shows as exactly "1:00".
    values.snapshot.timestampEpochMicros = now.unixSeconds() * 1e6;
    // Read before apply(), so that the next check can prove the line still holds its old date
    // while the label has already changed.
    const Date before = card.progressView()->values().date;
    apply();
    EXPECT_EQ(card.timeText(), "1:00");
    EXPECT_EQ(card.progressView()->values().date.unixSeconds(), before.unixSeconds());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return card.progressView()->values().date.unixSeconds() == now.unixSeconds(); }, 10'000));
}

TEST_F(PlayerCardTest, APositionReportWithinTheShownSecondLeavesTheLabelAlone) {
    // Players resend their position often; the label is drawn again only
    // when what it shows changes.
    PaintedAreas areas;
    settle();
    QTest::qWait(20);
    // Recording starts only after the waits above, so that paints left over from showing the
    // window are not counted. The recorder dies before the card does, and Qt drops a destroyed
    // event filter by itself.
    card.installEventFilter(&areas);
    const QRect label = QRectF(card.controlRow().trailing.x, card.controlRow().trailing.y,
                               card.controlRow().trailing.width, card.controlRow().trailing.height)
                            .toAlignedRect();
    // The record is cleared for each report, so that the second one is judged on its own paints.
    // The clock stands still here, and the shown time changes through the reported position alone.
    const auto report = [&](double elapsedSeconds) {
        areas.clear();
        values.snapshot.elapsedTimeMicros = elapsedSeconds * 1e6;
        apply();
        settle();
        QTest::qWait(20);  // the progress line follows the label
        settle();
    };
    // The label drops fractions: 50.4 s stays at "0:50", as before the report, while 51.2 s
    // crosses into "0:51" and has to be drawn again.
    report(50.4);
    EXPECT_EQ(card.timeText(), "0:50");
    EXPECT_FALSE(areas.all().intersects(label));
    report(51.2);
    EXPECT_EQ(card.timeText(), "0:51");
    EXPECT_TRUE(areas.all().intersects(label));
}

TEST_F(PlayerCardTest, APaintOfTheWholeViewWhileTheLinesEndMovesDrawsTheWholeLine) {
    // A timed move asks to repaint only the stretch around the played end;
    // when the window is drawn whole before that (exposed, or the card
    // beneath repainted), the whole line is drawn, not the stretch alone.
    MediaProgressView* view = card.progressView();
    settle();
    MediaProgressView::Values moved = view->values();
    moved.date = moved.date.adding(2);
    view->setValues(moved);
    // grab() renders the whole view at once, while the partial repaint requested by setValues is
    // still pending. An event pass before this line would let that repaint finish and the case
    // would no longer be tested.
    const QImage whileMoving = view->grab().toImage();
    // A full repaint clears any pending stretch, so the second image is the reference for a
    // completely drawn line.
    view->update();
    settle();
    EXPECT_EQ(whileMoving, view->grab().toImage());
}

TEST_F(PlayerCardTest, AFramesAreasAreDrawnOneAfterAnother) {
    // The bars near the top and the time label at the bottom share their
    // frame; handed on together they would merge into one tall area.
    PaintedAreas paints;
    settle();
    QTest::qWait(20);
    card.installEventFilter(&paints);
    // Five seconds take the label from "0:50" to "0:55", which guarantees a label paint on the
    // coming tick.
    now = now.adding(5);  // the label changes at the next tick
    const QRect bars = button("sourceButton")->geometry();
    const QRect label = QRectF(card.controlRow().trailing.x, card.controlRow().trailing.y,
                               card.controlRow().trailing.width, card.controlRow().trailing.height)
                            .toAlignedRect();
    const auto drawn = [&paints](const QRect& area) {
        // Kept in a local so that begin and end belong to the same vector.
        const std::vector<QRect> boxes = paints.boxes();
        return std::count_if(boxes.begin(), boxes.end(), [&area](const QRect& box) { return box.intersects(area); });
    };
    // The bars' frames come every third of a second and the label's tick
    // within the second, on the card's timers: waited for, however late a
    // loaded machine runs them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn(bars) >= 2 && drawn(label) >= 1; }, 10'000));
    for (const QRect& box : paints.boxes())
        EXPECT_FALSE(box.intersects(bars) && box.intersects(label)) << "one paint of " << box.height() << " rows";
}

// The subtitle's tooltip names the artist and album as the player sends
// them: never read as markup.
TEST_F(PlayerCardTest, SubtitleHelpShowsArtistAndAlbumLiterally) {
    // The help event goes to the card itself, at the middle of the subtitle's frame, because that
    // text is tested as part of the card and not as a button.
    const QPoint subtitle = toQRectF(card.layout().subtitleFrame).center().toPoint();
    const std::vector<std::pair<std::string, std::string>> tracks = {
        {"<b>Q&A</b><img src=\"x.png\">", "R&D &amp; <i>more</i>"},
        {"The Quiet Hours", "Low Tide"},
    };
    for (const auto& [artist, album] : tracks) {
        values.snapshot.artist = artist;
        values.snapshot.album = album;
        apply();
        QHelpEvent event(QEvent::ToolTip, subtitle, card.mapToGlobal(subtitle));
        QCoreApplication::sendEvent(&card, &event);
        EXPECT_EQ(test_support::drawnShownToolTip().toStdString(), artist + " \u00b7 " + album);
        // Hidden again so that the second track cannot be checked against the first one's tooltip.
        QToolTip::hideText();
    }
}

TEST_F(PlayerCardTest, TimeLabelRefreshesEverySecondWhilePlayingOnly) {
    EXPECT_EQ(card.timeText(), "0:50");
    // Intervals are in milliseconds: a tick a second while playing, one a minute when paused.
    EXPECT_EQ(card.timelineInterval(), 1000);
    EXPECT_TRUE(card.equalizerAnimates());
    now = now.adding(15);
    // The clock jumps at once but the label waits for a real timer, hence the wait; 50 s + 15 s
    // gives "1:05".
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.timeText() == "1:05"; }, 10'000));

    values.snapshot.playing = false;
    apply();
    EXPECT_EQ(card.timelineInterval(), 60000);
    EXPECT_FALSE(card.equalizerAnimates());
    values.reduceMotion = true;
    // Playing is switched back on so that reduced motion alone keeps the bars still.
    values.snapshot.playing = true;
    apply();
    EXPECT_FALSE(card.equalizerAnimates());

    // A duration of zero leaves no end to count towards, and the label says "LIVE" in place of a
    // time.
    values.snapshot.durationMicros = 0;
    apply();
    EXPECT_EQ(card.timeText(), "LIVE");
}

TEST_F(PlayerCardTest, AHiddenCardSchedulesNoRedrawsAndShowsTheTimeOfItsReturn) {
    EXPECT_TRUE(card.redrawsScheduled());
    card.hide();  // the corner minimised to its mark, say
    EXPECT_FALSE(card.redrawsScheduled());
    now = now.adding(30);
    // New values must not restart the timers of a card nobody can see.
    apply();  // a player's report while hidden
    EXPECT_FALSE(card.redrawsScheduled());
    card.show();
    EXPECT_TRUE(card.redrawsScheduled());
    // Checked directly after show(), without waiting for a tick: 50 s + 30 s is "1:20".
    EXPECT_EQ(card.timeText(), "1:20");
}

TEST_F(PlayerCardTest, ChromeTabAndPictureInPictureJoinTheMenu) {
    QMenu plain;
    // fillMenu is given a fresh menu for each stage, because the fixture's filler adds its entry
    // to whatever is already there. With no entries of the card's own there is no separator
    // either.
    card.fillMenu(plain);
    EXPECT_EQ(menuTexts(plain), QStringList{"Settings\u2026"});
    EXPECT_FALSE(button("closeTabButton")->isVisible());

    values.canCloseChromeTab = true;
    values.canOpenPictureInPicture = true;
    apply();
    ASSERT_TRUE(button("closeTabButton")->isVisible());
    EXPECT_EQ(button("closeTabButton")->toolTip(), "Choose a Chrome tab to close\u2026");
    EXPECT_EQ(button("closeTabButton")->accessibleName(), "Close Chrome tab\u2026");
    EXPECT_DOUBLE_EQ(card.controlRow().trailing.width, 32);
    QTest::mouseClick(button("closeTabButton"), Qt::LeftButton);
    EXPECT_EQ(closeTab, 1);

    QMenu menu;
    card.fillMenu(menu);
    EXPECT_EQ(menuTexts(menu),
              (QStringList{"Open Picture in Picture", "Close Chrome tab\u2026", "---", "Settings\u2026"}));
    menu.actions()[0]->trigger();
    menu.actions()[1]->trigger();
    EXPECT_EQ(pictureInPicture, 1);
    // The menu entry and the button call the same action, so the count goes from 1 to 2.
    EXPECT_EQ(closeTab, 2);

    // While busy the entry stays in its place with another text and disabled, whereas a Chrome tab
    // that cannot be closed loses its entry altogether.
    values.pictureInPictureBusy = true;
    values.canCloseChromeTab = false;
    apply();
    QMenu busy;
    card.fillMenu(busy);
    EXPECT_EQ(menuTexts(busy), (QStringList{"Opening Picture in Picture\u2026", "---", "Settings\u2026"}));
    EXPECT_FALSE(busy.actions()[0]->isEnabled());
}

TEST_F(PlayerCardTest, ClicksOffTheLineReachTheCardBelow) {
    // childAt decides by geometry, stacking, masks and mouse transparency, not by whether a widget
    // ignores the event. The progress view must therefore give up the area off the line in one of
    // those ways, or the title could not be clicked.
    EXPECT_EQ(card.childAt(linePoint(0.5)), card.progressView());
    const QPoint titleCentre = button("titleButton")->geometry().center();
    EXPECT_EQ(card.childAt(titleCentre), button("titleButton"));

    // An item that cannot seek leaves the line to the card entirely.
    values.snapshot.isLive = true;
    apply();
    EXPECT_NE(card.childAt(linePoint(0.5)), card.progressView());
    EXPECT_EQ(card.progressView()->toolTip(), "Seeking unavailable for this item");
}

TEST_F(PlayerCardTest, DraggingTheLinePreviewsThenSeeksOnRelease) {
    MediaProgressView* view = card.progressView();
    EXPECT_EQ(view->toolTip(), "Drag to seek");
    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.25));
    settle();
    ASSERT_TRUE(view->isDragging());
    ASSERT_TRUE(card.scrubPosition());
    // A quarter of 200 s is 50 s; the 2 s allow for the pixel rounding in linePoint.
    EXPECT_NEAR(*card.scrubPosition(), 50, 2);
    EXPECT_EQ(scrubbing_, std::vector<bool>{true});
    EXPECT_TRUE(view->look().emphasised);
    EXPECT_DOUBLE_EQ(*view->look().knobRadius, 6);

    // Past the far end the preview stops at the full duration.
    QTest::mouseMove(view, QPoint(view->width() - 1, 1));
    settle();
    EXPECT_DOUBLE_EQ(*card.scrubPosition(), 200);
    // The label follows the preview during the drag, not the player: 200 s is "3:20".
    EXPECT_EQ(card.timeText(), "3:20");
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 1, 1));
    settle();
    EXPECT_FALSE(view->isDragging());
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(seeks[0], 200);
    // The seek carries the track it was meant for, so the receiver can tell whether that track is
    // still the current one.
    EXPECT_TRUE(seekTracks[0].matchesTrack(values.snapshot));
    EXPECT_FALSE(card.scrubPosition());
    EXPECT_EQ(scrubbing_, (std::vector<bool>{true, false}));
}

TEST_F(PlayerCardTest, EscapeARightClickOrANewTrackEndTheDragWithoutSeeking) {
    MediaProgressView* view = card.progressView();

    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.5));
    QTest::keyClick(view, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(card.scrubPosition());
    // The button is still down after Escape, so its release must find no drag left to turn into a
    // seek. The same holds after the right click below.
    QTest::mouseRelease(view, Qt::LeftButton, {}, linePoint(0.5));

    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.5));
    QTest::mousePress(view, Qt::RightButton, {}, linePoint(0.5));
    EXPECT_FALSE(view->isDragging());
    QTest::mouseRelease(view, Qt::LeftButton, {}, linePoint(0.5));

    // The next song starts while the user drags: no seek at release.
    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.5));
    // Only the track's identity changes here; player and process stay the same, and that is enough
    // to end the drag.
    values.snapshot.trackIdentifier = "track-2";
    values.snapshot.title = "Next Song";
    apply();
    EXPECT_FALSE(view->isDragging());
    QTest::mouseRelease(view, Qt::LeftButton, {}, linePoint(0.6));
    settle();
    // Covers all three cancelled drags at once, as nothing has cleared the list in between.
    EXPECT_TRUE(seeks.empty());
    EXPECT_FALSE(card.scrubPosition());

    // A new position report of the same track keeps the drag going.
    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.5));
    // Position is no part of a track's identity, so this report must not be taken for a new song.
    // The release then makes the first and only seek of the test.
    values.snapshot.elapsedTimeMicros = 90e6;
    apply();
    now = now.adding(1);
    EXPECT_TRUE(view->isDragging());
    QTest::mouseRelease(view, Qt::LeftButton, {}, linePoint(0.5));
    settle();
    EXPECT_EQ(seeks.size(), 1u);
}

TEST_F(PlayerCardTest, WheelEventsWaitWhileDragging) {
    MediaProgressView* view = card.progressView();
    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.5));
    QWheelEvent wheel(QPointF(100, 100), card.mapToGlobal(QPointF(100, 100)), QPoint(0, 40), QPoint(0, 120),
                      Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Called through QObject, where eventFilter is public, whatever access the view's override
    // has. True means the event is swallowed and does not reach the card.
    EXPECT_TRUE(static_cast<QObject*>(view)->eventFilter(&card, &wheel));
    QTest::mouseRelease(view, Qt::LeftButton, {}, linePoint(0.5));
    EXPECT_FALSE(static_cast<QObject*>(view)->eventFilter(&card, &wheel));
}

TEST_F(PlayerCardTest, ArrowKeysSeekFiveSecondsButNotDuringADrag) {
    MediaProgressView* view = card.progressView();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(seeks[0], 55);
    // Down gives 50 - 5 = 45, not 55 - 5. The recorded seek changes no values and the clock stands
    // still, so both keys start from the player's reported position.
    EXPECT_DOUBLE_EQ(seeks[1], 45);

    QTest::mousePress(view, Qt::LeftButton, {}, linePoint(0.5));
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(seeks.size(), 2u);
    QTest::mouseRelease(view, Qt::LeftButton, {}, linePoint(0.5));
    EXPECT_EQ(seeks.size(), 3u);  // the release itself

    values.snapshot.supportsSeeking = false;
    apply();
    // The result tells the caller that no seek was made, and the count confirms that the action
    // was not called.
    EXPECT_FALSE(view->seekBy(5));
    EXPECT_EQ(seeks.size(), 3u);
}

TEST_F(PlayerCardTest, AnotherPlayerEndsTheScrub) {
    QTest::mousePress(card.progressView(), Qt::LeftButton, {}, linePoint(0.5));
    settle();
    ASSERT_TRUE(card.scrubPosition());
    // The song's data stays the same, so the process identifier alone marks another player. The
    // scrub must end, and be reported as ended, without a release of the mouse.
    values.snapshot.processIdentifier = 777;
    apply();
    settle();
    EXPECT_FALSE(card.scrubPosition());
    EXPECT_EQ(scrubbing_, (std::vector<bool>{true, false}));
}

TEST_F(PlayerCardTest, LeftCornerMirrorsEveryElement) {
    values.corner = PlayerCorner::left;
    apply();
    // The title covers pixels 8 to 111, and QRect::center() rounds (8 + 111) / 2 down to 59.
    EXPECT_EQ(button("titleButton")->geometry().center().x(), 59);  // 60, in whole pixels
    EXPECT_EQ(button("previousButton")->geometry().left(), 8);
    EXPECT_FALSE(card.layout().alignsTrailing);
    EXPECT_EQ(card.childAt(linePoint(0.5)), card.progressView());
    EXPECT_TRUE(test_support::textIsWhole(card));
}

TEST(EmptyMediaCardTest, OptionsButtonAndMenu) {
    EmptyMediaCard card;
    int filled = 0;
    card.setMenuFiller([&filled](QMenu& menu) {
        ++filled;
        menu.addAction(QStringLiteral("Quit Perchlight"));
    });
    auto* options = card.findChild<QAbstractButton*>(QStringLiteral("optionsButton"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->toolTip(), "Media options");
    EXPECT_EQ(options->accessibleName(), "Media options");
    // Centre (205, 204) less half of 22 by 24 gives the corner (194, 192). In the rounded left
    // corner it is (19, 180), hence (8, 168).
    EXPECT_EQ(options->geometry(), QRect(194, 192, 22, 24));
    card.setCorner(PlayerCorner::left);
    card.setShapeStyle(CornerShapeStyle::rounded);
    EXPECT_EQ(options->geometry(), QRect(8, 168, 22, 24));
    EXPECT_EQ(card.size(), QSize(200, 200));
    QMenu menu;
    card.fillMenu(menu);
    // One call of fillMenu runs the filler once; changing corner or shape must not run it.
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(menuTexts(menu), QStringList{"Quit Perchlight"});
}
