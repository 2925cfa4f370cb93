/*
 * Exposes a tile to assistive technology: setTile() stores the texts and announces a changed
 * detail, and the accessible interface reads that detail back as its value. The factory that makes
 * this interface is registered by the first tile's constructor, so it is in place before one can
 * be requested for a tile.
 */
#include "systemstats/system_stats_tile_element.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace perchlight {

namespace {

// Reads the tile's detail as its value, which a plain widget has no way to carry.
class TileAccessible final : public QAccessibleWidget {
public:
    explicit TileAccessible(SystemStatsTileElement* tile) : QAccessibleWidget(tile, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return static_cast<SystemStatsTileElement*>(widget())->detail();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* tileAccessible(const QString& className, QObject* object) {
    // Qt offers the factory other classes too, and nullptr leaves those to other factories. The
    // name must include the namespace, as the meta-object reports it.
    if (className != QLatin1String("perchlight::SystemStatsTileElement")) return nullptr;
    auto* tile = qobject_cast<SystemStatsTileElement*>(object);
    return tile ? new TileAccessible(tile) : nullptr;
}

}  // namespace

SystemStatsTileElement::SystemStatsTileElement(QWidget* parent) : QWidget(parent) {
    // A function static runs its initialiser once, so the factory is installed a single time
    // however many tiles are made.
    static const bool installed = [] {
        QAccessible::installFactory(tileAccessible);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void SystemStatsTileElement::setTile(const QString& title, const QString& detail) {
    if (accessibleName() != title) setAccessibleName(title);
    if (detail_ == detail) return;
    detail_ = detail;
    // Sent after detail_ is stored, because a listener that reacts by asking for the value gets it
    // through detail().
    QAccessibleValueChangeEvent event(this, detail);
    QAccessible::updateAccessibility(&event);
}

}  // namespace perchlight
