#pragma once

#include <functional>
#include <map>

#include "core/corner_app.h"

class QMenu;
class QWidget;

namespace perchlight {

class AppModel;

// What a card is built with: the model, its own app, whether the corner is
// drawn dark now, and the card's context menu (the shared corner options).
struct CornerCardContext {
    AppModel& model;
    CornerApp app;
    std::function<bool()> dark;
    std::function<void(QMenu&)> fillMenu;
    // Whether the desktop asks for less motion now; none reads as no.
    std::function<bool()> reduceMotion = nullptr;
};

// Which widget draws each card. The root view asks it for the visible card;
// a feature adds its card with one `add` call where the corner window is
// built. A card without a factory is a placeholder: its name over the
// shared backdrop. A card widget is the corner square's size (224 or 200
// points), lays itself out for the corner and shape in use and follows the
// model's changes itself.
class CornerCardRegistry {
public:
    using Factory = std::function<QWidget*(const CornerCardContext& context, QWidget* parent)>;

    // The cards this build has, placeholders for the rest.
    static CornerCardRegistry standard();

    void add(CornerApp app, Factory factory) { factories_[app] = std::move(factory); }
    bool has(CornerApp app) const { return factories_.count(app) != 0; }
    QWidget* make(const CornerCardContext& context, QWidget* parent) const;

private:
    std::map<CornerApp, Factory> factories_;
};

}  // namespace perchlight
