#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "calendardata/reminder_records.h"
#include "core/date.h"

namespace perchlight {

class RemindersController;

// The draft of the new-reminder window for one list: title, notes and an
// optional due with an optional time, saved through the controller. A
// failed save keeps the draft and shows the error sentence; while a save
// runs nothing can be edited and the window cannot close. It follows every
// change of the controller (the list's title and colour, whether the list
// takes new reminders). Main thread only.
class NewReminderModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* unavailableText = "This list is unavailable for editing. Your draft is still here.";

    // `now` is the first due offered; `timeZone` the zone the due is read in.
    NewReminderModel(ReminderList list, RemindersController& reminders, Date now, std::string timeZone,
                     QObject* parent = nullptr);

    const ReminderList& list() const { return list_; }
    // The list as the controller has it now (a new title or colour), else as opened.
    ReminderList currentList() const;

    const std::string& title() const { return title_; }
    const std::string& notes() const { return notes_; }
    bool hasDueDate() const { return hasDueDate_; }
    bool hasDueTime() const { return hasDueTime_; }
    Date dueDate() const { return dueDate_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<std::string>& error() const { return error_; }

    void setTitle(std::string title);
    void setNotes(std::string notes);
    void setHasDueDate(bool on);
    void setHasDueTime(bool on);
    void setDueDate(Date date);

    bool canSave() const;
    // The line under the fields: the last error, else the unavailable notice.
    struct Notice {
        std::string text;
        bool isError = false;
    };
    std::optional<Notice> notice() const;

    void save();
    std::function<void()> onSaved;

Q_SIGNALS:
    void changed();

private:
    void set(auto& field, auto value);

    ReminderList list_;
    RemindersController& reminders_;
    std::string timeZone_;
    std::string title_;
    std::string notes_;
    bool hasDueDate_ = false;
    bool hasDueTime_ = false;
    Date dueDate_;
    bool isSaving_ = false;
    std::optional<std::string> error_;
    // The UID the draft is saved under: the same for every try of one
    // draft, a new one once the draft changes (it is then another reminder).
    std::string draftID_;
};

}  // namespace perchlight
