#include "calendarstore/vdir_list_turns.h"

#include <algorithm>

#include "calendarstore/calendarstore_log.h"

namespace perchlight {

namespace {

// How often a waiter looks at its cancellation: a token tells no one when it
// is set.
constexpr std::chrono::milliseconds listTurnCancellationLook{50};

}  // namespace

VdirListTurns& VdirListTurns::shared() {
    static VdirListTurns turns;
    return turns;
}

VdirListTurns::Turn::~Turn() {
    if (turns_) turns_->giveBack(list_);
}

std::optional<VdirListTurns::Turn> VdirListTurns::take(const std::string& root, const std::string& collectionID,
                                                       const CancellationToken& cancellation) {
    // A NUL cannot stand in a path: the two parts cannot run into each other.
    std::string list = root;
    list.push_back('\0');
    list += collectionID;
    const auto giveUpAt = std::chrono::steady_clock::now() + longestWait_;
    std::unique_lock lock(mutex_);
    while (held_.count(list)) {
        if (cancellation.isCancelled()) return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUpAt) {
            qCWarning(calendarStoreLog()) << "The calendar folder's list" << collectionID.c_str() << "was still written"
                                          << "after" << longestWait_.count() << "ms; going on without waiting";
            return std::nullopt;
        }
        givenBack_.wait_for(lock,
                            std::min<std::chrono::steady_clock::duration>(listTurnCancellationLook, giveUpAt - now));
    }
    held_.insert(list);
    return Turn(this, std::move(list));
}

void VdirListTurns::giveBack(const std::string& list) {
    {
        std::lock_guard lock(mutex_);
        held_.erase(list);
    }
    givenBack_.notify_all();
}

std::size_t VdirListTurns::held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

}  // namespace perchlight
