/*
 * Turns each snapshot into the lists and reminders to show and keeps what is derived from the
 * selection in step. Whatever changes the selection or an item ends in rebuildSelection, which
 * refills the selected items, the open ones and the completed count. The pointers from list and
 * selected point into lists_, so they must not be kept across an update.
 */
#include "reminders/reminder_collection.h"

#include <algorithm>
#include <unordered_set>

namespace perchlight {

const ReminderList* ReminderCollection::list(const std::string& id) const {
    const auto found = std::find_if(lists_.begin(), lists_.end(), [&](const ReminderList& l) { return l.id == id; });
    return found == lists_.end() ? nullptr : &*found;
}

const ReminderList* ReminderCollection::selected() const { return selectedID_ ? list(*selectedID_) : nullptr; }

// The subtraction gives an index because selected returns a pointer into the contiguous storage of
// lists_.
std::optional<int> ReminderCollection::selectedIndex() const {
    const ReminderList* current = selected();
    if (!current) return std::nullopt;
    return static_cast<int>(current - lists_.data());
}

// With no reminders the result is 0 rather than a division by zero; 3 completed of 4 give 0.75.
double ReminderCollection::progress() const {
    const int total = totalCount();
    return total == 0 ? 0 : static_cast<double>(completedCount_) / total;
}

void ReminderCollection::update(const ReminderSnapshot& snapshot) {
    std::vector<ReminderList> lists;
    std::unordered_set<std::string> listIDs;
    for (const ReminderList& l : snapshot.lists) {
        // For a repeated id the first list wins. listIDs ends up holding just the accepted ids,
        // which the filters below rely on.
        if (l.id.empty() || !listIDs.insert(l.id).second) continue;
        lists.push_back(l);
    }
    // Stable, so lists that compare equal keep the snapshot's order.
    std::stable_sort(lists.begin(), lists.end(), isListOrderedBefore);

    std::vector<ReminderItem> items;
    std::unordered_set<std::string> itemIDs;
    for (const ReminderItem& item : snapshot.items) {
        // The list is checked before the id is recorded, so a reminder in an unknown list does not
        // block a later one with the same id in a known list.
        if (!listIDs.count(item.listID) || item.id.empty() || !itemIDs.insert(item.id).second) continue;
        items.push_back(item);
    }

    // Stored before the selection is settled, because list() searches lists_.
    lists_ = std::move(lists);
    items_ = std::move(items);
    unavailableListIDs_.clear();
    // isUnavailable looks in the vector being filled, which drops repeated ids.
    for (const std::string& id : snapshot.unavailableListIDs)
        if (listIDs.count(id) && !isUnavailable(id)) unavailableListIDs_.push_back(id);
    if (!selectedID_ || !list(*selectedID_)) {
        if (snapshot.defaultListID && list(*snapshot.defaultListID)) selectedID_ = snapshot.defaultListID;
        else if (!lists_.empty()) selectedID_ = lists_.front().id;
        else selectedID_.reset();
    }
    rebuildSelection();
}

bool ReminderCollection::isUnavailable(const std::string& listID) const {
    return std::find(unavailableListIDs_.begin(), unavailableListIDs_.end(), listID) != unavailableListIDs_.end();
}

bool ReminderCollection::select(const std::string& listID) {
    if (!list(listID) || selectedID_ == listID) return false;
    selectedID_ = listID;
    rebuildSelection();
    return true;
}

// Wraps in both directions. With 3 lists, index 0 and step -4, the remainder is -1, and (0 - 1 +
// 3) % 3 selects index 2. A step of a whole round lands on the current list, and select then
// returns false.
bool ReminderCollection::cycle(int step) {
    const int n = static_cast<int>(lists_.size());
    if (n < 2 || step == 0) return false;
    const int current = selectedIndex().value_or(0);
    // C++ keeps the dividend's sign on remainders, as the wrap needs.
    const int target = ((current + (step % n)) + n) % n;
    return select(lists_[static_cast<std::size_t>(target)].id);
}

// The reminder stays in items_; the rebuild moves it from the open ones to the completed count. An
// unknown id changes nothing.
void ReminderCollection::markCompleted(const std::string& reminderID) {
    const auto found =
        std::find_if(items_.begin(), items_.end(), [&](const ReminderItem& i) { return i.id == reminderID; });
    if (found == items_.end()) return;
    found->isCompleted = true;
    rebuildSelection();
}

// Starts from empty, so without a selection the derived fields stay empty and the count 0. The
// selected items keep their stored order; the open ones are sorted.
void ReminderCollection::rebuildSelection() {
    selectedItems_.clear();
    open_.clear();
    completedCount_ = 0;
    if (!selectedID_) return;
    for (const ReminderItem& item : items_) {
        if (item.listID != *selectedID_) continue;
        selectedItems_.push_back(item);
        if (item.isCompleted) ++completedCount_;
        else open_.push_back(item);
    }
    std::stable_sort(open_.begin(), open_.end(),
                     [](const ReminderItem& a, const ReminderItem& b) { return a.isOrderedBefore(b); });
}

}  // namespace perchlight
