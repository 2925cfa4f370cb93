#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "calendardata/calendar_event.h"

namespace perchlight {

// A list of events with the value's meaning and the cost of a list of
// pointers: each event is immutable and shared by every list (and the
// store's cache) that holds it, so handing a large window from the store's
// queue to the main thread, keeping a copy, comparing it with the one shown
// and freeing the old one touch no event's texts. Equal lists hold equal
// events in the same order; an event met by the same pointer is not compared
// field by field. Read only, but for adding and removing whole events.
// Shared events may be read on any thread; a list itself is used by one
// thread at a time.
class CalendarEventList {
public:
    using Shared = std::shared_ptr<const CalendarEvent>;
    using value_type = CalendarEvent;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CalendarEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = const CalendarEvent*;
        using reference = const CalendarEvent&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Shared>::const_iterator at) : at_(at) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

        // The shared event this position holds.
        const Shared& shared() const { return *at_; }

    private:
        std::vector<Shared>::const_iterator at_;
    };
    using iterator = const_iterator;

    CalendarEventList() = default;
    CalendarEventList(std::initializer_list<CalendarEvent> events)
        : CalendarEventList(std::vector<CalendarEvent>(events)) {}
    // Each event becomes a shared one of its own.
    CalendarEventList(std::vector<CalendarEvent> events) {
        events_.reserve(events.size());
        for (CalendarEvent& event : events) push_back(std::move(event));
    }

    std::size_t size() const { return events_.size(); }
    bool empty() const { return events_.empty(); }
    void reserve(std::size_t count) { events_.reserve(count); }
    void clear() { events_.clear(); }

    const CalendarEvent& operator[](std::size_t index) const { return *events_[index]; }
    const CalendarEvent& at(std::size_t index) const {
        if (index >= events_.size()) throw std::out_of_range("CalendarEventList::at");
        return *events_[index];
    }
    const CalendarEvent& front() const { return *events_.front(); }
    const CalendarEvent& back() const { return *events_.back(); }
    const_iterator begin() const { return const_iterator(events_.begin()); }
    const_iterator end() const { return const_iterator(events_.end()); }
    const Shared& shared(std::size_t index) const { return events_[index]; }

    void push_back(CalendarEvent event) { events_.push_back(std::make_shared<const CalendarEvent>(std::move(event))); }
    // A null pointer is not an event, and is not added.
    void push_back(Shared event) {
        if (event) events_.push_back(std::move(event));
    }
    // Puts `event` (never null) at `index`, moving the rest on.
    void insert(std::size_t index, Shared event) {
        events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(index), std::move(event));
    }
    void erase(std::size_t index) { events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(index)); }
    // Shares every event of `other`, after these.
    void append(const CalendarEventList& other) {
        events_.insert(events_.end(), other.events_.begin(), other.events_.end());
    }
    // Removes the events `remove` accepts; the rest keep their order.
    template <typename Predicate>
    std::size_t removeIf(Predicate remove) {
        return std::erase_if(events_, [&](const Shared& event) { return remove(*event); });
    }

    // The events as plain values (each copied).
    std::vector<CalendarEvent> copies() const;

    friend bool operator==(const CalendarEventList& a, const CalendarEventList& b);

private:
    std::vector<Shared> events_;
};

}  // namespace perchlight
