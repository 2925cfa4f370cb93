/*
 * Drives a calendar card with its controller over a fake store and checks what it shows, opens,
 * paints and tells assistive technology. The fixture's rig holds the store, the controller and the
 * clock; a test loads events, changes the selection or moves the time, and then reads the card.
 * The card's two callbacks only count or record, so no settings or links are opened. The tests
 * that record paints let the first ones pass before they start, or these would hide what a single
 * change draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QMenu>
#include <QPaintEvent>
#include <QTest>

#include "calendar/calendar_card.h"
#include "calendar/calendar_controller.h"
#include "calendar_fixtures.h"
#include "cards/card_button.h"
#include "cards/card_accessibility.h"
#include "calendar/calendar_time_texts.h"
#include "calendar_rig.h"
#include "clipped_text.h"
#include "manual_animation_clock.h"
#include "widgets_application.h"
#include "timed_paint_support.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

struct CardFixture : ::testing::Test {
    CalendarRig rig;
    // These refer to the rig's own pointers, not to the objects behind them, so they stay right
    // when build replaces what the pointers hold.
    FakeCalendarStore*& store = rig.store;
    std::unique_ptr<CalendarController>& controller = rig.controller;
    std::unique_ptr<CalendarCard> card;
    int settingsOpened = 0;
    std::vector<std::string> joined;

    void SetUp() override {
        ensureWidgetsApplication();
        build(CalendarAuthorization::authorized);
    }

    // May be called several times in a test, each time with a new card. settingsOpened and joined
    // carry on across the calls.
    void build(CalendarAuthorization access, std::set<std::string> calendars = {"work"}) {
        // The card is made from a reference to the controller, so it has to go before the rig
        // replaces that controller.
        card.reset();
        rig.build(access, std::move(calendars));
        card = std::make_unique<CalendarCard>(*controller);
        card->openCalendarSettings = [this] { ++settingsOpened; };
        card->openMeetingLink = [this](const MeetingLink&, const std::string& id) { joined.push_back(id); };
    }

    void load(std::vector<CalendarEvent> events) { rig.load(std::move(events)); }
};

// The card finds a meeting link in the notes, so leaving them empty gives an event with nothing to
// join.
CalendarEvent event(std::string id, double from, double to, std::string notes = {}) {
    CalendarEvent made = timedEvent(std::move(id), today(from), today(to));
    made.notes = std::move(notes);
    return made;
}

}  // namespace

TEST_F(CardFixture, StatusPerAccessState) {
    struct Row {
        CalendarAuthorization access;
        std::set<std::string> calendars;
        const char* message;
        const char* button;
        // False leaves the fetch unanswered, which is the only difference between the loading row
        // and the one for an empty range.
        bool read = true;
    };
    const Row rows[] = {
        {CalendarAuthorization::notDetermined, {"work"}, "Connect your calendar folder", "Connect"},
        {CalendarAuthorization::denied, {"work"}, "Calendar access is off", "Calendar Settings"},
        {CalendarAuthorization::authorized, {}, "Choose your calendars", "Calendar Settings"},
        {CalendarAuthorization::authorized, {"work"}, "Loading events\u2026", "Calendar Settings", false},
        {CalendarAuthorization::authorized, {"work"}, "No events in this range", "Calendar Settings"},
    };
    for (const Row& row : rows) {
        build(row.access, row.calendars);
        // resolveFetch reports whether there was a fetch to answer, so the loop ends when none is
        // pending.
        while (row.read && store->resolveFetch()) {}
        EXPECT_FALSE(card->showsEvent());
        EXPECT_EQ(card->statusMessage().toStdString(), row.message);
        EXPECT_EQ(card->statusActionButton()->text().toStdString(), row.button);
        EXPECT_FALSE(card->joinButton()->isVisibleTo(card.get()));
        EXPECT_TRUE(test_support::textIsWhole(*card)) << row.message;
    }
    build(CalendarAuthorization::notDetermined);
    card->statusActionButton()->click();
    // The button is disabled while the connection is pending, so a second click cannot start
    // another.
    EXPECT_EQ(card->statusActionButton()->text(), QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(card->statusActionButton()->isEnabled());
    build(CalendarAuthorization::denied);
    card->statusActionButton()->click();
    // The count covers the whole test, so 1 also shows that the click on Connect did not open the
    // settings.
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(CardFixture, SelectedEventRowsAndToolbar) {
    load({event("standup", 9, 9.5, "https://meet.google.com/abc-defg-hij"), event("review", 14, 15)});
    ASSERT_TRUE(card->showsEvent());
    EXPECT_EQ(card->dayText(), QStringLiteral("Today"));
    // The rig's clock stands at 8, an hour before the first event.
    EXPECT_EQ(card->timeText(), QStringLiteral("In 1h 0m"));
    EXPECT_EQ(card->titleText(), QStringLiteral("Event standup"));
    EXPECT_EQ(card->bottomText(), QStringLiteral("Work"));
    EXPECT_EQ(card->joinTitle(), QStringLiteral("Join Meet"));
    EXPECT_EQ(card->positionText(), QStringLiteral("1/2"));
    EXPECT_FALSE(card->previousButton()->isEnabled());
    EXPECT_TRUE(card->nextButton()->isEnabled());
    EXPECT_EQ(card->cardTint(), QColor::fromRgbF(0, 0.5, 1));
    for (const PlayerCorner corner : {PlayerCorner::left, PlayerCorner::right}) {
        card->setCorner(corner);
        EXPECT_TRUE(test_support::textIsWhole(*card)) << static_cast<int>(corner);
    }
    card->joinButton()->click();
    EXPECT_EQ(joined, (std::vector<std::string>{"standup"}));

    card->nextButton()->click();
    // The second event has no link, so the same button now opens the details, and the callback for
    // links is not used.
    EXPECT_EQ(card->joinTitle(), QStringLiteral("Details"));
    EXPECT_FALSE(card->nextButton()->isEnabled());
    card->joinButton()->click();  // no links: the details instead
    ASSERT_TRUE(card->popover());
    EXPECT_EQ(card->popover()->id(), "details-review");
    ASSERT_NE(card->popoverWindow(), nullptr);
    EXPECT_TRUE(test_support::textIsWhole(*card->popoverWindow()));
}

TEST_F(CardFixture, TheSelectedDotEasesWithinADayAndJumpsUnderReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        build(CalendarAuthorization::authorized);
        // Animations advance with this clock and not with real time, which makes the values
        // halfway through repeatable.
        ManualAnimationClock clock;
        card->setReduceMotion(reduce);
        card->show();
        load({event("early", 9, 10), event("late", 15, 16)});
        const auto first = card->selectedDotFraction();
        ASSERT_TRUE(first);
        controller->browse(1);
        // The dot sits at the event's start as a part of the day: 15 of 24 hours is 0.625.
        const double target = 15.0 / 24;
        if (reduce) {
            EXPECT_NEAR(*card->selectedDotFraction(), target, 1e-6);
            continue;
        }
        EXPECT_NEAR(*card->selectedDotFraction(), *first, 1e-6);  // it starts where it was
        // Partway, the dot must lie strictly between both ends; after another 400 it has arrived.
        clock.advance(90);
        EXPECT_GT(*card->selectedDotFraction(), *first);
        EXPECT_LT(*card->selectedDotFraction(), target);
        clock.advance(400);
        EXPECT_NEAR(*card->selectedDotFraction(), target, 1e-6);
    }
}

TEST_F(CardFixture, PopoverRules) {
    // Only "b" runs into "a", and its 9.5 to 9.75 is a quarter of an hour, hence the 15 minutes.
    load({event("a", 9, 10), event("b", 9.5, 9.75), event("c", 11, 12)});
    EXPECT_EQ(card->bottomText(), QStringLiteral("1 overlap \u00B7 15m"));
    card->titleButton()->click();
    EXPECT_EQ(card->popover()->id(), "details-a");
    // Opening the details holds the event as if browsed to, so passing time does not switch the
    // selection under an open popover.
    EXPECT_TRUE(controller->agenda().isBrowsing);
    controller->tick();  // same selection: kept
    EXPECT_TRUE(card->popover());
    card->bottomButton()->click();  // another popover replaces it
    EXPECT_EQ(card->popover()->id(), "overlaps-a");
    // A popover belongs to the selected event, so it closes when another one is selected.
    controller->browse(1);
    EXPECT_FALSE(card->popover());

    card->titleButton()->click();
    // Without access the card has no event to show, so the popover about it has to close too.
    store->access = CalendarAuthorization::denied;
    controller->refresh();
    EXPECT_FALSE(card->popover());
}

TEST_F(CardFixture, MenuItemsAndPlainText) {
    CalendarEvent marked = event("a", 9, 10);
    // Qt widgets can take such a title for rich text; the tags have to show as typed.
    marked.title = "<b>x</b>";
    load({marked});
    EXPECT_EQ(card->titleText(), QStringLiteral("<b>x</b>"));
    QMenu menu;
    card->fillOwnMenu(menu);
    QStringList titles;
    for (QAction* action : menu.actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Back to now", "Event details\u2026", "Refresh", ""}));
}

TEST_F(CardFixture, ATimelineStepDrawsOnlyWhatFollowedTheClock) {
    // The whole card at once is an area the raster engine hands to its
    // thread pool; a step mostly changes nothing or a line of text.
    PaintedAreas paints;
    load({event("standup", 9, 9.5), event("review", 14, 15)});
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    QCoreApplication::processEvents();
    card->installEventFilter(&paints);
    // Paints arrive through the event loop, so a step moves the clock, ticks the card and then
    // runs several turns before the painted boxes are read.
    const auto step = [&](double seconds) {
        paints.clear();
        rig.now = rig.now.adding(seconds);
        card->tick();
        for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    };

    step(5);
    const QString before = card->timeText();
    for (const QRect& box : paints.boxes()) EXPECT_LT(box.height(), 24) << "a paint of " << box.height() << " rows";
    // With the 5 seconds before, the clock is now 65 seconds on, enough for the countdown to
    // change its text.
    step(60);
    EXPECT_NE(card->timeText(), before);
    ASSERT_FALSE(paints.regions.empty());
    QRegion painted;
    for (const QRect& box : paints.boxes()) {
        EXPECT_LT(box.height(), 24) << "a paint of " << box.height() << " rows";
        painted += box;
    }
    // Many low boxes could still add up to the whole card, so their common bounds have to stay
    // under half its area.
    EXPECT_LT(painted.boundingRect().height() * painted.boundingRect().width(), card->width() * card->height() / 2);
}

TEST_F(CardFixture, TimelineRunsOnlyWhileShown) {
    EXPECT_FALSE(card->timelineRunning());
    card->show();
    EXPECT_TRUE(card->timelineRunning());
    card->titleButton()->click();
    card->hide();
    EXPECT_FALSE(card->timelineRunning());
    EXPECT_FALSE(card->popover());
}

TEST_F(CardFixture, AssistiveTechnologyReadsTheDayAndTimesAndBrowsesSideways) {
    using Action = QAccessibleActionInterface;
    load({allDayEvent("holiday", today(0), today(24)), event("standup", 9, 9.5), event("review", 14, 15)});
    const auto read = [](QWidget* widget, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(widget)->text(text);
    };
    const auto& texts = CalendarTimeTexts::current(controller->currentCalendar());
    const QString date = QString::fromStdString(texts.fullDateText(today(0)));
    EXPECT_EQ(read(card->dayElement(), QAccessible::Name), "Today");
    EXPECT_EQ(read(card->dayElement(), QAccessible::Description),
              date + QStringLiteral(" \u00B7 Timeline from midnight to midnight"));
    // The all-day event comes earlier in the day, but the next timed event to start is the one
    // selected.
    ASSERT_EQ(controller->agenda().selectedID, "standup");
    EXPECT_EQ(read(card->rangeElement(), QAccessible::Name), card->rangeText());
    EXPECT_EQ(read(card->rangeElement(), QAccessible::Description),
              QString::fromStdString(texts.detailTimeText(*controller->agenda().selected())));
    EXPECT_EQ(read(card->timeElement(), QAccessible::Name), card->timeText());
    // The all-day marker names its count and its day; its help stays what it does.
    EXPECT_EQ(read(card->allDayButton(), QAccessible::Name), QStringLiteral("1 all-day events on ") + date);
    EXPECT_EQ(card->allDayButton()->toolTip(), QStringLiteral("Show this day\u2019s all-day events"));

    // Sideways browses the events; up and down offer nothing.
    EXPECT_TRUE(performCardAccessibleAction(card.get(), Action::scrollRightAction()));
    EXPECT_EQ(controller->agenda().selectedID, "review");
    EXPECT_TRUE(performCardAccessibleAction(card.get(), Action::scrollLeftAction()));
    EXPECT_EQ(controller->agenda().selectedID, "standup");
    EXPECT_FALSE(performCardAccessibleAction(card.get(), Action::scrollUpAction()));

    // Without an event: the status, read as one line.
    build(CalendarAuthorization::denied);
    EXPECT_FALSE(card->dayElement()->isVisibleTo(card.get()));
    EXPECT_EQ(read(card->statusElement(), QAccessible::Name), "Calendar. Calendar access is off");
}

// A busy day stacks many events on one spot of the strip; the card is painted
// in parts, and each part draws only the dots inside it: the parts together
// are the card drawn whole, dots cut by a part's edge included.
TEST_F(CardFixture, ABusyStripDrawnInPartsEqualsItDrawnWhole) {
    std::vector<CalendarEvent> busy;
    // Forty dots share one spot and every hour has one of its own, so the stripes cut through a
    // pile as well as through single dots.
    for (int i = 0; i < 40; ++i) busy.push_back(event("stacked-" + std::to_string(i), 9, 9.5));
    for (int hour = 0; hour < 24; ++hour) busy.push_back(event("hour-" + std::to_string(hour), hour, hour + 0.25));
    load(busy);
    const QImage whole = renderedWhole(*card);
    QImage parts(card->size(), QImage::Format_ARGB32_Premultiplied);
    parts.fill(Qt::transparent);
    std::vector<QRegion> stripes;
    for (int y = 0; y < card->height(); y += 7) stripes.emplace_back(0, y, card->width(), 7);
    repaintAreas(parts, *card, stripes);
    // Blending the card's translucency stripe by stripe rounds a level or
    // two apart; a dot missing from a part would be a hundred levels.
    int worst = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = parts.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            // Keeps the largest difference in any channel at any pixel, as an average could hide a
            // single lost dot.
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 2);
}

TEST_F(CardFixture, AReadThatChangesNothingDrawnRepaintsNothing) {
    PaintedAreas paints;
    load({event("standup", 9, 9.5), event("review", 14, 15)});
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    settlePaints();
    card->installEventFilter(&paints);
    // Reads the same events again, which must not redraw the card.
    controller->refresh();
    rig.settle();
    settlePaints();
    // At most a button that was given its look again; not the card and its strip.
    const QRect painted = paints.all().boundingRect();
    EXPECT_LT(painted.width() * painted.height(), card->width() * card->height() / 4);
    paints.clear();
    load({event("standup", 10, 10.5), event("review", 14, 15)});
    settlePaints();
    // The moved event does change what is drawn. This also shows that the filter sees the card's
    // paints, so the small area above does not come from recording nothing.
    EXPECT_TRUE(paints.all().contains(card->rect()));
}
