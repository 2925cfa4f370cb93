#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/cancellation.h"
#include "core/date.h"

namespace perchlight {

// A list's colour as sRGB components, each within 0 … 1.
struct ReminderColor {
    double red = 0.3;
    double green = 0.5;
    double blue = 0.8;

    // Lists without a colour of their own.
    static ReminderColor fallback() { return {0.3, 0.5, 0.8}; }
    // Each component alone: not finite takes the fallback's, else clamped.
    static ReminderColor make(double red, double green, double blue);

    friend bool operator==(const ReminderColor&, const ReminderColor&) = default;
};

struct ReminderList {
    std::string id;
    std::string title;  // never empty
    ReminderColor color;
    bool isWritable = false;

    // An empty title reads "Reminders".
    static ReminderList make(std::string id, std::string title, ReminderColor color, bool isWritable);

    friend bool operator==(const ReminderList&, const ReminderList&) = default;
};

// A due as the store gives it: its year, month and day, and a time of day
// when it has one. A due carries its own zone or takes the one it is read in.
struct ReminderDateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<std::string> timeZone;  // IANA name
};

// When a reminder is due. Made only by `fromComponents` and `fromDate`, so
// that `sortDate` always agrees with `date`.
struct ReminderDue {
    // The due moment; all-day: the start of the due day in the due's zone.
    Date date;
    bool isAllDay = false;
    // Ordering and overdue: `date`, or for an all-day due the last
    // millisecond of its day.
    Date sortDate;

    // None without a year, a month or a day, or when no moment matches.
    // Without hour, minute and second the due is all-day.
    static std::optional<ReminderDue> fromComponents(const ReminderDateComponents& components,
                                                     const std::string& timeZone);
    // The date's day in `timeZone`, with its hour and minute when
    // `includesTime` (never its seconds).
    static std::optional<ReminderDue> fromDate(Date date, bool includesTime, const std::string& timeZone);

    // An all-day due is overdue only once its day has ended.
    bool isOverdue(Date at) const { return sortDate < at; }

    friend bool operator==(const ReminderDue&, const ReminderDue&) = default;
};

struct ReminderItem {
    std::string id;
    std::string listID;
    std::string title;  // never empty
    std::optional<ReminderDue> due;
    bool isCompleted = false;
    std::optional<Date> lastModified;
    std::optional<Date> createdAt;

    // An empty title reads "Untitled reminder"; a creation date that is not
    // finite is dropped.
    static ReminderItem make(std::string id, std::string listID, std::string title, std::optional<ReminderDue> due,
                             bool isCompleted, std::optional<Date> lastModified, std::optional<Date> createdAt);

    // Display order: undated first, then the farthest due down to the
    // soonest, then by creation date, title and id.
    bool isOrderedBefore(const ReminderItem& other) const;

    friend bool operator==(const ReminderItem&, const ReminderItem&) = default;
};

// Titles in the order people expect: case ignored, digit runs by value.
// Negative, zero or positive like `strcmp`.
int compareReminderTitles(const std::string& a, const std::string& b);
// Lists by title, then by id.
bool isListOrderedBefore(const ReminderList& a, const ReminderList& b);

// One read of the store: every list and every reminder of those lists.
// A list that did not answer this read is among the lists with the
// reminders it last held, and named in `unavailableListIDs`.
struct ReminderSnapshot {
    std::vector<ReminderList> lists;
    std::vector<ReminderItem> items;
    std::optional<std::string> defaultListID;
    std::vector<std::string> unavailableListIDs;

    friend bool operator==(const ReminderSnapshot&, const ReminderSnapshot&) = default;
};

enum class ReminderAuthorization { notDetermined, authorized, denied, restricted };

enum class ReminderError {
    accessDenied,
    unavailable,
    timedOut,
    cancelled,
    changed,
    readOnly,
    saveFailed,
    emptyTitle,
    listUnavailable,
    createFailed,
    busy,
    // A repeating reminder whose next date this app cannot work out:
    // trying again cannot help, so it says so instead of saveFailed.
    repeatUnsupported,
};

// The sentence the user reads for each error.
std::string reminderErrorDescription(ReminderError error);
// The same, naming the desktop's calendars where the sentence names the place.
std::string reminderErrorDescription(ReminderError error, bool desktopCalendars);

// How a store operation failed: one of the feature's own errors, or an error
// from elsewhere with its own sentence.
struct ReminderFailure {
    std::optional<ReminderError> error;
    std::string description;

    static ReminderFailure of(ReminderError error) { return {error, reminderErrorDescription(error)}; }
    static ReminderFailure other(std::string description) { return {std::nullopt, std::move(description)}; }
    bool is(ReminderError e) const { return error == e; }

    friend bool operator==(const ReminderFailure&, const ReminderFailure&) = default;
};

// A store answer: the value, or how it failed.
template <typename T>
class ReminderResult {
public:
    ReminderResult(T value) : value_(std::move(value)) {}
    ReminderResult(ReminderFailure failure) : value_(std::move(failure)) {}
    ReminderResult(ReminderError error) : value_(ReminderFailure::of(error)) {}

    bool ok() const { return std::holds_alternative<T>(value_); }
    const T& value() const { return std::get<T>(value_); }
    const ReminderFailure& failure() const { return std::get<ReminderFailure>(value_); }

private:
    std::variant<T, ReminderFailure> value_;
};

// A completion's answer: none on success.
using ReminderOutcome = std::optional<ReminderFailure>;

// What the new-reminder window hands to the store: title and notes trimmed
// of white space and line breaks at both ends.
struct ReminderDraft {
    std::string title;
    std::string notes;
    std::optional<ReminderDue> due;
    // The new reminder's UID, empty for one the store makes up. A window
    // keeps one for the draft it shows, so that a save tried again after an
    // answer that was lost (the reminder made, its answer not) finds the
    // reminder it made instead of making it twice.
    std::string id;

    static ReminderDraft make(const std::string& title, const std::string& notes, std::optional<ReminderDue> due);
    // `emptyTitle` for a blank title.
    std::optional<ReminderError> validate() const;

    friend bool operator==(const ReminderDraft&, const ReminderDraft&) = default;
};

// What the store checks before it saves a completion, against the reminder
// and its list as stored now.
struct ReminderCompletionCheck {
    // True: save the completion; false: already completed, nothing to save;
    // else the error (`changed` or `readOnly`).
    static std::variant<bool, ReminderError> shouldComplete(const ReminderItem& expected,
                                                            const std::optional<ReminderItem>& current,
                                                            const std::optional<ReminderList>& list);
};

}  // namespace perchlight
