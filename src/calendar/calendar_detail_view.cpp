#include "calendar/calendar_detail_view.h"

#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_time_texts.h"

namespace perchlight {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The first line of a link row.
QString linkTitle(const MeetingLink& link) {
    return link.provider ? QStringLiteral("Join ") + qt(*link.provider) : QStringLiteral("Open ") + qt(link.host());
}

// Puts a 7-point dot in the calendar's colour before a line of text.
void addCalendarDot(QLabel* line, const QColor& color) {
    QWidget* body = line->parentWidget();
    auto* row = new QWidget(body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const qreal ratio = body->devicePixelRatioF();
    QPixmap dot(QSize(7, 7) * ratio);
    dot.setDevicePixelRatio(ratio);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    painter.end();
    auto* mark = new QLabel(row);
    mark->setTextFormat(Qt::PlainText);
    mark->setPixmap(dot);
    mark->setFixedSize(7, 7);
    static_cast<QBoxLayout*>(body->layout())->replaceWidget(line, row);
    layout->addWidget(mark);
    layout->addWidget(line, 1);
}

}  // namespace

CalendarDetailView::CalendarDetailView(CalendarController& calendar, CalendarPopover content, QWidget* parent)
    : QWidget(parent), calendar_(calendar), content_(std::move(content)), scroll_(new QScrollArea(this)) {
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    connect(&calendar_, &CalendarController::changed, this, &CalendarDetailView::rebuild);
    rebuild();
}

QLabel* CalendarDetailView::addText(const QString& text, double size, bool bold, bool secondary) {
    auto* label = new QLabel(body_);
    // Never rich text: notes and titles come from other people.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setOpenExternalLinks(false);
    QFont font = label->font();
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    layout_->addWidget(label);
    return label;
}

void CalendarDetailView::addLinks(const CalendarEvent& event) {
    addText(QStringLiteral("Links from this event"), 11, true);
    if (calendar_.isResolvingLink()) addText(QStringLiteral("Checking meeting links on this computer\u2026"), 10, false, true);
    for (const MeetingLink& link : calendar_.meetingLinks(event)) {
        const QString address = qt(link.id());
        auto* button = new QPushButton(linkTitle(link) + QLatin1Char('\n') + address, body_);
        button->setToolTip(address);
        button->setEnabled(!calendar_.isOpeningLink());
        connect(button, &QPushButton::clicked, this, [this, link, id = event.id] {
            if (openMeetingLink) openMeetingLink(link, id);
        });
        layout_->addWidget(button);
    }
}

void CalendarDetailView::rebuild() {
    body_ = new QWidget;
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(18, 18, 18, 18);
    layout_->setSpacing(12);
    const auto& texts = CalendarTimeTexts::current(calendar_.currentCalendar());
    const CalendarEvent* event = content_.kind == CalendarPopover::Kind::allDay ? nullptr : calendar_.event(content_.eventID);

    switch (content_.kind) {
    case CalendarPopover::Kind::details:
        if (!event) {
            addText(QStringLiteral("This event is no longer available."), 13);
            break;
        }
        addText(qt(event->title), 13, true);
        addText(qt(texts.detailTimeText(*event)), 11);
        if (const CalendarSource* source = calendar_.source(*event)) {
            QLabel* name = addText(qt(source->title) + QStringLiteral(" \u00B7 ") + qt(source->account), 10, false, true);
            addCalendarDot(name, QColor::fromRgbF(static_cast<float>(source->red), static_cast<float>(source->green),
                                                  static_cast<float>(source->blue)));
        }
        if (!event->location.empty()) addText(qt(event->location), 11);
        if (!event->organizer.empty()) addText(QStringLiteral("Organizer: ") + qt(event->organizer), 11);
        if (!event->attendees.empty()) {
            QStringList names;
            for (const auto& name : event->attendees) names << qt(name);
            addText(QStringLiteral("Attendees: ") + names.join(QStringLiteral(", ")), 10, false, true);
        }
        if (event->timeZoneID && *event->timeZoneID != calendar_.currentCalendar().zoneID()) {
            addText(QStringLiteral("Event time zone: ") + qt(*event->timeZoneID) +
                        QStringLiteral(". Times above use this computer\u2019s time zone."),
                    10, false, true);
        }
        if (!calendar_.meetingLinks(*event).empty()) addLinks(*event);
        if (!event->notes.empty()) {
            auto* divider = new QFrame(body_);
            divider->setFrameShape(QFrame::HLine);
            layout_->addWidget(divider);
            addText(qt(event->notes), 12);
        }
        break;
    case CalendarPopover::Kind::overlaps:
        addText(QStringLiteral("Overlapping events"), 13, true);
        if (!event) break;
        for (const CalendarEvent& other : calendar_.agenda().events) {
            const auto shared = event->overlap(other);
            if (!shared) continue;
            const auto minutes = static_cast<long long>(std::ceil(shared->duration() / 60));
            auto* row = new QPushButton(qt(other.title) + QLatin1Char('\n') + qt(texts.timeRangeText(other)) +
                                            QStringLiteral("\nOverlap: ") + qt(texts.intervalText(*shared)) +
                                            QStringLiteral(" \u00B7 ") + QString::number(minutes) + QStringLiteral(" min"),
                                        body_);
            row->setFlat(true);
            connect(row, &QPushButton::clicked, this, [this, id = other.id] { calendar_.select(id, true); });
            layout_->addWidget(row);
        }
        break;
    case CalendarPopover::Kind::links:
        if (event) addLinks(*event);
        break;
    case CalendarPopover::Kind::allDay: {
        addText(QStringLiteral("All-day events"), 13, true);
        addText(qt(texts.fullDateText(content_.day)), 11);
        const Date now = calendar_.presentationDate();
        for (const CalendarEvent& allDay : calendar_.dayTimeline(content_.day).allDay) {
            auto* row = new QPushButton(qt(allDay.title) + QLatin1Char('\n') + qt(texts.dayLabel(allDay.start, now)), body_);
            row->setFlat(true);
            connect(row, &QPushButton::clicked, this, [this, id = allDay.id] {
                if (calendar_.agenda().selectedID == id) {
                    if (onSelect) onSelect(CalendarPopover::details(id));
                } else {
                    calendar_.select(id, true);
                }
            });
            layout_->addWidget(row);
        }
        break;
    }
    }
    if (const auto& error = calendar_.linkError()) {
        addText(qt(*error), 10);
        auto* label = qobject_cast<QLabel*>(layout_->itemAt(layout_->count() - 1)->widget());
        label->setStyleSheet(QStringLiteral("color: red"));
    }
    layout_->addStretch(1);
    scroll_->setWidget(body_);  // deletes the previous content
    const CalendarPopoverSize size = popoverSize();
    setFixedSize(static_cast<int>(CalendarPopoverSize::width), static_cast<int>(size.height));
    scroll_->setVerticalScrollBarPolicy(size.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

CalendarPopoverSize CalendarDetailView::popoverSize() const {
    body_->setFixedWidth(static_cast<int>(CalendarPopoverSize::width));
    const double height = layout_->totalHeightForWidth(static_cast<int>(CalendarPopoverSize::width));
    body_->setMinimumWidth(0);
    body_->setMaximumWidth(QWIDGETSIZE_MAX);
    return calendarPopoverSize(height);
}

QStringList CalendarDetailView::texts() const {
    QStringList shown;
    for (int i = 0; i < layout_->count(); ++i) {
        QWidget* widget = layout_->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(widget)) shown << label->text();
        else if (auto* button = qobject_cast<QPushButton*>(widget)) shown << button->text();
        else if (widget)  // a row: a dot and its line
            for (QLabel* part : widget->findChildren<QLabel*>())
                if (!part->text().isEmpty()) shown << part->text();
    }
    return shown;
}

}  // namespace perchlight
