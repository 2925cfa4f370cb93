#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendardata/reminder_records.h"

namespace perchlight {

// What the Reminders card shows, rebuilt from each read of the store: the
// lists in title order, their reminders, the selected list and its open
// reminders in display order. The derived fields follow every change of the
// selection or the items.
class ReminderCollection {
public:
    ReminderCollection() = default;
    // Empty, remembering a selection for the first read.
    explicit ReminderCollection(std::optional<std::string> selectedID) : selectedID_(std::move(selectedID)) {}

    const std::vector<ReminderList>& lists() const { return lists_; }
    const std::vector<ReminderItem>& items() const { return items_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    const std::vector<ReminderItem>& selectedItems() const { return selectedItems_; }
    const std::vector<ReminderItem>& open() const { return open_; }
    int completedCount() const { return completedCount_; }
    // The lists that did not answer the last read, shown as last read.
    const std::vector<std::string>& unavailableListIDs() const { return unavailableListIDs_; }
    bool isUnavailable(const std::string& listID) const;

    const ReminderList* selected() const;
    std::optional<int> selectedIndex() const;
    int totalCount() const { return static_cast<int>(selectedItems_.size()); }
    double progress() const;
    const ReminderList* list(const std::string& id) const;

    // Takes the snapshot's unique lists and their unique reminders; keeps the
    // selection while its list exists, else the store's default list, else
    // the first list.
    void update(const ReminderSnapshot& snapshot);
    // True when the selection changed.
    bool select(const std::string& listID);
    // Steps through the lists with wrap-around; true when the selection changed.
    bool cycle(int step);
    void markCompleted(const std::string& reminderID);

    friend bool operator==(const ReminderCollection&, const ReminderCollection&) = default;

private:
    void rebuildSelection();

    std::vector<ReminderList> lists_;
    std::vector<ReminderItem> items_;
    std::optional<std::string> selectedID_;
    std::vector<ReminderItem> selectedItems_;
    std::vector<ReminderItem> open_;
    int completedCount_ = 0;
    std::vector<std::string> unavailableListIDs_;
};

}  // namespace perchlight
