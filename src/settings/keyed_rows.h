#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include <QBoxLayout>
#include <QWidget>

namespace perchlight {

// The rows of a list that a model keeps changing, one widget per identity,
// laid out in a box layout from index `first` on in the order the model
// gives. A refresh keeps the widget of every identity that stays, so its
// focus, text selection, open menu or typed text survive; a new identity gets
// a widget from `make`, and one that went is hidden at once and deleted after
// the current event (its own button may be what removed it). Rows are only
// moved within the layout, never rebuilt, so a scroll area around them keeps
// its place.
//
//   KeyedRows<std::string, AgentRow> rows(listLayout);
//   rows.sync(ids, [&](const std::string& id) { return new AgentRow(id); },
//             [&](const std::string& id, AgentRow* row) { row->show(agentFor(id)); });
template <typename Key, typename Row = QWidget>
class KeyedRows {
public:
    explicit KeyedRows(QBoxLayout* layout, int first = 0) : layout_(layout), first_(first) {}

    // Lays out exactly the rows of `keys` (a repeated key counts once), then
    // hands each to `update`, new ones included, in order.
    void sync(const std::vector<Key>& keys, const std::function<Row*(const Key&)>& make,
              const std::function<void(const Key&, Row*)>& update = {}) {
        std::vector<Key> order;
        std::set<Key> seen;
        for (const Key& key : keys)
            if (seen.insert(key).second) order.push_back(key);
        for (auto it = rows_.begin(); it != rows_.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            layout_->removeWidget(it->second);
            it->second->hide();
            it->second->deleteLater();
            it = rows_.erase(it);
        }
        int index = first_;
        for (const Key& key : order) {
            Row*& row = rows_[key];
            if (!row) row = make(key);
            if (layout_->indexOf(row) != index) {
                layout_->removeWidget(row);
                layout_->insertWidget(index, row);
            }
            ++index;
        }
        order_ = std::move(order);
        if (update)
            for (const Key& key : order_) update(key, rows_.at(key));
    }

    Row* find(const Key& key) const {
        const auto found = rows_.find(key);
        return found == rows_.end() ? nullptr : found->second;
    }
    // The rows in their shown order.
    std::vector<Row*> rows() const {
        std::vector<Row*> shown;
        for (const Key& key : order_) shown.push_back(rows_.at(key));
        return shown;
    }
    const std::vector<Key>& keys() const { return order_; }
    bool empty() const { return order_.empty(); }

private:
    QBoxLayout* layout_;
    int first_;
    std::map<Key, Row*> rows_;
    std::vector<Key> order_;
};

}  // namespace perchlight
