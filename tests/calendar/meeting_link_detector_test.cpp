#include <gtest/gtest.h>

#include "calendar/meeting_link_detector.h"
#include "calendar_fixtures.h"

using namespace perchlight;

namespace {

CalendarEvent eventWith(std::string location, std::string notes, std::optional<QUrl> url = std::nullopt) {
    CalendarEvent event = perchlight::testing::timedEvent("e", Date{0}, Date{3600});
    event.location = std::move(location);
    event.notes = std::move(notes);
    event.url = std::move(url);
    return event;
}

std::vector<std::string> urls(const std::vector<MeetingLink>& links) {
    std::vector<std::string> result;
    for (const auto& link : links) result.push_back(link.id());
    return result;
}

std::optional<std::string> providerOf(const char* text) {
    return MeetingLinkDetector::provider(QUrl(QString::fromUtf8(text)));
}

}  // namespace

TEST(MeetingLinkDetectorTest, SafeWebURLs) {
    const std::pair<QString, bool> rows[] = {
        {"https://example.com/a", true},
        {"HTTPS://EXAMPLE.COM/a", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"https://user:secret@example.com/", false},
        {"https://user@example.com/", false},
        {"https:///path-only", false},
        {"https://example.com/" + QString(8200, QLatin1Char('a')), false},
        {"https://example.com/" + QString(8150, QLatin1Char('a')), true},
        {QString::fromUtf8("https://example.com/a\u200Bb"), false},
        {QString::fromUtf8("https://example.com/a\u0007b"), false},
        {QString::fromUtf8("https://example.com/caf\u00E9"), true},
    };
    for (const auto& [text, safe] : rows) {
        EXPECT_EQ(MeetingLinkDetector::safeWebURL(QUrl(text)), safe) << text.left(60).toStdString();
    }
}

TEST(MeetingLinkDetectorTest, Providers) {
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"https://meet.google.com/abc-defg-hij", "Meet"},
        {"https://meet.google.com/abc-defg-hij/", "Meet"},
        {"https://MEET.google.com/lookup/xyz", "Meet"},
        {"https://meet.google.com/abcd-efg-hij", std::nullopt},
        {"https://sub.meet.google.com/abc-defg-hij", std::nullopt},
        {"https://acme.zoom.us/j/123456789?pwd=x", "Zoom"},
        {"https://zoomgov.com/wc/123", "Zoom"},
        {"https://zoom.us/support/j/123", std::nullopt},
        {"https://zoom.us/j/%73upport", std::nullopt},  // decoded before the words are sought
        {"https://zoom.us/profile", std::nullopt},
        {"https://teams.microsoft.com/l/meetup-join/19%3ameeting", "Teams"},
        {"https://teams.live.com/meet/123", "Teams"},
        {"https://gov.teams.microsoft.us/meet/1", "Teams"},
        {"https://eu.teams.microsoft.com/l/meetup-join/1", std::nullopt},
        {"https://acme.webex.com/meet/someone", "Webex"},
        {"https://acme.webex.com/acme/j.php?MTID=1", "Webex"},
        {"https://acme.webex.com/wbxmjs/joinservice/sites/acme/meeting/x", "Webex"},
        {"https://acme.webex.com/acme/privacy/join/1", std::nullopt},
        {"https://example.com/j/1", std::nullopt},
        {"https://user:pw@zoom.us/j/1", std::nullopt},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(providerOf(text), expected) << text;
}

TEST(MeetingLinkDetectorTest, ScannerBoundaries) {
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"Join at https://zoom.us/j/1.", {"https://zoom.us/j/1"}},
        {"(see https://example.com/a_(b)) and HTTP://EXAMPLE.org/x!",
         {"https://example.com/a_(b)", "http://example.org/x"}},
        {"<https://example.com/a>\"https://example.com/b\"", {"https://example.com/a", "https://example.com/b"}},
        {"www.example.com/path, then swww.example.com", {"http://www.example.com/path"}},
        {"https://example.com/a\u200Bhidden", {"https://example.com/a"}},
        {"https://", {}},
        {"it's https://example.com/it's'", {"https://example.com/it's"}},
        {"https://exa mple.com", {"https://exa"}},
        {"https://bad[host.com/x", {}},
    };
    for (const auto& [text, expected] : rows) {
        std::vector<std::string> found;
        for (const FoundURL& match : MeetingLinkDetector::scan(QString::fromUtf8(text))) {
            found.push_back(match.url.toString(QUrl::FullyEncoded).toStdString());
        }
        EXPECT_EQ(found, expected) << text;
    }
}

// An invitation as a calendar server writes it: escaped ampersands, a Meet
// link, Zoom's support page, a mail link and a link with credentials.
TEST(MeetingLinkDetectorTest, InvitationFixture) {
    const std::string notes =
        "Join with Google Meet: https://meet.google.com/abc-defg-hij\n"
        "Agenda: https://docs.example.com/d?id=1&amp;tab=2\n"
        "Trouble joining? https://zoom.us/support/j/1\n"
        "Questions: mailto:organizer@example.com\n"
        "Old bridge: https://admin:hunter2@bridge.example.com/room\n"
        "Again: https://meet.google.com/abc-defg-hij";
    const CalendarEvent event = eventWith("Room 4 / https://acme.zoom.us/j/987", notes);
    const auto links = MeetingLinkDetector::links(event);
    EXPECT_EQ(urls(links),
              (std::vector<std::string>{"https://acme.zoom.us/j/987", "https://meet.google.com/abc-defg-hij",
                                        "https://docs.example.com/d?id=1&tab=2", "https://zoom.us/support/j/1"}));
    EXPECT_EQ(links[0].source, "Location");
    EXPECT_EQ(links[0].provider, "Zoom");
    EXPECT_EQ(links[1].source, "Notes");
    EXPECT_EQ(links[1].title(), "Meet");
    EXPECT_EQ(links[2].title(), "docs.example.com");
    EXPECT_FALSE(links[3].provider);
    // Context: up to 90 units before (from the start here) and 60 after.
    std::string unescaped = notes;
    unescaped.replace(unescaped.find("&amp;"), 5, "&");
    EXPECT_EQ(links[1].context, unescaped.substr(0, 23 + 36 + 60));
}

TEST(MeetingLinkDetectorTest, EventURLComesFirstAndWinsRepeats) {
    const CalendarEvent event =
        eventWith("", "Link: https://zoom.us/j/5 and https://example.com/x", QUrl("https://zoom.us/j/5"));
    const auto links = MeetingLinkDetector::links(event);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].source, "Event URL");
    EXPECT_EQ(links[0].context, "Event URL");
    EXPECT_TRUE(MeetingLinkDetector::links(eventWith("", "")).empty());
    // An unsafe event URL is left out; the text links still count.
    EXPECT_EQ(MeetingLinkDetector::links(eventWith("", "https://example.com/y", QUrl("mailto:a@b.c"))).size(), 1u);
}

TEST(MeetingLinkDetectorTest, CapsAtTwelveWithProvidersFirst) {
    std::string many;
    for (int i = 0; i < 13; ++i) many += "https://zoom.us/j/" + std::to_string(i) + "\n";
    const auto recognised = MeetingLinkDetector::links(eventWith("", many + "https://example.com/plain"));
    ASSERT_EQ(recognised.size(), 12u);
    EXPECT_EQ(recognised.back().id(), "https://zoom.us/j/11");

    std::string mixed;
    for (int i = 0; i < 15; ++i) mixed += "https://example.com/" + std::to_string(i) + " ";
    mixed += "https://zoom.us/j/1 https://zoom.us/j/2 https://zoom.us/j/3";
    const auto links = MeetingLinkDetector::links(eventWith("", mixed));
    ASSERT_EQ(links.size(), 12u);
    EXPECT_EQ(links[0].id(), "https://zoom.us/j/1");
    EXPECT_EQ(links[2].id(), "https://zoom.us/j/3");
    EXPECT_EQ(links[3].id(), "https://example.com/0");
    EXPECT_EQ(links[11].id(), "https://example.com/8");
}

TEST(MeetingLinkDetectorTest, ContextCutsAndTitleKey) {
    const std::string before(200, 'x');
    const std::string after(200, 'y');
    const auto links = MeetingLinkDetector::links(eventWith("", before + " https://example.com/a " + after));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].context, std::string(89, 'x') + " https://example.com/a " + std::string(59, 'y'));

    CalendarEvent event = eventWith("", "");
    event.title = std::string(300, 't');
    const auto context = MeetingLinkContext::make(event);
    EXPECT_EQ(context.title.size(), 256u);
    event.title = std::string(256, 't') + "changed beyond the cut";
    EXPECT_EQ(MeetingLinkContext::make(event), context);
}

// A character a URL may not carry raw no longer drops the link: it is found
// and then percent-encoded. The safety checks still apply to what results.
TEST(MeetingLinkDetectorTest, RawCharactersAreEncodedNotDropped) {
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"Join: https://teams.microsoft.com/l/meetup-join/19%3ameeting_x%40thread.v2/0?context={\"Tid\":\"ab\",\"Oid\":\"cd\"} now",
         {"https://teams.microsoft.com/l/meetup-join/19%3Ameeting_x%40thread.v2/0?context=%7B%22Tid%22:%22ab%22,%22Oid%22:%22cd%22%7D"}},
        {"https://example.com/a|b^c", {"https://example.com/a%7Cb%5Ec"}},
        {"https://example.com/100%zz", {"https://example.com/100%25zz"}},
        {"(https://example.com/x{y})", {"https://example.com/x%7By%7D"}},
        {"\"https://example.com/q\" then", {"https://example.com/q"}},  // a quote outside braces still ends it
        {"https://example.com/{open", {"https://example.com/%7Bopen"}},
        {"https://bad[host.com/x", {}},
        {"https://user:pw@example.com/{x}", {"https://user:pw@example.com/%7Bx%7D"}},  // found; links() refuses it
    };
    for (const auto& [text, expected] : rows) {
        std::vector<std::string> found;
        for (const FoundURL& match : MeetingLinkDetector::scan(QString::fromUtf8(text))) {
            found.push_back(match.url.toString(QUrl::FullyEncoded).toStdString());
        }
        EXPECT_EQ(found, expected) << text;
    }
    const auto links = MeetingLinkDetector::links(eventWith("", rows[0].first));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].provider, "Teams");
    EXPECT_TRUE(MeetingLinkDetector::links(eventWith("", rows[7].first)).empty());
}

// Trailing closing brackets are weighed in one pass: a link followed by the
// whole note cap of ")" is still found, without the brackets.
TEST(MeetingLinkDetectorTest, ManyTrailingBracketsAreStrippedInOnePass) {
    std::string notes = "http://a";
    notes.append(65536 - notes.size(), ')');
    const auto links = MeetingLinkDetector::links(eventWith("", notes));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id(), "http://a");
}
