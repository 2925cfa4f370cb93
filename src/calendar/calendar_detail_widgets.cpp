/*
 * Two widgets for calendar popovers that take whatever width they are given and derive their
 * height from the text: a read-only text block and a button that paints its own lines. Both hint a
 * width of 1 and answer heightForWidth, so the layout sets the width and the content sets the
 * height. The button wraps and cuts its lines in one function that measuring and painting share,
 * which keeps the reserved height in step with what is drawn. Changed content calls updateGeometry
 * so the layout measures again.
 */
#include "calendar/calendar_detail_widgets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTextDocument>

#include "cards/card_style.h"
#include "cards/literal_text.h"

namespace perchlight {

CalendarDetailText::CalendarDetailText(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // Never rich text and never a link: invitations come from other people.
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The widget grows with its text, so nothing needs scrolling here. A visible bar would also
    // narrow the viewport and wrap the text differently from what heightForWidth measured.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
    // Must match the zero margin set on the copy in heightForWidth, or the measured height would
    // differ from the shown one.
    document()->setDocumentMargin(0);
}

void CalendarDetailText::setShownText(const QString& text) {
    // An empty document still counts one character, its final block separator. The early return is
    // therefore taken only while the document really holds text.
    if (text == shown_ && document()->characterCount() > 1) return;
    shown_ = text;
    setPlainText(text);
    updateGeometry();
}

int CalendarDetailText::heightForWidth(int width) const {
    // Measured on a copy: laying out the shown document again would move its selection's view.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    copy->setDocumentMargin(0);
    // QTextDocument reads a width of -1 as "do not wrap", so the width is kept at 1 or more.
    copy->setTextWidth(std::max(1, width));
    // Rounded up, so 33.2 becomes 34 and the last line is not clipped.
    return static_cast<int>(std::ceil(copy->size().height()));
}

QSize CalendarDetailText::sizeHint() const { return {1, heightForWidth(std::max(1, width()))}; }
QSize CalendarDetailText::minimumSizeHint() const { return {1, heightForWidth(std::max(1, width()))}; }

void CalendarDetailText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    document()->setTextWidth(viewport()->width());
}

CalendarDetailButton::CalendarDetailButton(Look look, QMargins padding, int spacing, QWidget* parent)
    : QPushButton(parent), look_(look), padding_(padding), spacing_(spacing) {
    setFlat(look != Look::bordered);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CalendarDetailButton::setLines(std::vector<Line> lines) {
    if (lines == lines_) return;
    lines_ = std::move(lines);
    // The text is never drawn as such: it names the button for assistive technology.
    // Invitation text: its "&" is a character, never a shortcut mark.
    setText(literalButtonText(joinedText()));
    updateGeometry();
    update();
}

QString CalendarDetailButton::joinedText() const {
    QStringList texts;
    for (const Line& line : lines_) texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

// Wraps for the width left inside the padding: a 300 wide button with 10 on either side has room
// for 280. The result has one entry per line in lines_, at the same index, which heightForWidth
// and paintEvent rely on.
std::vector<QStringList> CalendarDetailButton::drawnLines(int width) const {
    const double room = std::max(1, width - padding_.left() - padding_.right());
    std::vector<QStringList> drawn;
    for (const Line& line : lines_) {
        drawn.push_back(line.cut == Cut::middle ? middleElidedLines(line.text, line.font, room, line.maxLines)
                                                : wrapTextLines(line.text, line.font, room, line.maxLines));
    }
    return drawn;
}

// Adds the padding, the drawn rows and the gaps between lines. With padding 6 + 6, spacing 2, a
// first line of height 16 wrapped onto two rows and a second of height 14, that is 12 + 32 + 14 +
// 2 = 60.
int CalendarDetailButton::heightForWidth(int width) const {
    double height = padding_.top() + padding_.bottom();
    const std::vector<QStringList> drawn = drawnLines(width);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        height +=
            QFontMetricsF(lines_[i].font).lineSpacing() * static_cast<double>(std::max<qsizetype>(1, drawn[i].size()));
        if (i > 0) height += spacing_;
    }
    return static_cast<int>(std::ceil(height));
}

QSize CalendarDetailButton::sizeHint() const { return {1, heightForWidth(std::max(1, width()))}; }
QSize CalendarDetailButton::minimumSizeHint() const { return sizeHint(); }

void CalendarDetailButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    switch (look_) {
    case Look::bordered: style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this); break;
    case Look::tinted: {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(isDown() ? 0.1F : 0.05F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        break;
    }
    case Look::plain:
        if (isDown()) {
            QColor fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.06F);
            painter.fillRect(rect(), fill);
        }
        break;
    }
    // The tinted and plain looks do not go through the style's bevel, so they draw their keyboard
    // focus here.
    if (look_ != Look::bordered && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRect box = rect().marginsRemoved(padding_);
    double y = box.top();
    const std::vector<QStringList> drawn = drawnLines(width());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Line& line = lines_[i];
        const double lineHeight = QFontMetricsF(line.font).lineSpacing();
        painter.setFont(line.font);
        painter.setPen(palette().color(group, line.secondary ? QPalette::PlaceholderText : QPalette::ButtonText));
        for (const QString& text : drawn[i]) {
            drawTextLine(painter, QRectF(box.left(), y, box.width(), lineHeight), text, line.font, Qt::AlignLeft);
            y += lineHeight;
        }
        // A line without drawn text still moves down by one row, as heightForWidth reserves for
        // it.
        if (drawn[i].isEmpty()) y += lineHeight;
        y += spacing_;
    }
}

}  // namespace perchlight
