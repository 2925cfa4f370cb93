#include "calendarstore/vdir_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include "calendarstore/calendarstore_log.h"
#include "core/unicode_text.h"
#include "platform/file_descriptor.h"
#include "platform/staged_file.h"

namespace perchlight {

namespace {

VdirFileStamp stampOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isItemName(std::string_view name) { return name.size() > 4 && name[0] != '.' && name.ends_with(".ics"); }

// A path as a log line shows it: the bytes as they are, any not UTF-8
// replaced.
QString shownPath(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// What is wrong with a file or folder is said once per process as a
// warning (the folder is read every minute), and again only as debug.
void reportSkipped(const std::string& path, const QString& cause) {
    static std::mutex mutex;
    static std::set<std::string> told;
    bool isNew = false;
    {
        std::lock_guard guard(mutex);
        if (told.size() > 4096) told.clear();  // a bound, should a folder churn through bad files
        isNew = told.insert(path + "\n" + cause.toStdString()).second;
    }
    if (isNew) qCWarning(calendarStoreLog()).noquote() << "Skipped" << shownPath(path) << "-" << cause;
    else qCDebug(calendarStoreLog()).noquote() << "Skipped" << shownPath(path) << "-" << cause;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A name's id is the name itself unless it holds "%" or bytes past ASCII.
bool isOwnID(std::string_view name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

// What one pass over a folder's entries found: the plain, not hidden names
// that may be folders, and the `.ics` names with their inodes. The item
// names sit in one buffer, so a folder of thousands of items costs no
// allocation per name.
struct VdirFolder::Scan {
    struct Folder {
        std::string name;
        bool isKnown;  // the listing said it is a folder; else `lstat` tells
    };
    struct Item {
        ino_t inode;
        std::size_t offset;  // into `names`
        std::size_t length;
        bool isKnown;  // the listing said it is a file; else `lstat` tells
    };
    std::vector<Folder> folders;
    std::string names;  // each item's name followed by a NUL
    std::vector<Item> items;
    int error = 0;  // why the folder could not be listed to its end; 0 when it was

    const char* nameOf(const Item& item) const { return names.data() + item.offset; }
    std::string_view viewOf(const Item& item) const { return {names.data() + item.offset, item.length}; }

    // Lists the folder open as `folder`; false when it cannot be listed to
    // its end.
    bool read(int folder) {
        const int copy = ::dup(folder);
        DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
        if (!dir) {
            error = errno;
            if (copy >= 0) ::close(copy);
            return false;
        }
        // The copy shares the folder's position, which an earlier listing left at its end.
        ::rewinddir(dir);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                error = errno;
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' || name[0] == '\0') continue;
            const std::string_view view(name);
            const unsigned char type = entry->d_type;
            // A file system that does not tell kinds gives both lists the entry.
            if (isItemName(view) && (type == DT_REG || type == DT_UNKNOWN)) {
                items.push_back({entry->d_ino, names.size(), view.size(), type == DT_REG});
                names.append(view);
                names.push_back('\0');
            }
            if (type == DT_DIR || type == DT_UNKNOWN) folders.push_back({std::string(view), type == DT_DIR});
        }
        ::closedir(dir);
        return error == 0;
    }
};

namespace {

// A small metadata file (`displayname`, `color`): its first line, trimmed.
std::optional<std::string> readMetadata(const VdirFileCalls& calls, int folder, const char* name) {
    FileDescriptor fd(calls.openAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    if (calls.stat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 4096) return std::nullopt;
    char buffer[4096];
    const ssize_t n = calls.read(fd.get(), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(n));
    text = text.substr(0, text.find_first_of("\r\n"));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return text;
}

// Why a write was refused, from the errno of the call that failed: the
// user's own lack of permission is something a retry cannot mend.
VdirFolder::WriteResult refusalOf(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? VdirFolder::WriteResult::readOnly
                                                               : VdirFolder::WriteResult::failed;
}

// The process's writes to calendar folders stage their files under this,
// and the removal of what cut-off writes left waits for none of them.
std::mutex& vdirWritesTurn() {
    static std::mutex turn;
    return turn;
}

// A staged file's options here: an unnamed temporary where the file system
// offers one. `mode`: the mode of the file it replaces; none for a new file,
// which gets what the user's umask leaves of 0666, as other programs' files do.
StagedFile::Options vdirStagedOptions(std::optional<mode_t> mode) {
    StagedFile::Options options;
    options.createdMode = mode ? 0600 : 0666;
    options.mode = mode;
    options.temporary = StagedFile::Temporary::unnamedIfPossible;
    return options;
}

// Bytes that are not UTF-8, and "%" itself, as "%XX": every name has one
// escaped form, and every escaped form one name.
std::string escapedName(std::string_view name) {
    // Most names are plain ASCII and are their own id.
    if (std::none_of(name.begin(), name.end(),
                     [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; }))
        return std::string(name);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        std::size_t length = byte < 0x80                    ? 1
                             : byte >= 0xC2 && byte <= 0xDF ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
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

int VdirFolder::openRoot() const {
    // The folder the user chose may itself be a link (to a synced folder
    // elsewhere); what lies inside it is never followed out of it.
    return calls_->openAt(AT_FDCWD, root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int VdirFolder::openInside(int folder, const std::string& name) const {
    return calls_->openAt(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

VdirFolderState VdirFolder::state() const {
    if (root_.empty()) return VdirFolderState::missing;
    FileDescriptor fd(openRoot());
    if (fd.valid()) return VdirFolderState::readable;
    // Gone (a sync tool or a restore may be about to put it back) is not the
    // same as shut: only a folder that is there and refuses is denied.
    return errno == ENOENT || errno == ENOTDIR ? VdirFolderState::missing : VdirFolderState::denied;
}

std::optional<std::string> VdirFolder::nearestExistingAncestor() const {
    if (root_.empty() || root_[0] != '/') return std::nullopt;
    std::string path = root_;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat info {};
    if (calls_->statAt(AT_FDCWD, path.c_str(), &info, 0) == 0) return std::nullopt;
    // Bounded by the path's length: each step drops one component.
    while (path.size() > 1) {
        const auto slash = path.find_last_of('/');
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (calls_->statAt(AT_FDCWD, path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) return path;
    }
    return std::string("/");
}

std::optional<std::vector<std::string>> VdirFolder::namesOfCollection(const std::string& collectionID) {
    const auto slash = collectionID.find('/');
    std::vector<std::string> names;
    for (const std::string& part :
         slash == std::string::npos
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

std::vector<std::string> VdirFolder::foldersOf(const VdirFolderListing& listing) const {
    std::vector<std::string> folders{root_};
    for (const VdirFolderListing::Collection& entry : listing.collections) {
        const auto names = namesOfCollection(entry.collection.id);
        if (!names) continue;
        std::string path = root_;
        for (const std::string& name : *names) {
            path += "/" + name;
            folders.push_back(path);
        }
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

std::optional<std::pair<dev_t, ino_t>> VdirFolder::identity() const {
    struct stat info {};
    if (root_.empty() || calls_->statAt(AT_FDCWD, root_.c_str(), &info, 0) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

std::optional<std::string> VdirFolder::earlierFormOfID(const std::string& collectionID) {
    const auto names = namesOfCollection(collectionID);
    if (!names) return std::nullopt;
    std::string earlier;
    for (const std::string& name : *names) {
        // Names that are not UTF-8 never had an id that could be stored.
        if (!unicode::isValidUtf8(name)) return std::nullopt;
        earlier += (earlier.empty() ? "" : "/") + name;
    }
    if (earlier == collectionID) return std::nullopt;
    return earlier;
}

FileDescriptor VdirFolder::openCollection(const std::string& collectionID) const {
    const auto names = namesOfCollection(collectionID);
    if (root_.empty() || !names) return FileDescriptor();
    FileDescriptor folder(openRoot());
    for (const std::string& name : *names) {
        if (!folder.valid()) break;
        folder = FileDescriptor(openInside(folder.get(), name));
    }
    return folder;
}

VdirCollection VdirFolder::describe(int folder, std::string id, const std::string& name,
                                    std::optional<std::string> account) const {
    VdirCollection c;
    c.id = std::move(id);
    c.name = unicode::isValidUtf8(name) ? name : unicode::encode(unicode::decode(name));
    c.account = std::move(account);
    c.displayName = readMetadata(*calls_, folder, "displayname");
    c.color = readMetadata(*calls_, folder, "color");
    c.isWritable = calls_->accessAt(folder, ".", W_OK, 0) == 0;
    return c;
}

bool VdirFolder::eachCollection(const std::function<bool(int folder, VdirCollection, Scan&)>& each) const {
    FileDescriptor root(openRoot());
    if (!root.valid()) return false;
    // The folders a scan found, as lstat sees them; a folder the listing
    // names as one is taken at its word.
    const auto folderNames = [this](int folder, const Scan& scan) {
        std::vector<std::string> names;
        for (const Scan::Folder& entry : scan.folders) {
            struct stat info {};
            if (entry.isKnown ||
                (calls_->statAt(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)))
                names.push_back(entry.name);
        }
        return names;
    };
    // Whether a scan found a regular `.ics` file, looking up only names the
    // listing left unsure, and those only until one is.
    const auto holdsItemFiles = [this](int folder, const Scan& scan) {
        return std::any_of(scan.items.begin(), scan.items.end(), [&](const Scan::Item& item) {
            struct stat info {};
            return item.isKnown || (calls_->statAt(folder, scan.nameOf(item), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                    S_ISREG(info.st_mode));
        });
    };
    Scan rootScan;
    rootScan.read(root.get());
    for (const std::string& name : folderNames(root.get(), rootScan)) {
        FileDescriptor folder(openInside(root.get(), name));
        if (!folder.valid()) {
            reportSkipped(root_ + "/" + name, "the folder cannot be opened: " + errnoText(errno));
            continue;
        }
        // A folder holding items is a collection, whatever folders it also
        // holds (an archive, a backup: ignored, as hidden ones are); a
        // folder of folders alone is an account. One pass over its entries
        // tells which, and lists its items.
        Scan scan;
        scan.read(folder.get());
        const std::vector<std::string> children =
            holdsItemFiles(folder.get(), scan) ? std::vector<std::string>() : folderNames(folder.get(), scan);
        if (children.empty()) {
            if (!each(folder.get(), describe(folder.get(), idOfName(name), name, std::nullopt), scan)) return true;
            continue;
        }
        const std::string account = unicode::isValidUtf8(name) ? name : unicode::encode(unicode::decode(name));
        for (const std::string& child : children) {
            FileDescriptor inner(openInside(folder.get(), child));
            if (!inner.valid()) {
                reportSkipped(root_ + "/" + name + "/" + child, "the folder cannot be opened: " + errnoText(errno));
                continue;
            }
            Scan innerScan;
            innerScan.read(inner.get());
            if (!each(inner.get(), describe(inner.get(), idOfName(name) + "/" + idOfName(child), child, account),
                      innerScan))
                return true;
        }
    }
    return true;
}

VdirFolderListing::Items VdirFolder::itemEntriesAt(int folder, const std::string& collectionID, Scan& scan,
                                                   const VdirFolderListing::Items& previous) const {
    if (scan.error != 0) {
        reportSkipped(collectionPath(collectionID).value_or(collectionID),
                      "the folder cannot be listed: " + errnoText(scan.error));
        return nullptr;
    }
    // Looked up in the order of their inodes, which is the order of the
    // inode table on disk: in the listing's own (hashed) order each look-up
    // lands elsewhere in it, and a large folder costs more than its size.
    std::sort(scan.items.begin(), scan.items.end(),
              [](const Scan::Item& a, const Scan::Item& b) { return a.inode < b.inode; });
    // Compared with the earlier listing in place, in the same order: while
    // every item is as it was, nothing is copied or built, and a collection
    // unchanged is handed back as the very same items.
    const std::vector<VdirItemEntry>* before = previous.get();
    std::size_t same = 0;
    std::vector<VdirItemEntry> found;
    bool differs = before == nullptr;
    if (differs) found.reserve(scan.items.size());
    for (const Scan::Item& item : scan.items) {
        const char* name = scan.nameOf(item);
        struct stat info {};
        if (calls_->statAt(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A folder whose entries cannot be looked up cannot be read at all.
            if (errno == EACCES) {
                reportSkipped(collectionPath(collectionID).value_or(collectionID),
                              "its files cannot be looked up: " + errnoText(errno));
                return nullptr;
            }
            continue;  // gone since the listing
        }
        if (!S_ISREG(info.st_mode)) continue;
        if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > itemSizeLimit) {
            reportSkipped(collectionPath(collectionID).value_or(collectionID) + "/" + name,
                          QStringLiteral("larger than %1 bytes (%2 bytes)").arg(itemSizeLimit).arg(info.st_size));
            continue;
        }
        const std::string_view view = scan.viewOf(item);
        if (!differs) {
            if (same < before->size()) {
                const VdirItemEntry& was = (*before)[same];
                if (was.stamp == stampOf(info) && (isOwnID(view) ? was.name == view : was.name == idOfName(view))) {
                    ++same;
                    continue;
                }
            }
            differs = true;
            found.reserve(scan.items.size());
            found.assign(before->begin(), before->begin() + static_cast<std::ptrdiff_t>(same));
        }
        found.push_back({idOfName(view), stampOf(info)});
    }
    if (!differs && same == before->size()) return previous;
    return std::make_shared<const std::vector<VdirItemEntry>>(std::move(found));
}

bool VdirFolder::readItemAt(int folder, const std::string& name, VdirItemFile& file,
                            const VdirFileStamp* listed) const {
    if (!isPlainName(name) || name[0] == '.' || !endsWith(name, ".ics")) return false;
    FileDescriptor fd(calls_->openAt(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return false;
    if (listed) {
        // The listing's stamp stands for the version read: what is read is
        // that version or a later one, and a later one has another stamp,
        // which the next listing shows and has read again. Whatever else
        // took the name since reads as nothing or fails.
        if (listed->size < 0 || static_cast<std::size_t>(listed->size) > itemSizeLimit) return false;
        file.stamp = *listed;
    } else {
        struct stat info {};
        if (calls_->stat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > itemSizeLimit) return false;
        file.stamp = stampOf(info);
    }
    // Read straight into the text, one byte more than the file holds: a
    // read that stops short at the size the stamp gives is the end of the
    // file, with no second read to hear it. A file that grew or shrank
    // meanwhile, or a mount that answers in pieces, is read on to its end.
    const std::size_t expected = static_cast<std::size_t>(file.stamp.size);
    std::string& text = file.text;
    text.resize(expected + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (have > itemSizeLimit) return false;
            text.resize(std::min(std::max<std::size_t>(have * 2, 4096), itemSizeLimit + 1));
        }
        const std::size_t asked = text.size() - have;
        const ssize_t n = calls_->read(fd.get(), text.data() + have, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            qCDebug(calendarStoreLog()) << "Cannot read" << shownPath(name) << ":" << errnoText(errno);
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        if (have > itemSizeLimit) return false;
        if (have == expected && static_cast<std::size_t>(n) < asked) break;
    }
    text.resize(have);
    return true;
}

std::vector<VdirCollection> VdirFolder::collections() const {
    std::vector<VdirCollection> found;
    eachCollection([&](int, VdirCollection collection, Scan&) {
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
    VdirItemFile file;
    if (!readItemAt(folder.get(), *fileName, file)) return std::nullopt;
    file.name = name;
    return file;
}

std::vector<VdirItemEntry> VdirFolder::itemEntries(const std::string& collectionID) const {
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return {};
    Scan scan;
    scan.read(folder.get());
    const VdirFolderListing::Items items = itemEntriesAt(folder.get(), collectionID, scan, nullptr);
    return items ? *items : std::vector<VdirItemEntry>{};
}

std::optional<VdirFolderListing> VdirFolder::listing(const CancellationToken& cancellation,
                                                     const VdirFolderListing* previous) const {
    VdirFolderListing listing;
    std::size_t at = 0;  // where the collection was in the earlier listing, which lists in the same order
    const auto itemsBefore = [&](const std::string& id) -> VdirFolderListing::Items {
        if (!previous) return nullptr;
        const auto& before = previous->collections;
        if (at < before.size() && before[at].collection.id == id) return before[at++].items;
        const auto found = std::find_if(before.begin(), before.end(), [&id](const VdirFolderListing::Collection& c) {
            return c.collection.id == id;
        });
        if (found == before.end()) return nullptr;
        at = static_cast<std::size_t>(found - before.begin()) + 1;
        return found->items;
    };
    const bool opened = eachCollection([&](int folder, VdirCollection collection, Scan& scan) {
        if (cancellation.isCancelled()) return false;
        // A collection that cannot be read leaves the listing: its calendar
        // or list counts as unavailable rather than as empty.
        auto items = itemEntriesAt(folder, collection.id, scan, itemsBefore(collection.id));
        if (items) listing.collections.push_back({std::move(collection), std::move(items)});
        return true;
    });
    if (!opened || cancellation.isCancelled()) return std::nullopt;
    return listing;
}

bool VdirFolder::update(VdirFolderListing& listing, const std::vector<VdirNamedChange>& changes) const {
    // The changes by collection, each collection's folder opened once.
    std::map<std::size_t, std::vector<const VdirNamedChange*>> byCollection;
    std::map<std::string, std::size_t> indexOfPath;
    for (std::size_t i = 0; i < listing.collections.size(); ++i)
        if (auto path = collectionPath(listing.collections[i].collection.id)) indexOfPath[*path] = i;
    for (const VdirNamedChange& change : changes) {
        if (change.name.empty() || !isPlainName(change.name)) return false;
        if (change.folder == root_) {
            // Files beside the collections are nobody's; a folder come or
            // gone changes the collections.
            if (change.name[0] == '.') continue;
            struct stat info {};
            FileDescriptor root(openRoot());
            if (!root.valid()) return false;
            const bool isFile = calls_->statAt(root.get(), change.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                !S_ISDIR(info.st_mode);
            if (!isFile) return false;
            continue;
        }
        const auto found = indexOfPath.find(change.folder);
        if (found == indexOfPath.end()) return false;
        byCollection[found->second].push_back(&change);
    }
    for (const auto& [index, named] : byCollection) {
        VdirFolderListing::Collection& collection = listing.collections[index];
        FileDescriptor folder = openCollection(collection.collection.id);
        if (!folder.valid()) return false;
        std::optional<std::vector<VdirItemEntry>> items;  // copied once one of them changed
        const auto ownItems = [&]() -> std::vector<VdirItemEntry>& {
            if (!items) items = *collection.items;
            return *items;
        };
        bool folderCame = false;
        for (const VdirNamedChange* change : named) {
            const std::string& name = change->name;
            if (name == "displayname" || name == "color") {
                const VdirCollection& was = collection.collection;
                collection.collection = describe(folder.get(), was.id, was.name, was.account);
                continue;
            }
            struct stat info {};
            const bool exists = calls_->statAt(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && S_ISDIR(info.st_mode)) {
                folderCame = folderCame || name[0] != '.';
                continue;
            }
            if (!isItemName(name)) continue;
            const std::string id = idOfName(name);
            const bool isItem = exists && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                                static_cast<std::size_t>(info.st_size) <= itemSizeLimit;
            if (exists && S_ISREG(info.st_mode) && !isItem)
                reportSkipped(change->folder + "/" + name,
                              QStringLiteral("larger than %1 bytes (%2 bytes)").arg(itemSizeLimit).arg(info.st_size));
            const std::vector<VdirItemEntry>& current = items ? *items : *collection.items;
            const auto at = std::find_if(current.begin(), current.end(),
                                         [&id](const VdirItemEntry& entry) { return entry.name == id; });
            const std::size_t position = static_cast<std::size_t>(at - current.begin());
            if (at == current.end()) {
                if (isItem) ownItems().push_back({id, stampOf(info)});
            } else if (!isItem) {
                ownItems().erase(ownItems().begin() + static_cast<std::ptrdiff_t>(position));
            } else if (!(at->stamp == stampOf(info))) {
                ownItems()[position].stamp = stampOf(info);
            }
        }
        // A folder inside a collection is ignored while the collection
        // holds items; without any, a folder of folders is an account, which
        // the whole listing tells.
        const bool isEmpty = items ? items->empty() : collection.items->empty();
        if (isEmpty && (folderCame || !collection.items->empty())) return false;
        if (items) collection.items = std::make_shared<const std::vector<VdirItemEntry>>(std::move(*items));
    }
    return true;
}

void VdirFolder::readItemsIn(int collectionFolder, const std::vector<std::string>& names,
                             const std::function<bool(VdirItemFile&)>& each,
                             const std::vector<VdirFileStamp>* listed) const {
    // One file's text after another in the same buffer, unless `each` took it.
    VdirItemFile file;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const auto fileName = nameOfID(name);
        if (!fileName || !readItemAt(collectionFolder, *fileName, file, listed ? &(*listed)[i] : nullptr)) continue;
        file.name = name;
        if (!each(file)) return;
    }
}

VdirFolder::WriteResult VdirFolder::replaceItem(const std::string& collectionID, const std::string& name,
                                                const VdirFileStamp& expected, const std::string& text,
                                                const std::optional<VdirNewItem>& added) const {
    const std::string path = collectionPath(collectionID).value_or(collectionID) + "/" + name;
    const auto refused = [&path](WriteResult result, const QString& cause) {
        qCWarning(calendarStoreLog()).noquote() << "Did not write" << shownPath(path) << "-" << cause;
        return result;
    };
    // Nothing empty is ever written over a user's file.
    if (text.empty() || (added && added->text.empty())) return refused(WriteResult::failed, "nothing to write");
    const auto fileName = nameOfID(name);
    const auto addedName = added ? nameOfID(added->name) : std::nullopt;
    if (!fileName || (added && !addedName)) return refused(WriteResult::failed, "not a name of the folder");
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return refused(WriteResult::failed, "the folder cannot be opened: " + errnoText(errno));
    struct stat info {};
    const auto unchanged = [&] {
        return calls_->statAt(folder.get(), fileName->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(info.st_mode) && stampOf(info) == expected;
    };
    if (!unchanged()) return refused(WriteResult::changed, "another program changed it since it was read");
    // A file the user made read-only stays so, even where the folder (or
    // being the superuser) would let it be replaced.
    if ((info.st_mode & 0222) == 0 || calls_->accessAt(folder.get(), fileName->c_str(), W_OK, AT_EACCESS) != 0)
        return refused(WriteResult::readOnly, "the file is read-only");
    if (calls_->accessAt(folder.get(), ".", W_OK, AT_EACCESS) != 0)
        return refused(WriteResult::readOnly, "the folder is read-only: " + errnoText(errno));
    // A rewritten file keeps its mode.
    const std::lock_guard turn(vdirWritesTurn());
    auto staged = StagedFile::write(*calls_, folder.get(), text, vdirStagedOptions(info.st_mode & 07777));
    if (!staged) return refused(refusalOf(errno), "writing it failed: " + errnoText(errno));
    auto stagedAdded =
        added ? StagedFile::write(*calls_, folder.get(), added->text, vdirStagedOptions(std::nullopt)) : std::nullopt;
    if (added && !stagedAdded) return refused(refusalOf(errno), "writing the next copy failed: " + errnoText(errno));
    // The check runs after the new texts are safely on disk, just before the
    // rename, so the window in which another program's write could be lost
    // is as short as the file system allows.
    if (!unchanged()) return refused(WriteResult::changed, "another program changed it while it was written");
    // A copy already there is an earlier try's, and may have been edited since.
    bool addedHere = false;
    if (stagedAdded) {
        addedHere = stagedAdded->addAs(*addedName);
        if (!addedHere && errno != EEXIST)
            return refused(refusalOf(errno), "adding the next copy failed: " + errnoText(errno));
        if (!addedHere)
            qCInfo(calendarStoreLog()).noquote()
                << "Kept" << shownPath(collectionPath(collectionID).value_or(collectionID) + "/" + added->name)
                << "- the next copy an earlier try made";
    }
    if (!staged->replace(*fileName)) {
        const int error = errno;
        if (addedHere && calls_->unlinkAt(folder.get(), addedName->c_str(), 0) != 0)
            qCWarning(calendarStoreLog()).noquote()
                << "Could not take back the next copy"
                << shownPath(collectionPath(collectionID).value_or(collectionID) + "/" + added->name) << "left beside"
                << shownPath(path) << "-" << errnoText(errno) << "- the next read completes the original beside it";
        return refused(refusalOf(error), "putting it in place failed: " + errnoText(error));
    }
    return WriteResult::written;
}

bool VdirFolder::removeLeftTemporaries() const {
    const std::unique_lock turn(vdirWritesTurn(), std::try_to_lock);
    if (!turn.owns_lock()) return false;
    for (const VdirCollection& collection : collections()) {
        FileDescriptor folder = openCollection(collection.id);
        if (!folder.valid()) continue;
        std::vector<std::string> removed, failed;
        StagedFile::removeLeftTemporaries(*calls_, folder.get(), &removed, &failed);
        const std::string path = collectionPath(collection.id).value_or(collection.id);
        for (const std::string& name : removed)
            qCInfo(calendarStoreLog()).noquote()
                << "Removed" << shownPath(path + "/" + name) << "- left by a write that was cut off";
        for (const std::string& name : failed)
            qCWarning(calendarStoreLog()).noquote() << "Could not remove a file left by a write that was cut off in"
                                                    << shownPath(path) << "-" << name.c_str();
    }
    return true;
}

VdirFolder::WriteResult VdirFolder::createItem(const std::string& collectionID, const std::string& name,
                                               const std::string& text) const {
    const std::string path = collectionPath(collectionID).value_or(collectionID) + "/" + name;
    const auto refused = [&path](WriteResult result, const QString& cause) {
        qCWarning(calendarStoreLog()).noquote() << "Did not add" << shownPath(path) << "-" << cause;
        return result;
    };
    const auto fileName = nameOfID(name);
    if (text.empty() || !fileName) return refused(WriteResult::failed, "nothing to write, or not a name");
    FileDescriptor folder = openCollection(collectionID);
    if (!folder.valid()) return refused(WriteResult::failed, "the folder cannot be opened: " + errnoText(errno));
    if (calls_->accessAt(folder.get(), ".", W_OK, AT_EACCESS) != 0)
        return refused(WriteResult::readOnly, "the folder is read-only: " + errnoText(errno));
    const std::lock_guard turn(vdirWritesTurn());
    auto staged = StagedFile::write(*calls_, folder.get(), text, vdirStagedOptions(std::nullopt));
    if (!staged) return refused(refusalOf(errno), "writing it failed: " + errnoText(errno));
    if (!staged->addAs(*fileName)) return refused(refusalOf(errno), "naming it failed: " + errnoText(errno));
    return WriteResult::written;
}

}  // namespace perchlight
