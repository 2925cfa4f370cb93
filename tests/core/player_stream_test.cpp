/*
 * Checks the way from raw stream bytes to decoded events. JSONLineBuffer cuts appended chunks into
 * records at line feeds and keeps the unfinished rest for the next append, under a size limit.
 * PlayerEvent and MediaEvent each decode one record, and separate exception types tell JSON of the
 * wrong shape from well-formed content that is refused. The two helpers build player records as
 * text, so that malformed ones can be written too.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/player_event.h"

using namespace perchlight;

using Records = std::vector<std::string>;

TEST(JSONLineBufferTest, ReassemblesRecordsCutAnywhere) {
    JSONLineBuffer buffer(1000);
    EXPECT_EQ(buffer.append("{\"a\""), Records{});
    EXPECT_EQ(buffer.append(":1"), Records{});
    // One chunk can end a record, hold a whole one and start a third; the first two come back and
    // the third waits.
    EXPECT_EQ(buffer.append("}\n{\"b\":2}\n{\"c"), (Records{"{\"a\":1}", "{\"b\":2}"}));
    // Empty lines yield no records, so the two extra line feeds add nothing.
    EXPECT_EQ(buffer.append("\":3}\n\n\n"), Records{"{\"c\":3}"});
    EXPECT_EQ(buffer.append("\r\n"), Records{"\r"}) << "a carriage return stays part of its record";
    EXPECT_EQ(buffer.pending(), "");
}

TEST(JSONLineBufferTest, LimitCountsRecordBytesWithoutTheLineFeed) {
    struct Case {
        std::string chunk;
        bool throws;
        Records records;
    };
    // With a limit of 4, "abcd" passes with or without its line feed, while a fifth byte throws
    // even before any line feed has come.
    const Case cases[] = {
        {"abcd\n", false, {"abcd"}}, {"abcde\n", true, {}},        {"abcde", true, {}},
        {"abcd", false, {}},         {"ab\nabcdefgh\n", true, {}},  // the good record before it is discarded too
    };
    for (const auto& c : cases) {
        JSONLineBuffer buffer(4);
        if (c.throws) {
            EXPECT_THROW(buffer.append(c.chunk), JSONLineBuffer::BufferError) << c.chunk;
            // A throw also empties the buffer, so nothing of the failed record is joined to the
            // next chunk.
            EXPECT_EQ(buffer.pending(), "") << c.chunk;
        } else {
            EXPECT_EQ(buffer.append(c.chunk), c.records) << c.chunk;
        }
    }
}

TEST(JSONLineBufferTest, AnUnfinishedRecordFailsAsSoonAsItPassesTheLimit) {
    JSONLineBuffer buffer(10);
    EXPECT_EQ(buffer.append("12345"), Records{});
    // Exactly 10 bytes are still allowed; the limit counts the total over several appends, and the
    // eleventh byte breaks it.
    EXPECT_EQ(buffer.append("67890"), Records{});
    EXPECT_THROW(buffer.append("1"), JSONLineBuffer::BufferError);
    // Afterwards the buffer starts afresh.
    EXPECT_EQ(buffer.append("ok\n"), Records{"ok"});
}

namespace {

std::string player(int pid, const char* bundle, const char* extra = "") {
    return std::string("{\"processIdentifier\":") + std::to_string(pid) + ",\"bundleIdentifier\":\"" + bundle + "\"" +
           extra + "}";
}

std::string event(const std::string& players, const char* tail = "") {
    return "{\"version\":1,\"players\":[" + players + "]" + tail + "}";
}

}  // namespace

TEST(PlayerEventTest, DecodesValidRecords) {
    const auto empty = PlayerEvent::decode(R"({"version":1,"players":[]})");
    EXPECT_TRUE(empty.players.empty());
    EXPECT_EQ(empty.defaultPlayerID, std::nullopt);

    const auto two =
        PlayerEvent::decode(event(player(10, "vlc", R"(,"title":"A","futureKey":{"x":1})") + "," + player(11, "vlc"),
                                  R"(,"defaultPlayerID":"999:nobody")"));
    ASSERT_EQ(two.players.size(), 2u);
    EXPECT_EQ(two.players[0].title, "A");
    EXPECT_EQ(two.players[1].playerID(), "11:vlc") << "the same bundle in another process is another player";
    EXPECT_EQ(two.defaultPlayerID, "999:nobody") << "a default that names no listed player is kept as sent";
}

TEST(PlayerEventTest, RejectsInvalidPlayersSeparatelyFromBadJson) {
    // These parse as JSON but break a rule: the version must be 1, the process identifier present
    // and above zero, the bundle not empty. The last one lists "5:vlc" twice, and a different
    // title does not make it another player.
    const std::string invalid[] = {
        R"({"version":2,"players":[]})",
        event(player(0, "vlc")),
        event(player(-4, "vlc")),
        event(player(5, "")),
        event(R"({"bundleIdentifier":"vlc"})"),
        event(player(5, "vlc") + "," + player(5, "vlc", R"(,"title":"other")")),
    };
    for (const auto& record : invalid) EXPECT_THROW(PlayerEvent::decode(record), PlayerEvent::EventError) << record;

    // Here a required key is missing or a value has the wrong type, or the text is no JSON at all,
    // so the JSON library's own exception comes through.
    const std::string undecodable[] = {
        "not json",
        R"({"players":[]})",
        R"({"version":1})",
        R"({"version":"1","players":[]})",
        R"({"version":1,"players":{}})",
        event(player(5, "vlc", R"(,"processIdentifier":5.5)")),
        event(player(5, "vlc"), R"(,"defaultPlayerID":5)"),
        // The single-player form is not a stream record.
        R"({"type":"data","diff":false,"payload":{"title":"x"}})",
    };
    for (const auto& record : undecodable)
        EXPECT_THROW(PlayerEvent::decode(record), nlohmann::json::exception) << record;
}

TEST(PlayerEventTest, EncodesAndRoundTrips) {
    PlaybackSnapshot a;
    a.processIdentifier = 3;
    a.bundleIdentifier = "mpv";
    a.elapsedTimeMicros = 1.25;
    const PlayerEvent withDefault({a}, std::string("3:mpv"));
    // The library's default object type sorts its keys, which makes the dumped text fixed and
    // comparable. Fields that were not set are left out rather than written as null.
    EXPECT_EQ(
        nlohmann::json(withDefault).dump(),
        R"({"defaultPlayerID":"3:mpv","players":[{"bundleIdentifier":"mpv","elapsedTimeMicros":1.25,"processIdentifier":3}],"version":1})");
    EXPECT_EQ(PlayerEvent::decode(nlohmann::json(withDefault).dump()), withDefault);
    EXPECT_EQ(nlohmann::json(PlayerEvent({}, std::nullopt)).dump(), R"({"players":[],"version":1})");
}

TEST(MediaEventTest, AcceptsOnlyFullDataRecords) {
    EXPECT_EQ(MediaEvent::decode(R"({"type":"data","diff":false,"payload":{"title":"Song"}})")->title, "Song");
    // A payload without a title is no error; it reads as no event.
    EXPECT_EQ(MediaEvent::decode(R"({"type":"data","diff":false,"payload":{"album":"x"}})"), std::nullopt);
    EXPECT_THROW(MediaEvent::decode(R"({"type":"data","diff":true,"payload":{}})"), MediaEvent::MediaError);
    EXPECT_THROW(MediaEvent::decode(R"({"type":"other","diff":false,"payload":{}})"), MediaEvent::MediaError);
    // A missing "diff" is a JSON error, whereas a "diff" that is true is a MediaError.
    EXPECT_THROW(MediaEvent::decode(R"({"type":"data","payload":{}})"), nlohmann::json::exception);
}
