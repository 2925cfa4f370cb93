#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "calendardata/calendar_records.h"

namespace perchlight {

// One web link of an event that may join its meeting.
struct MeetingLink {
    QUrl url;
    std::optional<std::string> provider;  // "Meet", "Zoom", "Teams", "Webex"
    std::string source;  // "Event URL", "Location" or "Notes"
    std::string context;  // up to 240 characters around the link
    // The address as the event wrote it (its case of "%3a", its raw "{"),
    // shown in its tooltip; not part of the link's identity.
    std::string written;

    // The fully encoded absolute text: the identity in lists and popovers.
    std::string id() const;
    // `written`, else the identity.
    std::string shownAddress() const { return written.empty() ? id() : written; }
    // The host, or "Link" without one.
    std::string host() const;
    // The provider, else the host: the label the card shows.
    std::string title() const;

    friend bool operator==(const MeetingLink& a, const MeetingLink& b) {
        return a.url == b.url && a.provider == b.provider && a.source == b.source && a.context == b.context;
    }
};

// What one link choice is made from, and the key that keeps it: the first
// 256 characters of the title and the event's links.
struct MeetingLinkContext {
    std::string title;
    std::vector<MeetingLink> links;

    static MeetingLinkContext make(const CalendarEvent& event);
    friend bool operator==(const MeetingLinkContext&, const MeetingLinkContext&) = default;
};

}  // namespace perchlight
