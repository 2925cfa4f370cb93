/*
 * Drives the corner's widgets with Qt events and model calls and reads back their state: options
 * menu, resize grip, minimised mark, badge, and the PlayerView that brings cards, mark, grip and
 * badge together. A QApplication must exist before a widget does, so each test starts with
 * CornerModelFixture or ensureViewsApplication. Model changes are often visible in the view right
 * after the call, while cleared previews, context menus and repaints need turns of the event loop.
 * Card fades are stepped by a ManualAnimationClock, so their opacities can be checked at chosen
 * moments.
 */
#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMenu>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corner_views_support.h"
#include "manual_animation_clock.h"
#include "platform/color_scheme.h"
#include "shell/corner_app_badge.h"
#include "shell/corner_options_menu.h"
#include "shell/corner_resize_view.h"
#include "shell/minimized_corner_view.h"
#include "shell/placeholder_card.h"
#include "shell/player_view.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

// Separators are written as a dash, so comparing the list pins where the dividing lines sit as
// well as the order of the items.
QStringList titles(const QMenu& menu) {
    QStringList result;
    for (const QAction* action : menu.actions()) result << (action->isSeparator() ? "—" : action->text());
    return result;
}

// Returns null when no action has exactly this text. Callers that use the result at once rely on
// the title being there, down to the ellipsis character in "Settings…".
QAction* actionTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

}  // namespace

TEST(CornerOptionsMenuTest, ItemsFollowTheModelAndActOnIt) {
    CornerModelFixture f;
    AppModel& model = *f.model;
    int shown = 0;
    // A counter stands in for the settings window, so the test sees that it was asked for without
    // opening one.
    model.showSettings = [&] { ++shown; };

    QMenu menu;
    CornerOptionsMenuItems::forApp(model, CornerApp::timer).addTo(menu);
    EXPECT_EQ(titles(menu), QStringList({"Settings\u2026", "Switch App", "Move to left corner", "Enable Minimization",
                                         "—", "Quit Perchlight"}));
    EXPECT_EQ(actionTitled(menu, "Quit Perchlight")->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(actionTitled(menu, "Switch App")->isEnabled());  // media and Pomodoro by default

    actionTitled(menu, "Settings\u2026")->trigger();
    EXPECT_EQ(model.page(), SettingsPageID::timer);
    EXPECT_EQ(shown, 1);
    // The page follows the app the items were built for: timer led to the timer page, media leads
    // to the players page.
    CornerOptionsMenuItems::forApp(model, CornerApp::media).onSettings();
    EXPECT_EQ(model.page(), SettingsPageID::players);

    actionTitled(menu, "Enable Minimization")->trigger();
    EXPECT_TRUE(model.preferences().minimizeWhenIdle());
    EXPECT_EQ(f.store.value("minimizeWhenIdle"), nlohmann::json(true));
    // The items are built afresh to read the model as it is now. Index 3 is the fourth title in
    // the list above.
    EXPECT_EQ(CornerOptionsMenuItems::forApp(model, CornerApp::timer).entries()[3].title, "Disable Minimization");

    actionTitled(menu, "Move to left corner")->trigger();
    EXPECT_EQ(model.effectiveCorner(), PlayerCorner::left);
    EXPECT_EQ(CornerOptionsMenuItems::forApp(model, CornerApp::timer).entries()[2].title, "Move to right corner");
}

TEST(CornerOptionsMenuTest, SwitchAppIsDisabledWithOneCardAndNothingWorksWithoutAModel) {
    CornerModelFixture f;
    // With a single enabled card there is nothing to switch to. The item keeps its place and is
    // only disabled, so the positions of the others do not shift.
    f.model->preferences().setApps(CornerApps({CornerApp::timer}, CornerApp::timer));
    const auto items = CornerOptionsMenuItems::forApp(*f.model, CornerApp::timer);
    EXPECT_FALSE(items.entries()[1].enabled);
    EXPECT_EQ(items.entries()[1].title, "Switch App");
    // The callbacks hold the model weakly.
    f.model.reset();
    // The model is gone by now, so each callback has to return without touching it. Getting
    // through the three calls is the whole check.
    items.onSettings();
    items.onSwitchApp();
    items.onToggleMinimization();
}

TEST(CornerResizeViewTest, DragPreviewsAndReleaseCommits) {
    ensureViewsApplication();
    QWidget host;
    host.resize(224, 224);
    CornerResizeView grip(&host);
    grip.setGeometry(0, 0, 224, 224);
    std::vector<std::optional<double>> previews;
    std::vector<double> commits;
    int toggles = 0;
    // A preview carries a value during a drag and nullopt once it is cleared, whereas a commit is
    // the one value to be stored.
    grip.onPreview = [&](std::optional<double> value) { previews.push_back(value); };
    grip.onCommit = [&](double value) { commits.push_back(value); };
    grip.onToggle = [&] { ++toggles; };
    grip.configure({PlayerCorner::right, CornerShapeStyle::straight, false, 0.5, true, false, false});
    host.show();

    // At expansion 0.5 the strip is the screen-side edge of the 136-point visible square, about 103 … 116 down.
    const QPoint strip(222, 108);
    // Checks the test's own points first. The visible square covers 88 to 224 both ways, so x =
    // 222 is at its right edge. The second point is refused: 134 + 104 = 238 falls short of the
    // hypotenuse, where x + y = 312.
    ASSERT_TRUE(cornerResizeTakesPointer({222, 108}, 224, PlayerCorner::right, CornerShapeStyle::straight, false, 0.5));
    ASSERT_FALSE(
        cornerResizeTakesPointer({134, 104}, 224, PlayerCorner::right, CornerShapeStyle::straight, false, 0.5));
    QTest::mousePress(&grip, Qt::LeftButton, {}, strip);
    ASSERT_TRUE(grip.isDragging());
    ASSERT_EQ(previews.size(), 1u);
    // The press already previews the current expansion, before any movement, so the drag starts
    // without a jump.
    EXPECT_EQ(previews[0], 0.5);
    QTest::mouseMove(&grip, strip + QPoint(-10, -10));
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, strip + QPoint(-10, -10));
    ASSERT_EQ(commits.size(), 1u);
    // Ten points up and ten to the left add up to 20, and the range from 48 to 224 is 176 points:
    // 0.5 + 20 / 176 is about 0.614.
    EXPECT_NEAR(commits[0], 0.5 + 20.0 / 176, 1e-9);
    EXPECT_FALSE(grip.isDragging());
    EXPECT_EQ(previews.back(), std::nullopt);  // cleared after the value was stored
    EXPECT_EQ(toggles, 0);

    // A click toggles instead of storing.
    QTest::mouseClick(&grip, Qt::LeftButton, {}, strip);
    // The press begins a drag here as well, so it is the release without movement that turns it
    // into a toggle. No second commit is added.
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(commits.size(), 1u);

    // Escape ends a drag without storing anything.
    QTest::mousePress(&grip, Qt::LeftButton, {}, strip);
    QTest::keyClick(&grip, Qt::Key_Escape);
    EXPECT_FALSE(grip.isDragging());
    // The release comes 30 points further out, which would have stored a larger size had the drag
    // still been alive.
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, strip + QPoint(-30, -30));
    EXPECT_EQ(commits.size(), 1u);

    // Right and Control clicks are left to the card's menu.
    QTest::mousePress(&grip, Qt::RightButton, {}, strip);
    QTest::mousePress(&grip, Qt::LeftButton, Qt::ControlModifier, strip);
    EXPECT_FALSE(grip.isDragging());
    QTest::mouseRelease(&grip, Qt::LeftButton, Qt::ControlModifier, strip);

    // Hiding the grip's window ends a drag at once.
    QTest::mousePress(&grip, Qt::LeftButton, {}, strip);
    ASSERT_TRUE(grip.isDragging());
    // The button is still down and no release follows, so the grip has to end the drag on its own
    // when its window disappears.
    host.hide();
    EXPECT_FALSE(grip.isDragging());
}

TEST(CornerResizeViewTest, ConfigurationChangesEndADragButTheExpansionAloneDoesNot) {
    ensureViewsApplication();
    QWidget host;
    host.resize(224, 224);
    CornerResizeView grip(&host);
    grip.setGeometry(0, 0, 224, 224);
    int cleared = 0;
    // Counts only the clearing calls; the values previewed during the drag leave the count alone.
    grip.onPreview = [&](std::optional<double> value) { cleared += value ? 0 : 1; };
    CornerResizeView::Configuration configuration{
        PlayerCorner::right, CornerShapeStyle::straight, false, 1, true, false, false};
    grip.configure(configuration);
    host.show();
    QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(220, 30));
    ASSERT_TRUE(grip.isDragging());
    // Expansion can change while the user drags, so a new value on its own must not stop the drag.
    configuration.expansion = 0.7;
    grip.configure(configuration);
    EXPECT_TRUE(grip.isDragging());
    // The corner decides in which direction a movement enlarges the card, so a drag begun on the
    // right cannot simply go on at the left.
    configuration.corner = PlayerCorner::left;
    grip.configure(configuration);
    EXPECT_FALSE(grip.isDragging());
    // The preview is cleared on the next turn, never inside the owner's update.
    EXPECT_EQ(cleared, 0);
    QCoreApplication::processEvents();
    // Exactly one: ending the drag queues a single clearing call, which waits for the event loop.
    EXPECT_EQ(cleared, 1);

    // Keys: disabled or dragging is not handled.
    configuration.enabled = false;
    grip.configure(configuration);
    EXPECT_FALSE(grip.adjust(cornerResizeKeyStep));
    // Disabling also hides the grip, although its host window stays shown.
    EXPECT_FALSE(grip.isVisible());
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(2, 30));
}

TEST(CornerResizeViewTest, AssistiveTechnologyReadsTheGripAsASliderAndStepsAndPressesIt) {
    ensureViewsApplication();
    QWidget host;
    host.resize(224, 224);
    CornerResizeView grip(&host);
    grip.setGeometry(0, 0, 224, 224);
    std::vector<double> commits;
    int toggles = 0;
    grip.onCommit = [&](double value) { commits.push_back(value); };
    grip.onToggle = [&] { ++toggles; };
    CornerResizeView::Configuration configuration{
        PlayerCorner::right, CornerShapeStyle::straight, false, 0.5, true, false, false};
    grip.configure(configuration);
    host.show();

    // Qt keeps ownership of the returned interface, so the test does not delete it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&grip);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Corner size"));
    EXPECT_EQ(element->text(QAccessible::Description),
              QStringLiteral("Drag to resize. Release to save this size. Click to minimize; arrow keys adjust size."));
    QAccessibleValueInterface* value = element->valueInterface();
    ASSERT_NE(value, nullptr);
    // The slider speaks in side lengths, where 48 stands for expansion 0 and 224 for expansion 1.
    // The committed values further down are expansions.
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 48);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 224);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), cornerResizeAccessibleValue(224, 0.5));

    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Both steps start from the configured 0.5, because the test does not feed the first result
    // back through configure. One step of 0.05 up gives 0.55, and one down gives 0.45 instead of a
    // return to 0.5.
    EXPECT_EQ(commits, (std::vector<double>{0.55, 0.45}));
    EXPECT_EQ(toggles, 1);

    // A disabled grip is no element and does nothing.
    configuration.enabled = false;
    grip.configure(configuration);
    EXPECT_TRUE(element->state().invisible);
    // A client may still hold the interface it got earlier, so the press has to be refused here
    // too and the count stays at 1.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggles, 1);
}

TEST(MinimizedCornerViewTest, TicksOnlyWhileItsStatusMovesWithTheClock) {
    ensureViewsApplication();
    MinimizedCornerView view;
    bool moving = true;
    // The flag is captured by reference, so flipping it changes the answer the view gets the next
    // time it asks.
    view.setStatusSource([&](CornerApp app, Date) {
        auto status = unavailableMarkStatus(unavailableMarkText(app));
        status.changesWithTime = moving;
        return status;
    });
    view.setAppearance({CornerApp::agents, PlayerCorner::left, CornerShapeStyle::rounded, false, true});
    view.show();
    EXPECT_TRUE(view.isTicking());
    EXPECT_EQ(view.accessibleName(), "Agents. Agents unavailable.");
    EXPECT_EQ(view.accessibleDescription(), "Hover over the corner to expand.");
    moving = false;
    // Flipping the flag notifies nobody; the view learns of it when refresh fetches the status
    // again.
    view.refresh();
    EXPECT_FALSE(view.isTicking());
    moving = true;
    view.refresh();
    // The status moves with the clock again at this point, so it is the hiding alone that stops
    // the ticking.
    view.hide();
    EXPECT_FALSE(view.isTicking());
}

TEST(CornerAppBadgeTest, AppearsAtOnceAndFadesOut) {
    ensureViewsApplication();
    CornerAppBadge badge;
    badge.resize(224, 224);
    badge.setApp(CornerApp::systemStats, true);
    // The test does not call show itself, so setApp has to bring the badge up.
    EXPECT_TRUE(badge.isVisibleTo(nullptr) || !badge.isHidden());
    EXPECT_EQ(badge.opacity(), 1);
    // The badge is as large as the whole card, so without this attribute it would swallow the
    // clicks meant for the card below.
    EXPECT_TRUE(badge.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRectF capsule = badge.capsuleRect();
    // Only lower bounds are given, because the size of the text depends on the fonts at hand.
    EXPECT_GT(capsule.width(), 22);
    EXPECT_GT(capsule.height(), 10);
    badge.setApp(std::nullopt, true);
    // This fade runs in real time. The loop stops once the badge is hidden and gives up after two
    // seconds, so a stuck fade fails the checks and does not hang the test.
    QElapsedTimer timer;
    timer.start();
    while (!badge.isHidden() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(badge.isHidden());
    EXPECT_EQ(badge.opacity(), 0);
}

// The desktop's scheme, set by the test.
class SettableColorScheme final : public DesktopColorScheme {
public:
    bool prefersDark() const override { return dark_; }
    void set(bool dark) {
        // Stored before the signal goes out, so a slot that asks prefersDark while handling it
        // gets the new value.
        dark_ = dark;
        emit prefersDarkChanged(dark);
    }

private:
    bool dark_ = false;
};

// The desktop's scheme often arrives after the corner is built (the portal
// answers late at login): the shown card takes it then, in "Automatic" only.
TEST(PlayerViewTest, TheShownCardFollowsTheDesktopsSchemeWhenItArrives) {
    CornerModelFixture f;
    SettableColorScheme scheme;
    // The view is given the scheme's address. The scheme is declared first and therefore destroyed
    // after the view.
    PlayerView view(*f.model, CornerCardRegistry(), MinimizedStatusProviders(), &scheme);
    view.setReduceMotion(true);
    view.show();
    // Asks the view for its card on each call, so a replaced card would be read correctly as well.
    const auto cardIsDark = [&view] { return qobject_cast<CornerCardWidget*>(view.card())->isDark(); };
    ASSERT_FALSE(cardIsDark());
    scheme.set(true);
    EXPECT_TRUE(cardIsDark());
    EXPECT_EQ(view.cardApp(), CornerApp::media);
    scheme.set(false);
    EXPECT_FALSE(cardIsDark());

    f.model->preferences().setAppearance(AppearanceMode::light);
    scheme.set(true);
    EXPECT_FALSE(cardIsDark());
    f.model->preferences().setAppearance(AppearanceMode::system);
    // The desktop turned dark while the mode was fixed to light. Going back to the system mode has
    // to pick that up without another signal.
    EXPECT_TRUE(cardIsDark());
}

TEST(PlayerViewTest, ShowsThePlaceholderCardOrTheMarkAndTheBadgeOfTheSwitchedCard) {
    CornerModelFixture f;
    AppModel& model = *f.model;
    PlayerView view(model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr);
    view.setReduceMotion(true);
    view.show();
    ASSERT_EQ(view.cardApp(), CornerApp::media);
    // The registry is empty, so the view falls back to the placeholder.
    EXPECT_NE(qobject_cast<PlaceholderCard*>(view.card()), nullptr);
    // The shown card follows the desktop's motion setting, also a card made after it changed.
    EXPECT_TRUE(qobject_cast<CornerCardWidget*>(view.card())->reducesMotion());
    view.setReduceMotion(false);
    EXPECT_FALSE(qobject_cast<CornerCardWidget*>(view.card())->reducesMotion());
    view.setReduceMotion(true);
    // The straight card's 224 plus a margin of 16.
    EXPECT_EQ(view.size(), QSize(240, 240));
    EXPECT_EQ(view.viewState().cardOpacity, 1);
    EXPECT_FALSE(view.viewState().markShown);

    model.selectApp(CornerApp::pomodoro, true);
    EXPECT_EQ(view.cardApp(), CornerApp::pomodoro);
    EXPECT_TRUE(qobject_cast<CornerCardWidget*>(view.card())->reducesMotion());
    EXPECT_EQ(view.badge()->app(), CornerApp::pomodoro);

    model.setCornerMinimized(true);
    EXPECT_TRUE(view.viewState().markShown);
    EXPECT_EQ(view.viewState().cardOpacity, 0);
    EXPECT_EQ(view.viewState().side, 48);
    EXPECT_TRUE(view.grip()->configuration().minimized);

    model.setCornerMinimized(false);
    model.setCornerDragExpansion(0.1);
    // 0.1 is 0.4 of the first quarter, which is the card's share; the mark keeps the other 0.6.
    EXPECT_NEAR(view.viewState().cardOpacity, 0.4, 1e-9);
    EXPECT_NEAR(view.viewState().markOpacity, 0.6, 1e-9);
    model.setCornerDragExpansion(std::nullopt);

    // Idle opacity applies until hovered.
    model.preferences().setIdleOpacity(0.5);
    EXPECT_EQ(view.shownOpacity(), 0.5);
    model.setPlayerHovered(true);
    EXPECT_EQ(view.shownOpacity(), 1);

    // A card registered for an app replaces the placeholder.
    CornerCardRegistry cards;
    cards.add(CornerApp::timer, [](const CornerCardContext&, QWidget* parent) {
        auto* card = new QWidget(parent);
        card->setObjectName("timer card");
        return card;
    });
    // The earlier view is still alive on the same model and follows the same switch, but only this
    // one knows the timer card.
    PlayerView custom(model, cards, MinimizedStatusProviders(), nullptr);
    // The timer is not among the default cards, so it is enabled before it is selected.
    model.preferences().updateApps([](CornerApps& apps) { apps.setEnabled(CornerApp::timer, true); });
    model.selectApp(CornerApp::timer, false);
    ASSERT_NE(custom.card(), nullptr);
    EXPECT_EQ(custom.card()->objectName(), "timer card");
    // The registered function sets no size, so it is the view that gives the card its full square,
    // without the margin.
    EXPECT_EQ(custom.card()->size(), QSize(224, 224));
}

namespace {

// A right click at a point of a top-level window, delivered as the display
// server's events are.
void rightClick(QWidget& window, QPoint point) {
    // Through the window, not the widget: only then does the platform
    // follow the press with a context-menu event.
    QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, point);
    // A widget has a window handle only once its native window exists, so callers show the window
    // before clicking.
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, point);
    // Gives the view a turn to open its menu before the caller looks for one.
    QCoreApplication::processEvents();
}

// An open menu is a window of its own and so appears among the top-level widgets. Null is a
// regular answer, expected for a click outside the figure.
QMenu* shownMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) return menu;
    }
    return nullptr;
}

}  // namespace

TEST(PlayerViewTest, ARightClickOnTheCardOrTheMarkOpensTheCornersMenuOnScreen) {
    CornerModelFixture f;
    AppModel& model = *f.model;
    // Hosted as the corner panel is: a tool window that never takes focus.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    // The panel is the parent and deletes the view, so the test does not.
    auto* view = new PlayerView(model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr, &panel);
    view->setReduceMotion(true);
    panel.resize(view->size());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The user works in another window: the panel is never the active one.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    struct Case {
        const char* name;
        bool minimized;
        QPoint point;  // in the panel
        bool opens;
    };
    // Points are in the 240-point panel, whose figure starts 16 points in. The card's hypotenuse
    // is at x + y = 256: 60 + 200 = 260 is just inside, 24 + 24 = 48 far outside. The mark's is at
    // 432, and 225 + 225 = 450 is inside it.
    const Case cases[] = {
        {"the card, near the screen corner", false, {210, 210}, true},
        {"the card, by the grip's edge", false, {60, 200}, true},
        {"the minimised mark", true, {225, 225}, true},
        {"outside the figure", false, {24, 24}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setCornerMinimized(c.minimized);
        rightClick(panel, c.point);
        QMenu* menu = shownMenu();
        ASSERT_EQ(menu != nullptr, c.opens);
        if (!menu) continue;
        // Qt embeds popups of widgets that live in a graphics scene, which would confine the menu
        // to the corner. No proxy means it is a real window.
        EXPECT_EQ(menu->graphicsProxyWidget(), nullptr);
        EXPECT_NE(actionTitled(*menu, "Quit Perchlight"), nullptr);
        EXPECT_TRUE(menu->screen()->availableGeometry().contains(menu->geometry()));
        // Left open, this menu would be found again by shownMenu in the next case.
        menu->close();
        QCoreApplication::processEvents();
    }
}

TEST(PlayerViewTest, ASwitchedCardFadesOutWhileTheNewOneFadesIn) {
    struct Case {
        bool reduceMotion;
        int milliseconds;
    };
    // Reduced motion shortens the fade from 250 to 100 milliseconds but does not remove it.
    for (const Case c : {Case{false, 250}, Case{true, 100}}) {
        SCOPED_TRACE(c.reduceMotion ? "reduce motion" : "full motion");
        CornerModelFixture f;
        AppModel& model = *f.model;
        model.preferences().setIdleOpacity(1);
        // Declared before the view, so the clock is in place when the view starts its first
        // animation and outlives it.
        ManualAnimationClock clock;
        PlayerView view(model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr);
        view.setReduceMotion(c.reduceMotion);
        view.show();
        // QPointer becomes null when the widget is deleted, which lets the last check see that the
        // old card is really gone.
        QPointer<QWidget> old = view.card();
        ASSERT_TRUE(old);
        EXPECT_EQ(old->graphicsProxyWidget()->opacity(), 1);  // the first card is simply there

        model.selectApp(CornerApp::pomodoro, true);
        QWidget* card = view.card();
        ASSERT_NE(card, old.data());
        ASSERT_EQ(view.leavingCard(), old.data());
        const auto opacity = [](const QWidget* widget) { return widget->graphicsProxyWidget()->opacity(); };
        EXPECT_EQ(opacity(card), 0);
        EXPECT_EQ(opacity(old), 1);
        // The leaving card gives up its clicks at once, even while it is still fully opaque.
        EXPECT_EQ(old->graphicsProxyWidget()->acceptedMouseButtons(), Qt::NoButton);

        // Half way along the ease-in-out curve both are at half strength.
        clock.advance(c.milliseconds / 2);
        EXPECT_NEAR(opacity(card), 0.5, 1e-9);
        EXPECT_NEAR(opacity(card) + opacity(old), 1, 1e-9);
        clock.advance(c.milliseconds / 4);
        // 125 + 62 is 187 of 250, about three quarters of the way. The eased curve is past 0.8 by
        // then, where a straight line would be near 0.75.
        EXPECT_GT(opacity(card), 0.8);
        EXPECT_NEAR(opacity(card) + opacity(old), 1, 1e-9);
        EXPECT_EQ(view.leavingCard(), old.data());

        // Goes well past the end: the opacity stops at 1, and the old card is deleted, not just
        // hidden.
        clock.advance(c.milliseconds);
        EXPECT_EQ(opacity(card), 1);
        EXPECT_EQ(view.leavingCard(), nullptr);
        EXPECT_TRUE(old.isNull());
    }
}

TEST(PlayerViewTest, ASwitchDuringAFadeDropsTheOldestCardAndFadesFromWhereItWas) {
    CornerModelFixture f;
    AppModel& model = *f.model;
    model.preferences().setIdleOpacity(1);
    ManualAnimationClock clock;
    PlayerView view(model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr);
    view.show();
    QPointer<QWidget> first = view.card();
    model.selectApp(CornerApp::pomodoro, true);
    QPointer<QWidget> second = view.card();
    clock.advance(125);
    // Read back instead of assumed, because the next fade has to start from this very value.
    const double reached = second->graphicsProxyWidget()->opacity();
    model.selectApp(CornerApp::media, true);
    // No more than two cards are kept, one arriving and one leaving. Returning to media does not
    // revive the first media card; it is deleted in the middle of its fade.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(view.leavingCard(), second.data());
    EXPECT_NEAR(second->graphicsProxyWidget()->opacity(), reached, 1e-9);
    clock.advance(125);
    // Half of the new fade takes away half of what was left: from 0.5, for example, down to 0.25.
    EXPECT_NEAR(second->graphicsProxyWidget()->opacity(), reached / 2, 1e-9);
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    using QObject::QObject;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the counting does not change what is drawn.
        return false;
    }
};

TEST(PlayerViewTest, AModelChangeThatMovesNothingRepaintsNothing) {
    // Every position report a player sends changes the model; when the
    // corner's items stay where they are, the scene must not repaint them.
    CornerModelFixture f;
    // What eases in as the view first shows is done before the count starts,
    // however long the machine takes to get there.
    ManualAnimationClock clock;
    PlayerView view(*f.model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr);
    view.setReduceMotion(true);
    view.show();
    auto* stage = view.findChild<QGraphicsView*>();
    ASSERT_NE(stage, nullptr);
    clock.advance(1000);
    // Several turns are run because handling one event can post another, as when a scene update
    // leads to a paint.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    PaintCounter counter;
    // A QGraphicsView draws on its viewport, so the paint events have to be counted there.
    stage->viewport()->installEventFilter(&counter);
    for (int report = 0; report < 3; ++report) {
        emit f.model->changed();
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);

    // A change that does move them still repaints.
    f.model->preferences().setIdleOpacity(0.5);
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    // This also shows that the counter works; a filter on the wrong widget would have reported
    // zero above as well.
    EXPECT_GT(counter.paints, 0);
}
