/*
 * Turns instants into localized texts through ICU formatters bound to one locale and one time
 * zone. The constructor builds them all, and each text method passes its own to
 * `Formatters::format`, or to ICU's interval format for a range; a formatter that could not be
 * built yields an empty text. `current` keeps one shared instance in unlocked statics and replaces
 * it when the locale name or the calendar differs, so a reference it returned must not be held
 * across a later call.
 */
#include "calendardata/date_time_texts.h"
#include "core/icu_strings.h"

#include <clocale>
#include <mutex>

#include <unicode/datefmt.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace perchlight {
namespace {

using FormatPointer = std::unique_ptr<icu::DateFormat>;

// ICU counts milliseconds since 1970 where `Date` gives seconds.
UDate toUDate(Date date) { return date.unixSeconds() * 1000.0; }

icu::Locale icuLocale(const std::string& name) {
    // POSIX names carry a code set and a modifier ICU does not want.
    std::string base = name.substr(0, name.find_first_of(".@"));
    // "de_DE.UTF-8" has become "de_DE" by now, and "C.UTF-8" has become "C", so it takes this
    // branch too, as does an empty name.
    if (base.empty() || base == "C" || base == "POSIX") base = "en_US_POSIX";
    return icu::Locale::createCanonical(base.c_str());
}

// A skeleton names the wanted fields without their order; the generator picks the locale's pattern
// for them. ICU calls do nothing once `status` holds a failure, so the one check after both calls
// covers both. Null on failure.
FormatPointer skeletonFormat(icu::DateTimePatternGenerator& generator, const char* skeleton, const icu::Locale& locale,
                             const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator.getBestPattern(icu::UnicodeString(skeleton), status);
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    // `setTimeZone` copies the zone, so one zone can serve every formatter and stays with the
    // caller.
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

struct DateTimeTexts::Formatters {
    FormatPointer dayLabel;  // MMMd
    FormatPointer dayLabelWithYear;  // yMMMd
    FormatPointer compactTime;  // hour, minutes, narrow AM/PM
    FormatPointer fullDate;  // complete date, no time
    FormatPointer abbreviatedDate;
    FormatPointer abbreviatedDateTime;
    FormatPointer fullDateTime;
    FormatPointer shortTime;
    std::unique_ptr<icu::DateIntervalFormat> interval;

    static std::string format(const FormatPointer& formatter, Date date) {
        // Callers need no null check of their own: a missing formatter becomes an empty text here.
        if (!formatter) return {};
        icu::UnicodeString text;
        formatter->format(toUDate(date), text);
        return utf8(text);
    }
};

DateTimeTexts::DateTimeTexts(const std::string& localeName, UserCalendar calendar)
    : calendar_(std::move(calendar)), formatters_(std::make_unique<Formatters>()) {
    const icu::Locale locale = icuLocale(localeName);
    // Read from `calendar_` because the parameter has been moved from. For an id ICU does not know
    // it returns its unknown zone, which acts as GMT, rather than null.
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar_.zoneID())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // If the generator fails, these three stay null and their texts empty; the style formats below
    // do not depend on it.
    if (U_SUCCESS(status)) {
        formatters_->dayLabel = skeletonFormat(*generator, "MMMd", locale, *zone);
        formatters_->dayLabelWithYear = skeletonFormat(*generator, "yMMMd", locale, *zone);
        // `j` stands for the hour cycle the locale prefers, and five `a`s ask for the narrow day
        // period.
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
        // Cleared because a failure left by the generator would stop the calls below.
        status = U_ZERO_ERROR;
        const icu::UnicodeString skeleton = icu::DateTimePatternGenerator::staticGetSkeleton(pattern, status);
        formatters_->interval.reset(icu::DateIntervalFormat::createInstance(skeleton, locale, status));
        if (U_FAILURE(status)) {
            formatters_->interval.reset();
        } else {
            // Without this the range would be written in ICU's default zone, not the calendar's.
            formatters_->interval->setTimeZone(*zone);
        }
    }
}

// Defined here because the `unique_ptr` needs the complete `Formatters` to destroy it.
DateTimeTexts::~DateTimeTexts() = default;

std::string DateTimeTexts::currentLocaleName() {
    // A null second argument only asks for the locale and changes nothing.
    const char* locale = std::setlocale(LC_TIME, nullptr);
    std::string localeName = locale ? locale : "";
    if (localeName.empty() || localeName == "C") {
        // Qt sets the locale from the environment; fall back to the variables.
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* value = std::getenv(variable);
            // The first variable that is set and not empty wins: with LC_ALL empty and LC_TIME
            // "de_DE.UTF-8", the latter is used even if LANG differs.
            if (value && *value) {
                localeName = value;
                break;
            }
        }
    }
    // Can still be "C" or empty when no variable helps; `icuLocale` maps both.
    return localeName;
}

const DateTimeTexts& DateTimeTexts::current() {
    static std::unique_ptr<DateTimeTexts> cached;
    static std::string cachedLocale;
    const std::string localeName = currentLocaleName();
    const UserCalendar calendar = UserCalendar::current();
    // The calendar is compared as well as the name, since a change of zone leaves the locale name
    // as it was.
    if (!cached || cachedLocale != localeName || !(cached->calendar() == calendar)) {
        cached = std::make_unique<DateTimeTexts>(localeName, calendar);
        cachedLocale = localeName;
    }
    return *cached;
}

std::string DateTimeTexts::dayLabel(Date date, Date now) const {
    // Counted from `now` to `date`, so the next day is 1; yesterday matches neither case and gets
    // its month and day.
    const int days = calendar_.daysBetween(now, date);
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    return monthDayText(date);
}

std::string DateTimeTexts::fullDateText(Date date) const { return Formatters::format(formatters_->fullDate, date); }

std::string DateTimeTexts::monthDayText(Date date) const { return Formatters::format(formatters_->dayLabel, date); }

std::string DateTimeTexts::intervalText(const DateInterval& interval) const {
    if (!formatters_->interval) return {};
    icu::DateInterval span(toUDate(interval.start), toUDate(interval.end));
    icu::UnicodeString text;
    // ICU's call requires a field position; its result is not used.
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    formatters_->interval->format(&span, text, position, status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

std::string DateTimeTexts::monthDayYearText(Date date) const {
    return Formatters::format(formatters_->dayLabelWithYear, date);
}

std::string DateTimeTexts::abbreviatedDateText(Date date) const {
    return Formatters::format(formatters_->abbreviatedDate, date);
}

std::string DateTimeTexts::shortTimeText(Date date) const { return Formatters::format(formatters_->shortTime, date); }

std::string DateTimeTexts::compactTimeText(Date date) const {
    return Formatters::format(formatters_->compactTime, date);
}

std::string DateTimeTexts::fullDateTimeText(Date date) const {
    return Formatters::format(formatters_->fullDateTime, date);
}

std::string DateTimeTexts::dateTimeText(Date date) const {
    return Formatters::format(formatters_->abbreviatedDateTime, date);
}

}  // namespace perchlight
