/*
 * Checks the fixed table of corner apps: their order, stored strings, display names, symbols and
 * summaries. The enum, its string form and its JSON form must convert into one another without
 * loss, and text that is not an exact stored value must be refused.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/corner_app.h"

using namespace perchlight;

TEST(CornerAppTest, TableOfNamesSymbolsAndSummariesInCardOrder) {
    struct Row {
        CornerApp app;
        const char* raw;
        const char* name;
        const char* symbol;
    };
    const Row rows[] = {
        {CornerApp::media, "media", "Media", "waveform"},
        {CornerApp::pomodoro, "pomodoro", "Pomodoro", "timer"},
        {CornerApp::reminders, "reminders", "Reminders", "checklist"},
        {CornerApp::aiUsage, "aiUsage", "AI Usage", "chart.bar"},
        {CornerApp::agents, "agents", "Agents", "terminal"},
        {CornerApp::systemStats, "systemStats", "System Stats", "gauge.with.dots.needle.50percent"},
        {CornerApp::calendar, "calendar", "Calendar", "calendar"},
        {CornerApp::timer, "timer", "Timer", "stopwatch"},
    };
    // The loop below indexes rows by the size of allCornerApps, so a mismatch has to stop the test
    // before it reads past the table.
    ASSERT_EQ(std::size(rows), allCornerApps.size());
    for (std::size_t i = 0; i < allCornerApps.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allCornerApps[i], row.app);
        EXPECT_EQ(toString(row.app), row.raw);
        EXPECT_EQ(cornerAppName(row.app), row.name);
        EXPECT_EQ(cornerAppSymbol(row.app), row.symbol);
        EXPECT_EQ(cornerAppFromString(row.raw), row.app);
        EXPECT_FALSE(cornerAppSummary(row.app).empty());
        const nlohmann::json json = row.app;
        EXPECT_EQ(json, row.raw);
        EXPECT_EQ(json.get<CornerApp>(), row.app);
    }
    EXPECT_EQ(cornerAppSummary(CornerApp::timer), "A kitchen timer with a silent warning light.");
    EXPECT_EQ(cornerAppSummary(CornerApp::systemStats), "CPU, memory, disk space, and network activity.");
    EXPECT_EQ(cornerAppSummary(CornerApp::reminders), "Lists and tasks from your calendar folder.");
    // The flag changes the reminders text, and leaving it out equals false. The timer's summary
    // stays the same with it set.
    EXPECT_EQ(cornerAppSummary(CornerApp::reminders, true), "Lists and tasks from your desktop calendars.");
    EXPECT_EQ(cornerAppSummary(CornerApp::reminders, false), "Lists and tasks from your calendar folder.");
    EXPECT_EQ(cornerAppSummary(CornerApp::timer, true), "A kitchen timer with a silent warning light.");
    EXPECT_EQ(cornerAppSummary(CornerApp::calendar), "Calendar events, overlaps, and meeting links.");
}

TEST(CornerAppTest, OnlyExactStoredValuesNameACard) {
    // No trimming, case folding or prefix matching is done, and display names such as AI Usage are
    // not accepted as stored values.
    for (const char* text : {"Media", "AI Usage", "aiusage", "", " media", "mediaX"}) {
        EXPECT_FALSE(cornerAppFromString(text).has_value()) << text;
    }
    // Where the string lookup returns no value, JSON loading throws, for an unknown name and for a
    // non-string alike.
    EXPECT_THROW((void)nlohmann::json("Timer").get<CornerApp>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json(3).get<CornerApp>(), nlohmann::json::exception);
}
