#include "cards/literal_text.h"

#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace perchlight {

QString literalToolTip(const QString& text) {
    // The tooltip asks the same question before it draws.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setLiteralToolTip(QWidget* widget, const QString& text) {
    const QString tip = literalToolTip(text);
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

void showLiteralToolTip(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& area) {
    QToolTip::showText(globalPos, literalToolTip(text), widget, area);
}

QString literalButtonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace perchlight
