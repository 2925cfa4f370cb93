/*
 * Checks how a player command turns into Apple events by running the controller against a scripted
 * transport that records what it is asked to send. The plain tests cover the value types
 * underneath: four-character codes, status mapping, reply errors and target selection. The fixture
 * tests start from scripted answers that describe the same track as the snapshot, so a seek goes
 * through unless a test alters an answer, the snapshot or the token. They then read back the
 * recorded events together with the position or error that came out.
 */
#include <map>

#include <gtest/gtest.h>

#include "automation/application_player_controller.h"
#include "scripted_apple_event_transport.h"

using namespace perchlight;

namespace {

using Kind = PlayerAutomationError::Kind;
using ScriptedTransport = perchlight::testing::ScriptedAppleEventTransport;

// Title, artist, duration and elapsed time agree with the replies SetUp scripts: 200e6
// microseconds is the scripted 200 seconds, and 4e6 is the scripted 4. Changing the title or
// artist on one side alone makes a seek end in trackChanged.
PlaybackSnapshot item(const char* bundle) {
    PlaybackSnapshot s;
    s.processIdentifier = 812;
    s.bundleIdentifier = bundle;
    s.title = "Caf\u00e9";
    s.artist = "Ada";
    s.durationMicros = 200e6;
    s.elapsedTimeMicros = 4e6;
    return s;
}

using T = AppleEventDescriptor;

class ControllerTest : public ::testing::Test {
protected:
    // Answers are keyed by property code, so a later answer for the same code replaces the one
    // given here. Calling this again restores the defaults, which the table test below relies on
    // between its rows.
    void SetUp() override {
        transport->answer("pPIS", {T::text("ABC123")});
        transport->answer("ID  ", {T::text("spotify:track:1")});
        transport->answer("pnam", {T::text("Caf\u00e9")});
        transport->answer("pArt", {T::text("Ada")});
        // Music reports seconds. Read as Spotify's milliseconds this would be 0.2 seconds, so the
        // Spotify seek tests script a longer duration first.
        transport->answer("pDur", {T::real(200)});
        transport->answer("pPos", {T::real(4)});
    }

    // Passes failures on as exceptions and returns the position a seek ended at, or none for a
    // transport command. The callback counter lets a test tell a refusal before authorization from
    // one after it.
    std::optional<double> run(const ApplicationPlayerAction& action, const PlaybackSnapshot& snapshot) {
        return controller.perform(action, snapshot, cancellation, [this] { ++authorizedCallbacks; });
    }
    // The error a run ends in, none when it succeeds.
    std::optional<PlayerAutomationError> failure(const ApplicationPlayerAction& action, const PlaybackSnapshot& s) {
        try {
            // The position is dropped here because only the outcome matters. Exceptions of other
            // types are not caught, so they fail the test instead of passing for a refusal.
            run(action, s);
        } catch (const PlayerAutomationFailure& f) {
            return f.error();
        }
        return std::nullopt;
    }
    // None means that no set event was sent, which keeps a seek to 0 distinct from no seek at all.
    std::optional<double> sentPosition() const {
        const AppleEvent* set = transport->setEvent();
        if (!set) return std::nullopt;
        return set->parameters.find(dataKeyword)->doubleValue();
    }

    // Must stay above the controller: members are initialised in declaration order, and the
    // controller takes this pointer in its initialiser.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    ApplicationPlayerController controller{transport};
    AutomationCancellation cancellation;
    int authorizedCallbacks = 0;
};

}  // namespace

TEST(FourCharCodeTest, FirstCharacterLandsInTheHighestByte) {
    // The letter h is 0x68 and fills the top byte. Codes shorter than four letters need their
    // trailing spaces, which count as 0x20 each in the second case.
    EXPECT_EQ(fourCharCode("hook"), 0x686F6F6Bu);
    EXPECT_EQ(fourCharCode("ID  "), 0x49442020u);
}

TEST(AutomationErrorTest, StatusesMapToCasesAndSentences) {
    // Different statuses can share one kind. A status without a kind of its own is kept inside the
    // rejected error, so -1728 and -1 stay unequal.
    EXPECT_EQ(PlayerAutomationError::fromStatus(-1743), PlayerAutomationError::of(Kind::permissionDenied));
    EXPECT_EQ(PlayerAutomationError::fromStatus(-1744), PlayerAutomationError::of(Kind::permissionDenied));
    EXPECT_EQ(PlayerAutomationError::fromStatus(-1712), PlayerAutomationError::of(Kind::timedOut));
    EXPECT_EQ(PlayerAutomationError::fromStatus(-600), PlayerAutomationError::of(Kind::notRunning));
    EXPECT_EQ(PlayerAutomationError::fromStatus(-609), PlayerAutomationError::of(Kind::notRunning));
    EXPECT_EQ(PlayerAutomationError::fromStatus(-1728), PlayerAutomationError::rejected(-1728));
    EXPECT_NE(PlayerAutomationError::rejected(-1728), PlayerAutomationError::rejected(-1));

    // Cancelling has no sentence, so there is nothing to show the user for it. The number in a
    // rejected error counts for equality but does not change the sentence.
    EXPECT_EQ(PlayerAutomationError::of(Kind::cancelled).description(), std::nullopt);
    EXPECT_EQ(PlayerAutomationError::rejected(5).description(),
              PlayerAutomationError::of(Kind::invalidReply).description());
    EXPECT_EQ(PlayerAutomationError::of(Kind::timedOut).description(),
              "The player took too long to respond. Try again.");
    EXPECT_EQ(PlayerAutomationError::of(Kind::seekingUnavailable).description(),
              "This track doesn\u2019t support seeking.");

    AutomationCancellation token;
    EXPECT_NO_THROW(checkCancellation(token));
    token.cancel();
    // A second cancel is harmless and leaves the token cancelled.
    token.cancel();
    EXPECT_THROW(checkCancellation(token), PlayerAutomationFailure);
}

TEST(AppleEventTest, RepliesReportTheirErrorNumber) {
    auto reply = T::record();
    // A reply without an error number and one with the number 0 both mean success. Other numbers
    // go through the same mapping as fromStatus.
    EXPECT_EQ(replyError(reply), std::nullopt);
    reply.set(errorNumberKeyword, T::int32(0));
    EXPECT_EQ(replyError(reply), std::nullopt);
    reply.set(errorNumberKeyword, T::int32(-1728));
    EXPECT_EQ(replyError(reply), PlayerAutomationError::rejected(-1728));
    reply.set(errorNumberKeyword, T::int32(-1743));
    EXPECT_EQ(replyError(reply), PlayerAutomationError::of(Kind::permissionDenied));

    // Numeric text and integers both convert, while other text gives none rather than 0, so a bad
    // reply cannot pass for a real position.
    EXPECT_EQ(T::text("2.5").doubleValue(), 2.5);
    EXPECT_EQ(T::int32(3).doubleValue(), 3.0);
    EXPECT_EQ(T::text("soon").doubleValue(), std::nullopt);
}

TEST(ApplicationTargetTest, OnlyScriptablePlayersWithAUsableProcess) {
    EXPECT_EQ(ApplicationTarget::forSnapshot(item("com.apple.Music")),
              (ApplicationTarget{812, ScriptablePlayer::music, "com.apple.Music"}));
    auto chrome = item("com.google.Chrome");
    EXPECT_EQ(ApplicationTarget::forChromeSnapshot(chrome),
              (ApplicationTarget{812, std::nullopt, "com.google.Chrome"}));

    auto zero = item("com.apple.Music");
    zero.processIdentifier = 0;
    auto huge = item("com.apple.Music");
    // One more than a signed 32-bit integer can hold; narrowed, it would name a different process,
    // so it has to be refused.
    huge.processIdentifier = 2147483648LL;
    auto noBundle = item("com.apple.Music");
    noBundle.bundleIdentifier.reset();
    // The snapshot's own bundle decides. A parent that is a scriptable player does not make its
    // helper process a target.
    auto viaParent = item("com.apple.WebKit.GPU");
    viaParent.parentApplicationBundleIdentifier = "com.apple.Music";
    // Chrome is in this list although its own factory accepted it above: each factory takes only
    // the applications it is meant for.
    for (const auto& s : {chrome, zero, huge, noBundle, viaParent})
        EXPECT_THROW(ApplicationTarget::forSnapshot(s), PlayerAutomationFailure) << s.bundleIdentifier.value_or("-");
    EXPECT_THROW(ApplicationTarget::forChromeSnapshot(item("com.apple.Music")), PlayerAutomationFailure);
    EXPECT_THROW(ApplicationTarget::forReminders(0), PlayerAutomationFailure);
    EXPECT_EQ(ApplicationTarget::forReminders(77).bundleIdentifier, "com.apple.reminders");
}

TEST_F(ControllerTest, TransportSendsTheAppsEventAfterTheCheck) {
    // A transport command reads no track properties first, so a single event goes out, and no
    // position comes back.
    EXPECT_EQ(run(ApplicationPlayerAction::transport(MediaCommand::togglePlayPause), item("com.spotify.client")),
              std::nullopt);
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].eventClass, fourCharCode("spfy"));
    EXPECT_EQ(transport->sent[0].eventID, fourCharCode("PlPs"));
    EXPECT_EQ(transport->sent[0].targetProcess, 812);
    EXPECT_EQ(transport->authorized.size(), 1u);
    EXPECT_EQ(authorizedCallbacks, 1);

    run(ApplicationPlayerAction::transport(MediaCommand::previous), item("com.apple.Music"));
    // The record still holds the first run's event, so the second command's event is at index 1.
    EXPECT_EQ(transport->sent[1].eventClass, fourCharCode("hook"));
    EXPECT_EQ(transport->sent[1].eventID, fourCharCode("Prev"));
}

TEST_F(ControllerTest, SeeksReadTheTrackThenSetAClampedPosition) {
    // The player reports 4, so a seek by -10 aims at -6 and is raised to 0.
    EXPECT_EQ(run(ApplicationPlayerAction::seek(-10), item("com.apple.Music")), 0);
    EXPECT_EQ(sentPosition(), 0);
    // The identity is read first and again last, so a track that changes while the other
    // properties are being read is noticed before the position is set.
    const std::vector<FourCharCode> reads = {fourCharCode("pPIS"), fourCharCode("pnam"), fourCharCode("pArt"),
                                             fourCharCode("pDur"), fourCharCode("pPos"), fourCharCode("pPIS")};
    EXPECT_EQ(transport->gets(), reads);
    const AppleEvent* set = transport->setEvent();
    EXPECT_EQ(set->eventClass, fourCharCode("core"));
    EXPECT_EQ(set->parameters.find(directObjectKeyword)->find(fourCharCode("seld"))->code(), fourCharCode("pPos"));

    // Cleared so that the position read back below comes from the next run and not from the Music
    // seek.
    transport->sent.clear();
    transport->answer("pDur", {T::real(200000)});  // Spotify counts milliseconds
    // 200000 milliseconds are 200 seconds, so the requested 500 is lowered to the end of the
    // track.
    EXPECT_EQ(run(ApplicationPlayerAction::seekTo(500), item("com.spotify.client")), 200);
    EXPECT_EQ(sentPosition(), 200);

    // Divided, not multiplied by 0.001 (200.00300000000001): the seek target is the exact duration.
    transport->sent.clear();
    transport->answer("pDur", {T::real(200003)});
    EXPECT_EQ(run(ApplicationPlayerAction::seekTo(500), item("com.spotify.client")), 200.003);
    EXPECT_EQ(sentPosition(), 200.003);

    transport->sent.clear();
    // The target is 150 + 10 = 160, within the duration still scripted above. Starting from the
    // snapshot's 4 seconds would have given 14.
    transport->answer("pPos", {T::int32(150)});
    EXPECT_EQ(run(ApplicationPlayerAction::seek(10), item("com.spotify.client")), 160)
        << "relative to the position the player reports";
}

TEST_F(ControllerTest, TheTrackMustStillBeTheOneShown) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTransport&)> setup;
        std::optional<Kind> expected;
    };
    // The first row passes because an e followed by the combining accent equals the composed
    // letter, and outer whitespace is ignored. Letter case is not folded, so the second row fails.
    const Case cases[] = {
        {"decomposed title, trailing space", [](ScriptedTransport& t) { t.answer("pnam", {T::text("Cafe\u0301 \n")}); },
         std::nullopt},
        {"case differs", [](ScriptedTransport& t) { t.answer("pnam", {T::text("CAF\u00c9")}); }, Kind::trackChanged},
        {"artist differs", [](ScriptedTransport& t) { t.answer("pArt", {T::text("Ben")}); }, Kind::trackChanged},
        {"empty identity", [](ScriptedTransport& t) { t.answer("pPIS", {T::text("")}); }, Kind::trackChanged},
        {"identity changes while reading",
         [](ScriptedTransport& t) {
             // Successive reads take successive entries, so the opening read gets A and the
             // closing one B. A list with one entry answers both reads.
             t.answer("pPIS", {T::text("A"), T::text("B")});
         },
         Kind::trackChanged},
        {"duration 0", [](ScriptedTransport& t) { t.answer("pDur", {T::real(0)}); }, Kind::seekingUnavailable},
        {"negative position", [](ScriptedTransport& t) { t.answer("pPos", {T::real(-1)}); }, Kind::seekingUnavailable},
        {"name is no text", [](ScriptedTransport& t) { t.answer("pnam", {T::int32(3)}); }, Kind::invalidReply},
        {"duration is no number", [](ScriptedTransport& t) { t.answer("pDur", {T::text("long")}); },
         Kind::invalidReply},
        {"no direct object", [](ScriptedTransport& t) { t.answers.erase(fourCharCode("pArt")); }, Kind::invalidReply},
    };
    for (const auto& c : cases) {
        // Undoes the previous row's changes, as each setup alters the shared transport.
        SetUp();
        transport->sent.clear();
        c.setup(*transport);
        const auto error = failure(ApplicationPlayerAction::seekTo(50), item("com.apple.Music"));
        EXPECT_EQ(error ? std::optional(error->kind) : std::nullopt, c.expected) << c.name;
        // The set event goes out exactly when no failure is expected, so a refused seek leaves the
        // player's position alone.
        EXPECT_EQ(transport->setEvent() != nullptr, !c.expected.has_value()) << c.name;
    }
}

TEST_F(ControllerTest, RefusalsBeforeAnyEvent) {
    EXPECT_EQ(failure(ApplicationPlayerAction::transport(MediaCommand::next), item("firefox")),
              PlayerAutomationError::of(Kind::notRunning));
    // NaN compares false with every bound, so clamping could not bring it into range; it is
    // refused up front.
    EXPECT_EQ(failure(ApplicationPlayerAction::seek(std::nan("")), item("com.apple.Music")),
              PlayerAutomationError::of(Kind::seekingUnavailable));
    auto live = item("com.apple.Music");
    live.isLive = true;
    EXPECT_EQ(failure(ApplicationPlayerAction::seekTo(3), live), PlayerAutomationError::of(Kind::seekingUnavailable));
    // The three refusals above come before authorization is even requested.
    EXPECT_TRUE(transport->authorized.empty());
    EXPECT_TRUE(transport->sent.empty());

    transport->authorizeError = PlayerAutomationError::of(Kind::permissionDenied);
    EXPECT_EQ(failure(ApplicationPlayerAction::transport(MediaCommand::next), item("com.apple.Music")),
              PlayerAutomationError::of(Kind::permissionDenied));
    // The callback reports granted access only, so a denied request must not trigger it.
    EXPECT_EQ(authorizedCallbacks, 0);
    EXPECT_TRUE(transport->sent.empty());
}

TEST_F(ControllerTest, CancellationStopsAtTheNextStep) {
    // Cancels during the very first read. The token is looked at again before the next property,
    // so the run ends there.
    transport->onGet = [this](FourCharCode property) {
        if (property == fourCharCode("pPIS")) cancellation.cancel();
    };
    EXPECT_EQ(failure(ApplicationPlayerAction::seekTo(50), item("com.apple.Music")),
              PlayerAutomationError::of(Kind::cancelled));
    EXPECT_EQ(transport->gets(), std::vector<FourCharCode>{fourCharCode("pPIS")}) << "the name is never asked for";
}

TEST_F(ControllerTest, OnLinuxTheSystemTransportFindsNoPlayerRunning) {
    // Uses its own controller and token because the fixture's controller is tied to the scripted
    // transport.
    ApplicationPlayerController system(std::make_shared<SystemAppleEventTransport>());
    AutomationCancellation token;
    bool authorized = false;
    try {
        system.perform(ApplicationPlayerAction::transport(MediaCommand::next), item("com.apple.Music"), token,
                       [&] { authorized = true; });
        FAIL() << "expected a failure";
    } catch (const PlayerAutomationFailure& f) {
        EXPECT_EQ(f.error(), PlayerAutomationError::of(Kind::notRunning));
    }
    EXPECT_FALSE(authorized);
}
