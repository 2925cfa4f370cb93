/*
 * Exercises completedTodoTexts, which turns one calendar text into the text of the completed to-do
 * and, for a series that goes on, the text of its next one. Inputs come from real-world files, a
 * table of series and small to-dos built in place, and results are checked as raw text and again
 * by parsing them back. The clock and the new UID are passed in, so expected stamps and
 * identifiers are exact. The last tests turn to rules that never match or never end, where the
 * time taken matters as much as the answer.
 */
#include "calendarstore/todo_completion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "calendarstore/ical_todos.h"
#include "hostile_rules.h"
#include "todo_files.h"

using namespace perchlight;

namespace {

const Date now = Date::fromUnix(1773100000);  // 2026-03-09 23:46:40 UTC
const std::string completedStamp = "20260309T234640Z";

// The two "x" arguments and the Berlin zone are fixed because the tests look only at the UID,
// title and completion state of the result. An empty optional means the text did not parse, so
// tests assert on it before reading a field.
std::optional<ParsedTodo> read(const std::string& text) { return parseTodo(text, "x", "x", "Europe/Berlin", std::nullopt); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Puts extra just before END:VTODO, so it must consist of whole lines that each end in \n; without
// the last one, END:VTODO would run on into the property before it.
std::string completionTodo(const std::string& extra, const std::string& uid = "t") {
    return todo_files::calendar("BEGIN:VTODO\nUID:" + uid + "\nSUMMARY:Task\n" + extra + "END:VTODO\n");
}

}  // namespace

TEST(TodoCompletion, EveryLineButTheCompletionsOwnSurvivesByteForByte) {
    for (const todo_files::TodoFile& file : todo_files::realWorldTodos()) {
        SCOPED_TRACE(file.name);
        const auto texts = completedTodoTexts(file.text, now, "NEXT");
        ASSERT_TRUE(texts);
        EXPECT_EQ(todo_files::linesBesideCompletion(texts->completed), todo_files::linesLeftByCompletion(file));
        EXPECT_FALSE(contains(texts->completed, "X-LIC-ERROR"));
        const auto done = read(texts->completed);
        ASSERT_TRUE(done);
        EXPECT_TRUE(done->item.isCompleted);
        EXPECT_EQ(done->item.title, file.summary);
        // The expected line break is taken from the input, so a file with bare \n must get its new
        // lines with bare \n too. Putting it on both sides of the line makes the search match
        // whole lines only.
        const std::string ending = contains(file.text, "\r\n") ? "\r\n" : "\n";
        for (const std::string& line : std::vector<std::string>{"STATUS:COMPLETED", "COMPLETED:" + completedStamp, "PERCENT-COMPLETE:100",
                                        "LAST-MODIFIED:" + completedStamp, "DTSTAMP:" + completedStamp})
            EXPECT_TRUE(contains(texts->completed, ending + line + ending)) << line;
    }
}

TEST(TodoCompletion, ChangesPropertiesWhereTheyStandAndAddsTheRestBeforeAlarms) {
    const auto texts = completedTodoTexts(
        completionTodo("STATUS:IN-PROCESS\nSEQUENCE:3\nX-AFTER:1\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\n"
             "DESCRIPTION:Soon\nEND:VALARM\n"),
        now, "NEXT");
    ASSERT_TRUE(texts);
    // Comparing the whole text pins the order: STATUS and SEQUENCE change in place, with 3
    // becoming 4, while the four missing properties follow X-AFTER and precede BEGIN:VALARM. After
    // that point they would belong to the alarm.
    EXPECT_EQ(texts->completed,
              completionTodo("STATUS:COMPLETED\nSEQUENCE:4\nX-AFTER:1\nCOMPLETED:" + completedStamp + "\nPERCENT-COMPLETE:100\n"
                   "LAST-MODIFIED:" + completedStamp + "\nDTSTAMP:" + completedStamp +
                   "\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nDESCRIPTION:Soon\nEND:VALARM\n"));
    EXPECT_FALSE(texts->next);
    const auto fresh = completedTodoTexts(completionTodo(""), now, "NEXT");
    ASSERT_TRUE(fresh);
    // A to-do without a SEQUENCE counts as revision 0, so its first change writes 1.
    EXPECT_TRUE(contains(fresh->completed, "\r\nSEQUENCE:1\r\n"));
}

TEST(TodoCompletion, TheNextOfASeriesKeepsEachDatesFormAndEveryOtherLine) {
    struct Case {
        std::string due;
        std::string next;
    };
    for (const Case& c : std::vector<Case>{
             {"DUE:20251215T090000Z", "DUE:20251216T090000Z"},  // UTC stays UTC, as in todoman's own copy
             {"DUE;TZID=Europe/Berlin:20251215T090000", "DUE;TZID=Europe/Berlin:20251216T090000"},
             {"DUE;VALUE=DATE:20251215", "DUE;VALUE=DATE:20251216"},
             {"DUE:20251215T090000", "DUE:20251216T090000"},  // floating
             {"due;tzid=\"Europe/Berlin\":20251215T090000", "due;tzid=\"Europe/Berlin\":20251216T090000"},
         }) {
        SCOPED_TRACE(c.due);
        const std::string rest = "\nRRULE:FREQ=DAILY;X-NAME=kept\nX-KEPT:yes\nCATEGORIES:a,b\nSEQUENCE:2\n";
        const std::string original =
            completionTodo(c.due + rest + "DTSTAMP:20251201T080000Z\nLAST-MODIFIED:20251201T080000Z\nSTATUS:IN-PROCESS\n");
        // The next due date is counted from the old one and not from now: the completion happens
        // in March 2026, yet the daily to-do due on 15 December 2025 moves to 16 December.
        const auto texts = completedTodoTexts(original, now, "NEXT");
        ASSERT_TRUE(texts);
        ASSERT_TRUE(texts->next);
        // SEQUENCE stays at 2 and the unknown X-NAME part of the rule survives; only the UID, the
        // due date, both stamps and the status differ from the original.
        EXPECT_EQ(*texts->next, completionTodo(c.next + rest + "DTSTAMP:" + completedStamp + "\nLAST-MODIFIED:" + completedStamp +
                                         "\nSTATUS:NEEDS-ACTION\n",
                                     "NEXT"));
        EXPECT_FALSE(contains(texts->completed, "RRULE")) << "the completed one ends its own series";
    }
}

TEST(TodoCompletion, TheNextOfASeriesHoldsItsZonesMasterAndLaterOverrides) {
    for (const todo_files::TodoFile& file : todo_files::realWorldTodos()) {
        if (file.name != "khal.ics" && file.name != "moved.ics") continue;
        SCOPED_TRACE(file.name);
        const auto texts = completedTodoTexts(file.text, now, "NEXT");
        ASSERT_TRUE(texts && texts->next);
        EXPECT_FALSE(contains(texts->completed, "RECURRENCE-ID")) << "a later moved occurrence goes on with the series";
        // The moved occurrence of 22 December must be carried over for moved.ics and must not
        // appear for khal.ics, so one comparison checks both directions.
        EXPECT_EQ(contains(*texts->next, "\r\nRECURRENCE-ID;VALUE=DATE:20251222\r\n"), file.name == "moved.ics");
        // An override belongs to its master through a shared UID, so the old UID may not linger on
        // the override when the master gets a new one.
        EXPECT_FALSE(contains(*texts->next, "UID:moved\r\n"));
        if (file.name == "khal.ics") {
            EXPECT_TRUE(contains(*texts->next, "\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"));
            EXPECT_TRUE(contains(*texts->next, "\r\nDUE;TZID=Europe/Berlin;VALUE=DATE-TIME:20251222T100000\r\n"));
        }
        const auto next = read(*texts->next);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->uid, "NEXT");
        EXPECT_FALSE(next->item.isCompleted);
    }
}

TEST(TodoCompletion, RefusesWhatItCannotEditSafely) {
    // Every BEGIN has its END, so the depth of 100000 is what sets this text apart, not a broken
    // structure.
    std::string deep = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:deep\r\nSUMMARY:Deep\r\n";
    for (int i = 0; i < 100000; ++i) deep += "BEGIN:X-A\r\n";
    for (int i = 0; i < 100000; ++i) deep += "END:X-A\r\n";
    deep += "END:VTODO\r\nEND:VCALENDAR\r\n";
    // Each entry pairs the reason, printed on failure, with the text. The NUL entry passes its
    // length of 8 explicitly, since a plain literal would be cut off at the NUL.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"no calendar around it", todo_files::wrappedTodo},
        {"nested deeper than any calendar", deep},
        {"a NUL", completionTodo(std::string("X-A:a\0b\n", 8))},
        {"an END that closes nothing", completionTodo("END:VALARM\n")},
        {"a second calendar", completionTodo("") + completionTodo("", "u")},
        {"text outside the calendar", completionTodo("") + "trailing\r\n"},
        {"a rule no one can read", completionTodo("DUE:20251215T090000Z\nRRULE:FREQ=SOMETIMES\n")},
        {"a rule in another calendar", completionTodo("DUE:20251215T090000Z\nRRULE:FREQ=YEARLY;RSCALE=HEBREW;BYMONTH=5L\n")},
        {"no to-do", todo_files::calendar("BEGIN:VEVENT\nUID:e\nSUMMARY:Event\nEND:VEVENT\n")},
        {"empty", ""},
    };
    for (const auto& [what, text] : refused) EXPECT_FALSE(completedTodoTexts(text, now, "NEXT")) << what;
}

TEST(TodoCompletion, ASeriesThatHasEndedIsCompletedWithoutANextOne) {
    // COUNT=1 makes the first occurrence also the last, so completing it leaves nothing to go on
    // with.
    const auto texts = completedTodoTexts(completionTodo("DUE;VALUE=DATE:20251215\nRRULE:FREQ=DAILY;COUNT=1\n"), now, "NEXT");
    ASSERT_TRUE(texts);
    EXPECT_FALSE(texts->next);
    EXPECT_TRUE(read(texts->completed)->item.isCompleted);
}

TEST(TodoCompletion, TheNextCopyIsTheRestOfTheSeries) {
    for (const todo_files::SeriesCase& c : todo_files::seriesCases()) {
        SCOPED_TRACE(c.what);
        const auto texts = completedTodoTexts(todo_files::seriesTodo(c.series), now, "NEXT");
        ASSERT_TRUE(texts);
        EXPECT_TRUE(read(texts->completed)->item.isCompleted);
        for (const std::string& line : c.inCompleted)
            EXPECT_TRUE(contains(texts->completed, todo_files::crlf(line))) << line << " in\n" << texts->completed;
        for (const std::string& part : c.notInCompleted) EXPECT_FALSE(contains(texts->completed, part)) << part;
        // An empty inNext doubles as the statement that the series ends here, so a case that
        // expects a next one has to list at least one of its lines.
        ASSERT_EQ(texts->next.has_value(), !c.inNext.empty());
        if (!texts->next) continue;
        for (const std::string& line : c.inNext)
            EXPECT_TRUE(contains(*texts->next, "\r\n" + line + "\r\n")) << line << " in\n" << *texts->next;
        for (const std::string& part : c.notInNext) EXPECT_FALSE(contains(*texts->next, part)) << part;
        const auto next = read(*texts->next);
        ASSERT_TRUE(next);
        EXPECT_FALSE(next->item.isCompleted);
    }
}

TEST(TodoCompletion, ARuleThatNeverMatchesEndsWithItsFirstOccurrence) {
    // No month has these days: 30 February, a sixth Monday, 31 April. The COUNT=5 in the last rule
    // is no way out either, because a search that finds no match never counts up to it.
    for (const char* rule : {"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6",
                             "FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31;COUNT=5"}) {
        SCOPED_TRACE(rule);
        const auto texts = completedTodoTexts(completionTodo("DUE:20261217T090000Z\nRRULE:" + std::string(rule) + "\n"), now, "NEXT");
        ASSERT_TRUE(texts);
        EXPECT_FALSE(texts->next);
    }
}

TEST(TodoCompletion, ARuleThatNeverEndsAnswersPromptlyAndLetsAnotherThreadParse) {
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point began) {
        return std::chrono::duration<double>(Clock::now() - began).count();
    };
    std::atomic<bool> finished{false};
    // The lambda uses the locals by reference, so the thread has to be joined before they go out
    // of scope.
    std::thread completing([&] {
        for (const hostile_rules::Rule& rule : hostile_rules::rules()) {
            const auto began = Clock::now();
            // The result is dropped on purpose: any answer will do here, as long as it arrives
            // within a second.
            completedTodoTexts(completionTodo("DUE:" + rule.start + "\nRRULE:" + rule.rule + "\n"), now, "NEXT");
            EXPECT_LT(secondsSince(began), 1.0) << rule.rule;
        }
        finished = true;
    });
    double longestParse = 0;
    std::size_t parses = 0;
    // Parses over and over while the other thread works. If a completion held a lock that parsing
    // needs for its whole run, the wait would show up in longestParse.
    while (!finished) {
        const auto began = Clock::now();
        EXPECT_TRUE(read(completionTodo("DUE:20261217T090000Z\n")));
        longestParse = std::max(longestParse, secondsSince(began));
        ++parses;
    }
    completing.join();
    // With no parse at all longestParse would still be 0 and the limit below would hold without
    // having tested anything.
    EXPECT_GT(parses, 0u);
    EXPECT_LT(longestParse, 1.0);
}
