#pragma once

#include <QString>
#include <QTextDocument>
#include <QToolTip>

namespace test_support {

// What a tooltip draws: Qt takes text that might be rich as HTML. The
// zero-width spaces a long tooltip gets as places to wrap draw nothing.
inline QString drawnToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().remove(QChar(0x200B));
}

// What the tooltip shown now draws; empty when none is shown.
inline QString drawnShownToolTip() { return QToolTip::isVisible() ? drawnToolTip(QToolTip::text()) : QString(); }

}  // namespace test_support
