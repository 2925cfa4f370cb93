/*
 * Covers two stored value types, a date held as seconds from a reference moment and a UUID, along
 * with the text form of seconds. Written values have to read back unchanged, so the round trips
 * are compared exactly.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/date.h"
#include "core/uuid.h"

using namespace perchlight;

TEST(DateTest, ConvertsBetweenUnixAndReferenceSeconds) {
    EXPECT_DOUBLE_EQ(Date::fromUnix(978307200.0).sinceReference, 0.0);
    // Unix time is the reference seconds plus 978307200, so 10 becomes 978307210.
    EXPECT_DOUBLE_EQ(Date{10}.unixSeconds(), 978307210.0);
    EXPECT_DOUBLE_EQ(Date{5}.adding(2.5).since(Date{1}), 6.5);
    EXPECT_LT(Date::distantPast(), Date{0});
}

TEST(DateTest, JsonRoundTripKeepsTheExactDouble) {
    const Date date{787094400.123456789};
    nlohmann::json json = date;
    EXPECT_TRUE(json.is_number());
    const auto back = nlohmann::json::parse(json.dump()).get<Date>();
    // There is no tolerance here, so losing even the last bit in the JSON text fails.
    EXPECT_EQ(back.sinceReference, date.sinceReference);
    EXPECT_THROW((void)nlohmann::json("soon").get<Date>(), nlohmann::json::exception);
}

TEST(DateTest, SecondsTextIsShortestWithWholeNumberSuffix) {
    const std::pair<double, const char*> cases[] = {
        {12, "12.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-63114076800.0, "-63114076800.0"},
        {0, "0.0"},
        {787094400.25, "787094400.25"},
        // Whole minutes that shortest-notation text would write with an exponent.
        {1767000000, "1767000000.0"},
        {1700000000, "1700000000.0"},
        {2e9, "2000000000.0"},
        {1e-7, "0.0000001"},
        {1e22, "10000000000000000000000.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(secondsText(value), text) << value;
    EXPECT_EQ(shortestDoubleText(0.30000000000000004), "0.30000000000000004");
}

TEST(UuidTest, TextIsUpperCaseAndParsesBack) {
    const Uuid uuid = Uuid::random();
    const std::string text = uuid.text();
    // Guards the index below: position 14 opens the third group, which starts with the version
    // digit, 4 for random UUIDs.
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(Uuid::parse(text), uuid);
    EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The last text still has 36 characters, but its final hyphen sits one place late, so checking
    // the length alone would accept it.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            "E621E1F8-C36C-495A-93FC0-C247A3E6E5F"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    EXPECT_NE(Uuid::random(), Uuid::random());
}
