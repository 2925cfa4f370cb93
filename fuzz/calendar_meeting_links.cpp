// The meeting-link scanner over an event's free text: the location and the
// notes from the fuzzer's bytes (cut at the first NUL), the first also taken
// as the event's own URL, and every link found checked and named.
#include <QUrl>

#include "calendar/meeting_link_detector.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const auto [location, notes] = fuzz::twoTexts(data, size);
    const QString text = QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()));
    for (const FoundURL& found : MeetingLinkDetector::scan(text)) {
        if (found.start < 0 || found.end < found.start || found.end > text.size()) __builtin_trap();
        MeetingLinkDetector::safeWebURL(found.url);
        MeetingLinkDetector::provider(found.url);
    }

    CalendarEvent event;
    event.location = std::string(location);
    event.notes = std::string(notes);
    event.url = QUrl(text);
    if (MeetingLinkDetector::links(event).size() > MeetingLinkDetector::maximumLinks) __builtin_trap();
    return 0;
}
