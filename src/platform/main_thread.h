#pragma once

#include <functional>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace perchlight {

// Queues `fn` on the thread of `context` (the main thread for every model).
// Dropped when the context is gone by then, so workers may hold models weakly.
template <typename Fn>
void postToMain(QObject* context, Fn&& fn) {
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

}  // namespace perchlight
