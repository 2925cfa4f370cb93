/*
 * Drives a real CalendarDetailView over a CalendarRig and checks what a reader would notice: a new
 * read of the events must not disturb their place, and long addresses must not widen the popover.
 * Events travel from the rig's fake store through the controller to the view, so a test loads its
 * event first, opens the details by event id, and then inspects the live widgets. The later loads
 * in a test reach the view that is already open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_detail_view.h"
#include "calendar/calendar_detail_widgets.h"
#include "drawn_text.h"
#include "calendar_fixtures.h"
#include "calendar_rig.h"
#include "widgets_application.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

struct DetailPlaceFixture : ::testing::Test {
    CalendarRig rig;
    void SetUp() override {
        ensureWidgetsApplication();
        rig.build(CalendarAuthorization::authorized, {"work"});
    }
};

// Filler that makes the notes tall enough to scroll. Numbering starts at 0, so a count of 2 gives
// points 0 and 1, and a count of 0 gives an empty string.
std::string manyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "Agenda point " + std::to_string(i) + "\n";
    return text;
}

// Every shown widget of the popover's content lies within the popover's width.
void expectInsideWidth(const CalendarDetailView& view) {
    QWidget* body = view.scrollArea()->widget();
    EXPECT_LE(body->width(), 330);
    // findChildren() also returns nested widgets, whose positions are relative to their own
    // parents, so each one is mapped to the body before its right edge is compared.
    for (QWidget* child : body->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(body)) continue;
        const QRect inBody(child->mapTo(body, QPoint(0, 0)), child->size());
        EXPECT_LE(inBody.right(), 330) << child->metaObject()->className();
    }
}

}  // namespace

TEST_F(DetailPlaceFixture, ARefreshKeepsTheScrollPositionTheSelectionAndTheFocus) {
    CalendarEvent event = timedEvent("a", today(9), today(10));
    event.notes = "Join at https://zoom.us/j/5\n" + manyLines(80);
    rig.load({event});
    CalendarDetailView view(*rig.controller, CalendarPopover::details("a"));
    view.show();
    // A widget reports focus only while its window is the active one, so the hasFocus() checks
    // below depend on this.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(view.popoverSize().scrolls);
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    // setValue() clamps to the maximum, so with less room the bar would never reach 400 and the
    // later comparisons would fail for the wrong reason.
    ASSERT_GE(bar->maximum(), 400);
    bar->setValue(400);
    auto* notes = qobject_cast<CalendarDetailText*>(view.row("notes"));
    ASSERT_NE(notes, nullptr);
    QTextCursor cursor = notes->textCursor();
    // "Join at " fills positions 0 to 7 and the address is 19 characters long, so 8 to 27 selects
    // exactly the address.
    cursor.setPosition(8);
    cursor.setPosition(27, QTextCursor::KeepAnchor);
    notes->setTextCursor(cursor);
    auto buttons = view.findChildren<CalendarDetailButton*>();
    ASSERT_EQ(buttons.size(), 1);
    CalendarDetailButton* link = buttons.front();
    link->setFocus();
    ASSERT_TRUE(link->hasFocus());

    // The periodic refresh: the controller reports a change, the event is the same.
    emit rig.controller->changed();
    rig.now = rig.now.adding(60);
    rig.controller->refresh();
    rig.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 400);
    // The same pointer means that the row was kept rather than rebuilt; the selection and the
    // scroll place live in the widgets and would go with them.
    EXPECT_EQ(view.row("notes"), notes);
    EXPECT_EQ(notes->textCursor().selectedText(), QStringLiteral("https://zoom.us/j/5"));
    EXPECT_TRUE(link->hasFocus());

    // A changed title updates its own row only.
    event.title = "Renamed";
    rig.load({event});
    QCoreApplication::processEvents();
    EXPECT_EQ(view.texts().front(), QStringLiteral("Renamed"));
    EXPECT_EQ(bar->value(), 400);
    EXPECT_EQ(notes->textCursor().selectedText(), QStringLiteral("https://zoom.us/j/5"));
    EXPECT_TRUE(link->hasFocus());
}

TEST_F(DetailPlaceFixture, LongLinksAndTitlesStayWithinThePopoversWidth) {
    CalendarEvent event = timedEvent("a", today(9), today(10));
    event.title = "Quarterly planning " + std::string(90, 'W') + " with everyone";
    const std::string zoom = "https://us02web.zoom.us/j/81234567890?pwd=QWxhZGRpbjpvcGVuIHNlc2FtZQ1234567";
    std::string teams = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_";
    // The start is 55 characters and the end 20, so 303 letters fill the middle: 55 + 303 + 20 =
    // 378.
    teams += std::string(378 - teams.size() - 20, 'N') + "%40thread.v2/0?ctx=1";
    ASSERT_EQ(zoom.size(), 75u);
    ASSERT_EQ(teams.size(), 378u);
    event.notes = "Zoom: " + zoom + "\nTeams: " + teams + "\n" + std::string(200, 'n');
    rig.load({event});
    CalendarDetailView view(*rig.controller, CalendarPopover::details("a"));
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.width(), 330);
    expectInsideWidth(view);
    const auto links = view.findChildren<CalendarDetailButton*>();
    ASSERT_EQ(links.size(), 2);
    for (CalendarDetailButton* link : links) {
        // A link button draws two blocks at its current width: first its label on one line, then
        // the address on at most two.
        const auto drawn = link->drawnLines(link->width());
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].size(), 1);
        EXPECT_LE(drawn[1].size(), 2);
    }
    // The whole address as the invitation wrote it ("%3a", not "%3A"), given as rich text so that it wraps.
    EXPECT_EQ(test_support::drawnToolTip(links[0]->toolTip()).toStdString(), zoom);
    EXPECT_EQ(test_support::drawnToolTip(links[1]->toolTip()).toStdString(), teams);
    // The long one is cut in the middle: its start and its end both show.
    const auto teamsLines = links[1]->drawnLines(links[1]->width())[1];
    // Joining the lines without a separator undoes the wrapping, so the start, the end and the
    // ellipsis can be looked for in one string.
    const QString shown = teamsLines.join(QString());
    EXPECT_TRUE(shown.startsWith("https://teams.microsoft.com/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("thread.v2/0?ctx=1")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}
