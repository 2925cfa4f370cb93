/*
 * Tests the settings kit from its colours and button looks up to whole pages, together with the
 * update configuration and service. The appearance is one shared instance, so tests that turn it
 * dark set it back to light before they end, and later tests rely on that. Signal spies separate a
 * user's choice, which must be reported, from a value set by code, which must not. The update
 * tests use a fake updater that records calls and sends its signals by hand.
 */
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "settings/settings_appearance.h"
#include "settings/settings_button_look.h"
#include "settings/settings_controls.h"
#include "settings/settings_symbol.h"
#include "settings/settings_kit.h"
#include "settings/settings_palette.h"
#include "settings/update_service.h"

#include "clipped_text.h"
#include "settings_test_support.h"

using namespace perchlight;
using perchlight::testing::app;

// The flag asks for dark or light directly, so this needs neither the shared appearance nor a
// QApplication.
TEST(SettingsPaletteTest, ResolvesDarkAndLightValues) {
    EXPECT_EQ(settingsColor(SettingsColor::cardFill, true).name(), "#313244");
    EXPECT_EQ(settingsColor(SettingsColor::windowBackground, true).name(), "#1e1e2e");
    EXPECT_EQ(settingsColor(SettingsColor::cardFill, false).name(), "#ffffff");
    EXPECT_EQ(settingsColor(SettingsColor::accentFill, true).name(), "#b4befe");
    EXPECT_EQ(settingsColor(SettingsColor::onAccent, true).name(), "#11111b");
    // Light accent and accent fill are one colour; dark ones differ.
    EXPECT_EQ(settingsColor(SettingsColor::accent, false), settingsColor(SettingsColor::accentFill, false));
    EXPECT_NE(settingsColor(SettingsColor::accent, true), settingsColor(SettingsColor::accentFill, true));
    // QColor keeps alpha as an integer, so 0.65 comes back slightly rounded and is compared with a
    // tolerance.
    EXPECT_NEAR(settingsColor(SettingsColor::cardBorder, true, 0.65).alphaF(), 0.65, 0.01);
}

// Each row gives a state and the look it must produce. After the emphasis, the state's flags are
// the destructive role, enabled, hovered, pressed and focused; the last one stays false
// throughout.
TEST(SettingsButtonLookTest, StateTable) {
    using E = SettingsButtonEmphasis;
    struct Case {
        SettingsButtonState state;
        SettingsColor fill;
        double fillOpacity;
        SettingsColor label;
        bool strokeClear;
        double strokeOpacity;
        double strokeWidth;
    };
    // The fill shows how states rank. A secondary button goes from 0.06 at rest to 0.12 hovered
    // and 0.18 pressed, a primary one from 1.0 to 0.9 and 0.78. A press is listed with hover also
    // set, as with a real mouse, so the pressed value has to win. The secondary outline goes from
    // 0.45 to 0.8 on hover and gains nothing more from a press.
    const Case cases[] = {
        // Secondary: pressed wins over hovered for the fill; outline uses hover.
        {{E::secondary, false, true, true, true, false, false},
         SettingsColor::accent,
         0.18,
         SettingsColor::accent,
         false,
         0.8,
         1},
        {{E::secondary, false, true, true, false, false, false},
         SettingsColor::accent,
         0.12,
         SettingsColor::accent,
         false,
         0.8,
         1},
        {{E::secondary, false, true, false, false, false, false},
         SettingsColor::accent,
         0.06,
         SettingsColor::accent,
         false,
         0.45,
         1},
        {{E::secondary, true, true, false, false, false, false},
         SettingsColor::destructive,
         0.06,
         SettingsColor::destructive,
         false,
         0.45,
         1},
        // Primary.
        {{E::primary, false, true, false, false, false, false},
         SettingsColor::accentFill,
         1.0,
         SettingsColor::onAccent,
         true,
         1,
         1},
        {{E::primary, true, true, true, false, false, false},
         SettingsColor::destructive,
         0.9,
         SettingsColor::onAccent,
         true,
         1,
         1},
        {{E::primary, false, true, true, true, false, false},
         SettingsColor::accentFill,
         0.78,
         SettingsColor::onAccent,
         true,
         1,
         1},
        // Focus ring: 2 points of tint.
        {{E::primary, false, true, false, false, true, false},
         SettingsColor::accentFill,
         1.0,
         SettingsColor::onAccent,
         false,
         1,
         2},
        // Disabled is fixed whatever the role, hover, press or focus.
        {{E::primary, true, false, true, true, true, false},
         SettingsColor::cardBorder,
         0.22,
         SettingsColor::disabledText,
         false,
         0.55,
         1},
    };
    for (const auto& c : cases) {
        const auto look = settingsButtonLook(c.state);
        EXPECT_EQ(look.fill.color, c.fill);
        EXPECT_DOUBLE_EQ(look.fill.opacity, c.fillOpacity);
        EXPECT_EQ(look.label.color, c.label);
        EXPECT_EQ(look.stroke.clear, c.strokeClear);
        // A clear stroke is not drawn, so its opacity means nothing and is left out; its width is
        // still compared.
        if (!c.strokeClear) {
            EXPECT_DOUBLE_EQ(look.stroke.opacity, c.strokeOpacity);
        }
        EXPECT_DOUBLE_EQ(look.strokeWidth, c.strokeWidth);
    }
    // Only compact is set, so the smaller font, 11 instead of 12, comes from this flag alone.
    SettingsButtonState compact;
    compact.compact = true;
    EXPECT_EQ(settingsButtonLook(compact).fontSize, 11);
    EXPECT_EQ(settingsButtonLook(compact).horizontalPadding, 11);
    EXPECT_EQ(settingsButtonLook(compact).verticalPadding, 6);
    EXPECT_EQ(settingsButtonLook({}).fontSize, 12);
}

// Checks the texts of a row, its effect on the button placed in it, and a title label that follows
// the appearance after it was made.
TEST(SettingsKitTest, RowsTitlesAndAppearance) {
    app();
    auto* button = new SettingsButton("Check for Updates…");
    SettingsRow row("Software updates", {}, button);
    EXPECT_EQ(row.title(), "Software updates");
    EXPECT_TRUE(row.subtitle().isEmpty());
    EXPECT_TRUE(button->lookState().compact);  // buttons in rows are compact
    row.setSubtitle("A long explanation that wraps");
    EXPECT_EQ(row.subtitle(), "A long explanation that wraps");

    // Two calls give one signal, since the second changes nothing. The count relies on the
    // appearance being light on entry; if it were already dark, it would be 0.
    QSignalSpy spy(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged);
    SettingsAppearance::instance().setDark(true);
    SettingsAppearance::instance().setDark(true);
    EXPECT_EQ(spy.count(), 1);
    auto* title = settingsPageTitle("General");
    EXPECT_EQ(title->palette().color(QPalette::WindowText).name(), "#cdd6f4");
    // The existing label changes colour without being rebuilt, and the shared appearance is light
    // again for the tests that follow.
    SettingsAppearance::instance().setDark(false);
    EXPECT_EQ(title->palette().color(QPalette::WindowText).name(), "#4c4f69");
    // The title was never given a parent, so the test has to delete it.
    delete title;
}

TEST(SettingsKitTest, ALinkIsPlainAccentTextOfItsPageThatRunsItsAction) {
    app();
    int opened = 0;
    SettingsLink link("Install <b>Kestrix</b>", 11, [&opened] { ++opened; });
    EXPECT_EQ(link.textFormat(), Qt::PlainText) << "outside text never becomes markup";
    EXPECT_EQ(link.font().pixelSize(), 11);
    EXPECT_FALSE(link.font().underline());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), kitColor(SettingsColor::accent));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    // QTest clicks the middle of a widget, so the link is first given the size its text asks for.
    link.resize(link.sizeHint());
    QTest::mouseClick(&link, Qt::LeftButton);
    QTest::keyClick(&link, Qt::Key_Return);
    QTest::keyClick(&link, Qt::Key_A);
    // The mouse click and the Return key count, the letter key does not: two runs from three
    // events.
    EXPECT_EQ(opened, 2);
}

TEST(SettingsKitTest, APopoverWindowFollowsTheAppearanceBothWays) {
    app();
    SettingsAppearance::instance().setDark(false);
    // A plain QWidget rather than a kit type, because followKitAppearance has to work on any
    // window handed to it.
    QWidget popover;
    followKitAppearance(&popover);
    const QColor light = popover.palette().color(QPalette::Window);
    EXPECT_EQ(light, kitColor(SettingsColor::windowBackground));
    SettingsAppearance::instance().setDark(true);
    EXPECT_EQ(popover.palette().color(QPalette::Window), kitColor(SettingsColor::windowBackground));
    EXPECT_EQ(popover.palette().color(QPalette::Text), kitColor(SettingsColor::primaryText));
    EXPECT_NE(popover.palette().color(QPalette::Window), light);
    // Going back must give the very colour recorded at the start, which shows that the palette is
    // worked out anew at each change.
    SettingsAppearance::instance().setDark(false);
    EXPECT_EQ(popover.palette().color(QPalette::Window), light);
}

// A configuration counts only when both the feed address and the key pass, so every failing row
// breaks just one of the two.
TEST(UpdateConfigurationTest, Validation) {
    // All three keys are 44 characters of text and differ only at their end, so a check of the
    // text's length could not tell the accepted one from the others.
    const std::string key32 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // bytes 0..31
    const std::string key31 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==";
    const std::string key33 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g";
    struct Case {
        std::string feed, key;
        bool configured;
    };
    const Case cases[] = {
        {"https://updates.example.com/feed.xml", key32, true},
        {"HTTPS://updates.example.com/feed.xml", key32, false},
        {"http://updates.example.com/feed.xml", key32, false},
        {"https://user@updates.example.com/feed.xml", key32, false},
        {"https://user:pw@updates.example.com/feed.xml", key32, false},
        {"https://@updates.example.com/feed.xml", key32, false},
        {"https://updates.example.com/feed@2x.xml", key32, true},
        {"https://updates.example.com/feed.xml?from=a@b", key32, true},
        {"https://updates.example.com/$(FEED)", key32, false},
        {"https:///feed.xml", key32, false},
        {"", key32, false},
        {"https://updates.example.com/feed.xml", key31, false},
        {"https://updates.example.com/feed.xml", key33, false},
        {"https://updates.example.com/feed.xml", key32.substr(0, 20) + "\n" + key32.substr(20), false},
        {"https://updates.example.com/feed.xml", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ((UpdateConfiguration{c.feed, c.key}.isConfigured()), c.configured) << c.feed;
}

namespace {
// Records what the service asks of it and reports whatever a test has set. Because the setter
// refuses, a test can tell a requested value from the one in force.
class FakeUpdater : public Updater {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool) override { ++setCalls; }  // refuses the change
    void start() override { started = true; }
    void checkForUpdates() override { ++checks; }
    bool canCheck = true, automatic = false, started = false;
    int setCalls = 0, checks = 0;
};
}  // namespace

// With an empty configuration no updater is made at all, so requests have nowhere to go and every
// query answers false.
TEST(UpdateServiceTest, UnconfiguredBuildKeepsEverythingOff) {
    bool factoryCalled = false;
    UpdateService service({}, [&](const UpdateConfiguration&) {
        factoryCalled = true;
        return std::unique_ptr<Updater>(new FakeUpdater);
    });
    EXPECT_FALSE(factoryCalled);
    EXPECT_FALSE(service.isConfigured());
    EXPECT_FALSE(service.canCheckForUpdates());
    // Asking for automatic checks is harmless here and is not remembered either, as the next line
    // shows.
    service.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(service.automaticallyChecksForUpdates());
    // The frame of the line is fixed: empty parts leave two spaces and an empty pair of brackets.
    EXPECT_EQ(UpdateService::versionLine("", ""), "Version  ()");
    EXPECT_EQ(UpdateService::versionLine("1.4", "27"), "Version 1.4 (27)");
}

TEST(UpdateServiceTest, ConfiguredServiceMirrorsTheUpdater) {
    // The service owns the updater; this plain pointer only watches it and is valid while the
    // service lives.
    FakeUpdater* fake = nullptr;
    UpdateService service({"https://updates.example.com/feed.xml", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
                          [&](const UpdateConfiguration&) {
                              auto updater = std::make_unique<FakeUpdater>();
                              fake = updater.get();
                              return std::unique_ptr<Updater>(std::move(updater));
                          });
    ASSERT_TRUE(fake);
    // The service has already started the updater by the time its constructor returns.
    EXPECT_TRUE(fake->started);
    EXPECT_TRUE(service.canCheckForUpdates());
    // The switch shows what the updater reports, not what was clicked.
    service.setAutomaticallyChecksForUpdates(true);
    // The request reaches the updater exactly once, even though it is refused.
    EXPECT_EQ(fake->setCalls, 1);
    EXPECT_FALSE(service.automaticallyChecksForUpdates());
    // The fake's own field is still false, so the service must take the new value from the signal.
    emit fake->automaticallyChecksForUpdatesChanged(true);
    EXPECT_TRUE(service.automaticallyChecksForUpdates());
    service.checkForUpdates();
    EXPECT_EQ(fake->checks, 1);
    // The fake's canCheck stays true; the signal alone makes the service hold back the next check,
    // and checks stays at 1.
    emit fake->canCheckForUpdatesChanged(false);
    service.checkForUpdates();
    EXPECT_EQ(fake->checks, 1);
}

// How a page is put together from the kit; doubles as the kit's example.
TEST(SettingsKitTest, ExamplePageFromEveryPiece) {
    app();
    // Sets the appearance explicitly, so the page does not depend on which tests ran before it.
    SettingsAppearance::instance().setDark(false);
    SettingsPage page;
    page.add(settingsPageTitle("Example"));
    QWidget* header = settingsSectionHeader("Players", "Shown on the card");
    page.add(header);
    auto* card = new SettingsCard;
    auto* toggle = new SettingsToggle;
    toggle->setAccessibleName("Tint with artwork");
    card->addRow(new SettingsRow("Tint with artwork", {}, toggle));
    // Runs from 0 to 64 in steps of 2, which makes 33 positions.
    auto* slider = new SettingsSlider(0, 64, 2);
    card->addRow(new SettingsRow("Spacing", "0 px", slider));
    auto* picker = new SettingsPicker;
    picker->addEntry("Main display", 0);
    // The second argument is the entry's value, not its position: this entry has index 1 and value
    // 7.
    picker->addEntry("HDMI-1", 7);
    card->addRow(new SettingsRow("Display", {}, picker));
    page.add(card);
    auto* primary = new SettingsButton("Connect", SettingsButtonEmphasis::primary);
    page.add(primary);
    page.add(settingsNote("A footnote that wraps onto further lines when it has to."));
    // Positions are measured below, so the page needs a fixed size and has to be shown for its
    // layouts to run.
    page.resize(600, 400);
    page.show();

    // The header's subtitle sits on the title's line, at its trailing end.
    auto* title = header->findChild<QLabel*>("sectionTitle");
    auto* subtitle = header->findChild<QLabel*>("sectionSubtitle");
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->font().pixelSize(), 13);
    EXPECT_EQ(subtitle->font().pixelSize(), 10);
    // Checks the order along the line: the subtitle starts beyond the title's last pixel column.
    EXPECT_GT(subtitle->geometry().left(), title->geometry().right());
    // A header without a subtitle has none.
    std::unique_ptr<QWidget> bare(settingsSectionHeader("Alone"));
    EXPECT_EQ(bare->findChild<QLabel*>("sectionSubtitle"), nullptr);
    // Rows of a card are separated by dividers, two for three rows.
    EXPECT_EQ(card->findChildren<QWidget*>("divider").size(), 2);
    // Top-level elements stand 22 points apart.
    QWidget* pageTitle = page.stack()->itemAt(0)->widget();
    // The title's line with air about it, as tall as its font needs (36
    // points with DejaVu Sans, more with Noto Sans).
    EXPECT_GE(pageTitle->height(), QFontMetrics(pageTitle->font()).height() + 8);
    // Every text of the page whole, with a desktop's taller fonts too.
    EXPECT_TRUE(test_support::textIsWhole(page));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A title at 0 with
    // height 36 has its bottom at 35, and a header at 58 then gives 58 - 35 - 1 = 22.
    EXPECT_EQ(header->geometry().top() - pageTitle->geometry().bottom() - 1, 22);
    // A primary button outside a row keeps the regular size.
    EXPECT_FALSE(primary->lookState().compact);
    EXPECT_EQ(primary->lookState().emphasis, SettingsButtonEmphasis::primary);
}

TEST(SettingsKitTest, SliderMovesInStepsAndSnapsOutsideValues) {
    app();
    // The arguments are minimum, maximum and step. Underneath, the slider counts whole positions
    // and turns them into numbers on the way out.
    SettingsSlider opacity(0.2, 1, 0.05);
    // The span of 0.8 holds 16 steps of 0.05, and both ends count, so there are 17 positions.
    EXPECT_EQ(opacity.maximum() - opacity.minimum() + 1, 17);  // 0.2, 0.25, … 1.0
    QSignalSpy chosen(&opacity, &SettingsSlider::doubleValueChanged);
    // (0.57 - 0.2) / 0.05 is 7.4, which rounds to position 7, and 0.2 + 7 * 0.05 is 0.55.
    opacity.setDoubleValue(0.57);  // a stored value between steps shows at the nearest step
    EXPECT_DOUBLE_EQ(opacity.doubleValue(), 0.55);
    // A value beyond the range stops at the maximum.
    opacity.setDoubleValue(7);
    EXPECT_DOUBLE_EQ(opacity.doubleValue(), 1.0);
    EXPECT_EQ(chosen.count(), 0);  // only the user's moves are reported
    // Moves by position, as a drag does, and is therefore reported: 0.2 + 10 * 0.05 is 0.7.
    opacity.setValue(10);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_DOUBLE_EQ(chosen.at(0).at(0).toDouble(), 0.7);
}

TEST(SettingsKitTest, PickerSelectsByValueAndShowsNothingForAnUnknownOne) {
    app();
    SettingsPicker picker;
    picker.addEntry("Main display", 0);
    // The value is larger than a signed 32-bit integer can hold (2147483647), so the test fails if
    // the picker narrows it anywhere.
    picker.addEntry("HDMI-1", 4000000000LL);
    QSignalSpy chosen(&picker, &SettingsPicker::valueChosen);
    picker.selectValue(4000000000LL);
    EXPECT_EQ(picker.selectedValue(), 4000000000LL);
    // No entry has this value, so the selection becomes empty instead of staying on the entry
    // chosen before.
    picker.selectValue(55);
    EXPECT_EQ(picker.selectedValue(), std::nullopt);
    EXPECT_EQ(chosen.count(), 0);
    // QComboBox sends activated for a user's choice. Entry 0 is reported with its value, also 0,
    // which must not be taken for "nothing chosen".
    emit picker.activated(0);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toLongLong(), 0);
}

// Assistive technology's Toggle and Press act on a switch as a click: once,
// heard by a page that listens for `clicked`; a disabled switch ignores them.
TEST(SettingsKitTest, ASwitchTakesToggleFromAssistiveTechnologyAsAClick) {
    app();
    SettingsToggle toggle;
    toggle.setAccessibleName("Show Work from Google");
    // Both signals are watched because setChecked() would emit toggled without clicked, and a page
    // listening for clicks would miss it.
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_TRUE(seen && seen->actionInterface());
    EXPECT_TRUE(seen->state().checkable);
    EXPECT_FALSE(seen->state().checked);
    EXPECT_TRUE(seen->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The action flips the switch from off to on, and state() read through the same interface
    // shows it at once.
    seen->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(seen->state().checked);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(toggled.count(), 1);
    // Press does the same as Toggle, so the switch goes back to off and the click count reaches 2.
    seen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 2);
    // The same action on a disabled switch adds no click: the count stays at 2.
    toggle.setEnabled(false);
    seen->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicked.count(), 2);
}

// A picker's entry chosen through assistive technology (the list's Toggle,
// or its selection) is a choice, reported once like a click on it.
TEST(SettingsKitTest, APickerEntryToggledByAssistiveTechnologyIsChosenOnce) {
    app();
    SettingsPicker picker;
    picker.addEntry("Desktop calendars", 0);
    picker.addEntry("Calendar folder", 1);
    // Starts on the other entry, so that toggling "Calendar folder" is a real change.
    picker.selectValue(0);
    picker.show();
    QSignalSpy chosen(&picker, &SettingsPicker::valueChosen);
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_TRUE(seen);
    // The combo box offers its list of entries as its first accessible child.
    QAccessibleInterface* list = seen->child(0);
    ASSERT_TRUE(list);
    QAccessibleInterface* folder = nullptr;
    // Finds the entry by its accessible name, so the test does not depend on how the list numbers
    // its children.
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* item = list->child(i); item && item->text(QAccessible::Name) == "Calendar folder")
            folder = item;
    ASSERT_TRUE(folder && folder->actionInterface());
    folder->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toLongLong(), 1);
    // The choice has also moved the picker's own selection, not just sent the signal.
    EXPECT_EQ(picker.selectedValue(), 1);
    // Set from outside: no choice reported.
    picker.selectValue(0);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(SettingsKitPaletteTest, DisabledControlsDrawTheirTextDimmed) {
    app();
    // Both appearances are tried, as each has its own colours and either could lose the
    // difference.
    for (const bool dark : {false, true}) {
        SettingsAppearance::instance().setDark(dark);
        const QPalette palette = kitPalette(QPalette());
        // Disabled text must differ from active text, while inactive text must equal it: a window
        // that loses activation should not look disabled.
        for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
            EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role)) << dark;
            EXPECT_EQ(palette.color(QPalette::Inactive, role), palette.color(QPalette::Active, role)) << dark;
        }
        // A plain button in a window that follows the kit: "Send" with an empty draft.
        QWidget window;
        followKitAppearance(&window);
        auto* send = new QPushButton(QStringLiteral("Send"), &window);
        // Read while the button is enabled, to have a colour to compare with once it is disabled.
        const QColor enabled = send->palette().color(QPalette::Active, QPalette::ButtonText);
        send->setEnabled(false);
        EXPECT_NE(send->palette().color(QPalette::Disabled, QPalette::ButtonText), enabled);
    }
    SettingsAppearance::instance().setDark(false);
}

// Much of what the kit's labels show comes from outside: a tool's version,
// an account's e-mail, a folder. None of it is read as markup.
TEST(SettingsKitTest, LabelsShowOutsideTextAsPlainText) {
    app();
    // Contains tags, an entity-like & and a link. A QLabel left at its default format would guess
    // rich text from this.
    const QString text = QStringLiteral("<b>2.0.1</b> & <a href=\"x\">y</a>");
    // A row may have no control, so null is passed for it.
    SettingsRow row(text, text, nullptr);
    // These labels have no parent, so the loop deletes each one after checking it.
    const std::vector<QLabel*> labels = {settingsNote(text), settingsLabel(text, 11), settingsPageTitle(text)};
    for (QLabel* label : labels) {
        // The format is checked as well as the text, because text() returns the same string even
        // when the label draws it as markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
        delete label;
    }
    EXPECT_EQ(row.title(), text);
    EXPECT_EQ(row.subtitle(), text);
    // Reaches the row's inner labels through the widget tree, since title() and subtitle() return
    // only strings.
    for (QLabel* label : row.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QWidget* header = settingsSectionHeader(text, text);
    for (QLabel* label : header->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The header was made without a parent; deleting it takes its labels along.
    delete header;
}
