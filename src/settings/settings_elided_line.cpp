/*
 * Paints a label's text shortened to the width it has at that moment, while the label itself keeps
 * the whole text. The shortened form is worked out on each paint and never stored, so a resize
 * leaves nothing to update.
 */
#include "settings/settings_elided_line.h"

#include <QPainter>
#include <QStyle>

#include "cards/literal_text.h"

namespace perchlight {

SettingsElidedLine::SettingsElidedLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The row's width decides, not the text's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SettingsElidedLine::setLine(const QString& text) {
    if (this->text() == text) return;
    setText(text);
    setLiteralToolTip(this, text);
}

QString SettingsElidedLine::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

// A minimum width of zero lets the row become narrower than the text; the height still follows the
// font.
QSize SettingsElidedLine::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void SettingsElidedLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

}  // namespace perchlight
