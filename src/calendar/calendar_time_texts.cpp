#include "calendar/calendar_time_texts.h"

#include <clocale>
#include <cmath>
#include <mutex>

#include <unicode/datefmt.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace perchlight {
namespace {

using FormatPointer = std::unique_ptr<icu::DateFormat>;

UDate toUDate(Date date) { return date.unixSeconds() * 1000.0; }

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

icu::Locale icuLocale(const std::string& name) {
    // POSIX names carry a code set and a modifier ICU does not want.
    std::string base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX") base = "en_US_POSIX";
    return icu::Locale::createCanonical(base.c_str());
}

FormatPointer skeletonFormat(icu::DateTimePatternGenerator& generator, const char* skeleton, const icu::Locale& locale,
                             const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator.getBestPattern(icu::UnicodeString(skeleton), status);
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    format->setTimeZone(zone);
    return format;
}

FormatPointer styleFormat(icu::DateFormat::EStyle date, icu::DateFormat::EStyle time, const icu::Locale& locale,
                          const icu::TimeZone& zone) {
    FormatPointer format(icu::DateFormat::createDateTimeInstance(date, time, locale));
    if (format) format->setTimeZone(zone);
    return format;
}

}  // namespace

struct CalendarTimeTexts::Formatters {
    FormatPointer dayLabel;      // MMMd
    FormatPointer dayLabelWithYear;  // yMMMd
    FormatPointer compactTime;   // hour, minutes, narrow AM/PM
    FormatPointer fullDate;      // complete date, no time
    FormatPointer abbreviatedDate;
    FormatPointer abbreviatedDateTime;
    FormatPointer fullDateTime;
    FormatPointer shortTime;
    std::unique_ptr<icu::DateIntervalFormat> interval;

    static std::string format(const FormatPointer& formatter, Date date) {
        if (!formatter) return {};
        icu::UnicodeString text;
        formatter->format(toUDate(date), text);
        return utf8(text);
    }
};

CalendarTimeTexts::CalendarTimeTexts(const std::string& localeName, UserCalendar calendar)
    : calendar_(std::move(calendar)), formatters_(std::make_unique<Formatters>()) {
    const icu::Locale locale = icuLocale(localeName);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar_.zoneID())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        formatters_->dayLabel = skeletonFormat(*generator, "MMMd", locale, *zone);
        formatters_->dayLabelWithYear = skeletonFormat(*generator, "yMMMd", locale, *zone);
        formatters_->compactTime = skeletonFormat(*generator, "jmmaaaaa", locale, *zone);
    }
    using Style = icu::DateFormat::EStyle;
    formatters_->fullDate = styleFormat(Style::kFull, Style::kNone, locale, *zone);
    formatters_->abbreviatedDate = styleFormat(Style::kMedium, Style::kNone, locale, *zone);
    formatters_->abbreviatedDateTime = styleFormat(Style::kMedium, Style::kShort, locale, *zone);
    formatters_->fullDateTime = styleFormat(Style::kFull, Style::kShort, locale, *zone);
    formatters_->shortTime = styleFormat(Style::kNone, Style::kShort, locale, *zone);
    // The interval form of the locale's short time: its pattern as a skeleton.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(formatters_->shortTime.get())) {
        icu::UnicodeString pattern;
        simple->toPattern(pattern);
        status = U_ZERO_ERROR;
        const icu::UnicodeString skeleton = icu::DateTimePatternGenerator::staticGetSkeleton(pattern, status);
        formatters_->interval.reset(icu::DateIntervalFormat::createInstance(skeleton, locale, status));
        if (U_FAILURE(status)) {
            formatters_->interval.reset();
        } else {
            formatters_->interval->setTimeZone(*zone);
        }
    }
}

CalendarTimeTexts::~CalendarTimeTexts() = default;

const CalendarTimeTexts& CalendarTimeTexts::current() { return current(UserCalendar::current()); }

const CalendarTimeTexts& CalendarTimeTexts::current(const UserCalendar& calendar) {
    static std::unique_ptr<CalendarTimeTexts> cached;
    const char* locale = std::setlocale(LC_TIME, nullptr);
    std::string localeName = locale ? locale : "";
    if (localeName.empty() || localeName == "C") {
        // Qt sets the locale from the environment; fall back to the variables.
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value && *value) {
                localeName = value;
                break;
            }
        }
    }
    static std::string cachedLocale;
    if (!cached || cachedLocale != localeName || !(cached->calendar() == calendar)) {
        cached = std::make_unique<CalendarTimeTexts>(localeName, calendar);
        cachedLocale = localeName;
    }
    return *cached;
}

std::string CalendarTimeTexts::dayLabel(Date date, Date now) const {
    const int days = calendar_.daysBetween(now, date);
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    return monthDayText(date);
}

std::string CalendarTimeTexts::fullDateText(Date date) const { return Formatters::format(formatters_->fullDate, date); }

std::string CalendarTimeTexts::monthDayText(Date date) const { return Formatters::format(formatters_->dayLabel, date); }

std::string CalendarTimeTexts::relativeTimeText(const CalendarEvent& event, Date now) const {
    if (event.isAllDay) return "All day";
    if (event.end <= now) return "Ended";
    const bool upcoming = event.start > now;
    const Date target = upcoming ? event.start : event.end;
    const long long minutes = static_cast<long long>(std::ceil(target.since(now) / 60.0));
    if (upcoming && minutes >= 1440) return dayLabel(event.start, now);
    const long long n = std::max(minutes, 1LL);
    const std::string duration = n < 60 ? std::to_string(n) + " min"
                                        : std::to_string(n / 60) + "h " + std::to_string(n % 60) + "m";
    return (upcoming ? "In " : "Ends in ") + duration;
}

std::string CalendarTimeTexts::intervalText(const DateInterval& interval) const {
    if (!formatters_->interval) return {};
    icu::DateInterval span(toUDate(interval.start), toUDate(interval.end));
    icu::UnicodeString text;
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    formatters_->interval->format(&span, text, position, status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

std::string CalendarTimeTexts::timeRangeText(const CalendarEvent& event) const {
    if (event.isAllDay) return "All day";
    const int days = calendar_.daysBetween(event.start, event.end);
    if (days <= 0) return intervalText({event.start, event.end});
    return Formatters::format(formatters_->compactTime, event.start) + "\u2013" +
           Formatters::format(formatters_->compactTime, event.end) + " +" + std::to_string(days) + "d";
}

std::string CalendarTimeTexts::dayRangeText(const CalendarEvent& event) const {
    const Date lastDay = event.end.adding(-1);
    const std::string first = Formatters::format(formatters_->dayLabel, event.start);
    if (calendar_.isSameDay(event.start, lastDay)) return first;
    return first + " \u2013 " + Formatters::format(formatters_->dayLabel, lastDay);
}

std::string CalendarTimeTexts::detailTimeText(const CalendarEvent& event) const {
    const auto& f = *formatters_;
    if (event.isAllDay) {
        const Date lastDay = event.end.adding(-1);
        const std::string days = calendar_.isSameDay(event.start, lastDay)
                                     ? Formatters::format(f.fullDate, event.start)
                                     : Formatters::format(f.abbreviatedDate, event.start) + " \u2013 " +
                                           Formatters::format(f.abbreviatedDate, lastDay);
        return days + " \u00B7 All day";
    }
    const bool sameDay = calendar_.isSameDay(event.start, event.end);
    return Formatters::format(f.abbreviatedDateTime, event.start) + " \u2013 " +
           Formatters::format(sameDay ? f.shortTime : f.abbreviatedDateTime, event.end);
}

std::string CalendarTimeTexts::monthDayYearText(Date date) const {
    return Formatters::format(formatters_->dayLabelWithYear, date);
}

std::string CalendarTimeTexts::abbreviatedDateText(Date date) const {
    return Formatters::format(formatters_->abbreviatedDate, date);
}

std::string CalendarTimeTexts::shortTimeText(Date date) const { return Formatters::format(formatters_->shortTime, date); }

std::string CalendarTimeTexts::fullDateTimeText(Date date) const {
    return Formatters::format(formatters_->fullDateTime, date);
}

std::string CalendarTimeTexts::dateTimeText(Date date) const {
    return Formatters::format(formatters_->abbreviatedDateTime, date);
}

}  // namespace perchlight
