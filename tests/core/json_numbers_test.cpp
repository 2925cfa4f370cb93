#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_numbers.h"

using namespace perchlight;
using nlohmann::json;

// The kit every record reader builds on: a value of another kind reads as
// none, never as a converted value.
TEST(JsonFieldKit, ValuesOfAnotherKindReadAsNone) {
    const json record = json::parse(R"({"n": 2.5, "whole": 2.0, "flag": true, "text": "2", "none": null})");
    ASSERT_NE(jsonMember(record, "n"), nullptr);
    EXPECT_EQ(jsonMember(record, "missing"), nullptr);
    EXPECT_EQ(jsonMember(json::array({1}), "n"), nullptr);
    EXPECT_EQ(jsonMember(json("n"), "n"), nullptr);

    EXPECT_EQ(jsonNumber(record["n"]), 2.5);
    EXPECT_EQ(jsonWholeNumber(record["whole"]), 2);
    EXPECT_EQ(jsonWholeNumber(record["n"]), std::nullopt);
    EXPECT_EQ(jsonBoolean(record["flag"]), true);
    EXPECT_EQ(jsonText(record["text"]), "2");

    for (const char* key : {"flag", "text", "none"}) EXPECT_EQ(jsonNumber(record[key]), std::nullopt) << key;
    for (const char* key : {"n", "text", "none"}) EXPECT_EQ(jsonBoolean(record[key]), std::nullopt) << key;
    for (const char* key : {"n", "flag", "none"}) EXPECT_EQ(jsonText(record[key]), std::nullopt) << key;
    // Values made in code may hold what JSON text cannot.
    EXPECT_EQ(jsonNumber(json(std::numeric_limits<double>::infinity())), std::nullopt);
    EXPECT_EQ(jsonNumber(json(std::nan(""))), std::nullopt);
}
