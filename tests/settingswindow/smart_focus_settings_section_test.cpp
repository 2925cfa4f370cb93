/*
 * Tests the smart focus section of the settings: its main switch, the mode picker for each card,
 * the held card's row and the list of media sources. Each test prepares preferences or players in
 * the fixture, builds the section, operates its controls and reads the result back from the
 * model's preferences. The order matters, because the section is expected to show state that was
 * there before it was built.
 */
#include "settingswindow/smart_focus_settings_section.h"

#include <gtest/gtest.h>

#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>

#include "corner_input_support.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

// Keeps the section behind a pointer, so a test can change preferences and players before calling
// build. The section is declared last and so destroyed first, before the counter its callback uses
// and before the model in the base class.
struct SectionFixture : CornerInputFixture {
    int resumes = 0;
    std::unique_ptr<SmartFocusSettingsSection> section;

    SectionFixture() : CornerInputFixture({CornerApp::media, CornerApp::timer}) {}
    SmartFocusSettingsSection& build() {
        section = std::make_unique<SmartFocusSettingsSection>(*model, [this] { ++resumes; });
        return *section;
    }
    SmartFocusSettings settings() const { return model->preferences().smartFocus(); }
};

// The bundle identifier is what an exclusion is stored under; the name is only what the list shows
// while the player is there.
PlaybackSnapshot player(std::int64_t pid, std::string bundle, std::string name) {
    PlaybackSnapshot p;
    p.processIdentifier = pid;
    p.bundleIdentifier = std::move(bundle);
    p.sourceName = std::move(name);
    return p;
}

}  // namespace

TEST(SmartFocusSettingsSectionView, TheSwitchShowsTheRestAndEachChoiceIsStoredAtOnce) {
    SectionFixture f;
    SmartFocusSettingsSection& section = f.build();
    EXPECT_TRUE(section.details()->isHidden()) << "off: only the switch and its text";

    section.enabledSwitch()->click();
    EXPECT_TRUE(f.settings().enabled);
    EXPECT_FALSE(section.details()->isHidden());
    EXPECT_TRUE(section.heldRow()->isHidden());
    EXPECT_TRUE(section.sourcesBlock()->isHidden()) << "no players and nothing excluded: no heading";

    // Choosing the default mode still writes an explicit entry.
    SettingsPicker* timer = section.modePicker(CornerApp::timer);
    EXPECT_EQ(timer->accessibleName(), "Timer activity");
    EXPECT_TRUE(f.settings().modes.empty());
    emit timer->valueChosen(static_cast<long long>(SmartFocusMode::peek));
    // Only the card that was touched gets an entry. The others stay out of the map and use the
    // default, which is why the agents picker below shows peek without ever being set.
    EXPECT_EQ(f.settings().modes, (std::map<std::string, SmartFocusMode>{{"timer", SmartFocusMode::peek}}));
    emit timer->valueChosen(static_cast<long long>(SmartFocusMode::off));
    EXPECT_EQ(f.settings().mode(CornerApp::timer), SmartFocusMode::off);

    // A disabled card's row is greyed out and keeps its mode; enabling it brings the row back.
    QWidget* agentsRow = section.modePicker(CornerApp::agents)->parentWidget();
    EXPECT_FALSE(agentsRow->isEnabled());
    EXPECT_TRUE(agentsRow->graphicsEffect()->isEnabled()) << "dimmed";
    EXPECT_FALSE(section.modePicker(CornerApp::media)->parentWidget()->graphicsEffect()->isEnabled());
    f.model->setApp(CornerApp::agents, true);
    EXPECT_TRUE(agentsRow->isEnabled());
    EXPECT_FALSE(agentsRow->graphicsEffect()->isEnabled());
    EXPECT_EQ(section.modePicker(CornerApp::agents)->selectedValue(), static_cast<long long>(SmartFocusMode::peek));

    section.timerWarningSwitch()->click();
    EXPECT_TRUE(f.settings().peekTimerWarning);
}

TEST(SmartFocusSettingsSectionView, TheHeldCardOffersItsWayOut) {
    SectionFixture f;
    f.model->preferences().updateSmartFocus([](SmartFocusSettings& s) {
        s.enabled = true;
        s.heldApp = CornerApp::timer;
    });
    SmartFocusSettingsSection& section = f.build();
    EXPECT_FALSE(section.heldRow()->isHidden());
    EXPECT_EQ(section.heldLabel()->text(), "Staying on Timer");
    section.resumeButton()->click();
    // The section does no more than call the function it was given; here that only counts, so the
    // held card itself is not released.
    EXPECT_EQ(f.resumes, 1);
}

TEST(SmartFocusSettingsSectionView, MediaSourceSwitchesExcludeAndIncludeAgain) {
    SectionFixture f;
    f.model->preferences().updateSmartFocus([](SmartFocusSettings& s) { s.enabled = true; });
    // Filled in before build, because the section reads the players when it is created.
    f.factory.media->collection.players = {player(1, "org.mpris.mpv", "mpv"),
                                           player(2, "org.gnome.Lollypop", "Lollypop")};
    SmartFocusSettingsSection& section = f.build();
    ASSERT_EQ(section.sourceSwitches().size(), 2u);
    EXPECT_FALSE(section.sourcesBlock()->isHidden());
    // "Lollypop" sorts before "mpv".
    section.sourceSwitches()[1]->click();
    EXPECT_EQ(f.settings().excludedMediaSources, std::set<std::string>{"org.mpris.mpv"});

    // The player goes; its excluded source stays listed under its identifier.
    f.factory.media->collection.players = {player(2, "org.gnome.Lollypop", "Lollypop")};
    // Assigning the fake's list notifies nobody, so the section has to be told to read it again.
    section.refresh();
    ASSERT_EQ(section.sourceSwitches().size(), 2u);
    EXPECT_EQ(section.state().mediaSources[1].name, "org.mpris.mpv");
    EXPECT_FALSE(section.sourceSwitches()[1]->isChecked());
    // With the exclusion lifted and the player gone, nothing keeps mpv in the list. It shrinks
    // from 2 to 1 without another refresh call.
    section.sourceSwitches()[1]->click();
    EXPECT_TRUE(f.settings().excludedMediaSources.empty());
    EXPECT_EQ(section.sourceSwitches().size(), 1u) << "included again and gone: no longer listed";
}
