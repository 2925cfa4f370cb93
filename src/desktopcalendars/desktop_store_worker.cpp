#include <glib.h>

#include "desktopcalendars/desktop_store_worker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/thread_name.h"

namespace perchlight {

struct DesktopStoreWorker::Loop {
    GMainContext* context = g_main_context_new();
    // Running from the start: the thread iterates it until it is told to quit.
    GMainLoop* loop = g_main_loop_new(context, TRUE);
    std::atomic<bool> stopping{false};
    std::string startedThreadsLabel;
    int threadsSeen = 0;  // the process's threads after the last look (loop thread)

    // The threads the library started from this one since the last look get
    // their own name; looked for only when the process's count of threads
    // moved (one small read), as a dispatch rarely starts one.
    void nameStartedThreads() {
        if (startedThreadsLabel.empty()) return;
        const int threads = processThreadCount();
        if (threads != threadsSeen) nameThreadsStartedHere(startedThreadsLabel);
        threadsSeen = threads;
    }
    std::mutex mutex;
    std::condition_variable endedSignal;
    bool ended = false;
    std::thread thread;

    ~Loop() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

namespace {

struct DesktopPosted {
    DesktopStoreWorker::Job job;
    std::atomic<bool>* stopping;
};

gboolean runDesktopPosted(gpointer data) {
    auto* posted = static_cast<DesktopPosted*>(data);
    if (!posted->stopping->load()) posted->job();
    return G_SOURCE_REMOVE;
}

void freeDesktopPosted(gpointer data) { delete static_cast<DesktopPosted*>(data); }

gboolean quitDesktopLoop(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

}  // namespace

DesktopStoreWorker::DesktopStoreWorker(std::string label, std::string startedThreadsLabel)
    : loop_(std::make_unique<Loop>()) {
    Loop* loop = loop_.get();
    loop->startedThreadsLabel = std::move(startedThreadsLabel);
    loop->thread = std::thread([loop, label] {
        nameThread(pthread_self(), label);
        // Objects made here (the registry, clients and views) signal on this context.
        g_main_context_push_thread_default(loop->context);
        // Iterated here rather than by g_main_loop_run, so that the threads
        // started in any dispatch (a job, the registry's or a client's
        // signals) are named after it.
        while (g_main_loop_is_running(loop->loop)) {
            g_main_context_iteration(loop->context, TRUE);
            loop->nameStartedThreads();
        }
        // Sources still queued are dropped, their jobs unrun.
        while (g_main_context_iteration(loop->context, FALSE)) {}
        g_main_context_pop_thread_default(loop->context);
        std::lock_guard guard(loop->mutex);
        loop->ended = true;
        loop->endedSignal.notify_all();
    });
}

DesktopStoreWorker::~DesktopStoreWorker() {
    if (!loop_) return;
    stop();
    finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
}

void DesktopStoreWorker::stop() {
    if (!loop_ || loop_->stopping.exchange(true)) return;
    GSource* quit = g_idle_source_new();
    g_source_set_priority(quit, G_PRIORITY_HIGH);
    g_source_set_callback(quit, quitDesktopLoop, loop_->loop, nullptr);
    g_source_attach(quit, loop_->context);
    g_source_unref(quit);
}

bool DesktopStoreWorker::finish(std::chrono::steady_clock::time_point deadline) {
    if (!loop_) return true;
    bool ended = false;
    {
        std::unique_lock lock(loop_->mutex);
        ended = loop_->endedSignal.wait_until(lock, deadline, [this] { return loop_->ended; });
    }
    if (ended) {
        loop_->thread.join();
        loop_.reset();
        return true;
    }
    // Still inside the library: the thread keeps its loop, and the app goes on.
    loop_->thread.detach();
    (void)loop_.release();
    return false;
}

void* DesktopStoreWorker::context() const { return loop_ ? loop_->context : nullptr; }

void DesktopStoreWorker::post(Job job) {
    if (!loop_ || loop_->stopping) return;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runDesktopPosted, new DesktopPosted{std::move(job), &loop_->stopping},
                          freeDesktopPosted);
    g_source_attach(source, loop_->context);
    g_source_unref(source);
}

}  // namespace perchlight
