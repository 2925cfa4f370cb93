#include "calendarstore/vdir_contents_share.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using namespace perchlight;

namespace {

VdirFileStamp shareStamp(ino_t inode, off_t size, long seconds) { return {1, inode, size, {seconds, 0}}; }

const ICalendarContents shareEvents{false, true, std::nullopt};

bool shareParsesEvents(const ICalendarContents& contents) { return contents.event; }
bool shareParsesTodos(const ICalendarContents& contents) { return contents.todo; }

// The text handed over for the version, asked by a read that parses events.
std::optional<std::string> takenText(VdirContentsShare& share, const std::string& path, const VdirFileStamp& stamp) {
    std::optional<std::string> text;
    share.find(path, stamp, shareParsesEvents, text);
    return text;
}

}  // namespace

// A text handed over goes to one taker, for the very version it was read
// as; the version told again, or changed, drops it.
TEST(VdirContentsShare, AHandedOverTextIsTakenOnceAndOnlyForItsVersion) {
    VdirContentsShare share;
    const VdirFileStamp read = shareStamp(7, 5, 1700000000);
    std::string text = "event";
    share.remember("/c/work/a.ics", read, shareEvents, &text);
    EXPECT_EQ(share.textBytes(), 5u);
    for (const VdirFileStamp& other :
         {shareStamp(8, 5, 1700000000), shareStamp(7, 6, 1700000000), shareStamp(7, 5, 1700000001)})
        EXPECT_FALSE(takenText(share, "/c/work/a.ics", other).has_value());
    EXPECT_FALSE(takenText(share, "/c/home/a.ics", read).has_value());
    EXPECT_EQ(takenText(share, "/c/work/a.ics", read), std::optional<std::string>("event"));
    EXPECT_FALSE(takenText(share, "/c/work/a.ics", read).has_value()) << "taken once";
    EXPECT_EQ(share.textBytes(), 0u);
    EXPECT_EQ(share.find("/c/work/a.ics", read)->event, true) << "the kinds stay";

    // Told before: the one offering it read the file after the other did,
    // and nobody is left to take it. Its text stays with the one offering.
    std::string again = "event";
    share.remember("/c/work/a.ics", read, shareEvents, &again);
    EXPECT_EQ(again, "event");
    EXPECT_EQ(share.textBytes(), 0u);

    // Held, then the same version told again (its taker read it itself):
    // dropped. Held, then a newer version told: dropped too.
    std::string b = "bbbb";
    share.remember("/c/work/b.ics", read, shareEvents, &b);
    share.remember("/c/work/b.ics", read, shareEvents);
    EXPECT_EQ(share.textBytes(), 0u);
    EXPECT_FALSE(takenText(share, "/c/work/b.ics", read).has_value());
    std::string c = "cccc";
    share.remember("/c/work/c.ics", read, shareEvents, &c);
    const VdirFileStamp newer = shareStamp(7, 5, 1700000100);
    share.remember("/c/work/c.ics", newer, shareEvents);
    EXPECT_EQ(share.textBytes(), 0u);
    EXPECT_FALSE(takenText(share, "/c/work/c.ics", read).has_value());
    EXPECT_FALSE(takenText(share, "/c/work/c.ics", newer).has_value());

    // Asked by a read that parses only to-dos, or nothing (it wants the
    // kinds alone), the text goes; asked without a read's kind, it stays.
    for (const VdirContentsShare::Kind parses : {&shareParsesTodos, VdirContentsShare::Kind{}}) {
        std::string d = "dddd";
        share.remember("/c/work/d.ics", shareStamp(9, 4, 1700000000), shareEvents, &d);
        EXPECT_TRUE(share.find("/c/work/d.ics", shareStamp(9, 4, 1700000000)).has_value());
        EXPECT_EQ(share.textBytes(), 4u);
        std::optional<std::string> text;
        EXPECT_TRUE(share.find("/c/work/d.ics", shareStamp(9, 4, 1700000000), parses, text)->event);
        EXPECT_FALSE(text.has_value());
        EXPECT_EQ(share.textBytes(), 0u);
        share.forget();
    }
}

// Texts held at once stay within the budget; taking one makes room. Left
// untaken, they go with their entries' time, and `forget` drops them all.
TEST(VdirContentsShare, TextsStayWithinTheBudgetAndTheLifetime) {
    VdirContentsShare share(std::chrono::hours(1), 1000, 10);
    const VdirFileStamp stamp = shareStamp(7, 6, 1700000000);
    std::string first = "sixsix";
    std::string second = "sixsix";
    std::string tooBig = std::string(11, 'x');
    share.remember("/c/a.ics", stamp, shareEvents, &first);
    share.remember("/c/b.ics", stamp, shareEvents, &second);
    share.remember("/c/big.ics", stamp, shareEvents, &tooBig);
    EXPECT_EQ(share.textBytes(), 6u);
    EXPECT_EQ(second, "sixsix") << "not kept, not moved from";
    EXPECT_EQ(tooBig.size(), 11u);
    EXPECT_TRUE(share.find("/c/b.ics", stamp).has_value()) << "its kinds are told all the same";
    EXPECT_FALSE(takenText(share, "/c/b.ics", stamp).has_value());
    ASSERT_TRUE(takenText(share, "/c/a.ics", stamp).has_value());
    std::string third = "sixsix";
    share.remember("/c/c.ics", stamp, shareEvents, &third);
    EXPECT_EQ(share.textBytes(), 6u);
    share.forget();
    EXPECT_EQ(share.textBytes(), 0u);

    VdirContentsShare brief(std::chrono::milliseconds(1));
    std::string text = "event";
    brief.remember("/c/a.ics", stamp, shareEvents, &text);
    ASSERT_EQ(brief.textBytes(), 5u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    brief.dropExpired();
    EXPECT_EQ(brief.textBytes(), 0u);
    EXPECT_FALSE(takenText(brief, "/c/a.ics", stamp).has_value());
}
