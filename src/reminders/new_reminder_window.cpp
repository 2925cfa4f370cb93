/*
 * Builds a fixed-size form for one reminder and keeps it in step with a model that holds the
 * values. Edits go from the widgets to the model's setters; the model's changed signal comes back
 * through render, which refills the form from the model. Filling a widget can fire the same
 * signals as a user's edit, so rendering_ marks that phase and the slots that would misread it
 * return early. Closing is refused while the model saves, and its onSaved callback closes the
 * window afterwards.
 */
#include "reminders/new_reminder_window.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "calendardata/day_calendar.h"
#include "cards/card_spinner.h"
#include "reminders/new_reminder_model.h"
#include "settings/settings_appearance.h"
#include "settings/settings_kit.h"

namespace perchlight {
namespace {

// Multiplies before the cast, so a fraction of a second survives: 1.5 seconds becomes 1500 ms. The
// result is in the system's local time, which is what the pickers show.
QDateTime localTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000));
}

QFont sized(QFont font, double pixels) {
    font.setPixelSize(static_cast<int>(pixels));
    return font;
}

}  // namespace

// The signals are connected before the closing render call, and render touches nearly every
// widget, so a new widget that render uses must be created above that call.
NewReminderWindow::NewReminderWindow(const ReminderList& list, RemindersController& reminders, Date now,
                                     QWidget* parent)
    : QWidget(parent, kitUtilityWindowFlags),
      model_(new NewReminderModel(list, reminders, now, zoneIdInForce(), this)) {
    setWindowTitle(QString::fromUtf8(title));
    setFixedSize(windowWidth, windowHeight);
    setAutoFillBackground(true);

    // The labels, fields and buttons are made without a parent; joining this layout makes them
    // children of the window, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(settingsLabel(QStringLiteral("New reminder"), 22, QFont::DemiBold));
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(6);
    dot_ = new QLabel;
    dot_->setFixedSize(8, 8);
    listLine_ = settingsLabel({}, 12, QFont::Normal, SettingsColor::secondaryText);
    // List titles come from other programs' files: plain text only.
    listLine_->setTextFormat(Qt::PlainText);
    listLine_->setWordWrap(true);
    // Room for two wrapped lines at most. The tooltip set in render holds the whole title when it
    // does not fit.
    listLine_->setMaximumHeight(listLine_->fontMetrics().lineSpacing() * 2);
    listRow->addWidget(dot_);
    listRow->addWidget(listLine_, 1);
    header->addLayout(listRow);
    layout->addLayout(header);

    title_ = new QLineEdit;
    title_->setPlaceholderText(QStringLiteral("What do you need to do?"));
    title_->setAccessibleName(QStringLiteral("Reminder title"));
    title_->setFont(sized(title_->font(), 15));
    notes_ = new QPlainTextEdit;
    notes_->setPlaceholderText(QStringLiteral("Notes (optional)"));
    notes_->setAccessibleName(QStringLiteral("Reminder notes"));
    notes_->setFont(sized(notes_->font(), 12));
    // Tab leaves the notes for the next field instead of inserting a tab character.
    notes_->setTabChangesFocus(true);
    const int line = notes_->fontMetrics().lineSpacing();
    // Three lines of text plus 12 pixels: a line spacing of 15 gives a height of 57.
    notes_->setFixedHeight(line * 3 + 12);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(8);
    fields->addWidget(title_);
    fields->addWidget(notes_);
    layout->addLayout(fields);

    hasDate_ = new QCheckBox(QStringLiteral("Due date"));
    date_ = new QDateEdit;
    date_->setCalendarPopup(true);
    date_->setAccessibleName(QStringLiteral("Reminder due date"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(hasDate_);
    dateRow->addStretch(1);
    dateRow->addWidget(date_);
    hasTime_ = new QCheckBox(QStringLiteral("Time"));
    time_ = new QTimeEdit;
    time_->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    time_->setAccessibleName(QStringLiteral("Reminder due time"));
    // A widget rather than a bare layout, because a layout has no visibility of its own: render
    // hides the box and the picker together through it.
    timeRow_ = new QWidget;
    auto* timeLine = new QHBoxLayout(timeRow_);
    timeLine->setContentsMargins(18, 0, 0, 0);
    timeLine->addWidget(hasTime_);
    timeLine->addStretch(1);
    timeLine->addWidget(time_);
    auto* due = new QVBoxLayout;
    due->setSpacing(10);
    due->addLayout(dateRow);
    due->addWidget(timeRow_);
    layout->addLayout(due);
    layout->addStretch(1);

    notice_ = settingsLabel({}, 11);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    layout->addWidget(notice_);

    auto* buttons = new QHBoxLayout;
    spinner_ = new CardSpinner;
    spinner_->setFixedSize(14, 14);
    adding_ = settingsLabel(QStringLiteral("Adding\u2026"), 11, QFont::Normal, SettingsColor::secondaryText);
    cancel_ = new SettingsButton(QStringLiteral("Cancel"));
    add_ = new SettingsButton(QStringLiteral("Add Reminder"), SettingsButtonEmphasis::primary);
    buttons->addWidget(spinner_);
    buttons->addWidget(adding_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    layout->addLayout(buttons);

    // textEdited fires for typing but not for setText, so render can write the title without it
    // coming back here. The notes field has only textChanged, which fires for both, hence the
    // check of rendering_ there.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setTitle(text.toStdString()); });
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        if (!rendering_) model_->setNotes(notes_->toPlainText().toStdString());
    });
    // toggled also fires when render sets the boxes. No flag is needed here, as the value sent
    // back is then the one just read from the model.
    connect(hasDate_, &QCheckBox::toggled, model_, &NewReminderModel::setHasDueDate);
    connect(hasTime_, &QCheckBox::toggled, model_, &NewReminderModel::setHasDueTime);
    connect(date_, &QDateEdit::dateChanged, this, &NewReminderWindow::pickersChanged);
    connect(time_, &QTimeEdit::timeChanged, this, &NewReminderWindow::pickersChanged);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(add_, &QPushButton::clicked, model_, &NewReminderModel::save);
    connect(model_, &NewReminderModel::changed, this, &NewReminderWindow::render);
    connect(&SettingsAppearance::instance(), &SettingsAppearance::darkChanged, this, &NewReminderWindow::render);
    // Saved: the window closes (the save is over, so it may).
    model_->onSaved = [this] { close(); };
    render();
}

NewReminderWindow::~NewReminderWindow() = default;

void NewReminderWindow::present() {
    presentUtilityWindow(this);
    title_->setFocus(Qt::OtherFocusReason);
}

// Must ignore the changes render makes, because render sets the pickers one after the other. Going
// from 1 May 09:00 to 2 May 10:00, setDate fires first, with 2 May and still 09:00; without the
// check that mixture would be written to the model.
void NewReminderWindow::pickersChanged() {
    if (rendering_) return;
    // One value behind both pickers: the date from one, the time from the other.
    const QDateTime combined(date_->date(), time_->time());
    // The combined value is read as local time, the reverse of localTime, and is passed on in
    // whole seconds.
    model_->setDueDate(Date::fromUnix(static_cast<double>(combined.toSecsSinceEpoch())));
}

// Runs after each model change and each switch between light and dark, so it sets the state afresh
// rather than assuming what was shown before.
void NewReminderWindow::render() {
    rendering_ = true;
    QPalette palette = this->palette();
    // The window fills its own background (autoFillBackground) from this palette role, so a scheme
    // switch shows once the palette is replaced.
    palette.setColor(QPalette::Window, kitColor(SettingsColor::windowBackground));
    setPalette(palette);

    const ReminderList list = model_->currentList();
    dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                            .arg(QColor::fromRgbF(list.color.red, list.color.green, list.color.blue).name()));
    listLine_->setText(QStringLiteral("In ") + qt(list.title));
    // Tooltips have no plain-text setting and guess the format from the text. Converting the title
    // escapes its markup, so a list called "<b>Home</b>" shows those characters literally.
    listLine_->setToolTip(Qt::convertFromPlainText(qt(list.title)));

    const bool saving = model_->isSaving();
    title_->setEnabled(!saving);
    notes_->setEnabled(!saving);
    hasDate_->setEnabled(!saving);
    date_->setEnabled(!saving);
    hasTime_->setEnabled(!saving);
    time_->setEnabled(!saving);
    // Written only when different: setText moves the cursor to the end, so rewriting the same
    // title after each keystroke would disturb an edit in the middle. For the notes, setPlainText
    // would also discard the undo history.
    if (title_->text().toStdString() != model_->title()) title_->setText(qt(model_->title()));
    if (notes_->toPlainText().toStdString() != model_->notes()) notes_->setPlainText(qt(model_->notes()));
    hasDate_->setChecked(model_->hasDueDate());
    hasTime_->setChecked(model_->hasDueTime());
    const QDateTime due = localTime(model_->dueDate());
    date_->setDate(due.date());
    time_->setTime(due.time());
    date_->setVisible(model_->hasDueDate());
    timeRow_->setVisible(model_->hasDueDate());
    // The time picker sits inside timeRow_, so it appears only with both a due date and a due
    // time.
    time_->setVisible(model_->hasDueTime());

    const auto notice = model_->notice();
    notice_->setVisible(notice.has_value());
    // Without a notice the hidden label keeps its last text, which is replaced before it shows
    // again.
    if (notice) {
        notice_->setText(qt(notice->text));
        bindKitTextColor(notice_, notice->isError ? SettingsColor::destructive : SettingsColor::secondaryText);
    }
    spinner_->setVisible(saving);
    adding_->setVisible(saving);
    // keyPressEvent reads this enabled state, so Escape follows the same rule as the button.
    cancel_->setEnabled(!saving);
    add_->setEnabled(model_->canSave());
    rendering_ = false;
}

// Cancel, Escape and the window manager's close button all arrive here. So does the close from
// onSaved, which means the model must have stopped reporting isSaving before it calls back, or the
// window would stay open.
void NewReminderWindow::closeEvent(QCloseEvent* event) {
    // A running save keeps the window open.
    if (model_->isSaving()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Sees the keys that the focused child does not consume. Return in the notes starts a new line
// there and does not save, while Return in the title field reaches this handler.
void NewReminderWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (cancel_->isEnabled()) close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        model_->save();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace perchlight
