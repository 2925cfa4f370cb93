#pragma once

#include <QRect>
#include <QString>

class QPoint;
class QWidget;

namespace perchlight {

// Text from outside the app (names, titles, addresses, tool output) shown
// exactly as it is. Qt reads a tooltip that looks like HTML as markup and a
// button's "&" as the mark of an Alt shortcut; these give both literally.

// A tooltip that shows `text` character for character: text Qt would take as
// markup is escaped and marked as rich, and so is a long text, so that it
// wraps at a readable width (a long address gets invisible places to break);
// anything else is left as it is.
QString literalToolTip(const QString& text);
void setLiteralToolTip(QWidget* widget, const QString& text);
// Shows `text` at once as a tooltip, literally as above: for a widget that
// answers its tooltip event itself, per drawn area.
void showLiteralToolTip(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& area = {});

// A button or menu label with every "&" doubled, so none marks a shortcut.
QString literalButtonText(QString text);

}  // namespace perchlight
