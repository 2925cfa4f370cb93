#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace perchlight {

// One collection of a calendar folder in the vdir layout: a folder of `.ics`
// items with optional `displayname` and `color` files. A collection sits in
// the folder itself or one level down, in an account folder.
struct VdirCollection {
    std::string id;       // the path below the calendar folder ("work", "fastmail/work")
    std::string name;     // the folder's own name
    std::optional<std::string> account;  // the account folder's name, if any
    std::optional<std::string> displayName;
    std::optional<std::string> color;
    bool isWritable = false;
};

// What each store over the calendar folder is given: where the folder is,
// how to ask the user for one, and the zone local times are read in.
struct VdirFolderSource {
    using FolderChoice = std::function<void(std::optional<std::string> folder)>;

    // The chosen calendar folder; empty until the user chooses one.
    std::function<std::string()> folder;
    // Asks the user for a folder (without a nested event loop); answers the
    // chosen path, or none when cancelled. Storing it is the caller's.
    std::function<void(FolderChoice)> chooseFolder;
    // The IANA id of the zone floating times and dates are read in.
    std::function<std::string()> localZone;
};

// What identifies one version of a file: a parse may be reused, and a write
// may replace it, only while these hold.
struct VdirFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};

    friend bool operator==(const VdirFileStamp& a, const VdirFileStamp& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
    }
};

struct VdirItemFile {
    std::string name;  // "<name>.ics"
    std::string text;
    VdirFileStamp stamp;
};

// The calendar folder. Every name it opens is a plain component (no "/",
// "..", or NUL) opened without following links; links and anything but
// regular files and folders are skipped, so a FIFO cannot hang a read.
class VdirFolder {
public:
    static constexpr std::size_t itemSizeLimit = 4 * 1024 * 1024;

    explicit VdirFolder(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }

    static bool isPlainName(const std::string& name);

    // Whether the folder exists and can be read.
    bool isReadable() const;
    // The collections, dot-names skipped, in no particular order.
    std::vector<VdirCollection> collections() const;
    std::optional<VdirCollection> collection(const std::string& id) const;
    // The collection's regular `*.ics` files up to the size limit.
    std::vector<VdirItemFile> items(const std::string& collectionID) const;
    std::optional<VdirItemFile> item(const std::string& collectionID, const std::string& name) const;

    enum class WriteResult { written, changed, failed };
    // Replaces an item, but only while it is still the version `expected`.
    WriteResult replaceItem(const std::string& collectionID, const std::string& name, const VdirFileStamp& expected,
                            const std::string& text) const;
    // Adds a new item (0600); never replaces one.
    bool createItem(const std::string& collectionID, const std::string& name, const std::string& text) const;
    // Removes an item this app has just created (a write that must be undone).
    bool removeItem(const std::string& collectionID, const std::string& name) const;

private:
    // The collection's folder path, or none for an id that is not a path of
    // one or two plain names.
    std::optional<std::string> collectionPath(const std::string& collectionID) const;

    std::string root_;
};

}  // namespace perchlight
