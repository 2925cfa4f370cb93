#include <gtest/gtest.h>

#include "calendar/meeting_link_choice.h"

using namespace perchlight;

TEST(MeetingLinkPromptTest, InstructionsAreFixed) {
    const std::string text = MeetingLinkPrompt::instructions();
    EXPECT_EQ(text.size(), 376u);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(MeetingLinkPromptTest, PromptNumbersEveryCandidateWithoutQueries) {
    MeetingLinkContext context;
    context.title = "Weekly sync";
    for (int i = 0; i < 12; ++i) {
        context.links.push_back({QUrl(QString("https://host%1.example.com/room/%1?pwd=secret#frag").arg(i)),
                                 std::nullopt, i % 2 ? "Notes" : "Location", "around " + std::to_string(i)});
    }
    context.links[0].url = QUrl("https://example.com/" + QString(200, QLatin1Char('p')));
    const std::string prompt = MeetingLinkPrompt::prompt(context);
    EXPECT_EQ(prompt.rfind("Event title: Weekly sync\nCandidate links:\n1. Location: example.com/", 0), 0u);
    EXPECT_NE(prompt.find("/" + std::string(179, 'p') + "\nContext: around 0\n\n2. Notes: host1.example.com/room/1\n"),
              std::string::npos);
    EXPECT_EQ(prompt.find(std::string(180, 'p')), std::string::npos);
    EXPECT_NE(prompt.find("\n\n12. Notes: host11.example.com/room/11\nContext: around 11"), std::string::npos);
    EXPECT_EQ(prompt.find("pwd"), std::string::npos);
    EXPECT_EQ(prompt.find("frag"), std::string::npos);
    EXPECT_EQ(prompt.back(), '1');
}

TEST(MeetingLinkPromptTest, AnswerMapsToAPosition) {
    const std::tuple<long long, std::size_t, std::optional<int>> rows[] = {
        {0, 2, std::nullopt}, {3, 2, std::nullopt}, {2, 2, 1}, {1, 1, 0}, {-1, 2, std::nullopt}, {12, 12, 11},
    };
    for (const auto& [candidate, count, expected] : rows) {
        EXPECT_EQ(MeetingLinkPrompt::position(candidate, count), expected) << candidate << " of " << count;
    }
}

TEST(MeetingIntelligenceTest, NoModelOnLinux) {
    NoMeetingIntelligence chooser;
    EXPECT_EQ(chooser.availability().message(),
              "Smart detection isn\u2019t available on Linux. Standard meeting links still work.");
    EXPECT_FALSE(chooser.availability().available);
    bool answered = false;
    chooser.choose({}, {}, [&](std::optional<int> answer) {
        answered = true;
        EXPECT_FALSE(answer);
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(MeetingIntelligenceAvailability::makeAvailable().message(),
              "Available on this computer. Event text stays on-device.");
}
