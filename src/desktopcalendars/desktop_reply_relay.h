#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include <QObject>

#include "platform/main_thread.h"

namespace perchlight {

// Carries the desktop store's answers from its worker to one object on the
// main thread. The worker outlives the object that asked (the connection is
// shared), so the object detaches before it goes and later answers are dropped.
class DesktopReplyRelay {
public:
    explicit DesktopReplyRelay(QObject* target) : target_(target) {}

    template <typename Fn>
    void post(Fn&& fn) {
        std::lock_guard guard(mutex_);
        if (target_) postToMain(target_, std::forward<Fn>(fn));
    }
    void detach() {
        std::lock_guard guard(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* target_;
};

}  // namespace perchlight
