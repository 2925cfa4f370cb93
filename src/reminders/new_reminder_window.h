#pragma once

#include <QWidget>

#include "calendardata/reminder_records.h"
#include "core/date.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace perchlight {

class CardSpinner;
class NewReminderModel;
class RemindersController;

// The small floating window that adds one reminder to one list: title
// (focused when it opens), notes, a due date with an optional time, and
// Cancel (Escape) and "Add Reminder" (Return). It closes once the reminder
// is added; during the save it cannot be closed. A normal focused window.
class NewReminderWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 420;
    static constexpr int windowHeight = 370;
    static constexpr const char* title = "Perchlight \u00B7 New Reminder";

    NewReminderWindow(const ReminderList& list, RemindersController& reminders, Date now, QWidget* parent = nullptr);
    ~NewReminderWindow() override;

    NewReminderModel& model() const { return *model_; }
    // Centred on the screen, in front, with the keyboard focus on the title.
    void present();

    QLineEdit* titleField() const { return title_; }
    QCheckBox* dueDateBox() const { return hasDate_; }
    QCheckBox* dueTimeBox() const { return hasTime_; }
    QDateEdit* datePicker() const { return date_; }
    QTimeEdit* timePicker() const { return time_; }
    QLabel* listLine() const { return listLine_; }
    QLabel* noticeLine() const { return notice_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* addButton() const { return add_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void pickersChanged();

    NewReminderModel* model_;
    QLabel* dot_;
    QLabel* listLine_;
    QLineEdit* title_;
    QPlainTextEdit* notes_;
    QCheckBox* hasDate_;
    QDateEdit* date_;
    QWidget* timeRow_;
    QCheckBox* hasTime_;
    QTimeEdit* time_;
    QLabel* notice_;
    CardSpinner* spinner_;
    QLabel* adding_;
    QPushButton* cancel_;
    QPushButton* add_;
    bool rendering_ = false;
};

}  // namespace perchlight
