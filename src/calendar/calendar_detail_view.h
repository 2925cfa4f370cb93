#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "calendar/calendar_card_texts.h"
#include "calendar/calendar_detail_rows.h"
#include "calendar/calendar_popover.h"
#include "settings/keyed_rows.h"

class QScrollArea;
class QVBoxLayout;

namespace perchlight {

class CalendarController;
struct MeetingLink;

// The content of the Calendar card's popovers: an event's details, the
// events overlapping it, its meeting links, or one day's all-day events,
// read live from the controller. Invitation texts come from other people,
// so every text is plain, selectable and opens nothing; a link opens only
// through the join operation. 330 points wide, as tall as its content
// within 80 and 430 points; taller content scrolls. A change of the
// controller updates the rows in place, so the scroll position, a selection
// and the keyboard focus stay where the user left them.
class CalendarDetailView final : public QWidget {
    Q_OBJECT
public:
    CalendarDetailView(CalendarController& calendar, CalendarPopover content, QWidget* parent = nullptr);

    // The app model's join; replaces the popover's content.
    std::function<void(const MeetingLink& link, const std::string& eventID)> openMeetingLink;
    std::function<void(const CalendarPopover& popover)> onSelect;

    const CalendarPopover& content() const { return content_; }
    CalendarPopoverSize popoverSize() const;
    // The texts shown now, in order (texts, and a button's lines joined by line breaks).
    QStringList texts() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The widget that shows a row, by its key ("title", "notes", "link:<address>").
    QWidget* row(const std::string& key) const { return rows_.find(key); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QWidget* makeRow(const CalendarDetailRow& row);
    void updateRow(const CalendarDetailRow& row, QWidget* widget);
    void press(const std::string& key);

    CalendarController& calendar_;
    CalendarPopover content_;
    QScrollArea* scroll_;
    QWidget* body_;
    QVBoxLayout* layout_;
    KeyedRows<std::string> rows_;
    std::vector<CalendarDetailRow> shown_;
};

}  // namespace perchlight
