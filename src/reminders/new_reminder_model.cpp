/*
 * Holds an editable reminder draft and hands it to the controller. Edits pass through set(), which
 * refuses them while a save runs; save() locks the draft, and the controller's answer unlocks it.
 * Views follow along through changed().
 */
#include "reminders/new_reminder_model.h"

#include <QPointer>

#include "core/uuid.h"
#include "reminders/reminders_controller.h"

namespace perchlight {

NewReminderModel::NewReminderModel(ReminderList list, RemindersController& reminders, Date now, std::string timeZone,
                                   QObject* parent)
    : QObject(parent),
      list_(std::move(list)),
      reminders_(reminders),
      timeZone_(std::move(timeZone)),
      dueDate_(now),
      draftID_(Uuid::random().text()) {
    // currentList(), canSave() and notice() consult the controller when called, so its changes are
    // passed on for views to ask again.
    connect(&reminders_, &RemindersController::changed, this, &NewReminderModel::changed);
}

ReminderList NewReminderModel::currentList() const {
    const ReminderList* current = reminders_.collection().list(list_.id);
    return current ? *current : list_;
}

// Setting an equal value keeps the draft's id, so a plain retry after a failure reuses it. An edit
// leaves the last error in place until the next save.
void NewReminderModel::set(auto& field, auto value) {
    if (isSaving_ || field == value) return;
    field = std::move(value);
    draftID_ = Uuid::random().text();
    emit changed();
}

void NewReminderModel::setTitle(std::string title) { set(title_, std::move(title)); }
void NewReminderModel::setNotes(std::string notes) { set(notes_, std::move(notes)); }
void NewReminderModel::setHasDueDate(bool on) { set(hasDueDate_, on); }
void NewReminderModel::setHasDueTime(bool on) { set(hasDueTime_, on); }
void NewReminderModel::setDueDate(Date date) { set(dueDate_, date); }

bool NewReminderModel::canSave() const {
    if (isSaving_) return false;
    // Tests the title as make() returns it, the same one save() would send.
    if (ReminderDraft::make(title_, notes_, std::nullopt).title.empty()) return false;
    return reminders_.canCreate(list_.id);
}

std::optional<NewReminderModel::Notice> NewReminderModel::notice() const {
    if (error_) return Notice{*error_, true};
    if (!isSaving_ && !reminders_.canCreate(list_.id)) return Notice{unavailableText, false};
    return std::nullopt;
}

void NewReminderModel::save() {
    if (!canSave()) return;
    // The time is read only while the due has a date.
    std::optional<ReminderDue> due;
    if (hasDueDate_) due = ReminderDue::fromDate(dueDate_, hasDueTime_, timeZone_);
    ReminderDraft draft = ReminderDraft::make(title_, notes_, due);
    draft.id = draftID_;
    // Set before create(), so the answer finds the lock in place whenever it comes.
    isSaving_ = true;
    error_.reset();
    emit changed();
    // The model may be destroyed before the answer arrives; the pointer is then null.
    QPointer<NewReminderModel> self(this);
    reminders_.create(draft, list_.id, [self](ReminderResult<ReminderItem> result) {
        if (!self) return;
        self->isSaving_ = false;
        if (result.ok()) {
            emit self->changed();
            if (self->onSaved) self->onSaved();
            return;
        }
        const ReminderFailure& failure = result.failure();
        self->error_ = failure.error ? failure.description : reminderErrorDescription(ReminderError::createFailed);
        emit self->changed();
    });
}

}  // namespace perchlight
