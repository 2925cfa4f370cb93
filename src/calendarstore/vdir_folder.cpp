#include "calendarstore/vdir_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/unicode_text.h"
#include "core/uuid.h"
#include "platform/file_descriptor.h"

namespace perchlight {

namespace {

// The folder the user chose may itself be a link (to a synced folder
// elsewhere); what lies inside it is never followed out of it.
int openRoot(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int openInside(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

VdirFileStamp stampOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

enum class Wanted { folders, items };

// Hands `each` the names in a folder that are plain and not hidden, of the
// kind wanted (folders, or regular `.ics` files), as lstat sees them. The
// listing itself tells most entries' types, so only what may be wanted is
// looked up: asking a collection of thousands of items for its sub-folders
// looks up none. Each look-up is relative to the open folder, so no path is
// walked again.
template <typename Each>
void eachEntry(int folder, Wanted wanted, Each each) {
    const int copy = ::dup(folder);
    if (copy < 0) return;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return;
    }
    // The copy shares the folder's position, which an earlier listing left at its end.
    ::rewinddir(dir);
    const unsigned char kind = wanted == Wanted::folders ? DT_DIR : DT_REG;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' || name[0] == '\0') continue;
        const std::string_view view(name);
        if (wanted == Wanted::items && !(view.size() > 4 && view.ends_with(".ics"))) continue;
        if (entry->d_type != DT_UNKNOWN && entry->d_type != kind) continue;
        struct stat info {};
        if (wanted == Wanted::folders && entry->d_type == DT_DIR) {
            info.st_mode = S_IFDIR;
        } else if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                   (wanted == Wanted::folders ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))) {
            continue;
        }
        each(view, info);
    }
    ::closedir(dir);
}

std::vector<std::string> folderNames(int folder) {
    std::vector<std::string> names;
    eachEntry(folder, Wanted::folders, [&](std::string_view name, const struct stat&) { names.emplace_back(name); });
    return names;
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

// A collection's regular `.ics` files up to the size limit.
std::vector<VdirItemEntry> itemEntriesAt(int folder) {
    std::vector<VdirItemEntry> found;
    eachEntry(folder, Wanted::items, [&](std::string_view name, const struct stat& info) {
        if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > VdirFolder::itemSizeLimit) return;
        found.push_back({VdirFolder::idOfName(name), stampOf(info)});
    });
    return found;
}

// A new file's contents, written in full and flushed before any name of
// the folder shows them: an unnamed file where the file system offers one
// (so a write that is then refused leaves no trace a watcher could see),
// else a hidden temporary name.
class StagedFile {
public:
    // `mode`: the mode of the file it replaces; none for a new file, which
    // gets what the user's umask leaves of 0666, as other programs' files do.
    static std::optional<StagedFile> write(int folder, std::string_view contents, std::optional<mode_t> mode) {
        StagedFile staged(folder);
        const mode_t created = mode ? 0600 : 0666;
        staged.fd_ = FileDescriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, created));
        if (!staged.fd_.valid()) {
            staged.temporary_ = temporaryName();
            staged.fd_ = FileDescriptor(
                ::openat(folder, staged.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, created));
            if (!staged.fd_.valid()) {
                staged.temporary_.clear();
                return std::nullopt;
            }
        }
        if ((mode && ::fchmod(staged.fd_.get(), *mode) != 0) || !writeAll(staged.fd_.get(), contents) ||
            ::fsync(staged.fd_.get()) != 0)
            return std::nullopt;
        return staged;
    }

    StagedFile(StagedFile&& other) noexcept
        : folder_(other.folder_), fd_(std::move(other.fd_)), temporary_(std::exchange(other.temporary_, {})) {}
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile() {
        if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    }

    // Gives the contents `name`, only while no entry has that name.
    bool addAs(const std::string& name) {
        if (temporary_.empty() && !nameUnnamed(name)) return false;
        if (!temporary_.empty()) {
            if (::renameat2(folder_, temporary_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) != 0) return false;
            temporary_.clear();
        }
        ::fsync(folder_);
        return true;
    }

    // Puts the contents in place of `name` in one step.
    bool replace(const std::string& name) {
        if (temporary_.empty()) {
            const std::string temporary = temporaryName();
            if (!nameUnnamed(temporary)) return false;
            temporary_ = temporary;
        }
        if (::renameat(folder_, temporary_.c_str(), folder_, name.c_str()) != 0) return false;
        temporary_.clear();
        ::fsync(folder_);
        return true;
    }

private:
    explicit StagedFile(int folder) : folder_(folder) {}

    static std::string temporaryName() { return ".perchlight-" + Uuid::random().text() + ".tmp"; }

    static bool writeAll(int fd, std::string_view contents) {
        std::size_t written = 0;
        while (written < contents.size()) {
            const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            written += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Links the unnamed file under `name`; fails when the name is taken.
    bool nameUnnamed(const std::string& name) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    int folder_;
    FileDescriptor fd_;
    std::string temporary_;  // the hidden name, while it has one
};

// Bytes that are not UTF-8, and "%" itself, as "%XX": every name has one
// escaped form, and every escaped form one name.
std::string escapedName(std::string_view name) {
    // Most names are plain ASCII and are their own id.
    if (std::none_of(name.begin(), name.end(), [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; }))
        return std::string(name);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
        if (length > 1 && (i + length > name.size() || !unicode::isValidUtf8(name.substr(i, length)))) length = 0;
        if (length == 0 || byte == '%') {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
            ++i;
            continue;
        }
        out.append(name.substr(i, length));
        i += length;
    }
    return out;
}

std::optional<std::string> unescapedName(std::string_view escaped) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            out += escaped[i];
            continue;
        }
        if (i + 2 >= escaped.size()) return std::nullopt;
        const int high = digit(escaped[i + 1]);
        const int low = digit(escaped[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one escaped form of a name is its id.
    if (escapedName(out) != escaped) return std::nullopt;
    return out;
}

}  // namespace

bool VdirFolder::isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string VdirFolder::idOfName(std::string_view name) { return escapedName(name); }

std::optional<std::string> VdirFolder::nameOfID(std::string_view id) {
    auto name = unescapedName(id);
    if (!name || !isPlainName(*name) || (*name)[0] == '.') return std::nullopt;
    return name;
}

bool VdirFolder::isReadable() const {
    if (root_.empty()) return false;
    FileDescriptor fd(openRoot(root_));
    return fd.valid();
}

std::optional<std::vector<std::string>> VdirFolder::namesOfCollection(const std::string& collectionID) {
    const auto slash = collectionID.find('/');
    std::vector<std::string> names;
    for (const std::string& part : slash == std::string::npos
                                       ? std::vector<std::string>{collectionID}
                                       : std::vector<std::string>{collectionID.substr(0, slash), collectionID.substr(slash + 1)}) {
        auto name = nameOfID(part);
        if (!name) return std::nullopt;
        names.push_back(std::move(*name));
    }
    return names;
}

std::optional<std::string> VdirFolder::collectionPath(const std::string& collectionID) const {
    const auto names = namesOfCollection(collectionID);
    if (root_.empty() || !names) return std::nullopt;
    std::string path = root_;
    for (const std::string& name : *names) path += "/" + name;
    return path;
}

FileDescriptor VdirFolder::openCollection(const std::string& collectionID) const {
    const auto names = namesOfCollection(collectionID);
    if (root_.empty() || !names) return FileDescriptor();
    FileDescriptor folder(openRoot(root_));
    for (const std::string& name : *names) {
        if (!folder.valid()) break;
        folder = FileDescriptor(openInside(folder.get(), name));
    }
    return folder;
}

bool VdirFolder::eachCollection(const std::function<bool(int folder, VdirCollection)>& each) const {
    FileDescriptor root(openRoot(root_));
    if (!root.valid()) return false;
    const auto describe = [](int folder, std::string id, const std::string& name, std::optional<std::string> account) {
        VdirCollection c;
        c.id = std::move(id);
        c.name = unicode::isValidUtf8(name) ? name : unicode::encode(unicode::decode(name));
        c.account = std::move(account);
        c.displayName = readMetadata(folder, "displayname");
        c.color = readMetadata(folder, "color");
        c.isWritable = ::faccessat(folder, ".", W_OK, 0) == 0;
        return c;
    };
    for (const std::string& name : folderNames(root.get())) {
        FileDescriptor folder(openInside(root.get(), name));
        if (!folder.valid()) continue;
        // A folder of folders is an account; anything else is a collection.
        const std::vector<std::string> children = folderNames(folder.get());
        if (children.empty()) {
            if (!each(folder.get(), describe(folder.get(), idOfName(name), name, std::nullopt))) return true;
            continue;
        }
        const std::string account = unicode::isValidUtf8(name) ? name : unicode::encode(unicode::decode(name));
        for (const std::string& child : children) {
            FileDescriptor inner(openInside(folder.get(), child));
            if (!inner.valid()) continue;
            if (!each(inner.get(), describe(inner.get(), idOfName(name) + "/" + idOfName(child), child, account)))
                return true;
        }
    }
    return true;
}

std::vector<VdirCollection> VdirFolder::collections() const {
    std::vector<VdirCollection> found;
    eachCollection([&](int, VdirCollection collection) {
        found.push_back(std::move(collection));
        return true;
    });
    return found;
}

std::optional<VdirCollection> VdirFolder::collection(const std::string& id) const {
    for (VdirCollection& c : collections())
        if (c.id == id) return std::move(c);
    return std::nullopt;
}

std::optional<VdirItemFile> VdirFolder::item(const std::string& collectionID, const std::string& name) const {
    const auto fileName = nameOfID(name);
    if (!fileName) return std::nullopt;
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return std::nullopt;
    auto file = readItemAt(folder.get(), *fileName);
    if (file) file->name = name;
    return file;
}

std::vector<VdirItemEntry> VdirFolder::itemEntries(const std::string& collectionID) const {
    FileDescriptor folder = openCollection(collectionID);
    return folder.valid() ? itemEntriesAt(folder.get()) : std::vector<VdirItemEntry>{};
}

std::optional<VdirFolderListing> VdirFolder::listing(const CancellationToken& cancellation) const {
    VdirFolderListing listing;
    const bool opened = eachCollection([&](int folder, VdirCollection collection) {
        if (cancellation.isCancelled()) return false;
        listing.collections.push_back({std::move(collection), itemEntriesAt(folder)});
        return true;
    });
    if (!opened || cancellation.isCancelled()) return std::nullopt;
    return listing;
}

void VdirFolder::readItems(const std::string& collectionID, const std::vector<std::string>& names,
                           const std::function<bool(const VdirItemFile&)>& each) const {
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return;
    for (const std::string& name : names) {
        const auto fileName = nameOfID(name);
        auto file = fileName ? readItemAt(folder.get(), *fileName) : std::nullopt;
        if (!file) continue;
        file->name = name;
        if (!each(*file)) return;
    }
}

VdirFolder::WriteResult VdirFolder::replaceItem(const std::string& collectionID, const std::string& name,
                                                const VdirFileStamp& expected, const std::string& text,
                                                const std::optional<VdirNewItem>& added) const {
    // Nothing empty is ever written over a user's file.
    if (text.empty() || (added && added->text.empty())) return WriteResult::failed;
    const auto fileName = nameOfID(name);
    const auto addedName = added ? nameOfID(added->name) : std::nullopt;
    if (!fileName || (added && !addedName)) return WriteResult::failed;
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return WriteResult::failed;
    struct stat info {};
    const auto unchanged = [&] {
        return ::fstatat(folder.get(), fileName->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
               stampOf(info) == expected;
    };
    if (!unchanged()) return WriteResult::changed;
    auto staged = StagedFile::write(folder.get(), text, info.st_mode & 07777);  // a rewritten file keeps its mode
    auto stagedAdded = added ? StagedFile::write(folder.get(), added->text, std::nullopt) : std::nullopt;
    if (!staged || (added && !stagedAdded)) return WriteResult::failed;
    // The check runs after the new texts are safely on disk, just before the
    // rename, so the window in which another program's write could be lost
    // is as short as the file system allows.
    if (!unchanged()) return WriteResult::changed;
    if (stagedAdded && !stagedAdded->addAs(*addedName)) return WriteResult::failed;
    if (!staged->replace(*fileName)) {
        if (stagedAdded) ::unlinkat(folder.get(), addedName->c_str(), 0);
        return WriteResult::failed;
    }
    return WriteResult::written;
}

bool VdirFolder::createItem(const std::string& collectionID, const std::string& name, const std::string& text) const {
    const auto fileName = nameOfID(name);
    if (text.empty() || !fileName) return false;
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return false;
    auto staged = StagedFile::write(folder.get(), text, std::nullopt);
    return staged && staged->addAs(*fileName);
}

}  // namespace perchlight
