/*
 * Drives the whole reminders card with a real controller and a fake store, and checks what it
 * shows, what its controls do and what assistive technology reads. A test enables the controller,
 * which starts a fetch or asks for access, and then answers the store by hand, so each waiting
 * state can be inspected. Time comes from a variable that the tests set, so holds complete without
 * real waiting. The card reports requests such as opening settings through callbacks, which the
 * fixture counts.
 */
#include "reminders/reminders_card.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "cards/card_button.h"
#include "cards/card_accessibility.h"
#include "cards/card_spinner.h"
#include "clipped_text.h"
#include "fake_reminders_store.h"
#include "reminders/reminder_hold_control.h"
#include "reminders/reminder_list_open_model.h"
#include "reminders/reminder_rows_view.h"
#include "reminders/reminders_controller.h"
#include "reminders_test_support.h"
#include "manual_animation_clock.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace reminders_test;

namespace {

// Home has two open reminders and one completed, which gives two rows and the count of 1 of 3.
// Shelf is read-only, and Work has no items, so it shows the all-clear mark.
ReminderSnapshot snapshot() {
    ReminderSnapshot s;
    s.lists = {list("home", "Home"), list("shelf", "Shelf", false), list("work", "Work")};
    s.items = {item("h1", "home", "Dishes", timedDue(50)), item("h2", "home", "Laundry"),
               item("h3", "home", "Done", std::nullopt, std::nullopt, true), item("s1", "shelf", "Read")};
    return s;
}

// The card refers to the controller, and members are destroyed in reverse order of declaration, so
// the card must stay declared after it.
class CardRig : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWidgetsApplication();
        controller = std::make_unique<RemindersController>(store, std::string("home"));
        // No open model is passed here. The two lambdas supply the card's clock and its current
        // date.
        card = std::make_unique<RemindersCard>(
            *controller, nullptr, [this] { return uptime; }, [] { return Date{0}; });
        card->setCorner(PlayerCorner::left);
        // Read through the fixture, so a test can change onScreen later. The card sees the change
        // when it next asks, hence the refresh() calls after it.
        card->canComplete = [this] { return onScreen; };
        card->openSettings = [this] { ++settingsOpened; };
        card->openAccessSettings = [this] { ++accessOpened; };
        card->newReminder = [this] { ++newReminders; };
        card->show();
    }

    // The order matters: enabling starts the fetch that answerFetch then settles.
    void load() {
        controller->setEnabled(true);
        store->answerFetch(snapshot());
    }

    std::shared_ptr<FakeRemindersStore> store = std::make_shared<FakeRemindersStore>();
    std::unique_ptr<RemindersController> controller;
    std::unique_ptr<RemindersCard> card;
    double uptime = 10;
    bool onScreen = true;
    int settingsOpened = 0;
    int accessOpened = 0;
    int newReminders = 0;
};

}  // namespace

TEST_F(CardRig, ShowsTheListsRowsAtTheBottomAndCompletesByHold) {
    load();
    EXPECT_EQ(controller->viewport().height, 88);  // set when the card shows
    EXPECT_EQ(card->centre(), RemindersCentre::rows);
    EXPECT_EQ(card->openButton()->text(), "Home");
    EXPECT_TRUE(card->plusButton()->isVisible());
    EXPECT_TRUE(card->plusButton()->isEnabled());
    ASSERT_EQ(card->rowsView()->rows().size(), 2u);
    ReminderRowWidget* soonest = card->rowsView()->row("h1");
    ASSERT_TRUE(soonest);
    // Two rows take 56 of the 88 points, so they start at 32 and 60. The row at 60 is 88 + 60 =
    // 148 wide and starts 8 from the side.
    EXPECT_EQ(soonest->geometry(), QRect(8, 60, 148, 28));  // the last row: the soonest due

    ReminderHoldControl* hold = soonest->holdControl();
    QTest::mousePress(hold, Qt::LeftButton, {}, QPoint(10, 14));
    // 2.1 seconds after the press at 10, just past the 2 that a hold takes. The tick is called by
    // hand, since no real time has passed for a timer to fire.
    uptime = 12.1;
    hold->holdTick();
    // The completion is sent while the button is still down. The fake does not answer it in this
    // test, so the row stays in its saving state.
    ASSERT_EQ(store->completions.size(), 1u);
    EXPECT_EQ(store->completions.front().item.id, "h1");
    // Saving: the row spins and no row takes a hold; each says why.
    EXPECT_TRUE(soonest->isPending());
    EXPECT_FALSE(card->rowsView()->row("h2")->holdControl()->isHoldEnabled());
    EXPECT_EQ(hold->accessibleDescription(), "Being completed\u2026");
    EXPECT_EQ(card->rowsView()->row("h2")->holdControl()->toolTip(), "Another reminder is being completed");
    QTest::mouseRelease(hold, Qt::LeftButton, {}, QPoint(10, 14));
    // Holding the saving row again sends nothing more.
    QTest::mousePress(hold, Qt::LeftButton, {}, QPoint(10, 14));
    // 14.3 - 12.1 = 2.2 seconds, long enough to complete, so it is the saving state that holds
    // back a second request.
    uptime = 14.3;
    hold->holdTick();
    QTest::mouseRelease(hold, Qt::LeftButton, {}, QPoint(10, 14));
    EXPECT_EQ(store->completions.size(), 1u);
}

TEST_F(CardRig, RefusesCompletionOffScreenAndOnReadOnlyLists) {
    load();
    onScreen = false;
    // Changing the variable notifies nobody, so the card has to be told to ask canComplete again.
    card->refresh();
    EXPECT_FALSE(card->rowsView()->row("h1")->holdControl()->isHoldEnabled());

    onScreen = true;
    controller->selectList("shelf", true);
    EXPECT_FALSE(card->plusButton()->isEnabled());
    EXPECT_EQ(card->plusButton()->toolTip(), "This list is read-only");
    ReminderHoldControl* readOnly = card->rowsView()->row("s1")->holdControl();
    EXPECT_FALSE(readOnly->isHoldEnabled());
    // Assistive technology sees the control disabled, without the promise of completing.
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(readOnly);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->state().disabled);
    EXPECT_EQ(seen->text(QAccessible::Description), "Completion unavailable");
    controller->selectList("home", true);
    // Looked up afresh, because switching lists replaces the rows and with them their controls.
    seen = QAccessible::queryAccessibleInterface(card->rowsView()->row("h1")->holdControl());
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->state().disabled);
    EXPECT_EQ(seen->text(QAccessible::Description), ReminderHoldControl::helpText);
}

TEST_F(CardRig, MessageStatesOfferTheirOneControl) {
    // Set before enabling, so the controller finds that access has not been asked for and shows
    // the connect message instead of fetching.
    store->access = ReminderAuthorization::notDetermined;
    controller->setEnabled(true);
    EXPECT_EQ(card->centre(), RemindersCentre::message);
    EXPECT_EQ(card->messageText(), "Your reminders,\nright here.");
    EXPECT_TRUE(card->messageButton()->isVisible());
    EXPECT_EQ(card->messageButton()->text(), "Connect Reminders");
    EXPECT_EQ(card->openButton()->text(), "Reminders");
    EXPECT_FALSE(card->openButton()->isEnabled());
    EXPECT_FALSE(card->plusButton()->isVisible());
    // Without a selected list the card falls back to the default colour components, 0.3, 0.5 and
    // 0.8.
    EXPECT_EQ(card->listColor(), QColor::fromRgbF(0.3, 0.5, 0.8));

    card->messageButton()->click();  // connect
    EXPECT_EQ(card->messageText(), "Waiting for access\u2026");
    EXPECT_TRUE(card->messageSpinner()->isVisible());
    EXPECT_FALSE(card->messageButton()->isVisible());
    store->access = ReminderAuthorization::denied;
    // The stored state and the answer both say denied, so the result does not depend on which of
    // them the controller reads.
    store->answerAccess(ReminderAuthorization::denied);
    EXPECT_EQ(card->messageText(), "Allow access to\nsee your reminders.");
    EXPECT_EQ(card->messageButton()->text(), "Reminders settings");
    // The same button does different work by state: it connects at first, and once access is
    // denied it leads to the access settings.
    card->messageButton()->click();
    EXPECT_EQ(accessOpened, 1);
}

TEST_F(CardRig, EachStateDrawsItsTextWhole) {
    // The messages' lines are as tall as the card's font draws them, in
    // every desktop font the suite is run with.
    const auto expectWhole = [this](const char* what) { EXPECT_TRUE(test_support::textIsWhole(*card)) << what; };
    store->access = ReminderAuthorization::notDetermined;
    controller->setEnabled(true);
    expectWhole("connect");
    card->messageButton()->click();
    expectWhole("waiting");
    store->access = ReminderAuthorization::denied;
    store->answerAccess(ReminderAuthorization::denied);
    expectWhole("denied");
}

TEST_F(CardRig, LoadingAFailureAndTheRowsDrawTheirTextWhole) {
    const auto expectWhole = [this](const char* what) { EXPECT_TRUE(test_support::textIsWhole(*card)) << what; };
    controller->setEnabled(true);
    expectWhole("loading");
    store->answerFetch(ReminderError::timedOut);
    expectWhole("failed");
    // Starts a new fetch. Without it there would be no request for the next answerFetch to settle.
    card->messageButton()->click();  // try again
    store->answerFetch(snapshot());
    ASSERT_EQ(card->centre(), RemindersCentre::rows);
    expectWhole("rows");
    // Mirrors the card and lays its parts out again, so the text is measured once more on the
    // other side.
    card->setCorner(PlayerCorner::right);
    expectWhole("rows on the right");
}

TEST_F(CardRig, BarShowsLoadingThenTheErrorThatOpensSettings) {
    controller->setEnabled(true);
    EXPECT_TRUE(card->barSpinner()->isVisible());
    EXPECT_EQ(card->centre(), RemindersCentre::message);
    EXPECT_EQ(card->messageText(), "Loading your reminders\u2026");
    EXPECT_FALSE(card->messageButton()->isVisible());
    store->answerFetch(ReminderError::timedOut);
    EXPECT_FALSE(card->barSpinner()->isVisible());
    ASSERT_TRUE(card->warningButton()->isVisible());
    EXPECT_EQ(card->warningButton()->toolTip().toStdString(), reminderErrorDescription(ReminderError::timedOut));
    // The warning button in the bar leads to settings, while the message button in the centre
    // offers the retry. They are two separate ways out of the same failure.
    card->warningButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(card->messageButton()->text(), "Try again");
}

TEST_F(CardRig, OptionsMenuActsThroughTheController) {
    load();
    QMenu menu;
    card->fillOwnMenu(menu);
    QStringList titles;
    for (QAction* action : menu.actions()) titles << action->text();
    // Separators are actions with empty text and take up an index, which is why the next list is
    // action 4. Adding an entry above it means changing the indices below as well.
    EXPECT_EQ(titles,
              (QStringList{"New reminder\u2026", "Open this list", "", "Switch list", "Next list", "Previous list", "",
                           "Show soonest due", "", "Refresh reminders", "Open Calendar Folder", ""}));
    menu.actions()[4]->trigger();  // next list
    EXPECT_EQ(controller->collection().selectedID(), "shelf");
    menu.actions()[0]->trigger();
    EXPECT_EQ(newReminders, 1);
}

TEST_F(CardRig, AnotherListsRowsComeInFromTheSideBrowsedTo) {
    ReminderSnapshot s = snapshot();
    // Work has no items in the shared snapshot and would show the all-clear mark, so it is given
    // one row to slide in.
    s.items.push_back(item("w1", "work", "Report"));
    controller->setEnabled(true);
    store->answerFetch(s);
    // The first rows to arrive do not count as a switch, so they appear without sliding.
    EXPECT_FALSE(card->rowsView()->isSwitchingLists());
    controller->browse(-1);  // Home → Work, wrapping backwards
    ASSERT_EQ(controller->collection().selectedID(), "work");
    EXPECT_TRUE(card->rowsView()->isSwitchingLists());
    EXPECT_TRUE(card->rowsView()->row("w1"));
    EXPECT_FALSE(card->rowsView()->row("h1"));
}

TEST_F(CardRig, ANewItemGrowsInAndAGoneOneShrinksAwayAsTheListChanges) {
    // Created before the rows load, so animations started afterwards follow this clock and move on
    // when the test advances it.
    perchlight::testing::ManualAnimationClock clock;
    load();
    ReminderRowWidget* kept = card->rowsView()->row("h1");
    ReminderRowWidget* leaving = card->rowsView()->row("h2");
    ASSERT_TRUE(kept && leaving);
    EXPECT_EQ(kept->presence(), 1);  // the first rows are simply there

    ReminderSnapshot changed = snapshot();
    // The second item is h2, by the order in which snapshot() lists them.
    changed.items.erase(changed.items.begin() + 1);  // "Laundry" done elsewhere
    changed.items.push_back(item("h4", "home", "Plants"));
    controller->refresh();
    store->answerFetch(changed);
    ReminderRowWidget* arriving = card->rowsView()->row("h4");
    ASSERT_TRUE(arriving);
    // The leaving row is no longer found by its id, although its widget still exists and is
    // shrinking. The pointer taken earlier is the test's one way to reach it.
    EXPECT_FALSE(card->rowsView()->row("h2"));
    EXPECT_EQ(arriving->presence(), 0);
    EXPECT_EQ(kept->presence(), 1);
    // A QPointer turns null when its widget is deleted, so the later checks do not touch a
    // dangling pointer.
    QPointer<ReminderRowWidget> gone(leaving);
    EXPECT_TRUE(gone->testAttribute(Qt::WA_TransparentForMouseEvents));  // no hold on a row on its way out

    // Part of the way through, both animations must be strictly between their ends. The further
    // 300 below takes them past their finish.
    clock.advance(110);
    EXPECT_GT(arriving->presence(), 0);
    EXPECT_LT(arriving->presence(), 1);
    ASSERT_TRUE(gone);
    EXPECT_LT(gone->presence(), 1);
    clock.advance(300);
    // The row is deleted through a posted event, which would otherwise wait for an event loop that
    // the test does not run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(arriving->presence(), 1);
    EXPECT_TRUE(gone.isNull());
}

namespace {

// An opener whose app is missing: every attempt fails at once.
class MissingOpener final : public ReminderListOpener {
public:
    // The model stops at this answer, so the open() below is not reached and the error is set
    // straight away.
    bool isInstalled() const override { return false; }
    ReminderListOpenResult open(const ReminderList&, const std::vector<ReminderList>&,
                                const AutomationCancellation&) override {
        return ReminderListOpenError::unavailable;
    }
};

}  // namespace

TEST_F(CardRig, TheSmartFocusPreviewHighlightsItsRowOnly) {
    // Set before loading, so the rows are built with the callback in place.
    card->highlightedID = [] { return std::optional<std::string>("h2"); };
    load();
    EXPECT_TRUE(card->rowsView()->row("h2")->isHighlighted());
    EXPECT_FALSE(card->rowsView()->row("h1")->isHighlighted());
}

TEST_F(CardRig, AFailedOpenShowsAnAlertWhoseClosingClearsTheError) {
    // Declared before the card that points to it, so it outlives that card.
    ReminderListOpenModel opener(std::make_shared<MissingOpener>());
    RemindersCard withOpener(
        *controller, &opener, [] { return 0.0; }, [] { return Date{0}; });
    // Must come before the click: the callback below dereferences the selected list, which exists
    // once lists have loaded.
    load();
    withOpener.openSelectedList = [&] {
        opener.open(*controller->collection().selected(), controller->collection().lists());
    };
    withOpener.openButton()->click();
    QMessageBox* alert = withOpener.openErrorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Couldn\u2019t open this list");
    EXPECT_EQ(alert->text(), ReminderListOpenModel::notInstalledText);
    // Closing schedules the alert's deletion, and the posted events have to be delivered before
    // the error is checked. Clearing it then lets a later failure show an alert of its own.
    alert->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opener.error());
}

TEST_F(CardRig, HoldsWorkInsideAGraphicsSceneAndAPanelRightClickEndsThem) {
    // The corner draws its cards through a graphics scene, as here.
    load();
    // The card was shown as its own window by the fixture. From here on it is drawn through the
    // scene instead.
    card->hide();
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(224, 224);
    // Same size as the view and with no frame or scroll bars, so one point in the scene is one
    // point in the view and nothing shifts the clicks.
    view.setSceneRect(0, 0, 224, 224);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QGraphicsProxyWidget* proxy = scene.addWidget(card.get());
    proxy->setPos(0, 0);
    proxy->show();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    ReminderHoldControl* hold = card->rowsView()->row("h1")->holdControl();
    // Maps a point on the control step by step: to the card, through the proxy to the scene, and
    // then to the view. Events go to the view's viewport, which is where a graphics view receives
    // its mouse input.
    const QPoint ring = view.mapFromScene(proxy->mapToScene(QPointF(hold->mapTo(card.get(), QPoint(11, 14)))));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, ring);
    EXPECT_TRUE(hold->hold().isHolding());
    // The right click lands elsewhere on the card, away from the ring, and must still end the hold
    // although the left button is down.
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, QPoint(200, 200));
    EXPECT_FALSE(hold->hold().isHolding());
    // Releases the left button so that the next press starts from a clean state.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, ring);

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, ring);
    EXPECT_TRUE(hold->hold().isHolding());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, ring);
    EXPECT_FALSE(hold->hold().isHolding());
    scene.removeItem(proxy);
    // A proxy owns its widget and would delete it, but the fixture's unique_ptr owns the card too.
    // Letting go of it here means the card is deleted once.
    proxy->setWidget(nullptr);
}

TEST_F(CardRig, TimersRunOnlyWhileTheirPartsAreShown) {
    load();
    EXPECT_TRUE(card->rowsView()->refreshRunning());
    ReminderHoldControl* hold = card->rowsView()->row("h1")->holdControl();
    EXPECT_FALSE(hold->isTicking());  // idle controls cost nothing
    EXPECT_FALSE(card->barSpinner()->isTurning());
    card->hide();
    // Hiding the card must stop the periodic refresh of the rows, so a hidden card does no work in
    // the background.
    EXPECT_FALSE(card->rowsView()->refreshRunning());
}

TEST_F(CardRig, AssistiveTechnologyReadsTheDrawnPartsAndScrollsAndBrowsesTheCentre) {
    using Action = QAccessibleActionInterface;
    load();
    const auto read = [](QWidget* widget, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(widget)->text(text);
    };
    EXPECT_EQ(read(card->completionElement(), QAccessible::Name), "Reminders completion");
    // h3 is completed while h1 and h2 are open, which makes 1 of 3.
    EXPECT_EQ(read(card->completionElement(), QAccessible::Value), "1 of 3 reminders complete");
    EXPECT_EQ(read(card->badgeElement(), QAccessible::Name), "List 1 of 3");
    EXPECT_EQ(read(card->countElement(), QAccessible::Name), "1 of 3 reminders complete");
    EXPECT_TRUE(card->badgeElement()->isVisible());
    EXPECT_FALSE(card->allClearElement()->isVisible());
    // The badge element covers the capsule the card draws, at the screen-edge side.
    EXPECT_LT(card->badgeElement()->geometry().left(), 12);

    // Up and down move the rows by 80 % of the viewport, sideways browses the lists.
    ReminderSnapshot many = snapshot();
    // Six more open items make eight rows, or 224 points. That overflows the 88-point viewport and
    // leaves a maximum offset of 136, so there is something to scroll.
    for (int i = 0; i < 6; ++i) many.items.push_back(item("x" + std::to_string(i), "home", "More"));
    controller->refresh();
    store->answerFetch(many);
    const double bottom = controller->viewport().offset;
    EXPECT_TRUE(performCardAccessibleAction(card->rowsView(), Action::scrollUpAction()));
    // 80 % of 88 is 70.4. The max() mirrors the viewport's own limit at the first row.
    EXPECT_DOUBLE_EQ(controller->viewport().offset, std::max(0.0, bottom - 70.4));
    EXPECT_TRUE(performCardAccessibleAction(card->rowsView(), Action::scrollDownAction()));
    EXPECT_DOUBLE_EQ(controller->viewport().offset, bottom);
    // Right goes to the next list, from Home to Shelf, and left further down goes to the previous
    // one, from Work back to Shelf.
    EXPECT_TRUE(performCardAccessibleAction(card->rowsView(), Action::scrollRightAction()));
    EXPECT_EQ(controller->collection().selectedID(), "shelf");
    EXPECT_EQ(read(card->badgeElement(), QAccessible::Name), "List 2 of 3");

    // A list with nothing open: the all-clear mark, which browses as well.
    controller->selectList("work", true);
    EXPECT_EQ(card->centre(), RemindersCentre::allClear);
    ASSERT_TRUE(card->allClearElement()->isVisible());
    EXPECT_EQ(read(card->allClearElement(), QAccessible::Name), "All clear. No open reminders.");
    EXPECT_TRUE(performCardAccessibleAction(card->allClearElement(), Action::scrollLeftAction()));
    EXPECT_EQ(controller->collection().selectedID(), "shelf");
}

// A row scrolled partly under the card's top is reported by the part that
// shows: its hold control's box stays inside the rows, off the open button,
// so a press at that box cannot open the list.
TEST_F(CardRig, ARowScrolledPartlyOutOfViewIsReportedByWhatShows) {
    ReminderSnapshot many = snapshot();
    // Eight open rows in 88 points, resting at the soonest end at offset 136. Row 4 then starts at
    // 4 × 28 - 136 = -24, so just its last 4 points show.
    for (int i = 0; i < 6; ++i) many.items.push_back(item("x" + std::to_string(i), "home", "More"));
    controller->setEnabled(true);
    store->answerFetch(many);
    // The widget's full box on screen, not cut to what shows. The accessible box must equal it for
    // a whole row and may be smaller for a cut one.
    const auto globalBox = [](const QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    const QRect rowsArea = globalBox(card->rowsView());
    const QRect openButton = globalBox(card->openButton());
    int cut = 0;
    for (ReminderRowWidget* row : card->rowsView()->rows()) {
        SCOPED_TRACE(row->item().id);
        // Both the row and its hold control are checked, since each has its own accessible element
        // with its own box. The casts give the braced list a single element type.
        for (QWidget* part : {static_cast<QWidget*>(row), static_cast<QWidget*>(row->holdControl())}) {
            QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(part);
            ASSERT_TRUE(seen);
            const QRect box = seen->rect();
            EXPECT_FALSE(box.intersects(openButton));
            // An empty box stands for a part that is entirely out of view, and the next check
            // requires the offscreen state to agree with that.
            EXPECT_TRUE(box.isEmpty() || rowsArea.contains(box));
            EXPECT_EQ(box.isEmpty(), seen->state().offscreen);
            if (row->geometry().top() >= 0) {
                EXPECT_EQ(box, globalBox(part)) << "a whole row is reported whole";
            }
        }
        if (row->geometry().top() < 0) ++cut;
    }
    // Guards the test itself: if no row were cut, the loop would pass without meeting the case it
    // is for.
    EXPECT_GT(cut, 0) << "no row was cut at the top";
}

TEST_F(CardRig, PressingTheHoldControlThroughAssistiveTechnologyOnlyFocusesIt) {
    load();
    ReminderHoldControl* hold = card->rowsView()->row("h1")->holdControl();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(hold);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), "Hold to complete Dishes");
    EXPECT_EQ(element->text(QAccessible::Value), "Hold for 2 seconds");
    // The row's help reaches a screen reader as text, not as the tooltip's markup.
    const QString rowHelp =
        QAccessible::queryAccessibleInterface(card->rowsView()->row("h1"))->text(QAccessible::Description);
    EXPECT_TRUE(rowHelp.startsWith(QStringLiteral("Dishes\n"))) << rowHelp.toStdString();
    EXPECT_FALSE(rowHelp.contains(QLatin1Char('<'))) << rowHelp.toStdString();
    EXPECT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Completing takes a hold of two seconds, and a press action has no duration. It therefore
    // just moves the focus to the control, and no completion may reach the store.
    EXPECT_TRUE(performCardAccessibleAction(hold, QAccessibleActionInterface::pressAction()));
    // The user then holds Space; the press itself starts nothing.
    EXPECT_FALSE(hold->hold().startedAt.has_value());
    EXPECT_FALSE(hold->isTicking());
    EXPECT_TRUE(store->completions.empty());

    // Going off screen disables the control, and takeKeyboard() then reports false to say that it
    // did not take the focus.
    onScreen = false;  // disabled: no focus taken
    card->refresh();
    EXPECT_FALSE(hold->takeKeyboard());
}
