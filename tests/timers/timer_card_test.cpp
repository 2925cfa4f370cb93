/*
 * Exercises the countdown card as a user would: typing minutes, pressing its buttons, opening the
 * warning popover and watching it run. Typed text stays in the field until Return, a button, loss
 * of focus or hiding the card commits it to the service, and the card then shows what the service
 * holds. Most tests use the card as a plain window; the later ones place it in a graphics scene,
 * where focus, popups and repaints take another path. The repaint tests record the areas the card
 * paints and compare them with a complete drawing.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QLineEdit>
#include <QTest>

#include "platform/key_value_store.h"
#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "timers/countdown_timer_service.h"
#include "timers/timer_card.h"
#include "timers/timer_warning_options.h"
#include "settings/settings_kit.h"
#include "card_stage.h"
#include "clipped_text.h"
#include "timed_paint_support.h"
#include "timers_test_support.h"

using namespace perchlight;

namespace {

// Each test starts with a ready 25-minute countdown and a visible card. Every report of editing is
// appended to editingReports, so the last entry tells whether the card considers the field in use.
class TimerCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        timer = std::make_unique<CountdownTimerService>(store, false, clock.function());
        timer->setAvailable(true);
        timer->setMinutes(25);
        card = std::make_unique<TimerCard>(*timer);
        card->onEditingChanged = [this](bool editing) { editingReports.push_back(editing); };
        card->show();
        // Qt gives keyboard focus only inside the active window, so without this the focus and
        // typing checks would have nothing to work on.
        QApplication::setActiveWindow(card.get());
        drainEvents();
    }

    void TearDown() override {
        // editingReports is declared after card and so would be destroyed before it. Clearing the
        // callback and deleting the card here keeps a focus change during the card's destruction
        // from writing to a list that is gone.
        card->onEditingChanged = nullptr;
        card.reset();
    }

    // Gives the minutes field focus and types text into it, as a user would.
    void type(const QString& text) {
        card->minuteField()->setFocus(Qt::MouseFocusReason);
        drainEvents();
        // Selecting everything makes the keys replace the old number. Otherwise "45" would be
        // added to the "25" already in the field. The events are drained first so that the
        // handling of the new focus is over before the selection is made.
        card->minuteField()->selectAll();
        QTest::keyClicks(card->minuteField(), text);
    }

    void pressKey(Qt::Key key) { QTest::keyClick(card->minuteField(), key); }

    const CountdownTimerState& state() const { return timer->state(); }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    std::unique_ptr<CountdownTimerService> timer;
    std::unique_ptr<TimerCard> card;
    std::vector<bool> editingReports;
};

}  // namespace

TEST_F(TimerCardTest, ReturnCommitsTypedMinutesNormalisedAndRestoresUnusableText) {
    struct Case {
        const char* typed;
        long long minutes;
        const char* shown;
    };
    // The cases share one card and build on each other. "0" is raised to 1 and "500" lowered to
    // 180, the two ends of the range; "abc" is no number, so the 180 left by the case before it
    // comes back; " 7 " loses its spaces.
    const Case cases[] = {{"45", 45, "45"}, {"0", 1, "1"}, {"500", 180, "180"}, {"abc", 180, "180"}, {" 7 ", 7, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(QString::fromUtf8(c.typed));
        pressKey(Qt::Key_Return);
        EXPECT_EQ(state().settings.minutes, c.minutes);
        EXPECT_EQ(card->minuteField()->text(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(card->minuteField()->hasFocus());
    }
}

TEST_F(TimerCardTest, StartAppliesTheTypedLengthFirst) {
    type("45");
    // No Return was pressed, so the click itself has to commit the 45 before the countdown starts.
    // Otherwise it would run for the stored 25 minutes.
    card->startPauseButton()->click();
    EXPECT_EQ(state().runState, CountdownRunState::running);
    EXPECT_EQ(state().settings.minutes, 45);
    EXPECT_EQ(card->countdownText(), QStringLiteral("45:00"));
    EXPECT_FALSE(card->showsMinutesEditor());
    EXPECT_FALSE(card->minuteField()->isVisible());
}

TEST_F(TimerCardTest, EscapeRestoresTheStoredMinutesWithoutChangingThem) {
    type("90");
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(state().settings.minutes, 25);
    EXPECT_EQ(card->minuteField()->text(), QStringLiteral("25"));
    // Leaving the field normally commits its text, so Escape has to put the stored 25 back before
    // focus goes, or the 90 would be saved on the way out.
    EXPECT_FALSE(card->minuteField()->hasFocus());
}

TEST_F(TimerCardTest, FocusIsReportedAndLosingItCommits) {
    type("30");
    ASSERT_FALSE(editingReports.empty());
    EXPECT_TRUE(editingReports.back());
    card->minuteField()->clearFocus();
    EXPECT_FALSE(editingReports.back());
    EXPECT_EQ(state().settings.minutes, 30);
}

TEST_F(TimerCardTest, HidingTheCardCommitsAndEndsEditing) {
    type("12");
    // The card is hidden while the field still has focus and uncommitted text. Both must be
    // settled: the 12 is stored, and the last report says that editing is over.
    card->hide();
    EXPECT_EQ(state().settings.minutes, 12);
    EXPECT_FALSE(editingReports.back());
}

TEST_F(TimerCardTest, MinusAndPlusFollowTheTypedValue) {
    timer->setMinutes(180);
    EXPECT_FALSE(card->plusButton()->isEnabled());
    EXPECT_TRUE(card->minusButton()->isEnabled());
    timer->setMinutes(1);
    EXPECT_FALSE(card->minusButton()->isEnabled());
    EXPECT_TRUE(card->plusButton()->isEnabled());

    // 179 typed but not committed: plus counts from the typed value.
    timer->setMinutes(25);
    type("179");
    EXPECT_TRUE(card->plusButton()->isEnabled());
    // Counting from the typed value gives 179 + 1 = 180, the top of the range, which then disables
    // plus. Counting from the stored value would have given 26.
    card->plusButton()->click();
    EXPECT_EQ(state().settings.minutes, 180);
    EXPECT_EQ(card->minuteField()->text(), QStringLiteral("180"));
    EXPECT_FALSE(card->plusButton()->isEnabled());
    EXPECT_FALSE(card->minuteField()->hasFocus());
    EXPECT_EQ(card->minusButton()->toolTip(), QStringLiteral("Remove one minute"));
    EXPECT_EQ(card->plusButton()->accessibleName(), QStringLiteral("Add one minute"));
}

TEST_F(TimerCardTest, ShowsEachRunState) {
    EXPECT_EQ(card->statusText(), QStringLiteral("TIMER"));
    EXPECT_TRUE(card->showsMinutesEditor());
    EXPECT_FALSE(card->resetButton()->isEnabled());
    EXPECT_EQ(card->startPauseButton()->text(), QStringLiteral("Start"));

    card->startPauseButton()->click();
    clock.advance(60);
    timer->tick();
    EXPECT_EQ(card->startPauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(card->startPauseButton()->accessibleName(), QStringLiteral("Pause timer"));
    // One minute of a 25-minute run: 60 / 1500 = 0.04. The fill measures the time used, not the
    // time left, so it reaches 1 at the end.
    EXPECT_NEAR(card->fillProgress(), 60.0 / (25 * 60), 1e-12);

    card->startPauseButton()->click();
    EXPECT_EQ(card->statusText(), QStringLiteral("PAUSED"));
    EXPECT_EQ(card->startPauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(card->warningButton()->toolTip(), QStringLiteral("Reset the timer to change its warning."));
    EXPECT_TRUE(card->resetButton()->isEnabled());

    card->startPauseButton()->click();
    // The run was paused with 24 minutes left, so a further 25 minutes pass its end by one. The
    // time shown still has to be 0:00 and the fill exactly 1.
    clock.advance(25 * 60);
    timer->tick();
    EXPECT_EQ(card->statusText(), QStringLiteral("TIME’S UP"));
    EXPECT_EQ(card->countdownText(), QStringLiteral("0:00"));
    EXPECT_DOUBLE_EQ(card->fillProgress(), 1);
    EXPECT_TRUE(card->resetButton()->isEnabled());
    EXPECT_EQ(card->startPauseButton()->text(), QStringLiteral("Start"));

    // Start after completion begins a new full-length run.
    card->startPauseButton()->click();
    EXPECT_EQ(state().runState, CountdownRunState::running);
    EXPECT_EQ(card->countdownText(), QStringLiteral("25:00"));

    card->resetButton()->click();
    EXPECT_EQ(state().runState, CountdownRunState::ready);
    EXPECT_EQ(card->warningButton()->toolTip(), QStringLiteral("Configure the silent warning light"));
}

TEST_F(TimerCardTest, TheDrawnTimeLeftIsReadAsTimeRemainingWhileTheCountdownShows) {
    CardAccessibleElement* time = card->countdownElement();
    EXPECT_EQ(time->accessibleName(), QStringLiteral("Time remaining"));
    EXPECT_FALSE(time->isVisible());  // the minutes field stands there

    card->startPauseButton()->click();
    EXPECT_TRUE(time->isVisible());
    EXPECT_EQ(time->value(), QStringLiteral("25:00"));
    clock.advance(61);
    timer->tick();
    // 1500 − 61 = 1439 seconds, which is 23:59. The value and the description must both follow,
    // since the time is drawn by the card and is no label that could be read by itself.
    EXPECT_EQ(time->value(), QStringLiteral("23:59"));
    EXPECT_EQ(time->accessibleDescription(), QStringLiteral("23:59"));
    // The element has to lie where the time is drawn. The layout's frame has fractional
    // coordinates, so it is widened to whole pixels before the comparison.
    EXPECT_TRUE(
        time->geometry().intersects(QRectF(card->layout().countdownFrame.x, card->layout().countdownFrame.y,
                                           card->layout().countdownFrame.width, card->layout().countdownFrame.height)
                                        .toAlignedRect()));

    card->resetButton()->click();
    EXPECT_FALSE(time->isVisible());
}

TEST_F(TimerCardTest, TypedTextIsIgnoredOnceTheCountdownIsNoLongerReady) {
    card->startPauseButton()->click();
    // setText() puts text into the hidden field without any typing, and commitMinutes() is then
    // called directly. The run state alone must make the commit do nothing.
    card->minuteField()->setText(QStringLiteral("99"));
    card->commitMinutes();
    EXPECT_EQ(state().settings.minutes, 25);
}

TEST_F(TimerCardTest, WarningButtonShowsTheSettingAndOpensTheOptions) {
    EXPECT_EQ(card->warningButton()->text(), QStringLiteral("Warning off"));
    timer->setWarningEnabled(true);
    timer->setWarningMinutes(5);
    EXPECT_EQ(card->warningButton()->text(), QStringLiteral("Warn at 5 min"));

    type("40");
    card->warningButton()->click();
    EXPECT_EQ(state().settings.minutes, 40);  // committed before the popover opens
    EXPECT_TRUE(card->showsWarningOptions());
    ASSERT_NE(card->warningPopover(), nullptr);
    EXPECT_EQ(card->warningPopover()->width(), 260);
    card->warningPopover()->hide();
    EXPECT_FALSE(card->showsWarningOptions());
}

TEST_F(TimerCardTest, TheOpenWarningPopoverGrowsAndShrinksWithItsRows) {
    card->warningButton()->click();
    QWidget* popover = card->warningPopover();
    ASSERT_NE(popover, nullptr);
    drainEvents();
    // Measured once the queued events have run, so that it is the settled height. The growth below
    // and the return to the same size at the end are both judged against it.
    const int closedHeight = popover->height();

    // "Warning light" on adds the minutes row: the popover grows to hold
    // every row and its wrapped note whole, and keeps its place above the button.
    auto* options = popover->findChild<TimerWarningOptions*>();
    ASSERT_NE(options, nullptr);
    options->warningSwitch()->click();
    drainEvents();
    EXPECT_GT(popover->height(), closedHeight);
    EXPECT_GE(popover->height(), popover->sizeHint().height());
    // The note wraps, so its height depends on the width it is given. The size hint alone could be
    // met while the text still needs another line at the popover's real width.
    EXPECT_GE(popover->height(), popover->heightForWidth(popover->width()));
    const QRect note = options->note()->geometry();
    EXPECT_GE(note.height(), options->note()->heightForWidth(note.width())) << "the note is not clipped";

    options->warningSwitch()->click();
    drainEvents();
    EXPECT_EQ(popover->height(), closedHeight);
    card->warningPopover()->hide();
}

TEST_F(TimerCardTest, TheWarningPopoverAndTheCardDrawTheirTextWhole) {
    // Each of the note's texts, with the minutes row shown and hidden: the
    // popover takes the height its note needs at the width it is laid out
    // at, whatever the font.
    card->warningButton()->click();
    QWidget* popover = card->warningPopover();
    ASSERT_NE(popover, nullptr);
    auto* options = popover->findChild<TimerWarningOptions*>();
    ASSERT_NE(options, nullptr);
    const auto expectWhole = [&](const char* what) {
        drainEvents();
        EXPECT_TRUE(test_support::textIsWhole(*popover)) << what;
        EXPECT_TRUE(test_support::textIsWhole(*card)) << what;
    };
    expectWhole("warning off");
    options->warningSwitch()->click();
    expectWhole("warning on");
    // The state decides which note is shown. A running countdown asks for a reset, and one minute
    // is too short for a warning, so these steps bring up texts of different lengths.
    timer->startOrPause();
    expectWhole("running");
    timer->reset();
    timer->setMinutes(1);
    expectWhole("one minute");
    card->warningPopover()->hide();
}

TEST_F(TimerCardTest, RightCornerMirrorsTheControls) {
    card->setCorner(PlayerCorner::left);
    const QRect left = card->startPauseButton()->geometry();
    const QRect leftField = card->minuteField()->geometry();
    card->setCorner(PlayerCorner::right);
    const QRect right = card->startPauseButton()->geometry();
    EXPECT_EQ(card->width(), 224);
    EXPECT_EQ(right.center().y(), left.center().y());
    // Both rows are centred frames: mirrored as frames, same order inside.
    EXPECT_EQ(right.x() - left.x(), 134 - 90);
    // Mirroring takes a row's centre from x to 224 − x: 90 becomes 134 and 62 becomes 162. As the
    // order inside a row is kept, a control moves just as far as its row, 44 for the button and
    // 100 for the field.
    EXPECT_EQ(card->minuteField()->geometry().x() - leftField.x(), 162 - 62);

    card->setShapeStyle(CornerShapeStyle::rounded);
    EXPECT_EQ(card->width(), 200);
    // QRect::center() rounds to whole pixels, so the exact middle is taken from a QRectF.
    EXPECT_DOUBLE_EQ(QRectF(card->startPauseButton()->geometry()).center().y(), 180);
}

TEST_F(TimerCardTest, OnlyTheCornerOutlineTakesClicks) {
    card->setCorner(PlayerCorner::right);
    EXPECT_TRUE(card->hits(QPointF(220, 220)));
    // The outline fills the bottom corner on the card's own side. The opposite top corner belongs
    // to the card's rectangle but not to its shape, so a click there must not count as a hit.
    EXPECT_FALSE(card->hits(QPointF(4, 4)));
    card->setCorner(PlayerCorner::left);
    EXPECT_TRUE(card->hits(QPointF(4, 220)));
    EXPECT_FALSE(card->hits(QPointF(220, 4)));
}

TEST_F(TimerCardTest, TheFieldsEditMenuOpensAsAWindowOfItsOwnAndEditingGoesOn) {
    // In the corner the card is drawn in a graphics scene, which would draw
    // a popup of the field inside the scene too, cut off at the panel's edge.
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    QGraphicsProxyWidget* proxy = scene.addWidget(card.get());
    view.show();
    QApplication::setActiveWindow(&view);
    drainEvents();
    type("30");
    QLineEdit* field = card->minuteField();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), view.mapToGlobal(QPoint(40, 40)));
    // Sent straight to the field, with the position in the field's own coordinates and a separate
    // global one for where the menu should open.
    QApplication::sendEvent(field, &event);
    drainEvents();

    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // A widget drawn inside a scene has a proxy, so a null one proves that the menu is a window of
    // its own.
    EXPECT_EQ(menu->graphicsProxyWidget(), nullptr);
    QAction* selectAll = nullptr;
    // The text may contain "&" to mark a shortcut letter and may go on after the words, so the
    // mark is removed and only the beginning is compared.
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Select All"))) selectAll = action;
    ASSERT_NE(selectAll, nullptr);
    EXPECT_TRUE(editingReports.back());  // the menu's focus is not the end of editing
    // Clearing the selection first makes sure that the one found afterwards comes from the menu's
    // action and not from earlier typing.
    field->deselect();
    selectAll->trigger();
    menu->close();
    drainEvents();
    EXPECT_EQ(field->selectedText(), "30");
    // A proxy deletes its widget when it is destroyed, and the scene destroys the proxy at the end
    // of the test. Without this release the card would be deleted a second time in TearDown().
    proxy->setWidget(nullptr);  // the fixture owns the card
}

TEST_F(TimerCardTest, AClickIntoTheFieldInTheCornersSceneTakesTheKeyboard) {
    // The view that draws the corner's cards takes no focus of its own, so
    // that showing the corner never pulls the keyboard from the user's work.
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setFocusPolicy(Qt::NoFocus);
    QGraphicsProxyWidget* proxy = scene.addWidget(card.get());
    view.show();
    QApplication::setActiveWindow(&view);
    drainEvents();
    QLineEdit* field = card->minuteField();
    ASSERT_FALSE(field->hasFocus());

    // The field's centre goes from the card's coordinates to the scene and from there to the view.
    // The click is sent to the viewport because that is where a QGraphicsView receives its mouse
    // events.
    const QPoint at = view.mapFromScene(proxy->mapToScene(QRectF(field->geometry()).center()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    drainEvents();
    EXPECT_TRUE(field->hasFocus());
    ASSERT_FALSE(editingReports.empty());
    EXPECT_TRUE(editingReports.back());
    // Keys reach the application's focus widget, which passes them on into the scene.
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    // End puts the cursor behind the stored "25", so typing "0" gives "250". That is above the
    // limit of 180, but the field keeps raw text until it is committed.
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClicks(keys, "0");
    EXPECT_EQ(field->text(), "250");
    proxy->setWidget(nullptr);  // the fixture owns the card
}

TEST_F(TimerCardTest, ARunningCountdownRepaintsOnlySmallAreasInOnePaint) {
    // Shown as the corner shows it: each refresh of the date is one paint of
    // the view (one flush to the display), the card drawn in it area by area.
    timer->setMinutes(1);
    card->startPauseButton()->click();
    CardStage stage(*card);
    stage.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
    // Painting caused by showing the window has to finish before the filters are installed, or it
    // would be counted with the ticks.
    settlePaints();
    PaintedAreas views;
    PaintedAreas paints;
    stage.view.viewport()->installEventFilter(&views);
    card->installEventFilter(&paints);
    const QRect label = QRectF(card->layout().countdownFrame.x, card->layout().countdownFrame.y,
                               card->layout().countdownFrame.width, card->layout().countdownFrame.height)
                            .toAlignedRect();
    const QString before = card->countdownText();
    // Two half seconds make one whole second, so the text of the time left changes once. The view
    // must paint once per tick, however many areas of the card that paint covers.
    clock.advance(0.5);
    timer->tick();
    settlePaints();
    EXPECT_EQ(views.regions.size(), 1U);
    clock.advance(0.5);
    timer->tick();
    settlePaints();
    EXPECT_EQ(views.regions.size(), 2U);
    ASSERT_NE(card->countdownText(), before);

    ASSERT_GE(paints.regions.size(), 4U);  // the wedge's edge in pieces, twice, and the label
    bool labelDrawn = false;
    for (const QRegion& region : paints.regions) {
        const QRect box = region.boundingRect();
        // Few rows at once: a tall area is what wakes the raster engine's thread pool.
        EXPECT_LE(box.height(), 64) << "one paint of " << box.width() << " × " << box.height();
        // Besides being low, each area has to stay under an eighth of the card, so a wide strip
        // cannot pass either. The time left must be touched by at least one of them.
        EXPECT_LT(box.width() * box.height(), card->width() * card->height() / 8);
        labelDrawn = labelDrawn || box.intersects(label);
    }
    EXPECT_TRUE(labelDrawn);
    card->removeEventFilter(&paints);
}

TEST_F(TimerCardTest, TheAreasRepaintedWhileRunningShowWhatAWholeRepaintShows) {
    // The card as the corner shows it: drawn whole once, then only the areas
    // it asks for at each refresh of the date. Anything of the moving wedge
    // or the time left outside them would stay behind.
    timer->setMinutes(1);
    card->startPauseButton()->click();
    for (const PlayerCorner corner : {PlayerCorner::left, PlayerCorner::right}) {
        for (const CornerShapeStyle style : {CornerShapeStyle::straight, CornerShapeStyle::rounded}) {
            SCOPED_TRACE(testing::Message()
                         << "corner " << static_cast<int>(corner) << " style " << static_cast<int>(style));
            // Corner and style change the whole drawing. Their repaint is finished before the
            // starting image is taken, so it cannot hide an area that a later tick fails to ask
            // for.
            card->setCorner(corner);
            card->setShapeStyle(style);
            settlePaints();
            QImage shown = renderedWhole(*card);
            for (int tick = 0; tick < 4; ++tick) {
                PaintedAreas paints;
                card->installEventFilter(&paints);
                // Four ticks of half a second take 2 seconds for each combination, 8 in all, so
                // the one-minute countdown is still running at the last comparison.
                clock.advance(0.5);
                timer->tick();
                settlePaints();
                card->removeEventFilter(&paints);
                // Only the recorded areas are drawn again on the kept image, so errors add up over
                // the ticks and show in the comparison with a fresh complete drawing.
                repaintAreas(shown, *card, paints.regions);
            }
            const QRect stale = differingArea(shown, renderedWhole(*card));
            EXPECT_TRUE(stale.isEmpty()) << "stale pixels in " << stale.x() << "," << stale.y() << " " << stale.width()
                                         << " × " << stale.height();
        }
    }
}
