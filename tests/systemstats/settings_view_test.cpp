/*
 * Checks the settings page for the indicators at two levels: the plain row and choice data, then
 * the view with its switches and interval picker. The view gets a function that reads the settings
 * and one that saves them, and the fixture backs both with its own fields. A test acts on a
 * control and looks at the saved record and the switches, or changes the record and calls refresh.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "qt_test_application.h"
#include "settings/settings_kit.h"
#include "systemstats/system_stats_settings_rows.h"
#include "systemstats/system_stats_settings_view.h"

using namespace perchlight;

TEST(SystemStatsSettingsRowsTest, RowsKeepCanonicalOrderAndGuardTheLastIndicator) {
    const auto rows = systemStatsIndicatorRows(SystemStatsSettings({SystemMetric::disk}, SystemStatsInterval::two));
    ASSERT_EQ(rows.size(), 4u);
    const char* titles[] = {"CPU", "RAM", "Disk", "Network"};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(rows[index].title, titles[index]);
        // Index 2 is Disk, the one metric chosen. Its row is locked because switching it off would
        // leave no indicator at all.
        EXPECT_EQ(rows[index].isOn, index == 2);
        EXPECT_EQ(rows[index].isEnabled, index != 2);  // only the last chosen one is locked
    }
    EXPECT_EQ(rows[1].switchLabel, "Show RAM");
    EXPECT_EQ(rows[1].detail, "Memory used by apps and the system, not counting cache it can free.");

    const auto two = systemStatsIndicatorRows(
        SystemStatsSettings({SystemMetric::disk, SystemMetric::network}, SystemStatsInterval::two));
    // With two chosen, either can go and one still remains, so no row is locked.
    for (const auto& row : two) EXPECT_TRUE(row.isEnabled);
}

TEST(SystemStatsSettingsRowsTest, IntervalChoicesInOrder) {
    const auto choices = systemStatsIntervalChoices();
    ASSERT_EQ(choices.size(), 6u);
    EXPECT_EQ(choices.front().title, "Every second");
    EXPECT_EQ(choices.back().title, "Every 60 seconds");
}

namespace {

// Plays the settings store: stored is what the view reads, and writes keeps each save in order, so
// a test can also see a save that changes nothing. GoogleTest builds a new fixture for each test,
// so no record carries over.
class SettingsViewTest : public ::testing::Test {
protected:
    // Qt needs the application object before any widget is built, so it is made here, ahead of
    // makeView.
    void SetUp() override { ensureQtApplication(); }

    // Both functions capture the fixture, so a view must not outlive it. The tests keep theirs as
    // local variables.
    SystemStatsSettingsView makeView() {
        return SystemStatsSettingsView([this] { return stored; },
                                       [this](const SystemStatsSettings& settings) {
                                           stored = settings;
                                           writes.push_back(settings);
                                       });
    }

    SystemStatsSettings stored{{SystemMetric::disk}, SystemStatsInterval::two};
    std::vector<SystemStatsSettings> writes;
};

}  // namespace

TEST_F(SettingsViewTest, SwitchesWriteBackTheRecordAndUnlockTheLastIndicator) {
    auto view = makeView();
    EXPECT_FALSE(view.indicatorSwitch(SystemMetric::disk)->isEnabled());
    EXPECT_TRUE(view.indicatorSwitch(SystemMetric::network)->isEnabled());
    EXPECT_EQ(view.indicatorSwitch(SystemMetric::network)->accessibleName(), "Show Network");

    view.indicatorSwitch(SystemMetric::network)->click();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(stored.metrics(), (std::set<SystemMetric>{SystemMetric::disk, SystemMetric::network}));
    // No refresh call comes before this: after a save the view has to update the lock on the other
    // switch itself.
    EXPECT_TRUE(view.indicatorSwitch(SystemMetric::disk)->isEnabled());

    view.indicatorSwitch(SystemMetric::network)->click();  // off again: an equal record to the first
    EXPECT_EQ(stored, SystemStatsSettings({SystemMetric::disk}, SystemStatsInterval::two));
    EXPECT_FALSE(view.indicatorSwitch(SystemMetric::disk)->isEnabled());
    EXPECT_TRUE(view.indicatorSwitch(SystemMetric::disk)->isChecked());
}

TEST_F(SettingsViewTest, ThePickerSavesTheChosenIntervalEvenWhenUnchanged) {
    auto view = makeView();
    QComboBox* picker = view.intervalPicker();
    EXPECT_EQ(picker->width(), 148);
    EXPECT_EQ(picker->currentText(), "Every 2 seconds");

    // Emits the signal Qt sends when a user picks an entry, which it also sends for the entry
    // already shown. Index 5 is the last of the six choices, 60 seconds.
    emit picker->activated(5);
    EXPECT_EQ(stored.interval(), SystemStatsInterval::sixty);
    emit picker->activated(5);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], writes[1]);
}

TEST_F(SettingsViewTest, RefreshShowsAChangedStore) {
    auto view = makeView();
    // Changes the store behind the view's back, so the controls are out of date until refresh
    // reads it again.
    stored = SystemStatsSettings({SystemMetric::cpu, SystemMetric::memory}, SystemStatsInterval::ten);
    view.refresh();
    EXPECT_TRUE(view.indicatorSwitch(SystemMetric::cpu)->isChecked());
    EXPECT_FALSE(view.indicatorSwitch(SystemMetric::disk)->isChecked());
    EXPECT_TRUE(view.indicatorSwitch(SystemMetric::cpu)->isEnabled());
    EXPECT_EQ(view.intervalPicker()->currentText(), "Every 10 seconds");
    EXPECT_TRUE(writes.empty());  // showing the store writes nothing
}
