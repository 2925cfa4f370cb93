#include "calendarstore/vdir_folder.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"
#include "platform/private_files.h"

namespace perchlight {

namespace {

int openFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW); }

VdirFileStamp stampOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The names in a folder that are plain and not hidden, with their types as lstat sees them.
std::vector<std::pair<std::string, struct stat>> entries(int folder) {
    std::vector<std::pair<std::string, struct stat>> found;
    const int copy = ::dup(folder);
    if (copy < 0) return found;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !VdirFolder::isPlainName(name)) continue;
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        found.emplace_back(name, info);
    }
    ::closedir(dir);
    return found;
}

// A small metadata file (`displayname`, `color`): its first line, trimmed.
std::optional<std::string> readMetadata(int folder, const char* name) {
    FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 4096) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(n));
    text = text.substr(0, text.find_first_of("\r\n"));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return text;
}

std::optional<VdirItemFile> readItemAt(int folder, const std::string& name) {
    if (!VdirFolder::isPlainName(name) || name[0] == '.' || !endsWith(name, ".ics")) return std::nullopt;
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > VdirFolder::itemSizeLimit) return std::nullopt;
    VdirItemFile file{name, {}, stampOf(info)};
    file.text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (file.text.size() + static_cast<std::size_t>(n) > VdirFolder::itemSizeLimit) return std::nullopt;
        file.text.append(buffer, static_cast<std::size_t>(n));
    }
    return file;
}

}  // namespace

bool VdirFolder::isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool VdirFolder::isReadable() const {
    if (root_.empty()) return false;
    FileDescriptor fd(openFolder(root_));
    return fd.valid();
}

std::optional<std::string> VdirFolder::collectionPath(const std::string& collectionID) const {
    if (root_.empty()) return std::nullopt;
    const auto slash = collectionID.find('/');
    if (slash == std::string::npos) {
        if (!isPlainName(collectionID) || collectionID[0] == '.') return std::nullopt;
    } else {
        const std::string account = collectionID.substr(0, slash);
        const std::string name = collectionID.substr(slash + 1);
        if (!isPlainName(account) || !isPlainName(name) || account[0] == '.' || name[0] == '.') return std::nullopt;
    }
    return root_ + "/" + collectionID;
}

std::vector<VdirCollection> VdirFolder::collections() const {
    std::vector<VdirCollection> found;
    FileDescriptor root(openFolder(root_));
    if (!root.valid()) return found;
    const auto describe = [](int folder, const std::string& path, std::string id, std::string name,
                             std::optional<std::string> account) {
        VdirCollection c;
        c.id = std::move(id);
        c.name = std::move(name);
        c.account = std::move(account);
        c.displayName = readMetadata(folder, "displayname");
        c.color = readMetadata(folder, "color");
        c.isWritable = ::access(path.c_str(), W_OK) == 0;
        return c;
    };
    for (const auto& [name, info] : entries(root.get())) {
        if (!S_ISDIR(info.st_mode)) continue;
        const std::string path = root_ + "/" + name;
        FileDescriptor folder(::openat(root.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) continue;
        // A folder of folders is an account; anything else is a collection.
        std::vector<std::string> children;
        for (const auto& [child, childInfo] : entries(folder.get()))
            if (S_ISDIR(childInfo.st_mode)) children.push_back(child);
        if (children.empty()) {
            found.push_back(describe(folder.get(), path, name, name, std::nullopt));
            continue;
        }
        for (const std::string& child : children) {
            FileDescriptor inner(::openat(folder.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inner.valid()) continue;
            found.push_back(describe(inner.get(), path + "/" + child, name + "/" + child, child, name));
        }
    }
    return found;
}

std::optional<VdirCollection> VdirFolder::collection(const std::string& id) const {
    for (VdirCollection& c : collections())
        if (c.id == id) return std::move(c);
    return std::nullopt;
}

std::vector<VdirItemFile> VdirFolder::items(const std::string& collectionID) const {
    std::vector<VdirItemFile> found;
    const auto path = collectionPath(collectionID);
    if (!path) return found;
    FileDescriptor folder(openFolder(*path));
    if (!folder.valid()) return found;
    for (const auto& [name, info] : entries(folder.get())) {
        if (!S_ISREG(info.st_mode)) continue;
        if (auto file = readItemAt(folder.get(), name)) found.push_back(std::move(*file));
    }
    return found;
}

std::optional<VdirItemFile> VdirFolder::item(const std::string& collectionID, const std::string& name) const {
    const auto path = collectionPath(collectionID);
    if (!path) return std::nullopt;
    FileDescriptor folder(openFolder(*path));
    if (!folder.valid()) return std::nullopt;
    return readItemAt(folder.get(), name);
}

VdirFolder::WriteResult VdirFolder::replaceItem(const std::string& collectionID, const std::string& name,
                                                const VdirFileStamp& expected, const std::string& text) const {
    const auto path = collectionPath(collectionID);
    if (!path || !isPlainName(name) || name[0] == '.') return WriteResult::failed;
    bool changed = false;
    // The check runs after the new text is safely on disk, just before the
    // rename, so the window in which another program's write could be lost
    // is as short as the file system allows.
    const bool written = writePrivateFileAtomically(*path + "/" + name, text, nullptr, [&] {
        struct stat info {};
        const std::string target = *path + "/" + name;
        changed = ::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(stampOf(info) == expected);
        return !changed;
    });
    if (written) return WriteResult::written;
    return changed ? WriteResult::changed : WriteResult::failed;
}

bool VdirFolder::createItem(const std::string& collectionID, const std::string& name, const std::string& text) const {
    const auto path = collectionPath(collectionID);
    if (!path || !isPlainName(name) || name[0] == '.') return false;
    FileDescriptor folder(openFolder(*path));
    if (!folder.valid()) return false;
    FileDescriptor fd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return false;
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false; else written += static_cast<std::size_t>(n);
    }
    if (ok) ok = ::fsync(fd.get()) == 0;
    if (!ok) ::unlinkat(folder.get(), name.c_str(), 0);
    return ok;
}

bool VdirFolder::removeItem(const std::string& collectionID, const std::string& name) const {
    const auto path = collectionPath(collectionID);
    if (!path || !isPlainName(name) || name[0] == '.') return false;
    FileDescriptor folder(openFolder(*path));
    return folder.valid() && ::unlinkat(folder.get(), name.c_str(), 0) == 0;
}

}  // namespace perchlight
