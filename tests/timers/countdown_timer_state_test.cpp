/*
 * Exercises the countdown's settings and state as plain values, with dates passed in as seconds,
 * so no clock, ticker or store takes part. The settings tests pin the limits on length and
 * warning. The state tests move a countdown through start, pause, advance, configure and reset,
 * and read its text, warning and progress at chosen dates. The record tests turn a state into JSON
 * and restore such JSON against a current date, which either corrects outdated values or refuses
 * the record.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "timers/countdown_timer_state.h"

using namespace perchlight;
using nlohmann::json;

namespace {

// The deadline becomes start + minutes × 60. Started at Date{0}, a 3-minute countdown ends at
// Date{180}, so a test reaches a given time left with 180 − left.
CountdownTimerState running(std::int64_t minutes, std::optional<std::int64_t> warning, Date start) {
    CountdownTimerState state(CountdownTimerSettings(minutes, warning));
    state.start(start);
    return state;
}

}  // namespace

TEST(CountdownSettingsTest, NormalisesLengthAndWarning) {
    struct Case {
        std::int64_t minutes;
        std::optional<std::int64_t> warning;
        std::int64_t expectedMinutes;
        std::optional<std::int64_t> expectedWarning;
    };
    // A length is clamped to 1 to 180 and a warning to at most one minute less, so 10 with 15
    // gives 9. A warning below 1 is dropped, and so is any on a 1-minute length, where the limit
    // would be 0. The last row checks that the limits also hold at the integer extremes.
    const std::vector<Case> cases = {
        {10, 15, 10, 9},
        {1, 5, 1, std::nullopt},
        {0, std::nullopt, 1, std::nullopt},
        {500, 2, 180, 2},
        {30, 0, 30, std::nullopt},
        {30, -4, 30, std::nullopt},
        {2, 1, 2, 1},
        {INT64_MIN, INT64_MAX, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        const CountdownTimerSettings settings(c.minutes, c.warning);
        EXPECT_EQ(settings.minutes, c.expectedMinutes) << c.minutes;
        EXPECT_EQ(settings.warningMinutes, c.expectedWarning) << c.minutes;
    }
}

TEST(CountdownSettingsTest, TypedMinutes) {
    struct Case {
        std::string typed;
        std::int64_t expected;  // starting from 20 minutes with a 5-minute warning
    };
    // Text that parses is clamped like any length: -3 gives 1 and 999 gives 180. Text that does
    // not parse leaves the 20 alone, which is why the 20-digit number gives 20 and not 180: it
    // does not fit in 64 bits. Digits must be ASCII, after at most one sign. The zero-width space
    // U+200B is not trimmed, and neither are the bytes e3 80, an incomplete UTF-8 form of U+3000.
    const std::vector<Case> cases = {
        {" 45\n", 45},
        {"+7", 7},
        {"-3", 1},
        {"999", 180},
        {"0", 1},
        {"", 20},
        {"   ", 20},
        {"4 5", 20},
        {"abc", 20},
        {"+", 20},
        {"-", 20},
        {"+-4", 20},
        {"12a", 20},
        {"12345678901234567890", 20},
        {"٣", 20},
        {"1.5", 20},
        // Spaces an input method or a paste brings along are trimmed like ASCII ones.
        {"\u3000"
         "45\u3000",
         45},
        {"\u00a0"
         "30\u2028",
         30},
        {"\u3000", 20},
        {"4\u3000"
         "5",
         20},
        {"\u200b"
         "45",
         20},
        {"45\xe3\x80", 20},
    };
    for (const auto& c : cases) {
        CountdownTimerSettings settings(20, 5);
        settings.setMinutes(c.typed);
        EXPECT_EQ(settings.minutes, c.expected) << '"' << c.typed << '"';
    }
    // A shorter length clamps a present warning again.
    CountdownTimerSettings settings(20, 15);
    settings.setMinutes("10");
    EXPECT_EQ(settings.warningMinutes, 9);
    // The lowest value lies one further from zero than the highest, so reading the digits as a
    // positive 64-bit number and negating it would fail here. One past the top is refused, not
    // wrapped or clamped.
    EXPECT_EQ(parseTypedInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseTypedInteger("9223372036854775808"), std::nullopt);
}

TEST(CountdownStateTest, CountdownTextRoundsUpAndDoesNotCapMinutes) {
    const CountdownTimerState state = running(3, std::nullopt, Date{0});
    struct Case {
        double left;
        std::string text;
    };
    // Part seconds round up before the split into minutes, so 59.5 reads 1:00 and not 0:60, and
    // 0.2 still shows a second.
    for (const auto& c :
         std::vector<Case>{{0, "0:00"}, {0.2, "0:01"}, {59.5, "1:00"}, {60, "1:00"}, {60.5, "1:01"}, {180, "3:00"}}) {
        EXPECT_EQ(state.countdown(Date{180 - c.left}), c.text) << c.left;
    }
    EXPECT_EQ(CountdownTimerState(CountdownTimerSettings(180, std::nullopt)).countdown(Date{0}), "180:00");
    EXPECT_EQ(state.countdown(Date{-50}), "3:00");  // clock set back: never more than the length
}

TEST(CountdownStateTest, WarningEdges) {
    // A 3-minute countdown warning 2 minutes before the end.
    const CountdownTimerState state = running(3, 2, Date{0});
    struct Case {
        double left;
        bool warning;
        double reveal;
    };
    // The warning is on from exactly 120 seconds left and off again at 0. The reveal rises over
    // the first three seconds: 118.5 left is 1.5 seconds in, so 1.5 / 3 = 0.5, and at 117 it is 1.
    const std::vector<Case> cases = {
        {121, false, 0}, {120, true, 0},  {118.5, true, 0.5}, {117, true, 1},
        {30, true, 1},   {0.01, true, 1}, {0, false, 0},
    };
    for (const auto& c : cases) {
        const Date date{180 - c.left};
        EXPECT_EQ(state.isWarning(date), c.warning) << c.left;
        EXPECT_DOUBLE_EQ(state.warningReveal(date), c.reveal) << c.left;
    }
    CountdownTimerState paused = state;
    // With 30 seconds left this is well inside the window, so it is the pause alone that turns the
    // warning off.
    paused.pause(Date{150});
    EXPECT_FALSE(paused.isWarning(Date{150}));
    EXPECT_EQ(paused.warningReveal(Date{150}), 0);
    EXPECT_FALSE(running(3, std::nullopt, Date{0}).isWarning(Date{170}));
}

TEST(CountdownStateTest, RunsPausesAndCompletesAtItsDeadline) {
    CountdownTimerState state(CountdownTimerSettings(10, std::nullopt));
    EXPECT_FALSE(state.activityID);
    state.start(Date{100});
    ASSERT_TRUE(state.activityID);
    const Uuid firstRun = *state.activityID;
    EXPECT_EQ(state.deadline, Date{700});
    EXPECT_EQ(state.progress(Date{400}), 0.5);

    // Pausing saves 700 − 340 = 360 seconds and drops the deadline, so the remaining time no
    // longer depends on the date asked for.
    state.pause(Date{340});
    EXPECT_EQ(state.runState, CountdownRunState::paused);
    EXPECT_EQ(state.savedRemaining, 360);
    EXPECT_FALSE(state.deadline);
    EXPECT_EQ(state.remaining(Date{99999}), 360);

    // The new deadline comes from the saved time, 1000 + 360; the 660 seconds spent paused do not
    // count.
    state.start(Date{1000});
    EXPECT_EQ(state.activityID, firstRun);  // resuming keeps the run
    EXPECT_EQ(state.deadline, Date{1360});

    state.advance(Date{1359.9});
    EXPECT_TRUE(state.isRunning());
    // Paused one second late: completed at the deadline, not at the pause.
    state.pause(Date{1361});
    EXPECT_EQ(state.runState, CountdownRunState::completed);
    EXPECT_EQ(state.completedAt, Date{1360});
    EXPECT_EQ(state.savedRemaining, 0);
    EXPECT_FALSE(state.deadline);
    EXPECT_FALSE(state.isEngaged());

    // Starting after completion is a new run, with a new id and the full length again: 2000 + 600.
    state.start(Date{2000});
    EXPECT_NE(state.activityID, firstRun);
    EXPECT_FALSE(state.completedAt);
    EXPECT_EQ(state.deadline, Date{2600});
}

TEST(CountdownStateTest, ConfigureAppliesOnlyWhenReadyOrCompleted) {
    const CountdownTimerSettings longer(25, 5);
    CountdownTimerState runningState = running(10, std::nullopt, Date{0});
    CountdownTimerState pausedState = runningState;
    pausedState.pause(Date{60});
    // Pointers let the loop act on the variables themselves: pausedState is reset further down and
    // must still hold its 10-minute settings then.
    for (CountdownTimerState* state : {&runningState, &pausedState}) {
        const CountdownTimerState before = *state;
        state->configure(longer);
        EXPECT_EQ(*state, before);
    }

    CountdownTimerState completed = running(10, std::nullopt, Date{0});
    completed.advance(Date{600});
    ASSERT_EQ(completed.runState, CountdownRunState::completed);
    completed.configure(longer);
    EXPECT_EQ(completed, CountdownTimerState(longer));
    EXPECT_EQ(completed.savedRemaining, 1500);

    pausedState.reset();
    EXPECT_EQ(pausedState, CountdownTimerState(CountdownTimerSettings(10, std::nullopt)));
}

// MARK: Stored record

TEST(CountdownRecordTest, EncodesTheFieldsAndRoundTrips) {
    CountdownTimerState state(CountdownTimerSettings(25, 5));
    const Uuid activity = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    // The deadline is 12.25 + 1500 = 1512.25; both numbers are exact in binary, so the JSON can be
    // compared for equality. The id is parsed from lower case and written in upper case.
    state.start(Date{12.25}, activity);
    const json encoded = state;
    EXPECT_EQ(encoded, json::parse(R"({"settings": {"minutes": 25, "warningMinutes": 5}, "runState": "running",
        "deadline": 1512.25, "activityID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "savedRemaining": 1500.0})"));
    EXPECT_EQ(decodeCountdownTimerState(json::parse(encoded.dump())), state);

    // Absent optionals leave their keys out instead of being written as null, though restoring
    // accepts either form.
    const json ready = CountdownTimerState(CountdownTimerSettings(1, std::nullopt));
    EXPECT_EQ(ready, json::parse(R"({"settings": {"minutes": 1}, "runState": "ready", "savedRemaining": 60.0})"));
}

TEST(CountdownRecordTest, RestoreBringsRecordsUpToNow) {
    const double hour = 3600;
    // A 25-minute record, so 1500 seconds is its full length; the blocks add the other keys they
    // need. The id is in lower case, and parsing takes either case.
    const auto record = [](const std::string& runState, double savedRemaining) {
        return json{{"settings", {{"minutes", 25}}},
                    {"runState", runState},
                    {"savedRemaining", savedRemaining},
                    {"activityID", "0f8fad5b-d9cb-469f-a165-70867728950e"}};
    };
    {
        SCOPED_TRACE("running past its deadline completes at the deadline");
        json stored = record("running", 1500);
        stored["deadline"] = 1000.0;
        const auto state = CountdownTimerState::restore(stored, Date{5000});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->runState, CountdownRunState::completed);
        EXPECT_EQ(state->completedAt, Date{1000});
        EXPECT_EQ(state->savedRemaining, 0);
        EXPECT_EQ(state->activityID, Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    }
    {
        SCOPED_TRACE("a deadline three hours ahead comes back as a full length from now");
        json stored = record("running", 1500);
        // 3 × 3600 = 10800 seconds ahead is more than a 1500-second countdown can have left, so
        // the deadline is cut to now + 1500.
        stored["deadline"] = 3 * hour;
        const auto state = CountdownTimerState::restore(stored, Date{0});
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->isRunning());
        EXPECT_EQ(state->deadline, Date{1500});
        EXPECT_EQ(state->remaining(Date{0}), 1500);
    }
    {
        SCOPED_TRACE("running with time left stays running");
        json stored = record("running", 1500);
        stored["deadline"] = 700.0;
        const auto state = CountdownTimerState::restore(stored, Date{100});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->deadline, Date{700});
    }
    {
        SCOPED_TRACE("paused with nothing left is completed");
        // The record's own completedAt is kept as the completion date, and the leftover deadline
        // is dropped.
        json stored = record("paused", 0);
        stored["completedAt"] = 42.0;
        stored["deadline"] = 99.0;
        const auto state = CountdownTimerState::restore(stored, Date{0});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->runState, CountdownRunState::completed);
        EXPECT_EQ(state->completedAt, Date{42});
        EXPECT_FALSE(state->deadline);
    }
    {
        SCOPED_TRACE("paused above the length comes back at the full length");
        const auto state = CountdownTimerState::restore(record("paused", 99999), Date{0});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->runState, CountdownRunState::paused);
        EXPECT_EQ(state->savedRemaining, 1500);
    }
    {
        SCOPED_TRACE("ready drops everything but the settings; settings are normalised");
        // The 12 seconds and the deadline are leftovers that a ready state ignores; the remainder
        // follows from the corrected length, 180 × 60 = 10800.
        json stored = record("ready", 12);
        stored["settings"] = {{"minutes", 500}, {"warningMinutes", 0}};
        stored["deadline"] = 5.0;
        const auto state = CountdownTimerState::restore(stored, Date{0});
        ASSERT_TRUE(state);
        EXPECT_EQ(*state, CountdownTimerState(CountdownTimerSettings(180, std::nullopt)));
    }
    {
        SCOPED_TRACE("completed keeps its completion and id");
        // A completed countdown has nothing left, so the saved 30 gives way to 0.
        json stored = record("completed", 30);
        stored["completedAt"] = 7.0;
        const auto state = CountdownTimerState::restore(stored, Date{0});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->savedRemaining, 0);
        EXPECT_EQ(state->completedAt, Date{7});
        EXPECT_TRUE(state->activityID);
    }
}

TEST(CountdownRecordTest, RestoreRejectsUnusableRecords) {
    // One defect is enough to refuse the whole record, even in a field that would not matter:
    // restoring a ready record replaces its remainder, yet leaving that key out still fails. A
    // remainder of 0 is accepted when paused, as shown above, but not a negative one. Numbers
    // given as text are not converted.
    const std::vector<std::pair<std::string, json>> records = {
        {"negative remainder",
         json::parse(R"({"settings": {"minutes": 5}, "runState": "paused", "savedRemaining": -1})")},
        {"unknown run state",
         json::parse(R"({"settings": {"minutes": 5}, "runState": "stopped", "savedRemaining": 1})")},
        {"running without deadline",
         json::parse(R"({"settings": {"minutes": 5}, "runState": "running", "savedRemaining": 1})")},
        {"missing minutes", json::parse(R"({"settings": {}, "runState": "ready", "savedRemaining": 1})")},
        {"missing remainder", json::parse(R"({"settings": {"minutes": 5}, "runState": "ready"})")},
        {"bad id",
         json::parse(R"({"settings": {"minutes": 5}, "runState": "ready", "savedRemaining": 1, "activityID": "x"})")},
        {"text minutes", json::parse(R"({"settings": {"minutes": "5"}, "runState": "ready", "savedRemaining": 1})")},
        {"text deadline",
         json::parse(R"({"settings": {"minutes": 5}, "runState": "running", "savedRemaining": 1, "deadline": "x"})")},
        {"not an object", json("ready")},
    };
    for (const auto& [name, record] : records) {
        EXPECT_FALSE(CountdownTimerState::restore(record, Date{0})) << name;
    }
    // Null optionals read as absent.
    EXPECT_TRUE(CountdownTimerState::restore(
        json::parse(R"({"settings": {"minutes": 5, "warningMinutes": null}, "runState": "ready",
                        "savedRemaining": 1, "deadline": null, "activityID": null, "completedAt": null})"),
        Date{0}));
}
