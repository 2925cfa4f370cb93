/*
 * Checks the functions that turn media, agent and Pomodoro changes into Smart Focus events. For
 * each source the tests cover two questions: whether a change from a previous state to the next
 * one makes an event, with which identifier, title and expiry, and whether an event made earlier
 * still fits the present state. Time and new identifiers are passed in as arguments, so results
 * can be compared exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "smartfocus/smart_focus_agent_events.h"
#include "smartfocus/smart_focus_media_events.h"
#include "smartfocus/smart_focus_pomodoro_events.h"

namespace perchlight {
namespace {

// The tests name a player by its pid and bundle joined with a colon, so player(10, "music", true)
// is "10:music". Leaving playing empty means the state is unknown, which is not the same as
// paused.
PlaybackSnapshot player(std::int64_t pid, const std::string& bundle, std::optional<bool> playing,
                        std::optional<std::string> parent = std::nullopt) {
    PlaybackSnapshot snapshot;
    snapshot.processIdentifier = pid;
    snapshot.bundleIdentifier = bundle;
    snapshot.parentApplicationBundleIdentifier = std::move(parent);
    snapshot.playing = playing;
    return snapshot;
}

// ---- media

TEST(SmartFocusMediaEventsTest, WhichListChangesStartAPreview) {
    const auto musicPlaying = player(10, "music", true);
    const auto musicPaused = player(10, "music", false);
    const auto musicUnknown = player(10, "music", std::nullopt);
    const auto videoPlaying = player(20, "video", true, "firefox");
    SmartFocusSettings settings;
    // One entry matches a parent application and the other a player's own bundle, so the cases can
    // tell the two routes to exclusion apart.
    settings.excludedMediaSources = {"firefox", "excluded"};

    struct Case {
        const char* name;
        // Each side pairs a list of players with the identifier of the default one, which need not
        // be in the list.
        PlayerEvent previous;
        PlayerEvent next;
        std::optional<std::string> started;
    };
    const PlayerEvent nothing({}, std::nullopt);
    // A preview starts when the next default player is listed, known to be playing and not
    // excluded, and this is news: it was paused, absent or not the default before. If a parent
    // application is given, it alone decides exclusion, which is why the last case starts although
    // its own bundle is on the list.
    const Case cases[] = {
        {"starts after a pause", PlayerEvent({musicPaused}, "10:music"), PlayerEvent({musicPlaying}, "10:music"),
         "10:music"},
        {"keeps playing", PlayerEvent({musicPlaying}, "10:music"), PlayerEvent({musicPlaying}, "10:music"),
         std::nullopt},
        {"was absent from the last list", PlayerEvent({}, "10:music"), PlayerEvent({musicPlaying}, "10:music"),
         "10:music"},
        {"default switched to a playing player", PlayerEvent({musicPlaying}, "30:other"),
         PlayerEvent({musicPlaying}, "10:music"), "10:music"},
        {"default appeared", PlayerEvent({musicPlaying}, std::nullopt), PlayerEvent({musicPlaying}, "10:music"),
         "10:music"},
        {"no default", nothing, PlayerEvent({musicPlaying}, std::nullopt), std::nullopt},
        {"default not in the list", nothing, PlayerEvent({musicPlaying}, "99:gone"), std::nullopt},
        {"default paused", nothing, PlayerEvent({musicPaused}, "10:music"), std::nullopt},
        {"playing unknown", nothing, PlayerEvent({musicUnknown}, "10:music"), std::nullopt},
        {"parent application excluded", nothing, PlayerEvent({videoPlaying}, "20:video"), std::nullopt},
        {"own application excluded", nothing, PlayerEvent({player(5, "excluded", true)}, "5:excluded"), std::nullopt},
        {"parent wins over an excluded own application", nothing,
         PlayerEvent({player(5, "excluded", true, "allowed")}, "5:excluded"), "5:excluded"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startedMediaPlayer(c.previous, c.next, settings), c.started) << c.name;
    }
}

TEST(SmartFocusMediaEventsTest, TheEventAndItsRelevance) {
    const Uuid occurrence = *Uuid::parse("0b0e4a8e-3c1f-4d6e-9a57-2f7c0d1e5b3a");
    const auto event = mediaStartedEvent("10:music", occurrence, 50);
    // The identifier prints the UUID in upper case although it was parsed from lower case.
    EXPECT_EQ(event.id(), "media:0B0E4A8E-3C1F-4D6E-9A57-2F7C0D1E5B3A");
    EXPECT_EQ(event.target(), (SmartFocusTarget{CornerApp::media, "10:music"}));
    EXPECT_EQ(event.kind(), SmartFocusKind::mediaStarted);
    EXPECT_EQ(event.title(), "Now playing");
    // Made at 50, the event becomes ready one second later and expires ten seconds after it was
    // made.
    EXPECT_EQ(event.readyAt(), 51);
    EXPECT_EQ(event.expiresAt(), 60);

    SmartFocusSettings settings;
    const PlayerEvent last({player(10, "music", true)}, "10:music");
    EXPECT_TRUE(isMediaEventStillRelevant(event, {player(10, "music", true)}, std::nullopt, settings));
    // The present list says paused and the last one says playing. The present list wins whenever
    // it contains the player.
    EXPECT_FALSE(isMediaEventStillRelevant(event, {player(10, "music", false)}, last, settings));
    EXPECT_TRUE(isMediaEventStillRelevant(event, {}, last, settings));  // falls back to the last list
    EXPECT_FALSE(isMediaEventStillRelevant(event, {}, std::nullopt, settings));
    // The settings are looked at again here, so excluding a source also drops an event already
    // made for it.
    settings.excludedMediaSources = {"music"};
    EXPECT_FALSE(isMediaEventStillRelevant(event, {player(10, "music", true)}, std::nullopt, settings));
}

// ---- agents

SmartFocusAgent agent(const std::string& id, SmartFocusAgentState state, std::optional<std::uint64_t> sequence,
                      std::optional<std::string> machine = std::nullopt, const std::string& occupant = "pane-1") {
    SmartFocusAgent result;
    result.id = id;
    result.displayName = "Claude";
    result.state = state;
    result.stateChangeSequence = sequence;
    // The same session for every agent, so identifiers differ only by what a test varies.
    result.sessionValue = "sess";
    result.machineID = std::move(machine);
    result.occupant = occupant;
    return result;
}

TEST(SmartFocusAgentEventsTest, WhichChangesMakeEvents) {
    using S = SmartFocusAgentState;
    struct Case {
        const char* name;
        std::optional<SmartFocusAgent> previous;
        SmartFocusAgent current;
        std::optional<SmartFocusKind> kind;
    };
    // An agent seen for the first time counts only if it is working. For a known one the state
    // must change to working, blocked or done, the occupant must be the same, and the sequence
    // must have moved. The sequence can veto only when both sides have one: 6 to 6 makes nothing,
    // while none to 3 still makes an event.
    const Case cases[] = {
        {"new and working", std::nullopt, agent("a", S::working, 1), SmartFocusKind::agentWorking},
        {"new and blocked", std::nullopt, agent("a", S::blocked, 1), std::nullopt},
        {"working to blocked", agent("a", S::working, 6), agent("a", S::blocked, 7), SmartFocusKind::agentBlocked},
        {"blocked to done", agent("a", S::blocked, 7), agent("a", S::done, 8), SmartFocusKind::agentDone},
        {"done to working", agent("a", S::done, 8), agent("a", S::working, 9), SmartFocusKind::agentWorking},
        {"to idle", agent("a", S::working, 6), agent("a", S::idle, 7), std::nullopt},
        {"to unknown", agent("a", S::working, 6), agent("a", S::unknown, 7), std::nullopt},
        {"same state", agent("a", S::working, 6), agent("a", S::working, 7), std::nullopt},
        {"sequence did not move", agent("a", S::working, 6), agent("a", S::blocked, 6), std::nullopt},
        {"no sequences", agent("a", S::working, std::nullopt), agent("a", S::blocked, std::nullopt),
         SmartFocusKind::agentBlocked},
        {"sequence appeared", agent("a", S::working, std::nullopt), agent("a", S::blocked, 3),
         SmartFocusKind::agentBlocked},
        {"another occupant", agent("a", S::working, 6), agent("a", S::blocked, 7, std::nullopt, "pane-2"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A null pointer is how the function is told that the agent was not there before.
        EXPECT_EQ(agentEventKind(c.previous ? &*c.previous : nullptr, c.current), c.kind) << c.name;
    }
}

TEST(SmartFocusAgentEventsTest, DerivesEventsOnlyForSourcesAlreadyConnected) {
    using S = SmartFocusAgentState;
    const std::map<std::string, SmartFocusAgent> previous = agentsByID({agent("a", S::working, 6)});
    const std::vector<SmartFocusAgent> current = {
        agent("a", S::blocked, 7), agent("new-local", S::working, 1),
        agent("remote:m1:p:t", S::working, 1, "m1"),  // its machine just came online
    };
    const Uuid fixed = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    // Only "local" counts as connected before, so the agent on m1 is skipped: a machine coming
    // online would otherwise announce all its working agents as new.
    const auto made = deriveAgentEvents(previous, current, {"local"}, "CTX", 100, [&] { return fixed; });
    ASSERT_EQ(made.size(), 2u);

    const SmartFocusEvent& blocked = made[0].event;
    // The parts are the context, agent, session, sequence and state, so a later change of the same
    // agent gets another identifier.
    EXPECT_EQ(blocked.id(), "agent:CTX:a:sess:7:blocked");
    EXPECT_EQ(blocked.title(), "Claude · Needs input");
    EXPECT_EQ(blocked.target(), (SmartFocusTarget{CornerApp::agents, "a"}));
    EXPECT_EQ(blocked.readyAt(), 100);
    // A blocked agent waits for the user, so its event lasts 365 days in seconds; the working
    // event below lasts ten seconds from 100.
    EXPECT_EQ(blocked.expiresAt(), 100 + 31'536'000.0);
    EXPECT_EQ(made[0].occupant.stateChangeSequence, 7u);

    EXPECT_EQ(made[1].event.id(), "agent:CTX:new-local:sess:1:working");
    EXPECT_EQ(made[1].event.title(), "Claude · Working");
    EXPECT_EQ(made[1].event.expiresAt(), 110);

    const auto remote = deriveAgentEvents({}, current, {"local", "remote:m1"}, "CTX", 0, [&] { return fixed; });
    EXPECT_EQ(remote.size(), 2u);  // new-local and the remote one; "a" is new but blocked
}

TEST(SmartFocusAgentEventsTest, IdentifierWithoutSequenceOrSession) {
    SmartFocusAgent done = agent("p:t", SmartFocusAgentState::done, std::nullopt);
    done.sessionValue.reset();
    done.displayName = "Codex";
    const Uuid fallback = *Uuid::parse("00000000-0000-4000-8000-00000000000a");
    // The missing session leaves its place empty, hence the two colons in a row, and the fallback
    // UUID takes the place of the missing sequence. The agent's own colon in "p:t" is kept as it
    // is.
    EXPECT_EQ(agentEventID("CTX", done, SmartFocusKind::agentDone, fallback),
              "agent:CTX:p:t::00000000-0000-4000-8000-00000000000A:done");
    const auto event = agentEvent("id", done, SmartFocusKind::agentDone, 0);
    EXPECT_EQ(event.title(), "Codex · Finished");
    EXPECT_EQ(event.expiresAt(), 60);
}

TEST(SmartFocusAgentEventsTest, RelevanceFollowsStateOccupantAndSequence) {
    using S = SmartFocusAgentState;
    const SmartFocusAgent stored = agent("a", S::blocked, 7);
    const auto event = agentEvent("agent:CTX:a:sess:7:blocked", stored, SmartFocusKind::agentBlocked, 0);
    const SmartFocusAgent stillBlocked = agent("a", S::blocked, 7);
    const SmartFocusAgent movedOn = agent("a", S::working, 8);
    const SmartFocusAgent newSequence = agent("a", S::blocked, 9);
    const SmartFocusAgent otherPane = agent("a", S::blocked, 7, std::nullopt, "pane-2");
    const SmartFocusAgent lostSequence = agent("a", S::blocked, std::nullopt);

    // The first agent is the one present now, the second the one on record when the event was
    // made. State, occupant and sequence must all still agree, and a lost sequence counts as a
    // difference from 7.
    EXPECT_TRUE(isAgentEventStillRelevant(event, &stillBlocked, &stored));
    EXPECT_FALSE(isAgentEventStillRelevant(event, &movedOn, &stored));
    EXPECT_FALSE(isAgentEventStillRelevant(event, &newSequence, &stored));
    EXPECT_FALSE(isAgentEventStillRelevant(event, &otherPane, &stored));
    EXPECT_FALSE(isAgentEventStillRelevant(event, &lostSequence, &stored));
    EXPECT_FALSE(isAgentEventStillRelevant(event, nullptr, &stored));  // disappeared
    EXPECT_FALSE(isAgentEventStillRelevant(event, &stillBlocked, nullptr));  // occupant not known

    const SmartFocusAgent noSequence = agent("a", S::blocked, std::nullopt);
    // Two missing sequences agree, even though the event's identifier contains 7: the comparison
    // is with the record, not with the identifier.
    EXPECT_TRUE(isAgentEventStillRelevant(event, &lostSequence, &noSequence));
}

TEST(SmartFocusAgentEventsTest, OccupantTextTellsAbsentFromEmpty) {
    const SmartFocusOccupantParts plain{"p", "t", std::nullopt, std::nullopt, std::nullopt};
    SmartFocusOccupantParts emptyAgent = plain;
    emptyAgent.agent = "";
    // Puts the characters of "p" and "t" into the first part and leaves the second empty. The text
    // must keep the borders between parts, or two different occupants could look alike.
    SmartFocusOccupantParts shifted{"p:t", "", std::nullopt, std::nullopt, std::nullopt};
    SmartFocusOccupantParts remote = plain;
    remote.machine = std::array<std::string, 3>{"m1", "host", "main"};
    EXPECT_EQ(smartFocusOccupant(plain), smartFocusOccupant(plain));
    EXPECT_NE(smartFocusOccupant(plain), smartFocusOccupant(emptyAgent));
    EXPECT_NE(smartFocusOccupant(plain), smartFocusOccupant(shifted));
    EXPECT_NE(smartFocusOccupant(plain), smartFocusOccupant(remote));
    // Sources carry the machine behind a "remote:" prefix. The set of connected sources given to
    // deriveAgentEvents() uses the same form.
    EXPECT_EQ(agentSource(agent("x", SmartFocusAgentState::idle, 1, "m1")), "remote:m1");
    EXPECT_EQ(agentSource(agent("x", SmartFocusAgentState::idle, 1)), "local");
}

// ---- Pomodoro

TEST(SmartFocusPomodoroEventsTest, LateCompletionsMakeNoEvent) {
    const Date deadline = Date::fromUnix(1736164800);  // 2025-01-06 12:00:00 UTC
    // The arguments are the finished phase, its deadline, the time completion was noticed, and the
    // present uptime. Here the completion is two seconds late.
    const auto onTime = pomodoroFinishedEvent("focus", deadline, deadline.adding(2), 40);
    ASSERT_TRUE(onTime);
    // The identifier is built from the deadline and not from the time of completion, so noticing
    // the same end later gives the same identifier. A whole second still prints ".0".
    EXPECT_EQ(onTime->id(), "pomodoro:1736164800.0:focus");
    EXPECT_EQ(onTime->title(), "Focus complete");
    EXPECT_EQ(onTime->target(), (SmartFocusTarget{CornerApp::pomodoro, std::nullopt}));
    // The event lasts 60 seconds from the uptime of 40.
    EXPECT_EQ(onTime->expiresAt(), 100);

    // 299.9 less 0.25 makes it 299.65 seconds late, just inside the limit.
    const auto breakDone = pomodoroFinishedEvent("shortBreak", deadline.adding(0.25), deadline.adding(299.9), 0);
    ASSERT_TRUE(breakDone);
    EXPECT_EQ(breakDone->id(), "pomodoro:1736164800.25:shortBreak");
    EXPECT_EQ(breakDone->title(), "Break complete");

    // The limit is exclusive: exactly 300 seconds late already makes no event.
    EXPECT_FALSE(pomodoroFinishedEvent("focus", deadline, deadline.adding(300), 0));
    EXPECT_FALSE(pomodoroFinishedEvent("longBreak", deadline, deadline.adding(360), 0));  // six minutes late
}

TEST(SmartFocusPomodoroEventsTest, RelevantUntilThePomodoroMovesOn) {
    // One second late, so an event is sure to exist and the result can be dereferenced at once.
    const auto event = *pomodoroFinishedEvent("focus", Date{0}, Date{1}, 0);
    // The event holds while its identifier is still the latest one and the phase expected after it
    // is the present phase. A different phase, a newer identifier or no expected phase each end
    // it.
    EXPECT_TRUE(isPomodoroEventStillRelevant(event, event.id(), "shortBreak", "shortBreak"));
    EXPECT_FALSE(isPomodoroEventStillRelevant(event, event.id(), "shortBreak", "focus"));
    EXPECT_FALSE(isPomodoroEventStillRelevant(event, "pomodoro:other", "shortBreak", "shortBreak"));
    EXPECT_FALSE(isPomodoroEventStillRelevant(event, event.id(), std::nullopt, "shortBreak"));
}

}  // namespace
}  // namespace perchlight
