#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/cancellation.h"

namespace perchlight {

// One writer of a calendar folder's list at a time in the process: the
// reminders' and the calendar's stores both finish completions cut off
// between their renames, at the same start, and the user's completion may
// come meanwhile. Whoever takes a list's turn second reads the file the
// first one wrote, instead of writing over it from an older reading (which
// its stamp check would then refuse, leaving it with that reading).
//
// A turn is held for one list's reads and writes, never while another is
// taken. Waiting for one gives up when the waiter is cancelled or after
// `longestWait` (a write stuck on a mount that stopped answering): it then
// goes on without the turn, its writes' stamp checks keeping a change made
// meanwhile. Any thread.
class VdirListTurns {
public:
    static constexpr std::chrono::milliseconds defaultLongestWait{5000};

    // The process's one (both stores' queues meet there).
    static VdirListTurns& shared();

    // A list's turn, given back when it goes.
    class Turn {
    public:
        Turn(Turn&& other) noexcept : turns_(other.turns_), list_(std::move(other.list_)) { other.turns_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        friend class VdirListTurns;
        Turn(VdirListTurns* turns, std::string list) : turns_(turns), list_(std::move(list)) {}
        VdirListTurns* turns_;
        std::string list_;
    };

    explicit VdirListTurns(std::chrono::milliseconds longestWait = defaultLongestWait) : longestWait_(longestWait) {}

    // The turn of the list `collectionID` of the folder `root`, once whoever
    // holds it gives it back; none when the wait gave up (cancelled, or
    // longer than the longest wait).
    std::optional<Turn> take(const std::string& root, const std::string& collectionID,
                             const CancellationToken& cancellation = {});

    // The lists whose turn is held now (a test's look).
    std::size_t held() const;

private:
    void giveBack(const std::string& list);

    const std::chrono::milliseconds longestWait_;
    mutable std::mutex mutex_;
    std::condition_variable givenBack_;
    std::set<std::string> held_;
};

}  // namespace perchlight
