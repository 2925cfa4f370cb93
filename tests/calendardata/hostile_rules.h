#pragma once

// Repeat rules that never match or would run long, each in a calendar file
// beside an ordinary event, with how many occurrences a reader should show
// from 17 to 31 December 2026 (the rule refused: its DTSTART alone).
#include <string>
#include <vector>

namespace hostile_rules {

struct Rule {
    std::string rule;
    std::string start;  // DTSTART's value
    std::size_t inFortnight;  // occurrences from 17 to 31 December 2026
};

inline std::vector<Rule> rules() {
    std::vector<Rule> all;
    for (const char* frequency : {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"}) {
        all.push_back({std::string("FREQ=") + frequency + ";BYMONTH=2;BYMONTHDAY=30", "20261218T100000Z", 1});
        all.push_back({std::string("FREQ=") + frequency + ";BYMONTH=4,6;BYMONTHDAY=-31", "20261218T100000Z", 1});
    }
    all.push_back({"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", "20261218T100000Z", 1});
    all.push_back({"FREQ=YEARLY;BYDAY=MO;BYSETPOS=-60", "20261218T100000Z", 1});
    all.push_back({"FREQ=YEARLY;BYWEEKNO=1;BYMONTH=6", "20261218T100000Z", 1});
    all.push_back({"FREQ=YEARLY;BYYEARDAY=1;BYMONTH=7", "20261218T100000Z", 1});
    all.push_back({"FREQ=MONTHLY;BYDAY=-6FR", "20261218T100000Z", 1});
    // Valid, but its dates are months away and are stepped to day by day.
    all.push_back({"FREQ=DAILY;BYMONTH=4,6;BYMONTHDAY=-15", "20261218T100000Z", 1});
    // Long-running rather than endless: from the year 1008, and rare ones
    // that step by the second or minute.
    all.push_back({"FREQ=WEEKLY", "10081218T100000Z", 2});
    all.push_back({"FREQ=WEEKLY;COUNT=60000", "10081218T100000Z", 2});
    all.push_back({"FREQ=MINUTELY;INTERVAL=10080", "10081218T100000Z", 2});
    all.push_back({"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29", "10081218T100000Z", 0});
    all.push_back({"FREQ=SECONDLY;BYMONTH=12;BYMONTHDAY=25;BYHOUR=9;BYMINUTE=0;BYSECOND=0", "20261218T100000Z", 2});
    all.push_back({"FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=29;COUNT=3", "10081218T100000Z", 0});
    // In other calendars, where libical searches through ICU: sets it cannot
    // fill, a day by day search, and a month day the 13th month never has.
    all.push_back({"RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", "20261218T100000Z", 1});
    all.push_back({"RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=-30;BYDAY=5MO", "20261218T100000Z", 1});
    all.push_back({"RSCALE=ETHIOPIC;FREQ=DAILY;BYMONTH=13;BYMONTHDAY=7", "20261218T100000Z", 1});
    all.push_back({"RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13;BYMONTHDAY=7", "20261218T100000Z", 1});
    // Daily month days from the month's end, which libical never yields:
    // it searches on to its last year (found by the fuzzer).
    all.push_back({"FREQ=DAILY;BYMONTH=4,7;BYMONTHDAY=-31", "20261218T100000Z", 1});
    return all;
}

inline std::string calendarWith(const Rule& rule) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
           "BEGIN:VEVENT\r\nUID:hostile\r\nSUMMARY:Hostile\r\nDTSTART:" +
           rule.start + "\r\nDURATION:PT30M\r\nRRULE:" + rule.rule +
           "\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:other\r\nSUMMARY:Other\r\nDTSTART:20261220T120000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
}

}  // namespace hostile_rules
