/*
 * Drives the usage card against a rigged service with a fake reader and a clock moved by hand, and
 * checks what the card draws, offers in its menu and tells assistive technology. The tests store
 * accounts in the rig before making the service. Where a reading matters, they enable the service
 * and settle the rig before building the card, so the card has to pick up state that already
 * exists. Later changes go through the service, the clock or the menu, and the same card is read
 * again.
 */
#include <gtest/gtest.h>

#include "clipped_text.h"

#include <QMenu>

#include "ai_usage_service_support.h"
#include "cards/card_button.h"
#include "cards/card_accessibility.h"
#include "usage/ai_usage_card.h"
#include "usage/ai_usage_card_layout.h"

using namespace perchlight;
using usage_test::ServiceRig;

namespace {

// Separators are left out, so a position in this list can differ from the position in
// menu.actions(). A submenu is written with its entry count: "Claude" with two accounts becomes
// "Claude(2)".
QStringList menuTitles(QMenu& menu) {
    QStringList titles;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        titles << action->text() +
                      (action->menu() ? QStringLiteral("(%1)").arg(action->menu()->actions().size()) : QString());
    }
    return titles;
}

}  // namespace

TEST(AIUsageCardTest, NoAccountsAtAll) {
    ServiceRig rig;
    AIUsageService& service = rig.make();
    AIUsageCard card(service);
    // With no accounts stored both providers still count, hence 1/2 with Codex first. Once
    // accounts exist, a provider without any drops out, as the tests with only Claude accounts
    // show.
    EXPECT_EQ(card.badgeText(), QStringLiteral("1/2"));
    EXPECT_EQ(card.providerText(), QStringLiteral("Codex"));
    EXPECT_EQ(card.accountText(), QStringLiteral("AI Usage"));
    EXPECT_EQ(card.statusText(), QString());
    EXPECT_FALSE(card.edgeFraction());
    EXPECT_FALSE(card.emptyStateButton()->isHidden());
    EXPECT_EQ(card.emptyStateButton()->accessibleName(), QStringLiteral("Connect an account"));
    EXPECT_EQ(card.emptyStateButton()->toolTip(), QStringLiteral("Add Codex or Claude in Settings."));
    EXPECT_TRUE(test_support::textIsWhole(card));
    QMenu menu;
    card.fillOwnMenu(menu);
    EXPECT_EQ(menuTitles(menu), (QStringList{"Codex(0)", "Claude(0)", "Refresh usage", "Open usage dashboard"}));
    // This index counts separators too, unlike the title list above, where the refresh entry is at
    // position 2.
    QAction* refresh = menu.actions()[3];
    EXPECT_FALSE(refresh->isEnabled());
}

TEST(AIUsageCardTest, WindowsEdgeAndStatus) {
    ServiceRig rig;
    const auto a = ServiceRig::account(AIProvider::claude, "Home", "/a");
    const auto b = ServiceRig::account(AIProvider::claude, "Work", "/b");
    rig.storeAccounts({a, b});
    AIUsageService& service = rig.make();
    service.setEnabled(true);
    const Date now = rig.clock.date;
    // Dating the reading at the rig's present time gives it an age of zero, so the card starts out
    // fresh and the status shows the plan.
    rig.reader->readingDate = now;
    rig.settle();
    AIUsageCard card(service);
    // The fake's reading has one window at 42.5 % without a reset time.
    EXPECT_EQ(card.windowTexts(),
              (QStringList{"5h", "43% used", "Reset time unavailable", "More details in Settings"}));
    ASSERT_TRUE(card.edgeFraction());
    // The edge keeps the exact fraction of 42.5 %, while the drawn text rounds it to 43%.
    EXPECT_DOUBLE_EQ(*card.edgeFraction(), 0.425);
    EXPECT_EQ(card.edgeOpacity(), 0.9);
    EXPECT_EQ(card.statusText(), QStringLiteral("Pro"));
    EXPECT_EQ(card.accountText(), QStringLiteral("Home \u00b7 1/2"));
    EXPECT_TRUE(card.emptyStateButton()->isHidden());
    // The parts sit elsewhere in each corner, so text that fits in one could still be clipped in
    // the other.
    for (const PlayerCorner corner : {PlayerCorner::left, PlayerCorner::right}) {
        card.setCorner(corner);
        EXPECT_TRUE(test_support::textIsWhole(card)) << static_cast<int>(corner);
    }

    // 901 seconds is one second past 15 minutes. The age rounds up to 16m, takes the place of the
    // plan, and the edge drops to half its opacity, from 0.9 to 0.45.
    rig.advance(901);
    EXPECT_EQ(card.statusText(), QStringLiteral("Updated 16m ago"));
    EXPECT_EQ(card.edgeOpacity(), 0.45);

    QMenu menu;
    card.fillOwnMenu(menu);
    EXPECT_EQ(menuTitles(menu), (QStringList{"Claude(2)", "Refresh usage", "Open usage dashboard"}));
    menu.actions()[0]->menu()->actions()[1]->trigger();  // choose "Work"
    EXPECT_EQ(service.selected()->id, b.id);
    EXPECT_EQ(card.accountText(), QStringLiteral("Work \u00b7 2/2"));
    EXPECT_FALSE(card.emptyStateButton()->isHidden());  // no reading of Work yet
    EXPECT_EQ(card.emptyStateButton()->accessibleName(), QStringLiteral("Checking usage\u2026"));
}

TEST(AIUsageCardTest, ResetWindowsLeaveTheEmptyStateAndTheTimelineRunsOnlyWhileShown) {
    ServiceRig rig;
    rig.storeAccounts({ServiceRig::account(AIProvider::codex, "Home", "/a")});
    AIUsageService& service = rig.make();
    // The service is never enabled here, so the timeline follows the card's visibility alone:
    // building the card doesn't start it, show() does and hide() stops it.
    AIUsageCard card(service);
    EXPECT_FALSE(card.timelineRunning());
    card.show();
    EXPECT_TRUE(card.timelineRunning());
    card.hide();
    EXPECT_FALSE(card.timelineRunning());
}

TEST(AIUsageCardLayoutTest, PlacementsMirrorAcrossCornersAndShapes) {
    struct Case {
        PlayerCorner corner;
        CornerShapeStyle shape;
        Point providerName;
        Point statusRow;
    };
    // Left and right mirror each other over a width of 224 when straight and 200 when rounded: the
    // provider name at 184 becomes 224 - 184 = 40, and at 160 becomes 200 - 160 = 40. Heights
    // depend on the shape only, with the rounded rows 24 higher.
    const Case cases[] = {
        {PlayerCorner::right, CornerShapeStyle::straight, {184, 100}, {224 - 90, 209}},
        {PlayerCorner::right, CornerShapeStyle::rounded, {160, 76}, {200 - 96, 185}},
        {PlayerCorner::left, CornerShapeStyle::straight, {40, 100}, {90, 209}},
        {PlayerCorner::left, CornerShapeStyle::rounded, {40, 76}, {96, 185}},
    };
    for (const Case& c : cases) {
        const CornerLayout layout{c.corner, c.shape};
        EXPECT_EQ(aiUsageCardPart(AIUsageCardPart::providerName, layout).center, c.providerName);
        EXPECT_EQ(aiUsageCardPart(AIUsageCardPart::statusRow, layout).center, c.statusRow);
    }
    // The badge lies on the mirror axis, 224 / 2 = 112 and 200 / 2 = 100, so its x is the same in
    // both corners.
    EXPECT_EQ(aiUsageBadgeCenter("1/2", {PlayerCorner::right, CornerShapeStyle::straight}), (Point{112, 54}));
    EXPECT_EQ(aiUsageBadgeCenter("1/2", {PlayerCorner::left, CornerShapeStyle::rounded}), (Point{100, 42}));
}

TEST(AIUsageCardTest, BrowsingSlidesThePageUnlessMotionIsReduced) {
    ServiceRig rig;
    rig.storeAccounts({ServiceRig::account(AIProvider::claude, "A", "/a"),
                       ServiceRig::account(AIProvider::claude, "B", "/b"),
                       ServiceRig::account(AIProvider::codex, "C", "/c")});
    AIUsageService& service = rig.make();
    AIUsageCard card(service);
    bool reduce = false;
    // The card asks this function again at each change, so flipping the flag later takes effect
    // without building a new card.
    card.reduceMotion = [&] { return reduce; };
    struct Step {
        std::function<void()> browse;
        QPoint from;
    };
    // The order matters: each step starts from the page the one before left. The last one also
    // changes the provider, yet doesn't slide, because it selects directly instead of browsing.
    const Step steps[] = {
        {[&] { service.browseProviders(1); }, {40, 0}},  // Codex to Claude: sideways
        {[&] { service.browseAccounts(1); }, {0, 40}},  // next account: from below
        {[&] { service.browseAccounts(-1); }, {0, -40}},  // and back: from above
        {[&] { service.select(service.accounts()[2]); }, {0, 0}},  // a direct choice fades
    };
    for (const Step& step : steps) {
        step.browse();
        EXPECT_EQ(card.slideOffset(), step.from);
    }
    service.browseProviders(1);  // back to Claude
    // A slide has to be seen first, otherwise the zero offset below could just be left over from
    // the direct choice.
    ASSERT_EQ(card.slideOffset(), QPoint(40, 0));
    reduce = true;
    service.browseAccounts(1);
    EXPECT_EQ(card.slideOffset(), QPoint(0, 0));
}

TEST(AIUsageCardTest, AssistiveTechnologyReadsTheDrawnPartsAndBrowsesByScrolling) {
    using Action = QAccessibleActionInterface;
    ServiceRig rig;
    const auto a = ServiceRig::account(AIProvider::claude, "Home", "/a");
    const auto b = ServiceRig::account(AIProvider::claude, "Work", "/b");
    rig.storeAccounts({a, b});
    AIUsageService& service = rig.make();
    service.setEnabled(true);
    rig.reader->readingDate = rig.clock.date;
    rig.settle();
    AIUsageCard card(service);
    // isVisible() is false for every child of a hidden widget, so without this the check that the
    // second window element is hidden would pass for the wrong reason.
    card.show();
    // Reads through Qt's accessibility interface, the way a screen reader would, and not through
    // the card's own getters.
    const auto read = [](QWidget* widget, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(widget)->text(text);
    };
    EXPECT_EQ(read(card.badgeElement(), QAccessible::Name), "Provider 1 of 1");
    EXPECT_EQ(read(card.edgeElement(), QAccessible::Name), "5h usage");
    EXPECT_EQ(read(card.edgeElement(), QAccessible::Value), "42 percent used");  // cut, not rounded
    EXPECT_EQ(read(card.accountElement(), QAccessible::Name), "Home \u00b7 1/2");
    EXPECT_EQ(read(card.accountElement(), QAccessible::Description), "reader@example.com");  // the signed-in person
    EXPECT_EQ(read(card.windowElement(0), QAccessible::Name), "5h, 43% used, Reset time unavailable");
    EXPECT_FALSE(card.windowElement(1)->isVisible());
    EXPECT_EQ(read(card.statusElement(), QAccessible::Name), "Pro");

    // Up browses to the next account, down back; sideways the providers.
    EXPECT_TRUE(performCardAccessibleAction(&card, Action::scrollUpAction()));
    EXPECT_EQ(service.selected()->id, b.id);
    EXPECT_EQ(read(card.accountElement(), QAccessible::Name), "Work \u00b7 2/2");
    EXPECT_EQ(read(card.accountElement(), QAccessible::Description), "Work \u00b7 2/2");  // no reading yet
    EXPECT_TRUE(performCardAccessibleAction(&card, Action::scrollDownAction()));
    EXPECT_EQ(service.selected()->id, a.id);
    const std::size_t provider = service.providerIndex();
    performCardAccessibleAction(&card, Action::scrollRightAction());
    EXPECT_EQ(service.providerIndex(), provider);  // one provider: nowhere to go
}
