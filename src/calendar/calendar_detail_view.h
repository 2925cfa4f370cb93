#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "calendar/calendar_card_texts.h"
#include "calendar/calendar_popover.h"

class QScrollArea;
class QVBoxLayout;

class QLabel;

namespace perchlight {

class CalendarController;
struct MeetingLink;

// The content of the Calendar card's popovers: an event's details, the
// events overlapping it, its meeting links, or one day's all-day events,
// read live from the controller. Invitation texts come from other people,
// so every text is plain, selectable and opens nothing; a link opens only
// through the join operation. 330 points wide, as tall as its content
// within 80 and 430 points; taller content scrolls.
class CalendarDetailView final : public QWidget {
    Q_OBJECT
public:
    CalendarDetailView(CalendarController& calendar, CalendarPopover content, QWidget* parent = nullptr);

    // The app model's join; replaces the popover's content.
    std::function<void(const MeetingLink& link, const std::string& eventID)> openMeetingLink;
    std::function<void(const CalendarPopover& popover)> onSelect;

    const CalendarPopover& content() const { return content_; }
    CalendarPopoverSize popoverSize() const;
    // The texts shown now, in order (labels and button titles).
    QStringList texts() const;

private:
    void rebuild();
    QLabel* addText(const QString& text, double size, bool bold = false, bool secondary = false);
    void addLinks(const CalendarEvent& event);

    CalendarController& calendar_;
    CalendarPopover content_;
    QScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace perchlight
