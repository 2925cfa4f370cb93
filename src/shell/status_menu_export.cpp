/*
 * Turns the live QMenu into a tree of D-Bus menu nodes and carries clicks back to it. The layout
 * walk gives each action a number and notes which action that number now stands for; activate
 * looks the number up in that note. The key-to-number table outlives menu rebuilds, while the
 * number-to-action table is filled anew by each walk.
 */
#include "shell/status_menu_export.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "shell/status_menu.h"

namespace perchlight {

namespace {

// Key names as tray hosts read them: "Control" and "Super" where Qt says
// "Ctrl" and "Meta".
QStringList statusMenuShortcutKeys(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return {};
    const QString text = QKeySequence(sequence[0]).toString(QKeySequence::PortableText);
    QStringList keys;
    qsizetype start = 0;
    // "+" parts the keys, and is itself a key when it comes last ("Ctrl++").
    while (start < text.size()) {
        // The search starts one past the key's first character, so a "+" standing there is taken
        // as a key. "Ctrl++" gives "Ctrl" from 0 to 4, then "+" from 5 to 6.
        qsizetype plus = text.indexOf(QLatin1Char('+'), start + 1);
        if (plus < 0) plus = text.size();
        QString key = text.mid(start, plus - start);
        if (key == QLatin1String("Ctrl")) key = QStringLiteral("Control");
        else if (key == QLatin1String("Meta")) key = QStringLiteral("Super");
        keys.push_back(key);
        start = plus + 1;
    }
    return keys;
}

}  // namespace

DBusMenuNode StatusMenuExport::layout() {
    DBusMenuNode root;
    if (!menu_) return root;
    // Numbers from an earlier layout whose entries are gone must not reach an action any more;
    // idOf fills the table again during the walk.
    actions_.clear();
    for (QAction* action : menu_->actions()) root.children.push_back(nodeOf(action));
    return root;
}

int StatusMenuExport::idOf(QAction* action) {
    QString key = action->property(statusMenuEntryKeyProperty).toString();
    if (key.isEmpty()) key = QStringLiteral("unnamed/") + QString::number(reinterpret_cast<quintptr>(action));
    auto found = ids_.find(key);
    if (found == ids_.end()) found = ids_.insert(key, nextId_++);
    actions_.insert(*found, action);
    return *found;
}

DBusMenuNode StatusMenuExport::nodeOf(QAction* action) {
    DBusMenuNode node;
    node.id = idOf(action);
    node.separator = action->isSeparator();
    if (node.separator) return node;
    node.label = action->text();
    node.enabled = action->isEnabled();
    node.checkable = action->isCheckable();
    node.checked = action->isChecked();
    node.shortcut = statusMenuShortcutKeys(action->shortcut());
    if (QMenu* submenu = action->menu()) {
        for (QAction* child : submenu->actions()) node.children.push_back(nodeOf(child));
    }
    return node;
}

void StatusMenuExport::activate(int id) {
    QAction* action = actions_.value(id);
    // An unknown id yields a null pointer, and so does an action deleted since the layout, because
    // the table holds QPointers. The holder of a submenu has nothing to trigger.
    if (!action || !action->isEnabled() || action->isSeparator() || action->menu()) return;
    action->trigger();
}

}  // namespace perchlight
