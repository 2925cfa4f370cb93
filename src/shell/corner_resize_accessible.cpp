/*
 * Presents the resize grip to assistive technology as a slider with a value and three actions. The
 * view's constructor registers the factory, which Qt then calls to wrap a grip. The adapter keeps
 * no state of its own: it reads the view's width and configuration on each query, and passes
 * actions to the view's press and adjust, the methods the keys use too.
 */
#include "shell/corner_resize_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "shell/corner_resize_gesture.h"
#include "shell/corner_resize_view.h"

namespace perchlight {

namespace {

class CornerResizeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CornerResizeAccessible(CornerResizeView* view) : QAccessibleWidget(view, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt finds the value interface through this cast; without it the slider would have no
        // readable value.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // An element only while the grip works.
        if (!grip()->configuration().enabled) {
            state.disabled = true;
            state.invisible = true;
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), increaseAction(), decreaseAction()}; }

    // A disabled or dragging grip refuses the call itself, so nothing is checked here.
    void doAction(const QString& name) override {
        if (name == pressAction()) grip()->press();
        if (name == increaseAction()) grip()->adjust(cornerResizeKeyStep);
        if (name == decreaseAction()) grip()->adjust(-cornerResizeKeyStep);
    }

    QVariant currentValue() const override {
        return cornerResizeAccessibleValue(grip()->width(), grip()->configuration().expansion);
    }
    // Values written by a client are dropped; the size changes through the increase and decrease
    // actions.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return static_cast<double>(grip()->width()); }
    QVariant minimumValue() const override { return 48.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    CornerResizeView* grip() const { return static_cast<CornerResizeView*>(widget()); }
};

QAccessibleInterface* cornerResizeFactory(const QString& className, QObject* object) {
    // Qt offers other class names here too; null leaves those objects to the remaining factories.
    if (className != QLatin1String(CornerResizeView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<CornerResizeView*>(object);
    return view ? new CornerResizeAccessible(view) : nullptr;
}

}  // namespace

void installCornerResizeAccessible() {
    // Each grip made calls this function, but the static's initialiser installs the factory just
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(cornerResizeFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace perchlight
