#include "calendarstore/vdir_folder_monitor.h"

#include "calendarstore/vdir_folder.h"
#include "platform/executor.h"
#include "platform/folder_watch.h"
#include "platform/main_thread.h"

namespace perchlight {

VdirFolderMonitor::VdirFolderMonitor(Executor& queue, Readable readable, QObject* parent)
    : QObject(parent), queue_(queue), readable_(std::move(readable)) {
    if (!readable_) readable_ = [](const std::string& folder) { return VdirFolder(folder).isReadable(); };
    watch_ = new FolderWatch(this);
    connect(watch_, &FolderWatch::changed, this, [this] {
        std::string folder;
        {
            std::lock_guard guard(mutex_);
            folder = folder_;
        }
        if (!folder.empty()) startLook(folder);
        emit changed();
    });
}

VdirFolderMonitor::~VdirFolderMonitor() = default;

std::optional<bool> VdirFolderMonitor::known(const std::string& folder) {
    std::lock_guard guard(mutex_);
    return folder == folder_ ? canRead_ : std::nullopt;
}

bool VdirFolderMonitor::isReadable(const std::string& folder) {
    const std::optional<bool> readable = known(folder);
    // A folder that comes back is seen at the next question, as no watch
    // stays on a folder that went.
    if (readable != true) startLook(folder);
    return readable.value_or(true);
}

void VdirFolderMonitor::startLook(const std::string& folder) {
    {
        std::lock_guard guard(mutex_);
        if (looking_ == folder) return;  // one look at a time: a hung folder gathers no queue
        looking_ = folder;
    }
    queue_.post([this, folder] {
        // Told only when the answer differs from the one the UI thread gave.
        const bool before = known(folder).value_or(true);
        if (lookNow(folder) != before) postToMain(this, [this] { emit changed(); });
    });
}

bool VdirFolderMonitor::lookNow(const std::string& folder) {
    const bool readable = readable_(folder);
    learn(folder, readable);
    return readable;
}

void VdirFolderMonitor::learn(const std::string& folder, bool readable) {
    std::lock_guard guard(mutex_);
    folder_ = folder;
    canRead_ = readable;
    if (looking_ == folder) looking_.clear();
}

void VdirFolderMonitor::watch(const std::vector<std::string>& folders) { watch_->watch(folders); }

}  // namespace perchlight
