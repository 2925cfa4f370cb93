/*
 * Builds reminder values in a normal form, orders them, words their errors and decides whether a
 * completion may go ahead. The `make` functions fill empty titles, clamp colours and trim drafts,
 * and the ordering and validation lean on that. Reminders and lists share one title comparison,
 * whose collator is kept per thread, and fall back on ids when titles compare equal.
 */
#include "calendardata/reminder_records.h"

#include <algorithm>
#include <cmath>

#include <QCollator>
#include <QLocale>
#include <QString>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

// The finite test comes first because clamping would let NaN through. Each channel falls back
// alone, so one bad value leaves the other two as given.
double component(double value, double fallback) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
}

std::string trimmedText(const std::string& text) { return std::string(unicode::trimmedWhiteSpace(text)); }

// Both dues absent, or both present and equal in every field.
bool sameDue(const std::optional<ReminderDue>& a, const std::optional<ReminderDue>& b) { return a == b; }

}  // namespace

ReminderColor ReminderColor::make(double red, double green, double blue) {
    const ReminderColor f = fallback();
    return {component(red, f.red), component(green, f.green), component(blue, f.blue)};
}

ReminderList ReminderList::make(std::string id, std::string title, ReminderColor color, bool isWritable) {
    if (title.empty()) title = "Reminders";
    return {std::move(id), std::move(title), color, isWritable};
}

ReminderItem ReminderItem::make(std::string id, std::string listID, std::string title, std::optional<ReminderDue> due,
                                bool isCompleted, std::optional<Date> lastModified, std::optional<Date> createdAt) {
    if (title.empty()) title = "Untitled reminder";
    // A NaN creation date differs from every date yet is neither before nor after it, which would
    // break the ordering a sort needs; it is treated as absent.
    if (createdAt && !std::isfinite(createdAt->sinceReference)) createdAt.reset();
    return {std::move(id), std::move(listID), std::move(title), std::move(due), isCompleted, lastModified, createdAt};
}

int compareReminderTitles(const std::string& a, const std::string& b) {
    // One collator per thread: building one per comparison would dominate a sort.
    thread_local QCollator collator = [] {
        // The C locale compares plain code points, without numbers or case
        // folding; people running under it still expect "2" before "10".
        QLocale locale;
        // The locale is read once per thread, at its first comparison; a later change of the
        // default locale does not reach a collator already built.
        if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
}

// Reminders without a due come first, then the latest due, then the oldest creation date, title
// and id. Since an all-day due sorts by the end of its day, it precedes that day's timed ones
// here.
bool ReminderItem::isOrderedBefore(const ReminderItem& other) const {
    if (due.has_value() != other.due.has_value()) return !due.has_value();
    if (due && due->sortDate != other.due->sortDate) return due->sortDate > other.due->sortDate;
    // An unknown creation date counts as the distant past, so it goes ahead of known ones.
    const Date created = createdAt.value_or(Date::distantPast());
    const Date otherCreated = other.createdAt.value_or(Date::distantPast());
    if (created != otherCreated) return created < otherCreated;
    if (const int order = compareReminderTitles(title, other.title); order != 0) return order < 0;
    // Titles that differ just in case, such as "Milk" and "milk", compare equal; the id keeps
    // their order stable from one sort to the next.
    return id < other.id;
}

bool isListOrderedBefore(const ReminderList& a, const ReminderList& b) {
    if (const int order = compareReminderTitles(a.title, b.title); order != 0) return order < 0;
    return a.id < b.id;
}

// Access is worded differently for desktop calendars, which are connected and not chosen as a
// folder; other errors share the wording below.
std::string reminderErrorDescription(ReminderError error, bool desktopCalendars) {
    if (desktopCalendars && error == ReminderError::accessDenied)
        return "Connect your desktop calendars in Perchlight\u2019s Reminders settings.";
    return reminderErrorDescription(error);
}

std::string reminderErrorDescription(ReminderError error) {
    switch (error) {
    // No privacy pane here: access is the folder the user chose.
    case ReminderError::accessDenied:
        return "Choose a readable calendar folder in Perchlight\u2019s Reminders settings.";
    case ReminderError::unavailable: return "Reminders couldn\u2019t be loaded. Try refreshing.";
    case ReminderError::timedOut: return "Reminders took too long to respond. Try refreshing.";
    case ReminderError::cancelled: return "The reminder action was cancelled.";
    case ReminderError::changed: return "This reminder changed in another app. Refresh and try again.";
    case ReminderError::readOnly: return "This list is read-only. Choose a writable list to make changes.";
    case ReminderError::saveFailed: return "This reminder couldn\u2019t be completed. Please try again.";
    case ReminderError::emptyTitle: return "Give your reminder a title.";
    case ReminderError::listUnavailable: return "This list is no longer available. Choose another list.";
    case ReminderError::createFailed: return "This reminder couldn\u2019t be added. Your draft is still here.";
    case ReminderError::busy: return "A reminder is already being added. Please wait.";
    case ReminderError::repeatUnsupported: return "This reminder repeats in a way that can\u2019t be continued here.";
    }
    // Reached for a value outside the enumerators, which a cast can produce.
    return "Reminders couldn\u2019t be loaded. Try refreshing.";
}

ReminderDraft ReminderDraft::make(const std::string& title, const std::string& notes, std::optional<ReminderDue> due) {
    // Trimming here is what makes a title of spaces alone fail `validate`, which tests for empty
    // and does not trim.
    return {trimmedText(title), trimmedText(notes), std::move(due), {}};
}

std::optional<ReminderError> ReminderDraft::validate() const {
    if (title.empty()) return ReminderError::emptyTitle;
    return std::nullopt;
}

// Compares the reminder the user acted on with its present state. True means complete it, false
// means it is already done and nothing needs writing, and an error says why it must not be
// touched.
std::variant<bool, ReminderError> ReminderCompletionCheck::shouldComplete(const ReminderItem& expected,
                                                                          const std::optional<ReminderItem>& current,
                                                                          const std::optional<ReminderList>& list) {
    if (!current || !list) return ReminderError::changed;
    if (current->id != expected.id) return ReminderError::changed;
    if (current->listID != expected.listID || list->id != expected.listID) return ReminderError::changed;
    // Tested before completion, so a finished reminder in a read-only list reports `readOnly`.
    if (!list->isWritable) return ReminderError::readOnly;
    // Comes before the content checks: a reminder completed elsewhere has a new modification date
    // as a rule, and would otherwise be reported as changed although the user's wish is already
    // met.
    if (current->isCompleted) return false;
    if (current->title != expected.title) return ReminderError::changed;
    if (!sameDue(current->due, expected.due)) return ReminderError::changed;
    // Catches edits to fields not compared here, as far as they move the modification date; two
    // absent dates count as equal.
    if (current->lastModified != expected.lastModified) return ReminderError::changed;
    return true;
}

}  // namespace perchlight
