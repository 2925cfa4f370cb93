/*
 * Shows one calendar popover as a scrolling column of widgets that follows the controller. Each
 * changed() signal runs refresh(), which computes the rows anew, lets rows_ match widgets to them
 * by key through makeRow and updateRow, keeps the list in shown_ and fits the popover's size. A
 * click travels back as a key to press(), which finds the row in shown_ and acts on the controller
 * or calls a callback. makeRow and updateRow must agree on the widget for each kind, because
 * updateRow casts without checking.
 */
#include "calendar/calendar_detail_view.h"
#include "platform/qt_text.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_detail_widgets.h"
#include "cards/literal_text.h"
#include "settings/settings_symbol.h"

namespace perchlight {

namespace {

using Kind = CalendarDetailRow::Kind;
using Style = CalendarDetailRow::Style;
using Line = CalendarDetailButton::Line;

// The weight is set even when the caller gives none, so a bold base font comes back as normal.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont styleFont(const QFont& base, Style style) {
    switch (style) {
    case Style::headline: return sized(base, 13, QFont::DemiBold);
    case Style::body: return sized(base, 13);
    case Style::notes: return sized(base, 12);
    case Style::subheadline: return sized(base, 11);
    case Style::sectionTitle: return sized(base, 11, QFont::DemiBold);
    case Style::caption:
    case Style::secondaryCaption:
    case Style::error: return sized(base, 10);
    }
    return base;
}

// Applies a text style, its colour taken from the view's palette now.
void applyStyle(CalendarDetailText* text, Style style, const QFont& base, const QPalette& palette) {
    const QFont font = styleFont(base, style);
    // Font and palette are set only when they differ, because setting them makes Qt update the
    // widget and this runs for each text row on every change of the controller.
    if (text->font() != font) text->setFont(font);
    QPalette own = palette;
    QColor color = palette.color(QPalette::WindowText);
    if (style == Style::secondaryCaption) color = palette.color(QPalette::PlaceholderText);
    if (style == Style::error) color = QColor(Qt::red);
    own.setColor(QPalette::Text, color);
    if (text->palette() != own) text->setPalette(own);
}

// The pixmap is sized in device pixels and drawn in logical ones: at a ratio of 2 it holds 14 by
// 14 pixels, while the painter still works in a 7 by 7 square.
QPixmap calendarDot(const QColor& color, qreal ratio) {
    QPixmap dot(QSize(7, 7) * ratio);
    dot.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so the corners around the circle must be cleared first.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    return dot;
}

}  // namespace

CalendarDetailView::CalendarDetailView(CalendarController& calendar, CalendarPopover content, QWidget* parent)
    : QWidget(parent),
      calendar_(calendar),
      content_(std::move(content)),
      scroll_(new QScrollArea(this)),
      body_(new QWidget),
      layout_(new QVBoxLayout(body_)),
      rows_(layout_) {
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    layout_->setContentsMargins(18, 18, 18, 18);
    layout_->setSpacing(12);
    layout_->addStretch(1);
    // The scroll area takes ownership of body_, which was created without a parent. The layout has
    // to be on body_ before this call, or the content would not show.
    scroll_->setWidget(body_);
    // With this view as the receiver, Qt drops the connection when the view is destroyed.
    connect(&calendar_, &CalendarController::changed, this, &CalendarDetailView::refresh);
    // The signal tells only of later changes, so the first rows are filled in here.
    refresh();
}

void CalendarDetailView::refresh() {
    std::vector<CalendarDetailRow> rows = calendarDetailRows(calendar_, content_);
    std::vector<std::string> keys;
    for (const CalendarDetailRow& row : rows) keys.push_back(row.key);
    // The result is dereferenced without a check, so only keys taken from these rows may be asked
    // for. If two rows shared a key, the first would answer for both, which is why
    // calendarDetailRows has to keep keys distinct.
    const auto byKey = [&rows](const std::string& key) -> const CalendarDetailRow& {
        return *std::find_if(rows.begin(), rows.end(), [&key](const CalendarDetailRow& row) { return row.key == key; });
    };
    rows_.sync(
        keys, [&](const std::string& key) { return makeRow(byKey(key)); },
        [&](const std::string& key, QWidget* widget) { updateRow(byKey(key), widget); });
    // Moved only after the sync, whose callbacks still look rows up in the local list. From here
    // on press() and changeEvent() work from this copy.
    shown_ = std::move(rows);
    // Measured after the sync, so that the height counts the rows just added, changed or removed.
    const CalendarPopoverSize size = popoverSize();
    setFixedSize(static_cast<int>(CalendarPopoverSize::width), static_cast<int>(size.height));
    scroll_->setVerticalScrollBarPolicy(size.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Builds only the frame of a row: its texts, fonts, colours and enabled state are left to
// updateRow. A new kind needs a case in both.
QWidget* CalendarDetailView::makeRow(const CalendarDetailRow& row) {
    switch (row.kind) {
    case Kind::text: return new CalendarDetailText(body_);
    case Kind::calendar: {
        auto* line = new QWidget(body_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* mark = new QLabel(line);
        mark->setTextFormat(Qt::PlainText);
        mark->setFixedSize(7, 7);
        // updateRow finds the dot by this name and uses it without a null check, so both places
        // must change together.
        mark->setObjectName(QStringLiteral("calendarDot"));
        layout->addWidget(mark, 0, Qt::AlignVCenter);
        layout->addWidget(new CalendarDetailText(line), 1);
        return line;
    }
    case Kind::location: {
        auto* line = new QWidget(body_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new SettingsSymbol("mappin.and.ellipse", 12, SettingsColor::primaryText, line), 0,
                          Qt::AlignTop);
        layout->addWidget(new CalendarDetailText(line), 1);
        return line;
    }
    case Kind::divider: {
        auto* divider = new QFrame(body_);
        divider->setFrameShape(QFrame::HLine);
        return divider;
    }
    case Kind::link:
    case Kind::overlap:
    case Kind::allDay: {
        CalendarDetailButton* button = nullptr;
        if (row.kind == Kind::link) {
            button = new CalendarDetailButton(CalendarDetailButton::Look::bordered, QMargins(10, 6, 10, 6), 3, body_);
        } else if (row.kind == Kind::overlap) {
            button = new CalendarDetailButton(CalendarDetailButton::Look::tinted, QMargins(10, 10, 10, 10), 5, body_);
        } else {
            button = new CalendarDetailButton(CalendarDetailButton::Look::plain, QMargins(0, 5, 0, 5), 3, body_);
        }
        // The click captures a copy of the key, not the row, since the row's list is replaced at
        // each refresh. A button that lives through several refreshes thus acts on the row's
        // latest content.
        connect(button, &QPushButton::clicked, this, [this, key = row.key] { press(key); });
        return button;
    }
    }
    return new QWidget(body_);
}

void CalendarDetailView::updateRow(const CalendarDetailRow& row, QWidget* widget) {
    const QFont base = font();
    switch (row.kind) {
    case Kind::text: {
        auto* text = static_cast<CalendarDetailText*>(widget);
        applyStyle(text, row.style, base, palette());
        text->setShownText(qt(row.lines.front()));
        break;
    }
    case Kind::calendar: {
        auto* text = widget->findChild<CalendarDetailText*>();
        applyStyle(text, row.style, base, palette());
        text->setShownText(qt(row.lines.front()));
        auto* mark = widget->findChild<QLabel*>(QStringLiteral("calendarDot"));
        const QColor color =
            QColor::fromRgbF(static_cast<float>(row.red), static_cast<float>(row.green), static_cast<float>(row.blue));
        // The colour last painted is kept as a property on the mark. A new mark has none, which
        // reads as an invalid colour and differs from any real one, so the first update paints the
        // dot and later ones only when the calendar's colour changes.
        if (mark->property("color").value<QColor>() != color) {
            mark->setProperty("color", color);
            mark->setPixmap(calendarDot(color, devicePixelRatioF()));
        }
        break;
    }
    case Kind::location: {
        auto* text = widget->findChild<CalendarDetailText*>();
        applyStyle(text, row.style, base, palette());
        text->setShownText(qt(row.lines.front()));
        break;
    }
    case Kind::divider: break;
    case Kind::link:
    case Kind::overlap:
    case Kind::allDay: {
        auto* button = static_cast<CalendarDetailButton*>(widget);
        // The fixed indexes below rely on calendarDetailRows giving two lines to a link or all-day
        // row and three to an overlap row.
        std::vector<Line> lines;
        if (row.kind == Kind::link) {
            lines = {{qt(row.lines[0]), sized(base, 13), false, 1, CalendarDetailButton::Cut::end},
                     {qt(row.lines[1]), sized(base, 10), true, 2, CalendarDetailButton::Cut::middle}};
            // The address as the invitation wrote it.
            setLiteralToolTip(button, qt(row.link ? row.link->shownAddress() : row.lines[1]));
        } else if (row.kind == Kind::overlap) {
            lines = {{qt(row.lines[0]), sized(base, 13, QFont::Medium), false, 2, CalendarDetailButton::Cut::end},
                     {qt(row.lines[1]), sized(base, 10), false, 1, CalendarDetailButton::Cut::end},
                     {qt(row.lines[2]), sized(base, 10), true, 1, CalendarDetailButton::Cut::end}};
        } else {
            lines = {{qt(row.lines[0]), sized(base, 13), false, 2, CalendarDetailButton::Cut::end},
                     {qt(row.lines[1]), sized(base, 10), true, 1, CalendarDetailButton::Cut::end}};
        }
        button->setLines(std::move(lines));
        button->setEnabled(row.enabled);
        break;
    }
    }
}

void CalendarDetailView::press(const std::string& key) {
    const auto found =
        std::find_if(shown_.begin(), shown_.end(), [&key](const CalendarDetailRow& row) { return row.key == key; });
    // A click whose row has since gone is ignored.
    if (found == shown_.end()) return;
    const CalendarDetailRow row = *found;  // the press may refresh the rows
    switch (row.kind) {
    case Kind::link:
        if (openMeetingLink && row.link) openMeetingLink(*row.link, row.eventID);
        break;
    case Kind::overlap: calendar_.select(row.eventID, true); break;
    case Kind::allDay:
        // The first press on an all-day event selects it; a press on the one already selected asks
        // for its details popover.
        if (calendar_.agenda().selectedID == row.eventID) {
            if (onSelect) onSelect(CalendarPopover::details(row.eventID));
        } else {
            calendar_.select(row.eventID, true);
        }
        break;
    default: break;
    }
}

// applyStyle gives each text a palette of its own, so a new palette on the view does not recolour
// them by itself. The rows last shown are applied again without asking the controller for new
// ones.
void CalendarDetailView::changeEvent(QEvent* event) {
    // The window's appearance changed: the texts take their colours again.
    if (event->type() == QEvent::PaletteChange)
        for (const CalendarDetailRow& row : shown_)
            if (QWidget* widget = rows_.find(row.key)) updateRow(row, widget);
    QWidget::changeEvent(event);
}

// Wrapped text needs more height in a narrower column, so the height is asked for at the popover's
// fixed width when the layout supports that, and taken from the size hint otherwise.
// calendarPopoverSize then settles the final height and whether the content scrolls.
CalendarPopoverSize CalendarDetailView::popoverSize() const {
    const int width = static_cast<int>(CalendarPopoverSize::width);
    const double height =
        layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width) : layout_->totalSizeHint().height();
    return calendarPopoverSize(height);
}

// Lists what is shown in row order. Calendar and location rows are plain widgets around a text, so
// their text is found as a child; a divider has none and adds nothing.
QStringList CalendarDetailView::texts() const {
    QStringList shown;
    for (QWidget* widget : rows_.rows()) {
        if (auto* text = qobject_cast<CalendarDetailText*>(widget)) {
            shown << text->shownText();
        } else if (auto* button = qobject_cast<CalendarDetailButton*>(widget)) {
            shown << button->joinedText();
        } else if (auto* line = widget->findChild<CalendarDetailText*>()) {
            shown << line->shownText();
        }
    }
    return shown;
}

}  // namespace perchlight
