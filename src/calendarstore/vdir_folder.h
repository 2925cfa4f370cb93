#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "calendarstore/vdir_file_calls.h"
#include "core/cancellation.h"
#include "platform/file_descriptor.h"

namespace perchlight {

// One collection of a calendar folder in the vdir layout: a folder of `.ics`
// items with optional `displayname` and `color` files. A collection sits in
// the folder itself or one level down, in an account folder: a folder that
// holds folders and no items. Folders inside a collection are not read.
struct VdirCollection {
    std::string id;  // the path below the calendar folder ("work", "fastmail/work"), as ids are written
    std::string name;  // the folder's own name, as text
    std::optional<std::string> account;  // the account folder's name as text, if any
    std::optional<std::string> displayName;
    std::optional<std::string> color;
    bool isWritable = false;
    friend bool operator==(const VdirCollection&, const VdirCollection&) = default;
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

// An item as the folder's listing shows it, before it is opened.
struct VdirItemEntry {
    std::string name;  // "<name>.ics", as ids are written
    VdirFileStamp stamp;
};

// One look at the folder: its collections and each one's items as the
// listing and `lstat` show them, none opened. A collection's items are
// shared between looks, so a look that changed one collection copies only
// that one's.
struct VdirFolderListing {
    using Items = std::shared_ptr<const std::vector<VdirItemEntry>>;
    struct Collection {
        VdirCollection collection;
        Items items;
    };
    std::vector<Collection> collections;
};

// What the watch named: an entry of one of the folder's folders (its path);
// an empty name is that folder itself.
struct VdirNamedChange {
    std::string folder;
    std::string name;
    friend bool operator==(const VdirNamedChange&, const VdirNamedChange&) = default;
};

// Whether the chosen folder can be read: `missing` while it (or a folder on
// its path) does not exist, `denied` when it exists but cannot be opened.
enum class VdirFolderState { readable, missing, denied };

struct VdirItemFile {
    std::string name;  // "<name>.ics", as ids are written
    std::string text;
    VdirFileStamp stamp;
};

// A new item written beside a replaced one. Its name is the one that write
// alone gives (worked out from what it replaces): a file of that name is a
// copy the same write left when it was cut off (perhaps edited since by
// another program), and is kept as it stands.
struct VdirNewItem {
    std::string name;
    std::string text;
};

// The calendar folder. Every name it opens is a plain component (no "/",
// "..", or NUL) opened without following links (the chosen folder itself may
// be one); links and anything but regular files and folders are skipped, so
// a FIFO cannot hang a read. Collection ids and item names are the folders'
// and files' names as valid UTF-8, whatever bytes they hold: a byte that is
// not UTF-8, and "%", is written "%XX" (`idOfName`), so ids can be stored as
// JSON and still name their file.
class VdirFolder {
public:
    static constexpr std::size_t itemSizeLimit = 4 * 1024 * 1024;

    // `calls`: the file system calls it makes; none: the system's.
    explicit VdirFolder(std::string root, std::shared_ptr<const VdirFileCalls> calls = nullptr)
        : root_(std::move(root)), calls_(calls ? std::move(calls) : VdirFileCalls::system()) {}
    const std::string& root() const { return root_; }
    const std::shared_ptr<const VdirFileCalls>& calls() const { return calls_; }

    static bool isPlainName(const std::string& name);
    static std::string idOfName(std::string_view name);
    // The plain, not hidden name an id stands for; none for anything else.
    static std::optional<std::string> nameOfID(std::string_view id);

    // Whether the folder exists and can be read.
    bool isReadable() const { return state() == VdirFolderState::readable; }
    VdirFolderState state() const;
    // The nearest folder on the root's path that exists, for a watch that
    // sees the root come back; none when the root exists.
    std::optional<std::string> nearestExistingAncestor() const;
    // The collections, dot-names skipped, in no particular order.
    std::vector<VdirCollection> collections() const;
    std::optional<VdirCollection> collection(const std::string& id) const;
    std::optional<VdirItemFile> item(const std::string& collectionID, const std::string& name) const;
    // The collection's regular `*.ics` files up to the size limit, as
    // `lstat` sees them: none is opened.
    std::vector<VdirItemEntry> itemEntries(const std::string& collectionID) const;
    // The collections with their items, each folder opened and listed once;
    // none when the folder cannot be read, or the look was cancelled midway.
    // A collection that cannot be read is left out (and logged). Given an
    // earlier listing of the folder, a collection whose items are all as
    // they were keeps that listing's items (the very same vector), so what a
    // read made of them is reused without a look at each.
    std::optional<VdirFolderListing> listing(const CancellationToken& cancellation = {},
                                             const VdirFolderListing* previous = nullptr) const;
    // Brings a listing up to date with the named changes, looking up only
    // those entries (a collection's items are copied only when one of them
    // changed). False when a change needs a new listing: a collection come
    // or gone, a folder of the listing itself changed, a name outside it, or
    // a collection left without items that may now be an account.
    bool update(VdirFolderListing& listing, const std::vector<VdirNamedChange>& changes) const;
    // Reads the named items of one collection in turn, in its folder opened
    // once for many such reads (`openCollection`), which may run on several
    // threads at once; `each` hears every item read (it may move the text
    // away) and answers whether to go on. With
    // `listed` (a stamp for each name, as a listing found it), a file is
    // not asked for its stamp again: the item carries the listed one.
    void readItemsIn(int collectionFolder, const std::vector<std::string>& names,
                     const std::function<bool(VdirItemFile&)>& each,
                     const std::vector<VdirFileStamp>* listed = nullptr) const;
    // The collection's folder, or an invalid descriptor for an id that is
    // not a path of one or two plain names.
    FileDescriptor openCollection(const std::string& collectionID) const;
    // The collection's folder as a path, for a watch; none for an id that is
    // not a path of one or two plain names.
    std::optional<std::string> collectionPath(const std::string& collectionID) const;
    // The folders a listing of this folder depends on, as paths: the root,
    // each account folder, each collection.
    std::vector<std::string> foldersOf(const VdirFolderListing& listing) const;
    // The device and inode the root's path leads to now (through a link);
    // none when it leads nowhere.
    std::optional<std::pair<dev_t, ino_t>> identity() const;
    // The id the same folder had when ids were the names themselves
    // ("work%20cal" for the folder of that name, now "work%2520cal"); none
    // when it has no other.
    static std::optional<std::string> earlierFormOfID(const std::string& collectionID);

    // Writes are whole files, flushed before a name shows them, and never
    // empty; a reader never sees a partial one. A refused write leaves the
    // folder as it was and logs its cause: `readOnly` when the file or folder
    // cannot be written by the user (checked before anything is written),
    // `changed` when another program changed the file since `expected`,
    // `failed` for anything else (a full disk, an unsafe text).
    enum class WriteResult { written, changed, readOnly, failed };
    // Replaces an item, keeping its mode, but only while it is still the
    // version `expected`; `added`, when given, is put in place first, then
    // the item (so a cut between the two leaves the later dates of a series
    // in both, which the next read finishes; a retry keeps the added one
    // where it is there already). A failure after the added one is in place
    // takes it away again (never one this write did not add), or says why
    // it could not.
    WriteResult replaceItem(const std::string& collectionID, const std::string& name, const VdirFileStamp& expected,
                            const std::string& text, const std::optional<VdirNewItem>& added = std::nullopt) const;
    // Adds a new item, with the mode the user's umask gives new files; never
    // replaces one.
    WriteResult createItem(const std::string& collectionID, const std::string& name, const std::string& text) const;
    // Removes from every collection the app's own hidden temporaries
    // (".perchlight-<UUID>.tmp") that a write cut off left; nothing else.
    // Each removal and each failure is logged. Waits for no write of the
    // process: false (nothing done) while one may be staging in a folder.
    bool removeLeftTemporaries() const;

private:
    struct Scan;

    // The one or two folder names an id stands for.
    static std::optional<std::vector<std::string>> namesOfCollection(const std::string& collectionID);
    // Each collection, described, with its open folder and what one pass
    // over its entries found; `each` answers whether to go on. False when
    // the folder cannot be opened.
    bool eachCollection(const std::function<bool(int folder, VdirCollection, Scan&)>& each) const;
    VdirCollection describe(int folder, std::string id, const std::string& name,
                            std::optional<std::string> account) const;
    // The collection's `.ics` files as its scan found them, each looked up
    // by name in its open folder; `previous` itself when they are all as it
    // holds them. None (logged) when the collection cannot be read.
    VdirFolderListing::Items itemEntriesAt(int folder, const std::string& collectionID, Scan& scan,
                                           const VdirFolderListing::Items& previous) const;
    // Reads the item named `name` into `file` (its stamp and text, reusing
    // the text's room); false when it cannot be read whole.
    bool readItemAt(int folder, const std::string& name, VdirItemFile& file,
                    const VdirFileStamp* listed = nullptr) const;
    int openRoot() const;
    int openInside(int folder, const std::string& name) const;

    std::string root_;
    std::shared_ptr<const VdirFileCalls> calls_;
};

}  // namespace perchlight
