#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QPointer>

#include "cards/corner_card_widget.h"
#include "core/clock.h"
#include "reminders/reminders_card_texts.h"

class QMenu;

namespace perchlight {

class CardAccessibleElement;
class CardButton;
class CardSpinner;
class ReminderListOpenModel;
class ReminderRowsView;
class RemindersController;

// The Reminders card: the selected list's completed share along the inner
// edge, its place among the lists, a button that opens it, its open
// reminders as rows (or an all-clear mark, or an access or loading message
// with one control), and a bar with the count, a status mark, the plus
// button and the options. It reads the controller live and acts only
// through it, the opener model and the bound actions; it keeps no state.
class RemindersCard final : public CornerCardWidget {
    Q_OBJECT
public:
    RemindersCard(RemindersController& reminders, ReminderListOpenModel* opener, UptimeClock uptime, WallClock now,
                  QWidget* parent = nullptr);
    ~RemindersCard() override;

    // Bound by the shell.
    std::function<void()> openSelectedList;
    std::function<void()> newReminder;
    std::function<void()> openSettings;  // the Reminders settings page
    // Where access is given (the message's "Reminders settings").
    std::function<void()> openAccessSettings;
    // Opens where the lists live; its menu entry's title (none: the calendar folder's).
    std::function<void()> openFolder;
    std::function<std::string()> openFolderTitle;
    // Why the store in use is not there (the card's message says it); empty when it is.
    std::function<std::string()> storeAbsence;
    // Whether a completion may go ahead now: the card is the one on screen
    // and the corner is shown.
    std::function<bool()> canComplete;
    // The reminder Smart Focus previews, if any.
    std::function<std::optional<std::string>()> highlightedID;
    std::function<bool()> reduceMotion;

    // The card's own items, before the corner's common ones.
    void fillOwnMenu(QMenu& menu);

    // What the card shows now.
    RemindersCardState state() const;
    RemindersCentre centre() const;
    QColor listColor() const;
    QString messageText() const;
    bool isWritable() const;
    CardButton* openButton() const { return open_; }
    CardButton* messageButton() const { return messageButton_; }
    CardSpinner* messageSpinner() const { return messageSpinner_; }
    CardSpinner* barSpinner() const { return barSpinner_; }
    CardButton* warningButton() const { return warning_; }
    CardButton* plusButton() const { return plus_; }
    CardButton* optionsButton() const { return menu_; }
    ReminderRowsView* rowsView() const { return rows_; }
    // What the card draws itself, as assistive technology reads it.
    CardAccessibleElement* completionElement() const { return completion_; }
    CardAccessibleElement* badgeElement() const { return badge_; }
    CardAccessibleElement* allClearElement() const { return allClear_; }
    CardAccessibleElement* countElement() const { return count_; }
    QMessageBox* openErrorAlert() const { return alert_; }

    // Draws again for the controller's state (called on each change).
    void refresh();

protected:
    void relayout() override;
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;

private:
    void completeItem(const ReminderItem& item);
    void performMessageAction();
    void showOpenError();
    void placeElements(const RemindersCardState& state);
    // The list badge's capsule, none without lists.
    std::optional<QRectF> badgeBox() const;

    RemindersController& reminders_;
    QPointer<ReminderListOpenModel> opener_;
    CardButton* open_;
    ReminderRowsView* rows_;
    CardButton* messageButton_;
    CardSpinner* messageSpinner_;
    CardSpinner* barSpinner_;
    CardButton* warning_;
    CardButton* plus_;
    CardButton* menu_;
    CardAccessibleElement* completion_;
    CardAccessibleElement* badge_;
    CardAccessibleElement* allClear_;
    CardAccessibleElement* count_;
    QPointer<QMessageBox> alert_;
};

}  // namespace perchlight
