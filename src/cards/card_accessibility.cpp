/*
 * Keeps a table of accessible traits by widget and answers Qt's accessibility queries from it.
 * Setting traits installs a factory on first use, and for a widget in the table the factory makes
 * an interface that looks the traits up afresh on each query, falling back to Qt's widget
 * behaviour for what they leave out. Changed traits therefore need no new interface. Entries leave
 * the table when their widget is destroyed. The element class at the end is a plain client of
 * these functions, with its value supplied by a callback.
 */
#include "cards/card_accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHash>

namespace perchlight {

namespace {

// Main thread only, as every widget: the traits of the widgets that have them.
QHash<const QObject*, CardAccessibleTraits>& traitsByWidget() {
    static QHash<const QObject*, CardAccessibleTraits> traits;
    return traits;
}

class CardAccessible final : public QAccessibleWidget {
public:
    explicit CardAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        // A role in the traits wins, then any QAbstractButton counts as a button, since the base
        // class knows nothing of custom button classes and would give them a generic role.
        const CardAccessibleTraits* own = cardAccessibleTraits(widget());
        if (own && own->role) return *own->role;
        if (qobject_cast<const QAbstractButton*>(widget())) return QAccessible::Button;
        return QAccessibleWidget::role();
    }

    // A widget its card scrolled partly out of view is reported by the part
    // that shows: its whole box would lie over what the card draws beyond
    // the edge (a press there would reach that instead). Nothing showing is
    // reported off screen.
    QRect rect() const override {
        // For a 100 × 40 widget at global (200, 300) whose top 15 rows are clipped, the visible
        // part is (0, 15, 100, 25) and the answer is (200, 315, 100, 25). A hidden widget keeps
        // its whole box, because its empty visible region says nothing about scrolling.
        const QRect whole = QAccessibleWidget::rect();
        const QWidget* shown = widget();
        if (!shown->isVisible()) return whole;
        const QRect part = shown->visibleRegion().boundingRect();
        if (part == shown->rect()) return whole;
        if (part.isEmpty()) return QRect(whole.topLeft(), QSize());
        return QRect(shown->mapToGlobal(part.topLeft()), part.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Tests visibility first, so that a hidden widget is not reported here as scrolled away.
        if (widget()->isVisible() && widget()->visibleRegion().isEmpty()) state.offscreen = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        const CardAccessibleTraits* own = cardAccessibleTraits(widget());
        // Just the value text is replaced; the name and description still come from the widget
        // through the base class.
        if (kind == QAccessible::Value && own && own->value) return own->value();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (pressableButton()) names << pressAction();
        if (const CardAccessibleTraits* own = cardAccessibleTraits(widget())) {
            for (const CardAccessibleAction& action : own->actions) names << action.name;
        }
        // The base class may repeat a name already listed, so its names are added last and
        // duplicates are dropped.
        for (const QString& name : QAccessibleWidget::actionNames()) {
            if (!names.contains(name)) names << name;
        }
        return names;
    }

    void doAction(const QString& name) override {
        // The traits are searched before the press action and the base class, so a card's action
        // with a standard name replaces the standard behaviour.
        if (const CardAccessibleTraits* own = cardAccessibleTraits(widget())) {
            for (const CardAccessibleAction& action : own->actions) {
                if (action.name != name) continue;
                // A copy: the action may change the widget's traits or remove the widget.
                const std::function<void()> perform = action.perform;
                // On a disabled widget the action does nothing, yet the name counts as handled and
                // does not fall through to the base class.
                if (perform && widget()->isEnabled()) perform();
                // Leaves at once, as the list being looped over may be gone after the call.
                return;
            }
        }
        if (name == pressAction()) {
            if (QAbstractButton* button = pressableButton()) button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // Null for a disabled button as well as for other widgets, which withdraws the press action
    // while the button is disabled.
    QAbstractButton* pressableButton() const {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        return button && button->isEnabled() ? button : nullptr;
    }
};

QAccessibleInterface* cardAccessibleFactory(const QString& className, QObject* object) {
    // Asked for the most derived class first: answer there, once.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className())) {
        return nullptr;
    }
    // Null leaves the widget to Qt's other factories.
    if (!traitsByWidget().contains(object)) return nullptr;
    return new CardAccessible(static_cast<QWidget*>(object));
}

}  // namespace

std::vector<CardAccessibleAction> cardScrollActions(const CardScrollEdges& edges, Qt::LayoutDirection direction) {
    // In a right-to-left layout the leading edge is on the right, so `edges.leading` is then
    // offered as scroll right.
    const bool leftToRight = direction != Qt::RightToLeft;
    const std::function<void()>& left = leftToRight ? edges.leading : edges.trailing;
    const std::function<void()>& right = leftToRight ? edges.trailing : edges.leading;
    std::vector<CardAccessibleAction> actions;
    const auto add = [&actions](const QString& name, const std::function<void()>& perform) {
        if (perform) actions.push_back({name, perform});
    };
    add(QAccessibleActionInterface::scrollUpAction(), edges.top);
    add(QAccessibleActionInterface::scrollDownAction(), edges.bottom);
    add(QAccessibleActionInterface::scrollLeftAction(), left);
    add(QAccessibleActionInterface::scrollRightAction(), right);
    return actions;
}

void setCardAccessibleTraits(QWidget* widget, CardAccessibleTraits traits) {
    // The static initialiser runs once however many widgets get traits, so the factory is
    // installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(cardAccessibleFactory);
        return true;
    }();
    (void)installed;
    auto& all = traitsByWidget();
    // Connects on the widget's first traits alone, as later calls replace the entry and would
    // otherwise stack up connections. The pointer serves as a key there and is not dereferenced.
    if (!all.contains(widget)) {
        QObject::connect(widget, &QObject::destroyed, [widget] { traitsByWidget().remove(widget); });
    }
    all.insert(widget, std::move(traits));
    // An answer made before the traits (a name set first and announced) is
    // kept by Qt for the widget's life and would hide them: drop it, so the
    // next question reaches the factory.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    // An interface of our own class stays, because it reads the new traits from the table by
    // itself.
    if (made && !dynamic_cast<CardAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Starts from empty traits, so a role or value set earlier is replaced too. The layout direction
// is read now; a later change of direction needs another call.
void setCardScrollActions(QWidget* widget, const CardScrollEdges& edges) {
    CardAccessibleTraits traits;
    traits.actions = cardScrollActions(edges, widget->layoutDirection());
    setCardAccessibleTraits(widget, std::move(traits));
}

// The pointer leads into the table, so use it at once: setting traits on a widget or destroying
// one can invalidate it.
const CardAccessibleTraits* cardAccessibleTraits(const QWidget* widget) {
    const auto& all = traitsByWidget();
    const auto found = all.constFind(widget);
    return found == all.constEnd() ? nullptr : &found.value();
}

void announceCardAccessibleValue(QWidget* widget) {
    // Returns before calling the value callback, which spares the work while no assistive
    // technology is listening.
    if (!QAccessible::isActive()) return;
    const CardAccessibleTraits* own = cardAccessibleTraits(widget);
    QAccessibleValueChangeEvent change(widget, own && own->value ? own->value() : QString());
    QAccessible::updateAccessibility(&change);
}

bool performCardAccessibleAction(QWidget* widget, const QString& name) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    // Checking the offered names first is what makes the result meaningful, as `doAction` itself
    // reports nothing.
    if (!actions || !actions->actionNames().contains(name)) return false;
    actions->doAction(name);
    return true;
}

CardAccessibleElement::CardAccessibleElement(QAccessible::Role role, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    CardAccessibleTraits traits;
    traits.role = role;
    // Reads the member at query time, so `setValue` need not touch the traits.
    traits.value = [this] { return value_; };
    setCardAccessibleTraits(this, std::move(traits));
}

void CardAccessibleElement::setLabel(const QString& label) {
    if (accessibleName() != label) setAccessibleName(label);
}

void CardAccessibleElement::setHelp(const QString& help) {
    if (help_ == help) return;
    help_ = help;
    describe();
}

void CardAccessibleElement::setValue(const QString& value) {
    if (value_ == value) return;
    value_ = value;
    // The description is brought up to date before the announcement, so a reader that reacts to
    // the event finds both texts current.
    describe();
    announceCardAccessibleValue(this);
}

void CardAccessibleElement::describe() {
    // The desktop's bus carries no text value for an element that is not a
    // slider: without a help text a screen reader reads the value there.
    const QString& description = help_.isEmpty() ? value_ : help_;
    if (accessibleDescription() != description) setAccessibleDescription(description);
}

void CardAccessibleElement::setActions(std::vector<CardAccessibleAction> actions) {
    // Works on a copy of the current traits to keep the role and the value callback from the
    // constructor, which guarantees that the entry exists.
    CardAccessibleTraits traits = *cardAccessibleTraits(this);
    traits.actions = std::move(actions);
    setCardAccessibleTraits(this, std::move(traits));
}

}  // namespace perchlight
