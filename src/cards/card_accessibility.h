#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace perchlight {

// One thing a screen reader or switch user can do with a card element beyond
// reading it. Names are Qt's standard action names, which the desktop's
// accessibility bus announces in the user's language.
struct CardAccessibleAction {
    QString name;
    std::function<void()> perform;
};

// What scrolling towards each edge of a card element does (an empty edge
// offers no action). Leading and trailing follow the layout direction.
struct CardScrollEdges {
    std::function<void()> top;
    std::function<void()> bottom;
    std::function<void()> leading;
    std::function<void()> trailing;
};
std::vector<CardAccessibleAction> cardScrollActions(const CardScrollEdges& edges,
                                                    Qt::LayoutDirection direction = Qt::LeftToRight);

// The role, value and actions a card gives one of its widgets in place of
// what the widget's class offers; the label and the help text stay the
// widget's accessible name and description (or tooltip). A button keeps its
// press action. Set it before the widget is first announced (in the card's
// constructor): the bus asks once and keeps the answer, and reads the value
// and the actions' targets afresh on every request. A widget the card clips
// (a row scrolled partly out of view) is reported by the part that shows,
// and off screen when none does.
struct CardAccessibleTraits {
    std::optional<QAccessible::Role> role;
    std::function<QString()> value;
    std::vector<CardAccessibleAction> actions;
};
void setCardAccessibleTraits(QWidget* widget, CardAccessibleTraits traits);
// A card's scroll action alone: the widget's role and value stay its class's.
void setCardScrollActions(QWidget* widget, const CardScrollEdges& edges);
// The traits set on a widget, if any.
const CardAccessibleTraits* cardAccessibleTraits(const QWidget* widget);
// Tells assistive technology that the widget's value changed.
void announceCardAccessibleValue(QWidget* widget);

// Invokes a named action on a widget the way the accessibility bus does
// (scripts and tests use it); false when the widget offers no such action.
bool performCardAccessibleAction(QWidget* widget, const QString& name);

// Something a card draws itself (a badge, a progress line, a mark) as one
// element for assistive technology: it covers the drawn area so that a
// screen reader outlines it, draws nothing, takes no focus and lets every
// click and hover through to the card.
class CardAccessibleElement final : public QWidget {
    Q_OBJECT
public:
    explicit CardAccessibleElement(QAccessible::Role role, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // The card shows it as the tooltip of the drawn area; here it is the description.
    void setHelp(const QString& help);
    const QString& help() const { return help_; }
    // Announced when it changes.
    void setValue(const QString& value);
    const QString& value() const { return value_; }
    // Scroll and other actions the element offers.
    void setActions(std::vector<CardAccessibleAction> actions);

private:
    void describe();

    QString help_;
    QString value_;
};

}  // namespace perchlight
