#pragma once

// What the tests that read files both with and without the short ways
// around libical share: zone blocks as calendar clients write them into
// every file that uses the zone, a file's physical lines for writing it
// another way, a guard that turns those ways back on however a test ends,
// and the smallest item file a folder test lays out.

#include <random>
#include <string>
#include <vector>

#include "calendardata/ical_unread_lines.h"

namespace perchlight::test {

// A to-do file with nothing but its uid, which is also its title.
inline std::string minimalTodoFile(const std::string& uid) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:" + uid + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

struct IcalShortcutsRestored {
    ~IcalShortcutsRestored() { setIcalShortcuts(true); }
};

// Google's, with libical's location line.
inline const std::string googleBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

// Outlook's, under a name only Windows knows, from 1601.
inline const std::string outlookWestEuropeZone =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Apple's all-day event with a structured location, a link and its own kinds of lines.
inline const std::string appleAllDayEvent =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Apple Inc.//macOS 14.0//EN\r\nCALSCALE:GREGORIAN\r\nBEGIN:VEVENT\r\n"
    "CREATED:20260310T101010Z\r\nUID:7F3A-11\r\nDTEND;VALUE=DATE:20260327\r\nTRANSP:TRANSPARENT\r\n"
    "X-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC\r\nSUMMARY:Conference\r\nLAST-MODIFIED:20260310T101010Z\r\n"
    "DTSTAMP:20260310T101010Z\r\nDTSTART;VALUE=DATE:20260325\r\nSEQUENCE:0\r\nURL;VALUE=URI:https://conf.example.org/\r\n"
    "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-ADDRESS=\"Main St 1, Town\";X-APPLE-RADIUS=70;X-TITLE=\"Hall: A\":\r\n"
    " geo:52.5,13.4\r\nLOCATION:Hall A\\nMain St 1\r\nCLASS:PUBLIC\r\nPRIORITY:5\r\nCATEGORIES:Travel,Work\r\n"
    "ATTACH;FMTTYPE=application/pdf:https://conf.example.org/agenda.pdf\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// The file's lines as written, each with its line ending.
inline std::vector<std::string> icalPhysicalLines(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        std::size_t end = file.find('\n', at);
        end = end == std::string::npos ? file.size() : end + 1;
        lines.push_back(file.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The file with one to three bytes changed, put in or taken out at random
// places, from `alphabet`.
inline std::string icalRandomlyEdited(std::string file, std::mt19937& random, const std::string& alphabet) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !file.empty(); ++e) {
        const std::size_t at = random() % file.size();
        switch (random() % 3) {
        case 0: file[at] = alphabet[random() % alphabet.size()]; break;
        case 1: file.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        default: file.erase(at, 1);
        }
    }
    return file;
}

}  // namespace perchlight::test
