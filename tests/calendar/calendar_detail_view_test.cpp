/*
 * Checks the content and behaviour of the calendar popovers: details, overlaps, all-day events and
 * links, plus the card that hosts them. Each test puts events into the fake store through the rig,
 * builds a CalendarDetailView for one CalendarPopover, and compares texts() or the child widgets
 * with what a reader should see. Clicks go back to the controller as a new selection, or out
 * through onSelect as a request for another popover. Views are given the controller by reference,
 * so the fixture's rig has to outlive them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QKeySequence>
#include <QPushButton>

#include "calendar/calendar_card.h"
#include "calendar/calendar_controller.h"
#include "calendar/calendar_detail_view.h"
#include "calendar_fixtures.h"
#include "calendar_rig.h"
#include "drawn_text.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

struct DetailFixture : ::testing::Test {
    CalendarRig rig;
    // References into the rig rather than copies: both pointers are null until build() runs in
    // SetUp, and these names then see the values it assigned.
    FakeCalendarStore*& store = rig.store;
    std::unique_ptr<CalendarController>& controller = rig.controller;

    void SetUp() override {
        ensureWidgetsApplication();
        rig.build(CalendarAuthorization::authorized, {"work"});
    }
    void load(std::vector<CalendarEvent> events) { rig.load(std::move(events)); }
};

}  // namespace

// An id the controller doesn't know gives a single sentence at a height of 80, without scrolling.
// Notes with 40 line breaks need more than the upper bound, so the height stops at 430 and the
// content scrolls instead.
TEST_F(DetailFixture, HeightFollowsContentWithinBounds) {
    load({});
    CalendarDetailView missing(*controller, CalendarPopover::details("gone"));
    EXPECT_EQ(missing.texts(), QStringList{"This event is no longer available."});
    EXPECT_EQ(missing.popoverSize(), (CalendarPopoverSize{80, false}));

    CalendarEvent long_ = timedEvent("long", today(9), today(10));
    long_.notes = std::string(60, 'x') + std::string(40, '\n');
    load({long_});
    CalendarDetailView tall(*controller, CalendarPopover::details("long"));
    EXPECT_EQ(tall.popoverSize().height, 430);
    EXPECT_TRUE(tall.popoverSize().scrolls);
    EXPECT_EQ(tall.height(), 430);
}

// Rows appear only for fields that have a value. The bare event's calendar isn't known to the
// store, so it has no calendar row either, which leaves two texts. Markup in the notes has to come
// out as typed, because invitations are written by other people.
TEST_F(DetailFixture, DetailsShowPlainTextOnly) {
    CalendarEvent bare = timedEvent("bare", today(9), today(10), "elsewhere");
    CalendarEvent full = timedEvent("full", today(11), today(12));
    full.notes = "<b>x</b> https://zoom.us/j/5";
    full.organizer = "Ada";
    full.attendees = {"Ada", "Grace"};
    full.timeZoneID = "Asia/Tokyo";
    CalendarSettings both = controller->settings();
    both.calendarIDs.insert("elsewhere");  // selected, but not among the store's calendars
    controller->configure(both);
    load({bare, full});
    CalendarDetailView plain(*controller, CalendarPopover::details("bare"));
    EXPECT_EQ(plain.texts().size(), 2);  // title and time only

    CalendarDetailView view(*controller, CalendarPopover::details("full"));
    const QStringList texts = view.texts();
    EXPECT_TRUE(texts.contains("<b>x</b> https://zoom.us/j/5"));
    EXPECT_TRUE(texts.contains("Organizer: Ada"));
    EXPECT_TRUE(texts.contains("Attendees: Ada, Grace"));
    EXPECT_TRUE(texts.contains("Event time zone: Asia/Tokyo. Times above use this computer\u2019s time zone."));
    EXPECT_TRUE(texts.contains("Work \u00B7 Google"));  // after a dot in the calendar's colour
    EXPECT_TRUE(texts.contains("Join Zoom\nhttps://zoom.us/j/5"));
    // A QLabel left on automatic format would turn text such as "<b>x</b>" into bold type, so each
    // label has to be set to plain text explicitly.
    for (QLabel* label : view.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
    }
}

// The note depends on whether two zone names mean the same zone, not on whether their strings or
// current offsets are equal. Comparing strings would wrongly add a note for UTC against Etc/UTC;
// comparing offsets would wrongly drop it for London in December.
TEST_F(DetailFixture, TimeZoneNoteOnlyForAnotherZone) {
    struct Case {
        std::string computer;
        std::string event;
        bool noted;
    };
    const Case cases[] = {
        {"Europe/Berlin", "Europe/Berlin", false},
        {"Etc/UTC", "UTC", false},  // one zone under two names
        {"UTC", "Etc/UTC", false},
        {"Asia/Kolkata", "Asia/Calcutta", false},
        {"Etc/UTC", "Europe/London", true},  // the same offset in winter, another zone
    };
    for (const Case& c : cases) {
        // The rig's controller environment reads this field each time it is asked for the
        // calendar, so a new value takes effect without building the rig again.
        rig.zone = c.computer;
        CalendarEvent event = timedEvent("e", today(9), today(10));
        event.timeZoneID = c.event;
        load({event});
        CalendarDetailView view(*controller, CalendarPopover::details("e"));
        const QString note =
            QString::fromStdString("Event time zone: " + c.event + ". Times above use this computer\u2019s time zone.");
        EXPECT_EQ(view.texts().contains(note), c.noted) << c.computer << " " << c.event;
    }
}

// Walks through the row clicks in order, each step relying on the selection left by the one
// before: "b" after the overlap row, then "holiday", and only then a request for details.
TEST_F(DetailFixture, OverlapAndAllDayRows) {
    CalendarEvent holiday = timedEvent("holiday", today(0), today(24));
    holiday.isAllDay = true;
    // Event b starts 620 seconds before a ends, at 9:49:40. The overlap of 10 minutes 20 seconds
    // is shown as 11 min, so part of a minute counts as a whole one. The holiday gets no row,
    // since all-day events don't clash.
    load({timedEvent("a", today(9), today(10)), timedEvent("b", today(9).adding(3600 - 620), today(11)), holiday});
    CalendarDetailView overlaps(*controller, CalendarPopover::overlaps("a"));
    ASSERT_EQ(overlaps.texts().size(), 2);
    EXPECT_TRUE(overlaps.texts()[1].endsWith(" \u00B7 11 min"));
    overlaps.findChildren<QPushButton*>().front()->click();
    EXPECT_EQ(controller->agenda().selectedID, "b");

    CalendarDetailView allDay(*controller, CalendarPopover::allDay(today(0)));
    EXPECT_EQ(allDay.texts()[1], QStringLiteral("Tuesday, December 16, 2025"));
    std::optional<CalendarPopover> replaced;
    allDay.onSelect = [&](const CalendarPopover& next) { replaced = next; };
    allDay.findChildren<QPushButton*>().front()->click();  // another event: selects it
    EXPECT_EQ(controller->agenda().selectedID, "holiday");
    EXPECT_FALSE(replaced);
    // A new view for the same day, opened while the holiday is already selected; the same click
    // now calls onSelect instead of changing the selection.
    CalendarDetailView again(*controller, CalendarPopover::allDay(today(0)));
    again.onSelect = [&](const CalendarPopover& next) { replaced = next; };
    again.findChildren<QPushButton*>().front()->click();  // the selected one: its details
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->id(), "details-holiday");
}

// Presenting an equal popover again must leave the open window alone, while a different kind for
// the same event replaces it.
TEST_F(DetailFixture, CardKeepsTheSamePopoverAndReplacesAnother) {
    load({timedEvent("a", today(9), today(10))});
    CalendarCard card(*controller);
    card.presentPopover(CalendarPopover::details("a"));
    QWidget* first = card.popoverWindow();
    ASSERT_NE(first, nullptr);
    card.presentPopover(CalendarPopover::details("a"));
    EXPECT_EQ(card.popoverWindow(), first);
    card.presentPopover(CalendarPopover::links("a"));
    EXPECT_NE(card.popoverWindow(), nullptr);
    // The id is what tells the two apart: a new window could be given the memory address of the
    // old one, so comparing pointers would prove nothing here.
    EXPECT_EQ(card.popover()->id(), "links-a");
    card.closePopover();
    EXPECT_EQ(card.popoverWindow(), nullptr);
}

// Invitation text on buttons keeps its "&" and registers no Alt shortcut.
TEST_F(DetailFixture, ButtonsShowInvitationTextLiterally) {
    const std::string title = "Q&A with the R&D team";
    const std::string link = "https://zoom.us/j/5?pwd=abc&uname=ann";
    CalendarEvent a = timedEvent("a", today(9), today(10));
    a.title = title;
    a.notes = link;
    CalendarEvent b = timedEvent("b", today(9.5), today(11));
    b.title = title;
    CalendarEvent holiday = timedEvent("holiday", today(0), today(24));
    holiday.isAllDay = true;
    holiday.title = title;
    load({a, b, holiday});
    CalendarDetailView overlaps(*controller, CalendarPopover::overlaps("a"));
    CalendarDetailView allDay(*controller, CalendarPopover::allDay(today(0)));
    CalendarDetailView links(*controller, CalendarPopover::links("a"));
    // Qt takes a single "&" in button text as a shortcut mark, so a raw "Q&A" would register Alt+A
    // and lose its ampersand on screen. A doubled "&&" draws one ampersand and gives an empty
    // mnemonic.
    for (CalendarDetailView* view : {&overlaps, &allDay, &links}) {
        const auto buttons = view->findChildren<QPushButton*>();
        ASSERT_FALSE(buttons.empty());
        for (QPushButton* button : buttons)
            EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->text().toStdString();
    }
    // texts() is expected to give the text as a reader sees it, with single ampersands, whatever
    // the button holds internally.
    EXPECT_TRUE(overlaps.texts()[1].startsWith(QString::fromStdString(title + "\n")));
    EXPECT_TRUE(allDay.texts().last().startsWith(QString::fromStdString(title + "\n")));
    EXPECT_TRUE(links.texts().last().endsWith(QString::fromStdString("\n" + link)));
    // This address has 37 characters and its tooltip is the bare string; the much longer one in
    // the next test comes as rich text.
    EXPECT_EQ(links.findChildren<QPushButton*>().front()->toolTip(), QString::fromStdString(link));
}

// The tooltip shows the address as the invitation wrote it, not as the link
// is kept (upper-case escapes, "{" escaped), and a long one wraps.
TEST_F(DetailFixture, ALinkToolTipShowsTheAddressAsWritten) {
    const std::string written =
        "https://example.zoom.us/j/81234567890?pwd=Zm9vYmFy%3aYmF6cXV4%7bquux{room}&uname=ann&tk=" +
        std::string(120, 'q');
    CalendarEvent event = timedEvent("a", today(9), today(10));
    event.notes = "Join: " + written + " thanks";
    load({event});
    CalendarDetailView links(*controller, CalendarPopover::links("a"));
    QPushButton* button = links.findChildren<QPushButton*>().front();
    // The written address has only "%3a", so a "%3A" in the row must come from the form in which
    // the link is kept.
    EXPECT_NE(links.texts().last().toStdString().find("%3A"), std::string::npos) << "the kept form differs";
    EXPECT_EQ(test_support::drawnToolTip(button->toolTip()).toStdString(), written);
    EXPECT_TRUE(Qt::mightBeRichText(button->toolTip())) << "given as rich text, which the tooltip wraps";
}
