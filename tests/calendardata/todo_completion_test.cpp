/*
 * Exercises completing a to-do inside the text of its calendar file. completedTodoTexts takes the
 * text, a moment and a UID, and gives back the completed text, with the text of a next copy when
 * the series goes on, or a refusal with its reason. Several tests feed each next copy back in, so
 * that a series is walked one completion at a time, and compare the dates with libical's own
 * expansion or with those of the event reader. The direct libical calls here run under
 * LibicalLock. The moment of completion is a constant, so stamps can be compared as text.
 */
#include "calendardata/todo_completion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <libical/ical.h>

#include <gtest/gtest.h>

#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/libical_lock.h"
#include "hostile_rules.h"
#include "todo_files.h"

using namespace perchlight;

namespace {

const Date now = Date::fromUnix(1773100000);  // 2026-03-09 23:46:40 UTC
// The same moment as now, in the form a file writes a UTC time. The two have to change together,
// or the stamp comparisons fail.
const std::string completedStamp = "20260309T234640Z";

// Reads an edited text back through parseTodo, so that an edit is checked by what it means as well
// as by its bytes. The zone is the one readerOccurrences sets too, which lets dates from both be
// compared.
std::optional<ParsedTodo> read(const std::string& text) {
    return parseTodo(text, "x", "x", "Europe/Berlin", std::nullopt);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Lines in extra end in a plain newline and stand between SUMMARY and END:VTODO. Because the
// closing END:VTODO is added here, extra can also close this to-do and open a second one, as the
// test of a moved occurrence does. An override written that way must repeat the UID, "t" unless
// another is passed.
std::string completionTodo(const std::string& extra, const std::string& uid = "t") {
    return todo_files::calendar("BEGIN:VTODO\nUID:" + uid + "\nSUMMARY:Task\n" + extra + "END:VTODO\n");
}

// Called by libical once for each occurrence it expands. The multiset behind the untyped pointer
// keeps a date that is listed twice, which is how duplicates are noticed later.
void collectSpan(icalcomponent*, icaltime_span* span, void* into) {
    static_cast<std::multiset<long long>*>(into)->insert(static_cast<long long>(span->start));
}

// The dates (UTC seconds) libical's own expansion gives the series of a
// file's to-do, from 2020 to 2040, each as often as libical lists it.
// libical 3.0's expansion drops an RDATE's TZID (it reads New York's noon
// as noon UTC), so such an RDATE is handed to it in UTC first.
std::multiset<long long> libicalDates(const std::string& text) {
    std::multiset<long long> dates;
    // Taken before the parse and held until the function returns, so the whole life of the
    // component tree and the error reset at the end are covered by it.
    const LibicalLock guard;
    icalcomponent* root = icalparser_parse_string(text.c_str());
    icalcomponent* todo = root ? icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT) : nullptr;
    // A to-do with a RECURRENCE-ID is an override of one occurrence. The series is the first to-do
    // without one, wherever it stands in the file; if there is none, the result is empty.
    while (todo && icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY))
        todo = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT);
    for (icalproperty* p = todo ? icalcomponent_get_first_property(todo, ICAL_RDATE_PROPERTY) : nullptr; p;
         p = icalcomponent_get_next_property(todo, ICAL_RDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_datetime_with_component(p, todo);
        // All-day dates, floating times and times without a TZID are left as they are. Noon on 6
        // January 2027 in New York passes this line and is rewritten as 17:00 UTC.
        if (t.is_date || !t.zone || !icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) continue;
        icaldatetimeperiodtype utc{};
        utc.time = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        utc.period = icalperiodtype_null_period();
        // The TZID has to go, as the value set next is in UTC and would otherwise still carry New
        // York's name. The property is changed in place and not removed, so the loop can step on
        // from it.
        icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
        icalproperty_set_rdate(p, utc);
    }
    if (todo)
        icalcomponent_foreach_recurrence(todo, icaltime_from_string("20200101T000000Z"),
                                         icaltime_from_string("20400101T000000Z"), collectSpan, &dates);
    if (root) icalcomponent_free(root);
    // A rule or value that libical could not read leaves its error number set. Clearing it keeps
    // that error from showing up in a later, unrelated call.
    icalerror_clear_errno();
    return dates;
}

// The value of a text's first line of a property ("DUE").
std::string valueOfLine(const std::string& text, const std::string& name) {
    // The search includes the newline before the name, so a match begins a line. A property on the
    // very first line of the text is therefore not found, which does no harm while that line is
    // BEGIN:VCALENDAR.
    for (std::size_t at = text.find("\n" + name); at != std::string::npos; at = text.find("\n" + name, at + 1)) {
        const std::size_t begin = at + 1 + name.size();
        // A longer name that merely begins with the one asked for is passed over: the name must be
        // followed by its value or by a parameter.
        if (text[begin] != ':' && text[begin] != ';') continue;
        // Parameters are skipped up to the colon, so "DUE;TZID=Europe/Berlin:20261215T100000"
        // gives "20261215T100000" and the zone is not part of what is compared.
        const std::size_t colon = text.find(':', begin);
        return text.substr(colon + 1, text.find('\r', colon) - colon - 1);
    }
    return "";
}

}  // namespace

// Compares the lines outside the completion with those expected to be left, then checks the
// completion's own lines one by one. Splitting the two lets files of very different origin share
// one test.
TEST(TodoCompletion, EveryLineButTheCompletionsOwnSurvivesByteForByte) {
    for (const todo_files::TodoFile& file : todo_files::realWorldTodos()) {
        SCOPED_TRACE(file.name);
        const auto texts = completedTodoTexts(file.text, now, "NEXT").texts;
        ASSERT_TRUE(texts);
        EXPECT_EQ(todo_files::linesBesideCompletion(texts->completed), todo_files::linesLeftByCompletion(file));
        // libical adds this property to a component where it could not read a value. Finding it
        // would mean that the text had been written out again by libical instead of edited.
        EXPECT_FALSE(contains(texts->completed, "X-LIC-ERROR"));
        const auto done = read(texts->completed);
        ASSERT_TRUE(done);
        EXPECT_TRUE(done->item.isCompleted);
        EXPECT_EQ(done->item.title, file.summary);
        // The lines written by a completion must end the way the file's other lines do, so a file
        // with plain newlines does not come out with mixed endings.
        const std::string ending = contains(file.text, "\r\n") ? "\r\n" : "\n";
        for (const std::string& line :
             std::vector<std::string>{"STATUS:COMPLETED", "COMPLETED:" + completedStamp, "PERCENT-COMPLETE:100",
                                      "LAST-MODIFIED:" + completedStamp, "DTSTAMP:" + completedStamp})
            EXPECT_TRUE(contains(texts->completed, ending + line + ending)) << line;
    }
}

// Compares the whole text, so the order of lines counts. STATUS and SEQUENCE change where they
// stand, SEQUENCE going from 3 to 4, while the four properties the to-do lacked come after X-AFTER
// and before BEGIN:VALARM. Placed any later they would belong to the alarm.
TEST(TodoCompletion, ChangesPropertiesWhereTheyStandAndAddsTheRestBeforeAlarms) {
    const auto texts =
        completedTodoTexts(
            completionTodo("STATUS:IN-PROCESS\nSEQUENCE:3\nX-AFTER:1\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\n"
                           "DESCRIPTION:Soon\nEND:VALARM\n"),
            now, "NEXT")
            .texts;
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->completed,
              completionTodo("STATUS:COMPLETED\nSEQUENCE:4\nX-AFTER:1\nCOMPLETED:" + completedStamp +
                             "\nPERCENT-COMPLETE:100\n"
                             "LAST-MODIFIED:" +
                             completedStamp + "\nDTSTAMP:" + completedStamp +
                             "\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nDESCRIPTION:Soon\nEND:VALARM\n"));
    EXPECT_FALSE(texts->next);
    // A to-do without a SEQUENCE counts as being at 0, so its first completion writes 1.
    const auto fresh = completedTodoTexts(completionTodo(""), now, "NEXT").texts;
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(contains(fresh->completed, "\r\nSEQUENCE:1\r\n"));
}

// The next date is one step of the rule from DUE, not the first date after the completion: 15
// December 2025 goes to 16 December although now is in March 2026. Parameters, quotes and the case
// of the property name must come through as they were written.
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
        // The text begins with the newline that ends the DUE line. The rule has no COUNT, so it
        // has to reach the copy unchanged, unknown X-NAME part included, and the copy keeps
        // SEQUENCE:2 instead of counting up.
        const std::string rest = "\nRRULE:FREQ=DAILY;X-NAME=kept\nX-KEPT:yes\nCATEGORIES:a,b\nSEQUENCE:2\n";
        const std::string original = completionTodo(
            c.due + rest + "DTSTAMP:20251201T080000Z\nLAST-MODIFIED:20251201T080000Z\nSTATUS:IN-PROCESS\n");
        const auto texts = completedTodoTexts(original, now, "NEXT").texts;
        ASSERT_TRUE(texts);
        ASSERT_TRUE(texts->next);
        // Besides the date, the copy differs from the original in its UID, its two stamps and its
        // STATUS, which goes back to NEEDS-ACTION.
        EXPECT_EQ(*texts->next, completionTodo(c.next + rest + "DTSTAMP:" + completedStamp +
                                                   "\nLAST-MODIFIED:" + completedStamp + "\nSTATUS:NEEDS-ACTION\n",
                                               "NEXT"));
        EXPECT_FALSE(contains(texts->completed, "RRULE")) << "the completed one ends its own series";
    }
}

TEST(TodoCompletion, TheNextOfASeriesHoldsItsZonesMasterAndLaterOverrides) {
    for (const todo_files::TodoFile& file : todo_files::realWorldTodos()) {
        // These two files are picked by name: one brings its own VTIMEZONE, the other an override
        // of a later occurrence. If either were renamed in the list, the loop would pass over it
        // without a failure.
        if (file.name != "khal.ics" && file.name != "moved.ics") continue;
        SCOPED_TRACE(file.name);
        const auto texts = completedTodoTexts(file.text, now, "NEXT").texts;
        ASSERT_TRUE(texts && texts->next);
        EXPECT_FALSE(contains(texts->completed, "RECURRENCE-ID")) << "a later moved occurrence goes on with the series";
        EXPECT_EQ(contains(*texts->next, "\r\nRECURRENCE-ID;VALUE=DATE:20251222\r\n"), file.name == "moved.ics");
        // Overrides are tied to their series by UID. One that kept the old UID in the copy would
        // no longer belong to the to-do beside it.
        EXPECT_FALSE(contains(*texts->next, "UID:moved\r\n"));
        if (file.name == "khal.ics") {
            // The copy's DUE still names this TZID, so the zone's definition has to travel with
            // it.
            EXPECT_TRUE(contains(*texts->next, "\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"));
            EXPECT_TRUE(contains(*texts->next, "\r\nDUE;TZID=Europe/Berlin;VALUE=DATE-TIME:20251222T100000\r\n"));
        }
        const auto next = read(*texts->next);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->uid, "NEXT");
        EXPECT_FALSE(next->item.isCompleted);
    }
}

// Each text here is one where an edit by lines could land in the wrong place. The answer must hold
// no texts and give unsafeEdit as its reason, which keeps these apart from repeats that cannot be
// continued.
TEST(TodoCompletion, RefusesWhatItCannotEditSafely) {
    std::string deep = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:deep\r\nSUMMARY:Deep\r\n";
    // As many ENDs as BEGINs, so the 100,000 levels are well formed and depth alone is the ground
    // for refusal.
    for (int i = 0; i < 100000; ++i) deep += "BEGIN:X-A\r\n";
    for (int i = 0; i < 100000; ++i) deep += "END:X-A\r\n";
    deep += "END:VTODO\r\nEND:VCALENDAR\r\n";
    // The length of 8 given with the NUL case is needed: built from the bare literal, the string
    // would stop at the NUL and hold just "X-A:a".
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"no calendar around it", todo_files::wrappedTodo},
        {"nested deeper than any calendar", deep},
        {"a NUL", completionTodo(std::string("X-A:a\0b\n", 8))},
        {"an END that closes nothing", completionTodo("END:VALARM\n")},
        {"a second calendar", completionTodo("") + completionTodo("", "u")},
        {"text outside the calendar", completionTodo("") + "trailing\r\n"},
        {"no to-do", todo_files::calendar("BEGIN:VEVENT\nUID:e\nSUMMARY:Event\nEND:VEVENT\n")},
        {"empty", ""},
    };
    for (const auto& [what, text] : refused) {
        const TodoCompletion completion = completedTodoTexts(text, now, "NEXT");
        EXPECT_FALSE(completion.texts) << what;
        EXPECT_EQ(completion.refusal, TodoCompletionRefusal::unsafeEdit) << what;
    }
}

// The files here can be edited, but the rest of their series cannot be written as a copy. The
// reason must be unknownRepeat, and no completed text may come back either, since completing
// without a copy would drop the remaining dates.
TEST(TodoCompletion, ARepeatItCannotContinueIsRefusedAsSuchNotAsAFailedSave) {
    struct Case {
        std::string what;
        std::string lines;
    };
    // An interval of 4294967296 is 2 to the power of 32 and would wrap to 0 in 32 bits. An
    // interval of 600 years leads from 2026 to 2626. With every other day from 10 December the
    // rule gives 10, 12 and 14; a copy starting at the RDATE on the 11th would step to 13 and 15
    // instead, so the series is refused.
    for (const Case& c : std::vector<Case>{
             {"a rule no one can read", "DUE:20251215T090000Z\nRRULE:FREQ=SOMETIMES\n"},
             {"an interval past what libical holds", "DUE:20261210T100000Z\nRRULE:FREQ=SECONDLY;INTERVAL=2147483647\n"},
             {"an interval past any number's range", "DUE:20261210T100000Z\nRRULE:FREQ=YEARLY;INTERVAL=4294967296\n"},
             {"a set position past any year", "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;BYSETPOS=400;BYDAY=MO\n"},
             {"a calendar libical does not know", "DUE:20261210T100000Z\nRRULE:RSCALE=KLINGON;FREQ=YEARLY\n"},
             {"a next date past libical's last year", "DUE:20261210T100000Z\nRRULE:FREQ=YEARLY;INTERVAL=600\n"},
             {"a first date past libical's last year", "DUE:26001210T100000Z\nRRULE:FREQ=YEARLY\n"},
             {"a rule in another calendar not stepped here",
              "DUE:20261210T100000Z\nRRULE:RSCALE=ETHIOPIC;FREQ=DAILY;BYMONTH=13\n"},
             {"every other day, and an RDATE on a day between",
              "DUE:20261210T100000Z\nRRULE:FREQ=DAILY;INTERVAL=2\nRDATE:20261211T100000Z\n"},
             {"more rules than are stepped",
              "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;BYDAY=MO\nRRULE:FREQ=WEEKLY;BYDAY=TU\n"
              "RRULE:FREQ=WEEKLY;BYDAY=WE\n"},
             {"two rules without dates", "RRULE:FREQ=WEEKLY\nRRULE:FREQ=DAILY\n"},
         }) {
        SCOPED_TRACE(c.what);
        const TodoCompletion completion = completedTodoTexts(completionTodo(c.lines), now, "NEXT");
        EXPECT_FALSE(completion.texts);
        EXPECT_EQ(completion.refusal, TodoCompletionRefusal::unknownRepeat);
    }
}

// Walks each series copy by copy and checks two things: the DUE of every copy against the list
// written here, and after each completion the dates in both files against libical's expansion of
// the file before it.
TEST(TodoCompletion, EveryDateOfASeriesWithRdatesComesOnceAsLibicalReadsIt) {
    struct Case {
        std::string what;
        std::string series;  // the to-do's lines after its summary
        std::vector<std::string> dues;  // the DUE of each next copy in turn
        bool ends;  // no copy after the last of them
    };
    // DUE is one hour after DTSTART, and repeats are counted from DTSTART. An RDATE of 11:00 UTC
    // on 15 December is a start of 12:00 in Berlin, so the copy's DUE reads 13:00. COUNT=4 covers
    // the 14th to the 17th, and the EXDATE takes out the 16th without adding a day at the end.
    const std::string berlin = "DTSTART;TZID=Europe/Berlin:20261214T090000\nDUE;TZID=Europe/Berlin:20261214T100000\n";
    for (const Case& c : std::vector<Case>{
             {"an RDATE before the rule's next date",
              "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;COUNT=5\nRDATE:20261212T100000Z\n",
              {"20261212T100000Z", "20261217T100000Z", "20261224T100000Z", "20261231T100000Z", "20270107T100000Z"},
              true},
             {"a list of RDATEs, between and after",
              "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;COUNT=5\nRDATE:20261212T100000Z,20261230T100000Z\n",
              {"20261212T100000Z", "20261217T100000Z", "20261224T100000Z", "20261230T100000Z", "20261231T100000Z",
               "20270107T100000Z"},
              true},
             {"RDATEs and a rule without end",
              "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY\nRDATE:20261212T100000Z,20261230T100000Z\n",
              {"20261212T100000Z", "20261217T100000Z", "20261224T100000Z", "20261230T100000Z", "20261231T100000Z",
               "20270107T100000Z", "20270114T100000Z"},
              false},
             {"RDATEs alone",
              "DUE:20261210T100000Z\nRDATE:20261212T100000Z,20261230T100000Z\n",
              {"20261212T100000Z", "20261230T100000Z"},
              true},
             {"RDATEs, a COUNT and an EXDATE on a zone's clock",
              berlin + "RRULE:FREQ=DAILY;COUNT=4\nEXDATE;TZID=Europe/Berlin:20261216T090000\n"
                       "RDATE:20261215T110000Z,20261219T080000Z\n",
              {"20261215T100000", "20261215T130000", "20261217T100000", "20261219T100000"},
              true},
             {"an RDATE the rule gives too",
              "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;COUNT=3\nRDATE:20261217T100000Z\n",
              {"20261217T100000Z", "20261224T100000Z"},
              true},
             {"an RDATE after the rule's next date",
              "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;COUNT=2\nRDATE:20261220T100000Z\n",
              {"20261217T100000Z", "20261220T100000Z"},
              true},
             {"dates by the month",
              "DUE;VALUE=DATE:20261215\nRRULE:FREQ=MONTHLY;COUNT=3\nRDATE;VALUE=DATE:20261220\n",
              {"20261220", "20270115", "20270215"},
              true},
             {"weekdays with an RDATE on a Sunday",
              "DUE:20261211T170000Z\nRRULE:FREQ=WEEKLY;BYDAY=MO,FR;UNTIL=20261222T000000Z\nRDATE:20261213T080000Z\n",
              {"20261213T080000Z", "20261214T170000Z", "20261218T170000Z", "20261221T170000Z"},
              true},
             {"the Chinese new year",
              "DUE;VALUE=DATE:20260217\nRRULE:RSCALE=CHINESE;FREQ=YEARLY\n",
              {"20270207", "20280126"},
              false},
         }) {
        SCOPED_TRACE(c.what);
        std::string file = completionTodo(c.series);
        std::vector<std::string> dues;
        // One round more than there are dues: the last one completes the last copy and has to find
        // that nothing follows.
        for (std::size_t step = 0; step <= c.dues.size(); ++step) {
            SCOPED_TRACE(file);
            const TodoCompletion completion = completedTodoTexts(file, now, "NEXT" + std::to_string(step));
            ASSERT_TRUE(completion.texts);
            const auto& texts = *completion.texts;
            // The completed file holds its own date alone; with the copy's,
            // each of the original's dates from it on, in one file only.
            const std::multiset<long long> done = libicalDates(texts.completed);
            ASSERT_EQ(done.size(), 1u) << texts.completed;
            std::multiset<long long> both = done;
            if (texts.next) both.merge(libicalDates(*texts.next));
            const std::multiset<long long> original = libicalDates(file);
            // Starts at the date just completed and drops repeats, since libical can list a date
            // twice when a rule and an RDATE both give it.
            const std::set<long long> originalRest(original.lower_bound(*done.begin()), original.end());
            EXPECT_EQ(std::set<long long>(both.begin(), both.end()), originalRest);
            // Equal sets do not show a date that is present twice. The sizes do, because the dates
            // of the two files are gathered in a multiset.
            EXPECT_EQ(both.size(), originalRest.size()) << "a date in both files, or twice in one";
            if (!texts.next) break;
            EXPECT_FALSE(read(*texts.next)->item.isCompleted);
            dues.push_back(valueOfLine(*texts.next, "DUE"));
            // A series without end would go on giving copies, so the walk stops at the last due
            // listed. For a series that ends there is no stop here, and a copy too many makes the
            // lists differ.
            if (dues.size() == c.dues.size() && !c.ends) break;
            file = *texts.next;
        }
        EXPECT_EQ(dues, c.dues);
    }
}

// Adds up where every date ends after the whole walk, instead of comparing step by step. The
// completed files together, plus the file left at a refusal, must hold each date of the first file
// exactly once.
TEST(TodoCompletion, EachDateOfTheOriginalStandsInOneFileAfterEveryCompletion) {
    struct Case {
        std::string what;
        std::string file;
        // Refused as a repeat that cannot be continued at this completion
        // (counted from 0); none when every completion goes through.
        std::optional<std::size_t> refusedAt;
    };
    // The three bytes of the UTF-8 byte-order mark, which can stand before BEGIN:VCALENDAR.
    const std::string mark = "\xEF\xBB\xBF";
    // Three Wednesdays at 09:00 in Berlin: 30 December, 6 January and 13 January. In winter New
    // York is six hours behind, so an RDATE there at 12:00 on 6 January is a date of its own, at
    // 18:00 in Berlin, while one at 03:00 is the rule's own 09:00.
    const std::string berlin = "DUE;TZID=Europe/Berlin:20261230T090000\nRRULE:FREQ=WEEKLY;COUNT=3\n";
    for (const Case& c : std::vector<Case>{
             {"an RDATE in New York on a series in Berlin",
              completionTodo(berlin + "RDATE;TZID=America/New_York:20270106T120000\n"),
              {}},
             {"an RDATE in New York the rule's date falls on",
              completionTodo(berlin + "RDATE;TZID=America/New_York:20270106T030000\n"),
              {}},
             {"an RDATE in UTC on a series in Berlin", completionTodo(berlin + "RDATE:20270106T170000Z\n"), {}},
             {"an EXDATE in New York on a series in Berlin",
              completionTodo(berlin + "EXDATE;TZID=America/New_York:20270106T030000\n"),
              {}},
             {"an RDATE in New York on a series without a rule",
              completionTodo("DUE;TZID=Europe/Berlin:20261230T090000\n"
                             "RDATE;TZID=\"America/New_York\":20270106T120000,20270101T020000\n"),
              {}},
             {"two rules with RDATEs between",
              completionTodo("DTSTART;VALUE=DATE:20260901\nDUE;VALUE=DATE:20260901\n"
                             "RRULE:FREQ=WEEKLY;COUNT=3\nRRULE:FREQ=DAILY;INTERVAL=10;COUNT=3\n"
                             "RDATE;VALUE=DATE:20260905\n"),
              0},
             {"two rules in step",
              completionTodo("DUE:20260901T080000Z\nRRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=3\n"
                             "RRULE:FREQ=WEEKLY;BYDAY=TH;UNTIL=20260918T000000Z\n"),
              {}},
             {"RDATEs before and after DUE",
              completionTodo("DUE;VALUE=DATE:20270105\nRDATE;VALUE=DATE:20270103,20270106,20270110\n"
                             "EXDATE;VALUE=DATE:20270110\n"),
              {}},
             {"an RDATE before DUE on a rule",
              completionTodo("DUE:20270105T090000Z\nRRULE:FREQ=DAILY;COUNT=3\nRDATE:20270101T090000Z\n"
                             "RDATE:20261231T090000Z,20270103T090000Z\nEXDATE:20270101T090000Z\n"),
              {}},
             {"a byte-order mark", mark + completionTodo("DUE;VALUE=DATE:20270105\nRRULE:FREQ=WEEKLY;COUNT=3\n"), {}},
             {"a Gregorian 29 February, skipped forward",
              completionTodo("DUE;VALUE=DATE:20280229\nRRULE:RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=FORWARD;COUNT=6\n"),
              {}},
             {"the 31st of each month, skipped back",
              completionTodo("DTSTART:20270131T090000Z\nDUE:20270131T100000Z\n"
                             "RRULE:RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD;UNTIL=20270801T000000Z\n"),
              {}},
             {"1 Adar I, skipped forward",
              completionTodo("DUE;VALUE=DATE:20270208\nRRULE:RSCALE=HEBREW;FREQ=YEARLY;SKIP=FORWARD;COUNT=5\n"),
              {}},
             {"the first of a Chinese leap month, skipped forward",
              completionTodo("DUE;VALUE=DATE:20230322\nRRULE:RSCALE=CHINESE;FREQ=YEARLY;SKIP=FORWARD;COUNT=4\n"),
              {}},
             {"the first of a Chinese leap month, skipped forward",
              completionTodo("DUE;VALUE=DATE:20230322\nRRULE:RSCALE=CHINESE;FREQ=YEARLY;SKIP=FORWARD;COUNT=4\n"),
              {}},
             {"every other day, and an RDATE on a day between",
              completionTodo("DUE:20261210T100000Z\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=4\nRDATE:20261211T100000Z\n"), 0},
         }) {
        SCOPED_TRACE(c.what);
        const std::multiset<long long> expansion = libicalDates(c.file);
        // No lower bound is set here, so a date before DUE that libical lists must also be found
        // in one of the files.
        const std::set<long long> original(expansion.begin(), expansion.end());
        // With a single date there would be no copy to follow, and the case would prove nothing.
        ASSERT_GT(original.size(), 1u);
        std::multiset<long long> inFiles;
        std::string file = c.file;
        for (std::size_t step = 0;; ++step) {
            SCOPED_TRACE(file);
            // Ends a walk that does not finish by itself. Each completion takes at least one date
            // with it, so there can be no more completions than dates.
            ASSERT_LT(step, original.size());
            const TodoCompletion completion = completedTodoTexts(file, now, "NEXT" + std::to_string(step));
            if (!completion.texts) {
                EXPECT_EQ(completion.refusal, TodoCompletionRefusal::unknownRepeat);
                // An empty refusedAt equals no step, so a refusal in a case that expects none
                // fails here too.
                EXPECT_EQ(c.refusedAt, step);
                // It stays as it was (libical lists a date two rules give twice).
                const std::multiset<long long> left = libicalDates(file);
                const std::set<long long> leftOnce(left.begin(), left.end());
                // The dates not yet completed still stand in the file that was refused, and are
                // counted as being there.
                inFiles.insert(leftOnce.begin(), leftOnce.end());
                break;
            }
            const TodoCompletionTexts& texts = *completion.texts;
            EXPECT_TRUE(read(texts.completed)->item.isCompleted);
            // A byte-order mark stays as it stood, once.
            EXPECT_EQ(texts.completed.rfind(mark, 0) == 0, c.file.rfind(mark, 0) == 0);
            // Leaving out the first byte breaks up a mark at the very start, so a match can only
            // be a second one further on.
            EXPECT_FALSE(contains(texts.completed.substr(1), mark));
            inFiles.merge(libicalDates(texts.completed));
            if (!texts.next) {
                // Reaching the end of the series means that no refusal came, which is wrong for a
                // case that names one.
                EXPECT_FALSE(c.refusedAt);
                break;
            }
            EXPECT_FALSE(read(*texts.next)->item.isCompleted);
            EXPECT_EQ(texts.next->rfind(mark, 0) == 0, c.file.rfind(mark, 0) == 0);
            file = *texts.next;
        }
        EXPECT_EQ(std::set<long long>(inFiles.begin(), inFiles.end()), original);
        EXPECT_EQ(inFiles.size(), original.size()) << "a date in two files, or twice in one";
    }
}

// COUNT includes the first date, so with COUNT=1 the DUE itself uses up the rule.
TEST(TodoCompletion, ASeriesThatHasEndedIsCompletedWithoutANextOne) {
    const auto texts =
        completedTodoTexts(completionTodo("DUE;VALUE=DATE:20251215\nRRULE:FREQ=DAILY;COUNT=1\n"), now, "NEXT").texts;
    ASSERT_TRUE(texts);
    EXPECT_FALSE(texts->next);
    EXPECT_TRUE(read(texts->completed)->item.isCompleted);
}

// Runs the shared series cases. Lines expected in the copy are matched whole, with a line ending
// on both sides, while those for the completed text may match anywhere in it.
TEST(TodoCompletion, TheNextCopyIsTheRestOfTheSeries) {
    for (const todo_files::SeriesCase& c : todo_files::seriesCases()) {
        SCOPED_TRACE(c.what);
        const auto texts = completedTodoTexts(todo_files::seriesTodo(c.series), now, "NEXT").texts;
        ASSERT_TRUE(texts);
        EXPECT_TRUE(read(texts->completed)->item.isCompleted);
        for (const std::string& line : c.inCompleted)
            EXPECT_TRUE(contains(texts->completed, todo_files::crlf(line))) << line << " in\n" << texts->completed;
        for (const std::string& part : c.notInCompleted) EXPECT_FALSE(contains(texts->completed, part)) << part;
        // A case with no lines for the copy says that the series ends here, so an unexpected copy
        // fails as much as an absent one.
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

// The rules ask for 30 February, a sixth Monday in a month and 31 April. DUE is an occurrence all
// the same, so it can be completed, and the COUNT of 5 that is never used up must not lead to a
// copy or a refusal.
TEST(TodoCompletion, ARuleThatNeverMatchesEndsWithItsFirstOccurrence) {
    for (const char* rule : {"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6",
                             "FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31;COUNT=5"}) {
        SCOPED_TRACE(rule);
        const auto texts =
            completedTodoTexts(completionTodo("DUE:20261217T090000Z\nRRULE:" + std::string(rule) + "\n"), now, "NEXT")
                .texts;
        ASSERT_TRUE(texts);
        EXPECT_FALSE(texts->next);
        // Its RDATEs go on without it.
        const auto withDates = completedTodoTexts(completionTodo("DUE:20261217T090000Z\nRRULE:" + std::string(rule) +
                                                                 "\nRDATE:20261220T090000Z\n"),
                                                  now, "NEXT")
                                   .texts;
        ASSERT_TRUE(withDates && withDates->next);
        EXPECT_EQ(valueOfLine(*withDates->next, "DUE"), "20261220T090000Z");
        // Once the RDATE is completed as well, the rule still adds nothing and no further copy
        // comes.
        EXPECT_FALSE(completedTodoTexts(*withDates->next, now, "LAST").texts->next);
    }
}

// One thread completes the hostile rules one after another while this one keeps parsing a plain
// to-do. The time of a parse includes any wait for the other thread, so a completion that held
// libical for the length of a long search would show up in longestParse.
TEST(TodoCompletion, ARuleThatNeverEndsAnswersPromptlyAndLetsAnotherThreadParse) {
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point began) {
        return std::chrono::duration<double>(Clock::now() - began).count();
    };
    std::atomic<bool> finished{false};
    std::thread completing([&] {
        for (const hostile_rules::Rule& rule : hostile_rules::rules()) {
            const auto began = Clock::now();
            completedTodoTexts(completionTodo("DUE:" + rule.start + "\nRRULE:" + rule.rule + "\n"), now, "NEXT").texts;
            EXPECT_LT(secondsSince(began), 1.0) << rule.rule;
        }
        // Set after the last rule; the parsing loop below runs until it sees this.
        finished = true;
    });
    double longestParse = 0;
    std::size_t parses = 0;
    while (!finished) {
        const auto began = Clock::now();
        // EXPECT and not ASSERT: an ASSERT would return from the test with the thread still
        // joinable, and destroying such a thread ends the program.
        EXPECT_TRUE(read(completionTodo("DUE:20261217T090000Z\n")));
        longestParse = std::max(longestParse, secondsSince(began));
        ++parses;
    }
    completing.join();
    // If the other thread finished before the first parse, longestParse would still be 0 and its
    // check would pass without having measured anything.
    EXPECT_GT(parses, 0u);
    EXPECT_LT(longestParse, 1.0);
}

// TZIDs the system's zone files know but the app's own zone tables do not:
// libical reads them as zones it keeps for the whole process, which are
// used under the libical lock that a completion already holds.
TEST(TodoCompletion, ASeriesInAZoneOnlyLibicalKnowsCompletesOrIsRefusedAtOnce) {
    for (const std::string zone :
         {"localtime", "posixrules", "posix/Europe/Berlin", "right/Europe/Berlin", "Europe//Berlin", "Europe/./Berlin"})
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(zone + (moved ? " with a moved occurrence" : ""));
            // The override's RECURRENCE-ID is in UTC: it is moved onto the series' zone.
            const std::string overrideBlock =
                "BEGIN:VTODO\nUID:z\nSUMMARY:Task\nRECURRENCE-ID:20260311T080000Z\nDUE;TZID=" + zone +
                ":20260311T110000\nEND:VTODO\n";
            const std::string text = todo_files::calendar("BEGIN:VTODO\nUID:z\nSUMMARY:Task\nDUE;TZID=" + zone +
                                                          ":20260310T090000\nRRULE:FREQ=DAILY;COUNT=4\nEND:VTODO\n" +
                                                          (moved ? overrideBlock : std::string()));
            // On a thread of its own: a completion that waited for good fails the case, not the run.
            auto result = std::make_shared<std::promise<TodoCompletion>>();
            auto answer = result->get_future();
            std::thread([result, text] { result->set_value(completedTodoTexts(text, now, "NEXT")); }).detach();
            // Has to come before get(), which would wait without limit.
            ASSERT_EQ(answer.wait_for(std::chrono::seconds(1)), std::future_status::ready);
            const TodoCompletion completion = answer.get();
            // Either outcome is accepted, since it depends on the zone files of the system whether
            // a name can be resolved. What counts is that an answer arrives and that a refusal has
            // the right reason.
            if (!completion.texts) {
                EXPECT_EQ(completion.refusal, TodoCompletionRefusal::unknownRepeat);
                continue;
            }
            ASSERT_TRUE(completion.texts->next);
            // The completed occurrence is taken off the COUNT, from 4 to 3, and the copy keeps the
            // zone's name exactly as written, doubled slash included.
            EXPECT_TRUE(contains(*completion.texts->next, "RRULE:FREQ=DAILY;COUNT=3"));
            EXPECT_TRUE(contains(*completion.texts->next, "DUE;TZID=" + zone + ":20260311T090000"));
            const auto next = read(*completion.texts->next);
            ASSERT_TRUE(next);
            EXPECT_FALSE(next->item.isCompleted);
            // The moved occurrence is a later one: it goes on with the copy.
            EXPECT_EQ(contains(*completion.texts->next, "RECURRENCE-ID"), moved);
        }
}

namespace {

// The occurrences the calendar's reader shows for the same series as an
// event, in order: the dates completion must give, each once.
std::vector<double> readerOccurrences(const std::string& series) {
    EventReading reading;
    reading.calendarID = "c";
    reading.interval = {Date::fromUnix(1767225600), Date::fromUnix(1861920000)};  // 2026 to 2029
    reading.localZone = "Europe/Berlin";
    reading.fallbackUID = "e";
    const auto events =
        readEventOccurrences(todo_files::calendar("BEGIN:VEVENT\nUID:e\nDTSTAMP:20260101T000000Z\nSUMMARY:Event\n" +
                                                  series + "END:VEVENT\n"),
                             reading);
    std::vector<double> starts;  // seconds since 1970, for a legible failure
    // A failed reading gives an empty list here; the caller notices, as it requires more than one
    // occurrence.
    for (const CalendarEvent& event : events.value_or(std::vector<CalendarEvent>{}))
        starts.push_back(event.start.unixSeconds());
    std::sort(starts.begin(), starts.end());
    return starts;
}

}  // namespace

// Where a series meets a clock change, completion steps it as the reader
// expands it: a time in a gap at the offset before it (so two of an hourly
// rule's times can be one occurrence), one in an overlap at its first
// instant, and an EXDATE matched as the instant it names.
TEST(TodoCompletion, CompletesEachOccurrenceTheReaderShowsOnceAtClockChanges) {
    struct Case {
        std::string what;
        std::string start;  // DUE for the to-do, DTSTART for the event
        std::string rest;
    };
    // On 7 November 2027 New York has 01:30 twice, at 05:30 and 06:30 UTC. The series stands at
    // the first, so an EXDATE of 06:30 UTC removes nothing, while one of 01:30 in the zone removes
    // that day. In Berlin on 28 March 02:30 does not exist; at the offset before the gap it is
    // 01:30 UTC, the same instant as 03:30 summer time.
    for (const Case& c : std::vector<Case>{
             {"an EXDATE of the second 01:30 of the night the clocks go back", "TZID=America/New_York:20271105T013000",
              "RRULE:FREQ=DAILY;COUNT=4\nEXDATE:20271107T063000Z\n"},
             {"an EXDATE of the first 01:30, named in the series' zone", "TZID=America/New_York:20271105T013000",
              "RRULE:FREQ=DAILY;COUNT=4\nEXDATE;TZID=America/New_York:20271107T013000\n"},
             {"an hourly series through the spring gap", "TZID=Europe/Berlin:20270328T003000",
              "RRULE:FREQ=HOURLY;COUNT=5\n"},
             {"a daily time in the spring gap", "TZID=Europe/Berlin:20270327T023000", "RRULE:FREQ=DAILY;COUNT=3\n"},
             {"an hourly series through the autumn overlap", "TZID=Europe/Berlin:20271031T013000",
              "RRULE:FREQ=HOURLY;COUNT=3\n"},
         }) {
        SCOPED_TRACE(c.what);
        const std::vector<double> expected = readerOccurrences("DTSTART;" + c.start + "\n" + c.rest);
        // Guards against an empty or single-date answer from the reader, which the walk could
        // match without stepping through a clock change.
        ASSERT_GT(expected.size(), 1u);
        std::vector<double> completed;
        std::string file = completionTodo("DUE;" + c.start + "\n" + c.rest);
        // Allows one completion more than the reader has dates, so a surplus copy ends in unequal
        // lists and not in an endless loop.
        for (std::size_t step = 0; step <= expected.size(); ++step) {
            SCOPED_TRACE(file);
            // The card shows the occurrence to complete next.
            const auto shown = read(file);
            ASSERT_TRUE(shown && shown->item.due);
            const TodoCompletion completion = completedTodoTexts(file, now, "NEXT" + std::to_string(step));
            ASSERT_TRUE(completion.texts);
            const auto done = read(completion.texts->completed);
            ASSERT_TRUE(done && done->item.due && done->item.isCompleted);
            // Completing must not shift the date: the finished file shows the same instant the
            // card showed before.
            EXPECT_EQ(done->item.due->date, shown->item.due->date);
            completed.push_back(done->item.due->date.unixSeconds());
            if (!completion.texts->next) break;
            file = *completion.texts->next;
        }
        // Compared in order, so a skipped, repeated or misplaced occurrence fails even if the
        // number of dates is right.
        EXPECT_EQ(completed, expected);
    }
}

// A copy stands for its next occurrence as an override moved it.
TEST(TodoCompletion, TheCopyShowsItsNextOccurrenceAsAnOverrideMovedIt) {
    // The first to-do is closed inside the argument and the override left open for completionTodo
    // to close. The series falls on 17, 18 and 19 January, and the override moves the 18th to the
    // 10th, earlier even than the date completed first. The copy must show the 10th, though its
    // place in the series is still the 18th.
    const std::string file = completionTodo(
        "DUE:20270117T090000Z\nRRULE:FREQ=DAILY;COUNT=3\nEND:VTODO\n"
        "BEGIN:VTODO\nUID:t\nSUMMARY:Task, moved\n"
        "RECURRENCE-ID:20270118T090000Z\nDUE:20270110T090000Z\n");
    const TodoCompletion completion = completedTodoTexts(file, now, "NEXT");
    ASSERT_TRUE(completion.texts && completion.texts->next);
    const auto next = read(*completion.texts->next);
    ASSERT_TRUE(next && next->item.due);
    EXPECT_EQ(next->item.due->date, Date::fromUnix(1799571600));  // 2027-01-10 09:00 UTC
    // Completed, the override goes with it: the copy after shows the series' next date.
    const TodoCompletion again = completedTodoTexts(*completion.texts->next, now, "NEXT2");
    ASSERT_TRUE(again.texts && again.texts->next);
    const auto last = read(*again.texts->next);
    ASSERT_TRUE(last && last->item.due);
    EXPECT_EQ(last->item.due->date, Date::fromUnix(1800349200));  // 2027-01-19 09:00 UTC
}
