#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_switch_scroll_settings.h"
#include "core/appearance_mode.h"
#include "core/corner_app.h"
#include "core/corner_geometry.h"
#include "core/enum_texts.h"
#include "core/smart_focus_settings.h"
#include "core/system_stats_settings.h"

using namespace perchlight;

namespace {

// Every value of an enumeration has its own text, read back as that value,
// in JSON too; other spellings read as none, and as an error in JSON.
template <typename Enum, std::size_t count, typename FromText>
void expectTextsRoundTrip(const std::array<Enum, count>& values, FromText fromText, const char* name) {
    std::set<std::string> seen;
    for (const Enum value : values) {
        const std::string text(toString(value));
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_TRUE(seen.insert(text).second) << name << ": " << text << " twice";
        EXPECT_EQ(fromText(text), value) << name << ": " << text;
        const nlohmann::json json = value;
        EXPECT_EQ(json, text) << name;
        EXPECT_EQ(json.get<Enum>(), value) << name << ": " << text;

        std::string upper = text;
        upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
        for (const std::string& other : {upper, text + " ", " " + text, std::string()})
            EXPECT_EQ(fromText(other), std::nullopt) << name << ": \"" << other << "\"";
    }
    for (const nlohmann::json& unknown : {nlohmann::json("middle"), nlohmann::json(1), nlohmann::json(nullptr)})
        EXPECT_THROW(unknown.get<Enum>(), nlohmann::json::exception) << name << ": " << unknown.dump();
}

}  // namespace

TEST(EnumTexts, EveryStoredEnumerationReadsBackOnlyItsOwnTexts) {
    expectTextsRoundTrip(allPlayerCorners, playerCornerFromString, "corner");
    expectTextsRoundTrip(allCornerShapeStyles, cornerShapeStyleFromString, "corner shape");
    expectTextsRoundTrip(allCornerApps, cornerAppFromString, "corner app");
    expectTextsRoundTrip(allSystemMetrics, systemMetricFromString, "system metric");
    expectTextsRoundTrip(allSmartFocusModes, smartFocusModeFromString, "Smart Focus mode");
    // Stored inside records of their own, or as plain text, without JSON of their own.
    for (const auto modifier : AppSwitchScrollSettings::allModifiers)
        EXPECT_EQ(scrollModifierFromString(toString(modifier)), modifier) << toString(modifier);
    EXPECT_EQ(scrollModifierFromString("Control"), std::nullopt);
    for (const AppearanceMode mode : allAppearanceModes)
        EXPECT_EQ(appearanceModeFromString(toString(mode)), mode) << toString(mode);
}

// An unknown text must not read as the table's first value (what nlohmann's
// enum macro does): "corner" defaults to its second, "right".
TEST(EnumTexts, AnUnknownTextIsNoneNotTheFirstValue) {
    constexpr EnumTexts<PlayerCorner, 2> texts{{{PlayerCorner::left, "left"}, {PlayerCorner::right, "right"}}};
    EXPECT_EQ(enumFromText(texts, "middle"), std::nullopt);
    EXPECT_EQ(enumFromText(texts, "middle").value_or(PlayerCorner::right), PlayerCorner::right);
    try {
        enumFromJson(texts, nlohmann::json("middle"), "unknown corner");
        ADD_FAILURE() << "no error";
    } catch (const nlohmann::json::exception& error) {
        EXPECT_NE(std::string(error.what()).find("unknown corner: middle"), std::string::npos) << error.what();
    }
}
