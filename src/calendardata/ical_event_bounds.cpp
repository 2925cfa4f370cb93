#include "calendardata/ical_event_bounds.h"

#include <algorithm>

#include "calendardata/day_calendar.h"

namespace perchlight {

namespace {

char boundsUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare without case, as the parser compares them.
bool boundsNameIs(std::string_view text, std::string_view upperName) {
    if (text.size() != upperName.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (boundsUpper(text[i]) != upperName[i]) return false;
    return true;
}

bool boundsIsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool boundsIsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of `count` digits at `at`; none if any is not a digit.
std::optional<int> boundsDigits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!boundsIsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

struct BoundsTime {
    long long wallSeconds = 0;
    bool isDate = false;
    bool isUtc = false;
};

// "20260323" or "20260323T090000" with an optional "Z"; a day that does not
// exist, or anything more, tells nothing.
std::optional<BoundsTime> boundsTimeOf(std::string_view value) {
    if (value.size() != 8 && value.size() != 15 && value.size() != 16) return std::nullopt;
    const auto year = boundsDigits(value, 0, 4);
    const auto month = boundsDigits(value, 4, 2);
    const auto day = boundsDigits(value, 6, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    static constexpr int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (*day > monthDays[*month - 1] || (*month == 2 && *day == 29 && !leap)) return std::nullopt;
    BoundsTime time;
    time.wallSeconds = daysFromCivil(CivilDay{*year, *month, *day}) * 86400;
    if (value.size() == 8) {
        time.isDate = true;
        return time;
    }
    if (value[8] != 'T') return std::nullopt;
    const auto hour = boundsDigits(value, 9, 2);
    const auto minute = boundsDigits(value, 11, 2);
    const auto second = boundsDigits(value, 13, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    if (value.size() == 16) {
        if (value[15] != 'Z') return std::nullopt;
        time.isUtc = true;
    }
    time.wallSeconds += *hour * 3600 + *minute * 60 + *second;
    return time;
}

// "P2D", "PT1H30M", "P1W", "+P1DT12H": seconds; a sign, or anything less
// plain, tells nothing.
std::optional<long long> boundsDurationOf(std::string_view value) {
    if (!value.empty() && value[0] == '+') value.remove_prefix(1);
    if (value.size() < 3 || value[0] != 'P') return std::nullopt;
    std::size_t at = 1;
    const auto number = [&]() -> std::optional<long long> {
        const std::size_t first = at;
        long long n = 0;
        while (at < value.size() && boundsIsDigit(value[at]) && at - first < 9) n = n * 10 + (value[at++] - '0');
        if (at == first || (at < value.size() && boundsIsDigit(value[at]))) return std::nullopt;
        return n;
    };
    long long seconds = 0;
    bool any = false;
    // Each unit once, in order: W alone, or D then T with H, M, S.
    static constexpr struct {
        char unit;
        long long seconds;
        bool timePart;
    } units[] = {{'W', 7 * 86400, false}, {'D', 86400, false}, {'H', 3600, true}, {'M', 60, true}, {'S', 1, true}};
    std::size_t nextUnit = 0;
    bool inTime = false;
    while (at < value.size()) {
        if (value[at] == 'T') {
            if (inTime || nextUnit == 1) return std::nullopt;  // a second T, or a T after weeks
            inTime = true;
            nextUnit = std::max<std::size_t>(nextUnit, 2);
            ++at;
            if (at == value.size()) return std::nullopt;
            continue;
        }
        const auto n = number();
        if (!n || at == value.size()) return std::nullopt;
        const char unit = value[at++];
        std::size_t found = nextUnit;
        while (found < std::size(units) && units[found].unit != unit) ++found;
        if (found == std::size(units) || units[found].timePart != inTime) return std::nullopt;
        if (units[found].unit == 'W') {
            if (at != value.size()) return std::nullopt;
            nextUnit = 1;  // nothing may follow weeks
        } else {
            nextUnit = found + 1;
        }
        seconds += *n * units[found].seconds;
        any = true;
    }
    if (!any) return std::nullopt;
    return seconds;
}

// "+0100", "-0430", "+053000": a zone offset under a day, else nothing.
bool boundsIsPlainOffset(std::string_view value) {
    if (value.size() != 5 && value.size() != 7) return false;
    if (value[0] != '+' && value[0] != '-') return false;
    const auto hours = boundsDigits(value, 1, 2);
    const auto minutes = boundsDigits(value, 3, 2);
    const auto seconds = value.size() == 7 ? boundsDigits(value, 5, 2) : std::optional<int>(0);
    return hours && minutes && seconds && *hours <= 23 && *minutes <= 59 && *seconds <= 59;
}

// Where the value starts: one past the first colon outside quotes.
std::optional<std::size_t> boundsValueStart(std::string_view line, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i + 1;
    }
    return std::nullopt;
}

}  // namespace

bool icalEventsCertainlyOutside(const IcalEventBounds& bounds, Date from, Date to) {
    const double slack = static_cast<double>(icalEventBoundsSlackSeconds);
    return static_cast<double>(bounds.latestEnd) + slack < from.unixSeconds() ||
           static_cast<double>(bounds.earliestStart) - slack >= to.unixSeconds();
}

void IcalEventBoundsScan::contentLine(IcalLineReader& line) {
    if (failed_) return;
    // The parser takes a carriage return out of a line where it stands.
    if (line.hasStrayCarriageReturn()) {
        failed_ = true;
        return;
    }
    // Read from its first physical line: a fold where it matters tells nothing.
    logicalLine(line.first().content);
    if (line.isFolded() && fragile_) failed_ = true;
}

void IcalEventBoundsScan::logicalLine(std::string_view line) {
    fragile_ = true;  // unless the line's name is whole and of no concern below
    if (line.empty()) return;
    if (closed_) {
        failed_ = true;  // anything after the root
        return;
    }
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && boundsIsNameCharacter(line[nameEnd])) ++nameEnd;
    if (nameEnd == 0 || nameEnd == line.size() || (line[nameEnd] != ':' && line[nameEnd] != ';')) {
        failed_ = true;
        return;
    }
    const std::string_view name = line.substr(0, nameEnd);
    // Most lines are of no concern: only these letters begin a name read below.
    switch (boundsUpper(line[0])) {
    case 'B':
    case 'D':
    case 'E':
    case 'R':
    case 'T': break;
    default:
        if (open_.empty()) failed_ = true;  // a property before the root
        fragile_ = false;
        return;
    }
    const bool begins = boundsNameIs(name, "BEGIN");
    if (begins || boundsNameIs(name, "END")) {
        if (line[nameEnd] != ':') {
            failed_ = true;
            return;
        }
        const std::string_view kind = line.substr(nameEnd + 1);
        if (!begins) {
            static constexpr std::string_view names[] = {"VCALENDAR", "VEVENT", "VTODO", "VTIMEZONE", "", "VALARM"};
            if (open_.empty()) {
                failed_ = true;
                return;
            }
            const Kind top = open_.back();
            const bool matches = top == Kind::observance
                                     ? boundsNameIs(kind, "STANDARD") || boundsNameIs(kind, "DAYLIGHT")
                                     : boundsNameIs(kind, names[static_cast<int>(top)]);
            if (!matches) {
                failed_ = true;
                return;
            }
            if (top == Kind::event) endEvent();
            open_.pop_back();
            closed_ = open_.empty();
            return;
        }
        const std::optional<Kind> parent = open_.empty() ? std::nullopt : std::optional<Kind>(open_.back());
        std::optional<Kind> kindBegun;
        if (!parent && boundsNameIs(kind, "VCALENDAR")) kindBegun = Kind::calendar;
        else if (parent == Kind::calendar && boundsNameIs(kind, "VEVENT")) kindBegun = Kind::event;
        else if (parent == Kind::calendar && boundsNameIs(kind, "VTODO")) kindBegun = Kind::todo;
        else if (parent == Kind::calendar && boundsNameIs(kind, "VTIMEZONE")) kindBegun = Kind::timezone;
        else if (parent == Kind::timezone && (boundsNameIs(kind, "STANDARD") || boundsNameIs(kind, "DAYLIGHT")))
            kindBegun = Kind::observance;
        else if ((parent == Kind::event || parent == Kind::todo) && boundsNameIs(kind, "VALARM"))
            kindBegun = Kind::alarm;
        if (!kindBegun) {
            failed_ = true;
            return;
        }
        if (*kindBegun == Kind::event) {
            start_.reset();
            end_.reset();
            duration_.reset();
            startIsDate_ = false;
        }
        open_.push_back(*kindBegun);
        return;
    }
    if (open_.empty()) {
        failed_ = true;  // a property before the root
        return;
    }
    if (open_.back() == Kind::event) {
        eventLine(name, line, nameEnd);
        return;
    }
    if (open_.back() == Kind::observance && (boundsNameIs(name, "TZOFFSETFROM") || boundsNameIs(name, "TZOFFSETTO"))) {
        if (line[nameEnd] != ':' || !boundsIsPlainOffset(line.substr(nameEnd + 1))) failed_ = true;
        return;
    }
    fragile_ = false;
}

void IcalEventBoundsScan::eventLine(std::string_view name, std::string_view line, std::size_t nameEnd) {
    const bool isStart = boundsNameIs(name, "DTSTART");
    const bool isEnd = boundsNameIs(name, "DTEND");
    if (boundsNameIs(name, "DURATION")) {
        const auto seconds = line[nameEnd] == ':' ? boundsDurationOf(line.substr(nameEnd + 1)) : std::nullopt;
        if (!seconds || duration_) failed_ = true;
        else duration_ = *seconds;
        return;
    }
    if (!isStart && !isEnd) {
        // More than one occurrence, or one that stands for another.
        if (boundsNameIs(name, "RRULE") || boundsNameIs(name, "RDATE") || boundsNameIs(name, "EXRULE") ||
            boundsNameIs(name, "RECURRENCE-ID")) {
            failed_ = true;
            return;
        }
        fragile_ = false;
        return;
    }
    const auto valueAt = boundsValueStart(line, nameEnd);
    if (!valueAt) {
        failed_ = true;
        return;
    }
    // Parameters: a zone (any: its offsets are checked where it is
    // defined, and a zone only named is a known one or the local one) and
    // the value's type.
    std::optional<bool> declaredDate;
    bool zoned = false;
    std::size_t at = nameEnd;
    while (at + 1 < *valueAt) {
        // line[at] is ';' here; the parameter runs to the next ';' or the colon, outside quotes.
        std::size_t stop = at + 1;
        bool quoted = false;
        while (stop + 1 < *valueAt && !(line[stop] == ';' && !quoted)) {
            if (line[stop] == '"') quoted = !quoted;
            ++stop;
        }
        const std::string_view parameter = line.substr(at + 1, stop - at - 1);
        const std::size_t equals = parameter.find('=');
        const std::string_view parameterName = parameter.substr(0, equals);
        const std::string_view parameterValue =
            equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1);
        if (equals != std::string_view::npos && boundsNameIs(parameterName, "TZID") && !parameterValue.empty()) {
            zoned = true;
        } else if (equals != std::string_view::npos && boundsNameIs(parameterName, "VALUE") &&
                   (boundsNameIs(parameterValue, "DATE") || boundsNameIs(parameterValue, "DATE-TIME")) &&
                   !declaredDate) {
            declaredDate = boundsNameIs(parameterValue, "DATE");
        } else {
            failed_ = true;
            return;
        }
        at = stop;
    }
    const auto time = boundsTimeOf(line.substr(*valueAt));
    if (!time || (declaredDate && *declaredDate != time->isDate) || (zoned && time->isUtc)) {
        failed_ = true;
        return;
    }
    std::optional<long long>& slot = isStart ? start_ : end_;
    if (slot) {
        failed_ = true;
        return;
    }
    slot = time->wallSeconds;
    if (isStart) startIsDate_ = time->isDate;
}

void IcalEventBoundsScan::endEvent() {
    // Without a start the event is not shown, but tells nothing either;
    // with both an end and a duration, which one counts is the parser's.
    if (!start_ || (end_ && duration_)) {
        failed_ = true;
        return;
    }
    long long end = *start_ + (startIsDate_ ? 86400 : 0);
    if (end_) end = std::max(end, *end_);
    if (duration_) end = std::max(end, *start_ + *duration_);
    if (events_ == 0) {
        bounds_.earliestStart = *start_;
        bounds_.latestEnd = end;
    } else {
        bounds_.earliestStart = std::min(bounds_.earliestStart, *start_);
        bounds_.latestEnd = std::max(bounds_.latestEnd, end);
    }
    ++events_;
}

std::optional<IcalEventBounds> IcalEventBoundsScan::finish() const {
    if (failed_ || !closed_ || events_ == 0) return std::nullopt;
    return bounds_;
}

}  // namespace perchlight
