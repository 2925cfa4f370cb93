/*
 * Checks what assistive technology gets from card widgets, by asking Qt's accessibility interfaces
 * for roles, texts and actions as a screen reader would. Scroll edges are turned into named
 * actions, attached to a widget as traits, and performed by name, with counters showing which
 * callback ran. The widget tests need the application object before they make their first widget.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

// Qt makes the interface on the first request and keeps it for the widget, so the caller does not
// delete it. This first request matters in the last test.
QAccessibleInterface* element(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

QStringList actionNames(QWidget* widget) {
    // A widget may have an interface without any action support, which counts here as an empty
    // list.
    QAccessibleActionInterface* actions = element(widget)->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

}  // namespace

TEST(CardAccessibilityTest, ScrollEdgesBecomeTheStandardScrollActionsInEitherDirection) {
    std::vector<QString> done;
    CardScrollEdges edges;
    edges.top = [&] { done.push_back("top"); };
    edges.leading = [&] { done.push_back("leading"); };
    edges.trailing = [&] { done.push_back("trailing"); };
    using Action = QAccessibleActionInterface;

    const auto leftToRight = cardScrollActions(edges, Qt::LeftToRight);
    // The bottom callback was left unset. The remaining actions keep the order up, left, right,
    // which the indexes below rely on.
    ASSERT_EQ(leftToRight.size(), 3u);  // no bottom edge, no action for it
    EXPECT_EQ(leftToRight[0].name, Action::scrollUpAction());
    EXPECT_EQ(leftToRight[1].name, Action::scrollLeftAction());
    EXPECT_EQ(leftToRight[2].name, Action::scrollRightAction());
    leftToRight[1].perform();
    leftToRight[2].perform();
    EXPECT_EQ(done, (std::vector<QString>{"leading", "trailing"}));

    // Right to left, the leading edge is on the right.
    done.clear();
    const auto rightToLeft = cardScrollActions(edges, Qt::RightToLeft);
    // The action keeps its place and its name; only the callback behind it changes, from leading
    // to trailing.
    rightToLeft[1].perform();  // scroll left
    EXPECT_EQ(done, (std::vector<QString>{"trailing"}));
}

TEST(CardAccessibilityTest, DrawnElementReadsItsLabelValueAndHelpAndLetsClicksThrough) {
    ensureWidgetsApplication();
    QWidget card;
    card.resize(100, 100);
    // The card is the parent and deletes the element, so the test does not.
    auto* badge = new CardAccessibleElement(QAccessible::StaticText, &card);
    badge->setGeometry(10, 10, 40, 14);
    badge->setLabel(QStringLiteral("List 2 of 3"));
    card.show();

    QAccessibleInterface* read = element(badge);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("List 2 of 3"));
    EXPECT_EQ(read->text(QAccessible::Description), QString());
    EXPECT_EQ(badge->focusPolicy(), Qt::NoFocus);
    // The card under it takes the clicks.
    EXPECT_EQ(card.childAt(20, 15), nullptr);

    // A value is read as such and, without a help text, as the description,
    // which is what the desktop's bus carries; a help text takes its place.
    auto* edge = new CardAccessibleElement(QAccessible::ProgressBar, &card);
    edge->setLabel(QStringLiteral("Reminders completion"));
    edge->setValue(QStringLiteral("1 of 3 reminders complete"));
    EXPECT_EQ(element(edge)->text(QAccessible::Value), QStringLiteral("1 of 3 reminders complete"));
    EXPECT_EQ(element(edge)->text(QAccessible::Description), QStringLiteral("1 of 3 reminders complete"));
    edge->setHelp(QStringLiteral("Drawn along the inner edge"));
    EXPECT_EQ(element(edge)->text(QAccessible::Description), QStringLiteral("Drawn along the inner edge"));
    EXPECT_EQ(element(edge)->text(QAccessible::Value), QStringLiteral("1 of 3 reminders complete"));
    // Clearing the help brings the value back as the description, and the new value shows that the
    // text follows later changes instead of being fixed at the first read.
    edge->setHelp({});
    edge->setValue(QStringLiteral("2 of 3 reminders complete"));
    EXPECT_EQ(element(edge)->text(QAccessible::Description), QStringLiteral("2 of 3 reminders complete"));
}

TEST(CardAccessibilityTest, ActionsAreOfferedAndPerformedAndAButtonKeepsItsPress) {
    ensureWidgetsApplication();
    QWidget card;
    int browsed = 0;
    CardScrollEdges edges;
    // With only the trailing edge set, the default direction offers scroll right and nothing for
    // the left, so performing scroll left below reports false.
    edges.trailing = [&] { ++browsed; };
    CardAccessibleTraits traits;
    traits.actions = cardScrollActions(edges);
    setCardAccessibleTraits(&card, traits);
    EXPECT_TRUE(actionNames(&card).contains(QAccessibleActionInterface::scrollRightAction()));
    EXPECT_TRUE(performCardAccessibleAction(&card, QAccessibleActionInterface::scrollRightAction()));
    EXPECT_EQ(browsed, 1);
    EXPECT_FALSE(performCardAccessibleAction(&card, QAccessibleActionInterface::scrollLeftAction()));
    // A disabled widget does nothing.
    card.setEnabled(false);
    // The return value is not looked at; what counts is that the callback does not run and browsed
    // stays at 1.
    performCardAccessibleAction(&card, QAccessibleActionInterface::scrollRightAction());
    EXPECT_EQ(browsed, 1);

    CardButton button;
    int extra = 0;
    CardAccessibleTraits buttonTraits;
    // The value is a function, so a countdown can be read at the moment it is asked for.
    buttonTraits.value = [] { return QStringLiteral("2 seconds remaining"); };
    // Adding an action of its own must not push out the press a button already has; both are
    // performed below.
    buttonTraits.actions = {{QAccessibleActionInterface::scrollUpAction(), [&] { ++extra; }}};
    setCardAccessibleTraits(&button, buttonTraits);
    button.setHelp(QStringLiteral("Next event"));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    EXPECT_EQ(element(&button)->role(), QAccessible::Button);
    // The button has no text, so its help serves as the name.
    EXPECT_EQ(element(&button)->text(QAccessible::Name), QStringLiteral("Next event"));
    EXPECT_EQ(element(&button)->text(QAccessible::Value), QStringLiteral("2 seconds remaining"));
    EXPECT_TRUE(performCardAccessibleAction(&button, QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(performCardAccessibleAction(&button, QAccessibleActionInterface::scrollUpAction()));
    // One click from the press alone: the scroll action runs its own callback and does not click
    // the button.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(extra, 1);
}

TEST(CardAccessibilityTest, TraitsSetAfterTheWidgetWasFirstReadStillReachAssistiveTechnology) {
    // A card names itself before it adds its scroll actions; with a screen
    // reader listening the name is announced at once, which makes Qt's
    // plain answer for the widget and keeps it.
    ensureWidgetsApplication();
    QWidget card;
    card.setAccessibleName(QStringLiteral("Calendar"));
    // More than a check: asking for the actions makes Qt create and keep the plain interface, the
    // state in which the traits have to be added. Without this query the test would not cover that
    // case.
    ASSERT_FALSE(actionNames(&card).contains(QAccessibleActionInterface::scrollLeftAction()));
    int browsed = 0;
    CardScrollEdges edges;
    edges.leading = [&] { --browsed; };
    setCardScrollActions(&card, edges);
    // The name set before the actions has to survive the change of interface.
    EXPECT_EQ(element(&card)->text(QAccessible::Name), QStringLiteral("Calendar"));
    EXPECT_TRUE(performCardAccessibleAction(&card, QAccessibleActionInterface::scrollLeftAction()));
    // The leading callback counts down, so -1 means that it ran exactly once.
    EXPECT_EQ(browsed, -1);
}
