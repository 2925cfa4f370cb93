#include "platform/key_value_store.h"

#include <cmath>
#include <cstdint>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QStandardPaths>
#include <QString>

#include "core/outside_json.h"
#include "platform/file_calls.h"
#include "platform/file_descriptor.h"
#include "platform/platform_log.h"
#include "platform/private_files.h"
#include "platform/settings_file_text.h"
#include "platform/staged_file.h"

namespace perchlight {

std::optional<bool> KeyValueStore::boolValue(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<double> KeyValueStore::doubleValue(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

std::optional<long long> KeyValueStore::integerValue(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    if (stored->is_number_float()) {
        const double d = stored->get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        return static_cast<long long>(d);
    }
    return stored->get<long long>();
}

std::optional<std::string> KeyValueStore::stringValue(const std::string& key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

std::optional<nlohmann::json> KeyValueStore::recordValue(const std::string& key) const {
    const auto text = stringValue(key);
    if (!text) return std::nullopt;
    return outside_json::tryParse(*text);
}

bool KeyValueStore::setValue(const std::string& key, const nlohmann::json& value) {
    // The key goes through the encoder too: the settings file holds text only.
    if (!outside_json::encode(nlohmann::json(key))) return false;
    const auto text = outside_json::encode(value);
    if (!text) return false;
    return write(key, value, *text);
}

bool KeyValueStore::setRecord(const std::string& key, const nlohmann::json& record) {
    const auto text = outside_json::encode(record);
    return text && setValue(key, *text);
}

std::optional<nlohmann::json> InMemoryKeyValueStore::value(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool InMemoryKeyValueStore::write(const std::string& key, const nlohmann::json& value, const std::string&) {
    values_[key] = value;
    return true;
}

void InMemoryKeyValueStore::remove(const std::string& key) { values_.erase(key); }

SettingsFileKeyValueStore::SettingsFileKeyValueStore() : SettingsFileKeyValueStore(userSettingsPath()) {}

std::string SettingsFileKeyValueStore::userSettingsPath() {
    // Named explicitly: Qt's own INI location would end in ".ini".
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Perchlight/Perchlight.conf")
        .toStdString();
}

namespace {

// Far above any settings file the app writes; a larger file is not read into
// memory but kept aside whole.
constexpr std::size_t settingsFileLimit = 8 * 1024 * 1024;

// A failure's cause as a warning says it: errno's text, and a loop of links
// named as one (its text alone speaks of "levels"). Callers take errno
// before they start a log line: the log's first use may change it.
std::string settingsFailureText(int error) {
    if (error == ELOOP) return std::string("its symbolic links form a loop (") + std::strerror(error) + ")";
    return std::strerror(error);
}

// A save cut off between its write and its rename leaves its hidden
// temporary beside the file (beside the file a link points to): the next
// start removes the app's own ones, nothing else. The store is made before
// anything saves there.
void removeLeftSettingsTemporaries(const std::string& path) {
    const std::string target = linkedFilePath(path);
    const auto slash = target.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return;
    std::vector<std::string> removed, failed;
    StagedFile::removeLeftTemporaries(*FileCalls::system(), folder.get(), &removed, &failed);
    for (const std::string& name : removed)
        qCInfo(platformLog()) << "removed" << (folderPath + "/" + name).c_str() << "left by a save that was cut off";
    for (const std::string& name : failed)
        qCWarning(platformLog()) << "could not remove a file left by a save that was cut off in" << folderPath.c_str()
                                 << ":" << name.c_str();
}

}  // namespace

SettingsFileKeyValueStore::SettingsFileKeyValueStore(const std::string& path)
    : path_(path), text_(std::make_unique<SettingsFileText>()), saveContext_(std::make_unique<QObject>()) {
    removeLeftSettingsTemporaries(path_);
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        const int cause = errno;
        if (cause != ENOENT) {
            unavailable_ = true;
            qCWarning(platformLog()) << "cannot read the settings file" << path_.c_str() << ":"
                                     << settingsFailureText(cause).c_str() << "; changes will not be saved";
        }
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        unavailable_ = true;
        qCWarning(platformLog()) << "the settings file" << path_.c_str() << "is not a file; changes will not be saved";
        return;
    }
    const auto keepTooLargeAside = [this](std::uintmax_t size) {
        setAsidePending_ = true;
        setAsideReason_ = "is too large (" + std::to_string(size) + " bytes; the limit is " +
                          std::to_string(settingsFileLimit) + " bytes)";
        qCWarning(platformLog()).noquote() << "the settings file" << path_.c_str() << setAsideReason_.c_str()
                                           << "and is not read; the defaults are used and the file is kept aside "
                                              "before the first save";
    };
    if (static_cast<std::size_t>(info.st_size) > settingsFileLimit) {
        keepTooLargeAside(static_cast<std::uintmax_t>(info.st_size));
        return;
    }
    std::string bytes;
    const LimitedRead read = readFileLimited(path_, settingsFileLimit, bytes);
    if (read.outcome == LimitedRead::Outcome::tooLarge) {
        // Grown past the limit since it was looked at.
        struct stat now {};
        const bool found = ::stat(path_.c_str(), &now) == 0;
        keepTooLargeAside(
            std::max<std::uintmax_t>(found ? static_cast<std::uintmax_t>(now.st_size) : 0, settingsFileLimit + 1));
        return;
    }
    if (read.outcome == LimitedRead::Outcome::notAFile) {
        // Replaced since it was looked at.
        unavailable_ = true;
        qCWarning(platformLog()) << "the settings file" << path_.c_str() << "is not a file; changes will not be saved";
        return;
    }
    if (read.outcome == LimitedRead::Outcome::unreadable) {
        unavailable_ = true;
        qCWarning(platformLog()) << "cannot read the settings file" << path_.c_str() << ":"
                                 << settingsFailureText(read.error).c_str() << "; changes will not be saved";
        return;
    }
    auto parsed = std::make_unique<SettingsFileText>(bytes);
    if (parsed->values().empty() && parsed->undecodableKeys().empty() && parsed->hasLinesNotRead()) {
        // Not one key: the text is someone else's. Writing our keys into it
        // would bury it; it is kept aside whole and the app starts afresh.
        setAsidePending_ = true;
        setAsideReason_ = "held no setting";
        unreadOriginal_ = std::move(bytes);
        qCWarning(platformLog()) << "the settings file" << path_.c_str()
                                 << "holds no setting; the defaults are used and the file is kept aside before the "
                                    "first save";
        return;
    }
    for (const std::string& key : parsed->undecodableKeys())
        qCWarning(platformLog()) << "the setting" << QString::fromStdString(key) << "in" << path_.c_str()
                                 << "is not UTF-8 text; its default is used and its line is kept until it is set";
    text_ = std::move(parsed);
}

SettingsFileKeyValueStore::~SettingsFileKeyValueStore() { sync(); }

std::optional<nlohmann::json> SettingsFileKeyValueStore::value(const std::string& key) const {
    const auto& values = text_->values();
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    auto parsed = outside_json::tryParse(it->second);
    // A hand-edited value that is not JSON text is kept as a plain string,
    // which typed reads then reject as the wrong type.
    if (!parsed) return nlohmann::json(it->second);
    return std::move(*parsed);
}

bool SettingsFileKeyValueStore::write(const std::string& key, const nlohmann::json&, const std::string& text) {
    if (key.empty()) return false;  // a line without a key would not read back
    text_->set(key, text);
    changed();
    return true;
}

void SettingsFileKeyValueStore::remove(const std::string& key) {
    const bool present = text_->values().contains(key) ||
                         std::ranges::find(text_->undecodableKeys(), key) != text_->undecodableKeys().end();
    if (!present) return;
    text_->remove(key);
    changed();
}

void SettingsFileKeyValueStore::changed() {
    dirty_ = true;
    if (saveScheduled_ || !QCoreApplication::instance()) return;
    saveScheduled_ = true;
    QMetaObject::invokeMethod(
        saveContext_.get(),
        [this] {
            saveScheduled_ = false;
            sync();
        },
        Qt::QueuedConnection);
}

namespace {

// Keeps the file at `path` under the first free name of path.unreadable,
// .unreadable.1, ...: a hard link where the file system has them (the bytes
// stay where they are), else a new file of `bytes`; an existing name is
// never replaced. The kept name, or empty when nothing could be kept.
std::string keepSettingsFileAside(const std::string& path, const std::string& bytes, bool haveBytes,
                                  bool& originalGone) {
    originalGone = false;
    for (int n = 0; n < 1000; ++n) {
        const std::string kept = path + ".unreadable" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (::link(path.c_str(), kept.c_str()) == 0) return kept;
        if (errno == EEXIST) continue;
        if (errno == ENOENT) {
            originalGone = true;
            return {};
        }
        if (!haveBytes) break;
        const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        bool ok = true;
        for (std::size_t written = 0; ok && written < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else written += static_cast<std::size_t>(n);
        }
        if (ok) ok = ::fsync(fd) == 0;
        if (::close(fd) != 0) ok = false;
        if (ok) return kept;
        ::unlink(kept.c_str());
        break;
    }
    return {};
}

}  // namespace

void SettingsFileKeyValueStore::sync() {
    if (!dirty_ || unavailable_) return;
    // Every failure below is said once, with its cause, for this attempt;
    // the next change tries again.
    const auto slash = path_.rfind('/');
    std::string error;
    if (slash != std::string::npos && slash > 0 && !createPrivateFolders(path_.substr(0, slash), &error)) {
        qCWarning(platformLog()) << "cannot save the settings:" << error.c_str();
        return;
    }
    // A settings file kept elsewhere and linked in (a dotfiles folder) stays
    // a link: the file it points to is the one kept aside and replaced, and
    // the new file is made beside it, so the rename stays on its file system.
    const std::string target = linkedFilePath(path_);
    struct stat info {};
    const bool targetFound = ::stat(target.c_str(), &info) == 0;
    if (!targetFound && errno == ELOOP) {
        qCWarning(platformLog()) << "cannot save the settings:" << target.c_str() << "-"
                                 << settingsFailureText(ELOOP).c_str() << "; no link is replaced";
        return;
    }
    // A file the user made read-only stays so, even where its folder would
    // let the rename replace it.
    if (targetFound && S_ISREG(info.st_mode) &&
        ((info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
        qCWarning(platformLog()) << "cannot save the settings:" << target.c_str()
                                 << "- the file is read-only; it is left as it was";
        return;
    }
    if (setAsidePending_) {
        bool originalGone = false;
        const std::string kept = keepSettingsFileAside(target, unreadOriginal_, !unreadOriginal_.empty(), originalGone);
        if (kept.empty() && !originalGone) {
            const int cause = errno;
            qCWarning(platformLog()) << "cannot keep the unreadable settings file" << target.c_str()
                                     << "aside:" << settingsFailureText(cause).c_str() << "; changes are not saved";
            return;
        }
        if (!kept.empty())
            qCWarning(platformLog()) << "the settings file" << target.c_str() << setAsideReason_.c_str()
                                     << "and is kept as" << kept.c_str();
        setAsidePending_ = false;
        unreadOriginal_.clear();
        unreadOriginal_.shrink_to_fit();
    }
    const std::string text = text_->text();
    // Parsed back before it replaces the file: every value must read as set.
    if (SettingsFileText(text).values() != text_->values()) {
        qCWarning(platformLog()) << "cannot save the settings:" << target.c_str()
                                 << "would not read back as set; the file is left as it was";
        return;
    }
    const unsigned mode = targetFound && S_ISREG(info.st_mode) ? (info.st_mode & 07777) : 0600;
    if (!writeFileAtomically(target, text, mode, &error)) {
        qCWarning(platformLog()) << "cannot save the settings:" << error.c_str();
        return;
    }
    dirty_ = false;
}

}  // namespace perchlight
