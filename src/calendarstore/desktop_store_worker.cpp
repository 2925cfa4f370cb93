/*
 * Runs jobs one at a time on a thread with its own GLib context, where signals of objects made by
 * those jobs arrive too. post() queues each job as a source on that context; the destructor stops
 * the loop, drops what is still queued and joins the thread.
 */
#include <glib.h>

#include "calendarstore/desktop_store_worker.h"

#include <atomic>
#include <thread>

#include <pthread.h>

namespace perchlight {

struct DesktopStoreWorker::Loop {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::atomic<bool> stopping{false};
    std::thread thread;

    ~Loop() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

namespace {

struct Posted {
    DesktopStoreWorker::Job job;
    std::atomic<bool>* stopping;
};

gboolean runPosted(gpointer data) {
    auto* posted = static_cast<Posted*>(data);
    // Checked per job, so the drain after the loop frees queued jobs without running them.
    if (!posted->stopping->load()) posted->job();
    return G_SOURCE_REMOVE;
}

void freePosted(gpointer data) { delete static_cast<Posted*>(data); }

gboolean quitLoop(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

}  // namespace

DesktopStoreWorker::DesktopStoreWorker(std::string label) : loop_(std::make_unique<Loop>()) {
    Loop* loop = loop_.get();
    loop->thread = std::thread([loop, label] {
        // Linux allows 15 characters and a terminator; a longer name would be refused, not
        // shortened.
        pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
        // Objects made here (the registry, clients and views) signal on this context.
        g_main_context_push_thread_default(loop->context);
        g_main_loop_run(loop->loop);
        // Sources still queued are dropped, their jobs unrun.
        while (g_main_context_iteration(loop->context, FALSE)) {
        }
        g_main_context_pop_thread_default(loop->context);
    });
}

DesktopStoreWorker::~DesktopStoreWorker() {
    // Set before the quit is queued. The quit is a source, so it is not lost if the thread has not
    // entered its loop yet.
    loop_->stopping = true;
    GSource* quit = g_idle_source_new();
    g_source_set_priority(quit, G_PRIORITY_HIGH);
    g_source_set_callback(quit, quitLoop, loop_->loop, nullptr);
    g_source_attach(quit, loop_->context);
    g_source_unref(quit);
    loop_->thread.join();
}

void DesktopStoreWorker::post(Job job) {
    if (loop_->stopping) return;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // freePosted runs when the source is destroyed, whether or not the job ran.
    g_source_set_callback(source, runPosted, new Posted{std::move(job), &loop_->stopping}, freePosted);
    g_source_attach(source, loop_->context);
    g_source_unref(source);
}

}  // namespace perchlight
