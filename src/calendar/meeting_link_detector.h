#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QUrl>

#include "calendar/meeting_link.h"
#include "calendardata/calendar_records.h"

namespace perchlight {

// A web link found in free text, with where it sits in that text.
struct FoundURL {
    QUrl url;
    qsizetype start = 0;  // UTF-16 offsets into the scanned text
    qsizetype end = 0;
};

// Finds the web links of an event and names the meeting service behind them.
// Pure: callable from any thread.
struct MeetingLinkDetector {
    static constexpr std::size_t maximumLinks = 12;
    static constexpr qsizetype maximumURLLength = 8192;
    static constexpr qsizetype scannedCharacters = 65536;
    static constexpr qsizetype contextCharacters = 240;

    // http or https in any case, a host, no user or password, at most 8,192
    // characters and no control or format character, neither in the encoded
    // text nor in the text as given.
    static bool safeWebURL(const QUrl& url);

    // "Meet", "Zoom", "Teams", "Webex" or none (also for the support, cancel
    // and similar pages of those services).
    static std::optional<std::string> provider(const QUrl& url);

    // Every http(s):// link and bare www. address of `text`, in order. A
    // match ends at white space, a control or format character, or <>";
    // trailing sentence punctuation and unbalanced closing brackets are left
    // out. Text that strict URL parsing refuses is skipped.
    static std::vector<FoundURL> scan(const QString& text);

    // At most 12 links: those with a provider first, then the others, each
    // in the order found (event URL, location, notes); repeats are dropped.
    static std::vector<MeetingLink> links(const CalendarEvent& event);
};

}  // namespace perchlight
