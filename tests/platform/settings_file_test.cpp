/*
 * Writes settings files byte by byte into a temporary folder, opens them through
 * SettingsFileKeyValueStore, changes a key and then compares the bytes on disk with what should be
 * there. Values pass through two layers, JSON inside an INI value, so one test reads the result
 * back with QSettings and another drives SettingsFileText without the store. Stores mostly live in
 * an inner block, because the tests count on a pending change being on disk once sync() returns or
 * the store is destroyed. Later tests reach the file through symbolic links or make saving fail,
 * and collect the warnings in SettingsWarnings, whose list is static and so serves one instance at
 * a time.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include <sys/stat.h>

#include <QSettings>
#include <gtest/gtest.h>

#include "platform/failure_log.h"
#include "platform/key_value_store.h"
#include "platform/settings_file_text.h"
#include "temporary_folder.h"

using namespace perchlight;

// The settings file as users leave it: notes in other encodings, broken
// headers, stray backslashes, a cut-off last line, someone else's file.
// Every key line must be read, nothing the app did not read may be lost,
// and a file kept aside is never replaced by a later one.
namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// just as an empty file does, so existence has to be checked separately where it matters.
std::string readSettingsFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Asks for these four keys and no others: a key such as displayID or a\b can be in the file
// without showing up in the result.
std::set<std::string> readKeys(const SettingsFileKeyValueStore& store) {
    std::set<std::string> keys;
    for (const char* key : {"corner", "inset", "showPlayer", "favoriteApps"})
        if (store.value(key)) keys.insert(key);
    return keys;
}

// Splits at line feeds without keeping them. "a\n\nb\n" gives "a", "" and "b": the final line feed
// adds no empty entry, while a last line without one is still returned.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Without this break an unterminated last line would never end the loop: npos + 1 wraps to
        // 0 and the split would begin again at the first line.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The C++ standard fixes the sequence mt19937 gives for a seed, so a seed stands for the same
// bytes with every standard library. The distributions have no such guarantee, hence the plain
// mask to the low eight bits.
std::string randomBytes(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
}

// On disk this reads corner="\"left\"". The outer quotes and the backslashes belong to the INI
// layer; what remains is the JSON string "left" with its own quotes, which stringValue turns into
// left.
const std::string cornerLine = "corner=\"\\\"left\\\"\"\n";

}  // namespace

// Each case goes through the same round: write the text, read it, check that reading left no copy
// aside, save one new key, then look at the bytes and open the file again.
TEST(SettingsFileTest, EveryKeyLineIsReadAndOnlyAFileWithoutOneIsKeptAside) {
    struct Case {
        const char* name;
        std::string text;
        std::set<std::string> keys;  // the keys that read
        bool keptAside;  // copied to .unreadable at the first save, then started afresh
    };
    // The two 0xC3 cases differ by one line feed. That byte begins a two-byte UTF-8 sequence, so
    // directly after inset=12 it makes the value undecodable and inset is not read; on a line of
    // its own it leaves inset alone. An empty file has no readable key either, yet is not kept
    // aside, as it holds nothing to lose.
    const Case cases[] = {
        {"a Latin-1 note",
         "[General]\n; caf\xE9 au lait\n" + cornerLine + "my note: caf\xE9\ninset=12\n",
         {"corner", "inset"},
         false},
        {"a header holding a quote", "[Ge\"n]\n" + cornerLine + "inset=12\n", {"corner", "inset"}, false},
        {"a key of backslashes", "[General]\n\\=\n" + cornerLine + "a\\b=1\ninset=12\n", {"corner", "inset"}, false},
        {"a lone 0xC3 at the end of a value", "[General]\n" + cornerLine + "inset=12\xC3", {"corner"}, false},
        {"a lone 0xC3 on the last line", "[General]\n" + cornerLine + "inset=12\n\xC3", {"corner", "inset"}, false},
        {"keys of a foreign section", "[Other]\ninset=3\n[General]\n" + cornerLine, {"corner"}, false},
        {"binary garbage", randomBytes(42, 4096), {}, true},
        {"plain prose", "Dear diary,\nToday I moved the panel to the left.\n\nIt looked better there.\n", {}, true},
        {"half valid",
         "[General]\n" + cornerLine + "inset=\xFF\xFE\nshowPlayer=false\n\x01\x02 junk \xFF\n",
         {"corner", "showPlayer"},
         false},
        {"empty", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.path() + "/Perchlight.conf";
        const std::string kept = path + ".unreadable";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the store opens the file.
        std::ofstream(path, std::ios::binary) << c.text;
        {
            SettingsFileKeyValueStore store(path);
            EXPECT_EQ(readKeys(store), c.keys);
            // Beyond being present, a key has to give its typed value; a key that did not read has
            // to give nullopt and not some default.
            EXPECT_EQ(store.stringValue("corner"),
                      c.keys.contains("corner") ? std::optional<std::string>("left") : std::nullopt);
            EXPECT_EQ(store.doubleValue("inset"), c.keys.contains("inset") ? std::optional<double>(12) : std::nullopt);
            EXPECT_EQ(store.boolValue("showPlayer"),
                      c.keys.contains("showPlayer") ? std::optional<bool>(false) : std::nullopt);
            EXPECT_FALSE(std::filesystem::exists(kept)) << "reading alone changes nothing";
            // displayID is in none of the texts and is not among the keys readKeys asks for, so
            // this save cannot disturb the comparison of keys after reopening.
            store.setValue("displayID", 2);
            store.sync();
        }
        EXPECT_EQ(std::filesystem::exists(kept), c.keptAside);
        const std::string saved = readSettingsFile(path);
        if (c.keptAside) {
            // The copy is compared whole, so binary garbage has to survive byte for byte, line
            // feeds and zero bytes included.
            EXPECT_EQ(readSettingsFile(kept), c.text);
            EXPECT_EQ(saved, "[General]\ndisplayID=2\n") << "none of the other file came back as keys";
        } else {
            // Looks for each old line as a whole line of the saved file; order is not checked.
            // This also catches a new key glued to an unterminated last line:
            // "inset=12\xC3displayID=2" would not equal "inset=12\xC3".
            const auto savedLines = linesOf(saved);
            for (const std::string& line : linesOf(c.text))
                EXPECT_NE(std::ranges::find(savedLines, line), savedLines.end()) << "line lost: " << line;
        }
        SettingsFileKeyValueStore reopened(path);
        // A file kept aside was started afresh, so none of the four keys may come back from it;
        // otherwise the keys read before the save must read again.
        auto expected = c.keptAside ? std::set<std::string>{} : c.keys;
        EXPECT_EQ(readKeys(reopened), expected) << "a save keeps every key that was read";
        EXPECT_EQ(reopened.integerValue("displayID"), 2);
    }
}

// 0xE9 announces a three-byte UTF-8 sequence, but a line feed follows, so the value of inset
// cannot be decoded although its key can.
TEST(SettingsFileTest, AnUndecodableValueStaysInTheFileUntilItsKeyIsSet) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    const std::string original = "[General]\n" + cornerLine + "inset=caf\xE9\n";
    std::ofstream(path, std::ios::binary) << original;
    {
        SettingsFileKeyValueStore store(path);
        EXPECT_FALSE(store.value("inset"));
        store.setValue("showPlayer", false);
        store.sync();
        // Saving another key appends its line and leaves the undecodable one untouched, byte for
        // byte.
        EXPECT_EQ(readSettingsFile(path), original + "showPlayer=false\n");
        store.setValue("inset", 20);
        store.sync();
    }
    // Setting inset replaces its line where it stood, between corner and showPlayer. Had the old
    // line been left and a new one appended, the file would hold the key twice.
    EXPECT_EQ(readSettingsFile(path), "[General]\n" + cornerLine + "inset=20\nshowPlayer=false\n");
}

// Three unreadable files in turn at the same path. The first copy takes the plain suffix and the
// later ones a number counting from 1, so an earlier copy is not overwritten.
TEST(SettingsFileTest, EachFileKeptAsideKeepsItsOwnCopy) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    const std::string bad[] = {randomBytes(1, 2048), "Just some words.\n", randomBytes(2, 100)};
    for (const std::string& text : bad) {
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << text;
        // There is no sync() here: the store is destroyed at the end of each turn, and by then the
        // old file must have been set aside and the new one written.
        SettingsFileKeyValueStore store(path);
        store.setValue("corner", "left");
    }
    EXPECT_EQ(readSettingsFile(path + ".unreadable"), bad[0]);
    EXPECT_EQ(readSettingsFile(path + ".unreadable.1"), bad[1]);
    EXPECT_EQ(readSettingsFile(path + ".unreadable.2"), bad[2]);
    // What remains at the path itself is the file saved in the last turn, a normal settings file
    // again.
    SettingsFileKeyValueStore last(path);
    EXPECT_EQ(last.stringValue("corner"), "left");
}

// The config folder does not exist yet, so the first save has to create it along with the file.
TEST(SettingsFileTest, SavesAsQtsReaderReadsAndKeepsTheFilesMode) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/config/Perchlight.conf";
    // Gathers characters with a meaning in INI or JSON: semicolon, comma, equals sign, quotes,
    // backslash, a tab, a control character and a two-byte UTF-8 letter. The literal is split
    // after \x01 because a hex escape takes as many hex digits as follow, so an unsplit "\x012"
    // would be one character.
    const std::string awkward =
        "a; b, c = \"d\" \\e\t\x01"
        "2 \xC3\xA9";
    {
        SettingsFileKeyValueStore store(path);
        store.setValue("corner", "left");
        store.setValue("note", awkward);
        store.setValue("wide key \xC3\xA9", true);
    }
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new settings file is the user's alone";
    {
        // QSettings undoes just the INI layer, so the values it returns are still JSON text:
        // "left" with its quotes, and true as a word.
        QSettings raw(QString::fromStdString(path), QSettings::IniFormat);
        EXPECT_EQ(raw.value("corner").toString(), "\"left\"");
        EXPECT_EQ(raw.value("note").toString().toStdString(), nlohmann::json(awkward).dump());
        EXPECT_EQ(raw.value(QString::fromUtf8("wide key \xC3\xA9")).toString(), "true");
    }
    ::chmod(path.c_str(), 0644);
    {
        SettingsFileKeyValueStore store(path);
        EXPECT_EQ(store.stringValue("note"), awkward);
        EXPECT_EQ(store.boolValue("wide key \xC3\xA9"), true);
        // Removing a key is a change to save as well. The file was set to 0644 before this, a mode
        // other than the 0600 of a new file, so the check below can tell a kept mode from a fresh
        // one.
        store.remove("note");
    }
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "an existing file keeps its mode";
    EXPECT_FALSE(SettingsFileKeyValueStore(path).value("note"));
}

// A value continued past the last line must neither swallow a key added
// after it nor change by it (spaces before the backslash came from fuzzing).
TEST(SettingsFileTest, AKeyAddedAfterAContinuedLastValueReadsOnItsOwn) {
    // Each text ends in a backslash with no line feed after it, so a key simply appended on the
    // next line would be read as more of note. In the last case "a \", "  b  \" joins to "a b":
    // the spaces around the break shrink to one and those at the end go.
    const struct {
        const char* text;
        const char* note;
    } cases[] = {
        {"[General]\nnote=abc\\", "abc"},
        {"[General]\nnote=O\xD7\x96 `  \\", "O\xD7\x96 `"},
        {"note=a \\\n  b  \\", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsFileText text(c.text);
        ASSERT_EQ(text.values().at("note"), c.note);
        text.set("corner", "x");
        // Parses the text just produced, so the check covers what a later start would read and not
        // merely what the object holds in memory. The values here are plain INI strings, without
        // the JSON layer of the store.
        const SettingsFileText back(text.text());
        EXPECT_EQ(back.values(), text.values());
        EXPECT_EQ(back.values().at("note"), c.note);
    }
}

namespace {

// The warnings logged meanwhile, the shared code's failures among them as
// the app forwards them.
struct SettingsWarnings {
    // Static because qInstallMessageHandler takes a plain function pointer: its lambda can capture
    // nothing and has to reach the list without an object.
    static inline std::vector<std::string> lines;
    QtMessageHandler previous;

    SettingsWarnings() {
        // Begins from an empty list, as an earlier test or case may have left its warnings in it.
        lines.clear();
        // Qt's messages are not passed on to the previous handler while this one is installed;
        // those below or above a warning are dropped.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) lines.push_back(text.toStdString());
        });
        setFailureListener([](FailureArea, bool warning, const std::string& message) {
            if (warning) lines.push_back(message);
        });
    }
    // Undoes both hooks. Tests create this object before the store, so the store is destroyed
    // first and warnings from its last save are still collected.
    ~SettingsWarnings() {
        setFailureListener(nullptr);
        qInstallMessageHandler(previous);
    }
    // The warnings holding every one of `parts`.
    static std::vector<std::string> holding(const std::vector<std::string>& parts) {
        // A warning counts when it contains each part somewhere, in whatever order, so tests name
        // the cause and the path without fixing the wording between them.
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (std::ranges::all_of(parts,
                                    [&line](const std::string& part) { return line.find(part) != std::string::npos; }))
                found.push_back(line);
        return found;
    }
};

// Regular files and links of a folder, by name, hidden ones included.
std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // is_symlink looks at the entry itself without following it. A link replaced by a regular file
    // of the same name would therefore lose the " (link)" mark and fail the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string() + (entry.is_symlink() ? " (link)" : ""));
    return names;
}

}  // namespace

// A settings file kept in a dotfiles folder and linked in: every save goes
// to the file the link points to, whose other lines stay, and the link stays
// a link.
TEST(SettingsFileTest, ALinkedSettingsFileStaysALinkAndItsTargetIsSaved) {
    namespace fs = std::filesystem;
    const std::string users = "[General]\n; kept in my dotfiles\n" + cornerLine + "showPlayer=false\n";
    struct Case {
        const char* name;
        // Lays out the link at `conf`; answers the file it ends at.
        std::function<fs::path(const fs::path& home, const fs::path& conf)> layout;
        bool targetExists;
    };
    const Case cases[] = {
        {"an absolute link",
         [](const fs::path& home, const fs::path& conf) {
             fs::create_symlink(home / "dotfiles" / "Perchlight.conf", conf);
             return home / "dotfiles" / "Perchlight.conf";
         },
         true},
        {"a chain of relative links",
         [](const fs::path& home, const fs::path& conf) {
             fs::create_directories(home / "chain");
             // A relative link is resolved from the folder it lies in, not from the working
             // directory: from config/Perchlight this leads to home/chain/step, and the next link
             // leads from home/chain to home/dotfiles.
             fs::create_symlink("../../chain/step", conf);
             fs::create_symlink("../dotfiles/Perchlight.conf", home / "chain" / "step");
             return home / "dotfiles" / "Perchlight.conf";
         },
         true},
        {"a link through a linked folder",
         [](const fs::path& home, const fs::path& conf) {
             // Here the folder on the way is a link too, so the path stored in conf is not the
             // real place of the file; the layout answers the real one.
             fs::create_directory_symlink(home / "dotfiles", home / "linked");
             fs::create_symlink(home / "linked" / "Perchlight.conf", conf);
             return home / "dotfiles" / "Perchlight.conf";
         },
         true},
        {"a dangling link",
         [](const fs::path& home, const fs::path& conf) {
             // Nothing exists at the end of this link, but its folder does, so the save can create
             // new.conf there instead of replacing the link.
             fs::create_symlink(home / "dotfiles" / "new.conf", conf);
             return home / "dotfiles" / "new.conf";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const fs::path home = folder.path();
        const fs::path conf = home / "config" / "Perchlight" / "Perchlight.conf";
        fs::create_directories(conf.parent_path());
        fs::create_directories(home / "dotfiles");
        const fs::path target = c.layout(home, conf);
        if (c.targetExists) {
            std::ofstream(target, std::ios::binary) << users;
            ::chmod(target.c_str(), 0640);
        }
        // A save cut off before its rename left its temporary beside the
        // target; the user keeps a file of a name much like it.
        std::ofstream(home / "dotfiles" / ".perchlight-0F8E2A64-5B5C-4B36-9C4B-7A1D8C3E2F10.tmp") << "half";
        // Shares the prefix and the suffix with the leftover above and differs only in the middle,
        // so a clean-up going by prefix and suffix alone would delete it.
        std::ofstream(home / "dotfiles" / ".perchlight-mine.tmp") << "mine";
        {
            SettingsFileKeyValueStore store(conf.string());
            EXPECT_EQ(store.stringValue("corner"), c.targetExists ? std::optional<std::string>("left") : std::nullopt);
            store.setValue("inset", 12);
            store.sync();
            // Saved when the store is destroyed, after the sync() above has already written once.
            // If the first save had turned the link into a file, this one would miss the target.
            store.setValue("displayID", 2);  // a second save through the same link
        }
        EXPECT_TRUE(fs::is_symlink(conf));
        // symlink_status does not follow links, so this holds only if the target itself is a
        // regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        const std::string saved = readSettingsFile(target.string());
        if (c.targetExists) {
            EXPECT_EQ(saved, users + "inset=12\ndisplayID=2\n") << "the user's other lines stay as they were";
            struct stat info {};
            ASSERT_EQ(::stat(target.c_str(), &info), 0);
            // 0640 is neither the mode of a new settings file nor a usual default, so it can only
            // have been carried over from the old target.
            EXPECT_EQ(info.st_mode & 0777, 0640u);
        } else {
            EXPECT_EQ(saved, "[General]\ninset=12\ndisplayID=2\n");
        }
        EXPECT_EQ(entriesOf(conf.parent_path()), std::set<std::string>{"Perchlight.conf (link)"})
            << "nothing else in the settings folder";
        // Temporaries belong beside the target, so this folder is searched for them. A hidden name
        // other than the user's own file is a leftover, be it from these saves or the cut-off one
        // laid out above.
        for (const auto& entry : fs::directory_iterator(target.parent_path())) {
            if (entry.path().filename() != ".perchlight-mine.tmp") {
                EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file left: " << entry.path();
            }
        }
        EXPECT_TRUE(fs::exists(home / "dotfiles" / ".perchlight-mine.tmp")) << "only the app's own temporaries go";
        SettingsFileKeyValueStore reopened(conf.string());
        EXPECT_EQ(reopened.doubleValue("inset"), 12);
    }
}

// A linked file of which not one key reads is kept aside beside the file
// itself, and a loop of links is a file that cannot be read: neither link
// is replaced.
TEST(SettingsFileTest, ALinkedFileKeptAsideOrLoopingKeepsItsLinks) {
    namespace fs = std::filesystem;
    TemporaryFolder folder;
    const fs::path home = folder.path();
    fs::create_directories(home / "dotfiles");
    const fs::path target = home / "dotfiles" / "Perchlight.conf";
    const fs::path conf = home / "Perchlight.conf";
    std::ofstream(target, std::ios::binary) << "Dear diary,\nnot a setting here.\n";
    fs::create_symlink(target, conf);
    {
        SettingsFileKeyValueStore store(conf.string());
        store.setValue("corner", "left");
    }
    EXPECT_TRUE(fs::is_symlink(conf));
    // The copy carries the name of the target, not of the link: it lies in dotfiles.
    EXPECT_EQ(readSettingsFile(target.string() + ".unreadable"), "Dear diary,\nnot a setting here.\n");
    EXPECT_EQ(SettingsFileKeyValueStore(target.string()).stringValue("corner"), "left");

    const fs::path loop = home / "loop.conf";
    const fs::path back = home / "back.conf";
    // A link may be created before its target exists, which is what lets two links point at each
    // other.
    fs::create_symlink(back, loop);
    fs::create_symlink(loop, back);
    {
        SettingsWarnings warnings;
        SettingsFileKeyValueStore store(loop.string());
        store.setValue("corner", "left");
        // The read failure is counted after the set and the sync, so trying to save must not
        // report it a second time.
        store.sync();
        // The loop is named as one, whatever errno the log's own start left.
        EXPECT_EQ(SettingsWarnings::holding({"cannot read the settings file", "symbolic links form a loop"}).size(),
                  1u);
        EXPECT_TRUE(SettingsWarnings::holding({std::strerror(ENOENT)}).empty());
    }
    EXPECT_TRUE(fs::is_symlink(loop));
    EXPECT_TRUE(fs::is_symlink(back));
}

// A file too large to read is said to be too large, with its size and the
// limit, when it is found and when it is kept aside.
TEST(SettingsFileTest, ATooLargeFileIsSaidToBeTooLarge) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/Perchlight.conf";
    // One byte over the limit of 8 MiB: 8 * 1024 * 1024 is 8388608, and the warnings must name
    // both that number and 8388609.
    const std::uintmax_t size = 8 * 1024 * 1024 + 1;
    { std::ofstream(path, std::ios::binary) << "[General]\n" << cornerLine; }
    // Growing the file fills it with zero bytes after the valid corner line, so it is the size
    // alone that keeps corner from being read.
    std::filesystem::resize_file(path, size);
    SettingsWarnings warnings;
    {
        SettingsFileKeyValueStore store(path);
        EXPECT_FALSE(store.value("corner"));
        // Counted before the save, because the warning about the copy names a path that begins
        // with this one and would match too.
        EXPECT_EQ(SettingsWarnings::holding({path, "too large", "8388609 bytes", "8388608 bytes"}).size(), 1u);
        store.setValue("inset", 3);
    }
    EXPECT_EQ(SettingsWarnings::holding({path + ".unreadable", "too large", "8388609 bytes", "8388608 bytes"}).size(),
              1u);
    EXPECT_TRUE(SettingsWarnings::holding({"held no setting"}).empty()) << "it held one";
    // The copy has the full size, so a file too large to read is still kept whole.
    EXPECT_EQ(std::filesystem::file_size(path + ".unreadable"), size);
    EXPECT_EQ(readSettingsFile(path), "[General]\ninset=3\n");
}

// A save that fails is said once, with its cause; each later save that
// fails is said once again. A target the user made read-only and a loop of
// links stay as they are.
TEST(SettingsFileTest, AFailedSaveIsSaidOnceWithItsCause) {
    namespace fs = std::filesystem;
    const std::string users = "[General]\n; mine, not to be changed\n" + cornerLine;
    struct Case {
        const char* name;
        std::function<std::string(const fs::path& home)> layout;  // the settings path
        std::function<void(const fs::path& home)> breakIt;  // after the file was read
        std::vector<std::string> said;  // in the warning, besides "cannot save the settings"
        // Does nothing unless a case sets it, so cases with nothing to verify afterwards can leave
        // it out.
        std::function<void(const fs::path& home)> leftAsItWas = [](const fs::path&) {};
    };
    const Case cases[] = {
        {"a link into a folder that is gone",
         [](const fs::path& home) {
             // The folder unmounted is never created, so opening finds no file and saving finds no
             // place to put one.
             fs::create_symlink(home / "unmounted" / "Perchlight.conf", home / "Perchlight.conf");
             return (home / "Perchlight.conf").string();
         },
         [](const fs::path&) {},
         {std::strerror(ENOENT)}},
        {"a file where the settings folder belongs",
         [](const fs::path& home) { return (home / "config" / "Perchlight.conf").string(); },
         [](const fs::path& home) { std::ofstream(home / "config") << "x"; },
         {std::strerror(ENOTDIR)}},
        {"a linked target the user made read-only, in a writable folder",
         [&users](const fs::path& home) {
             fs::create_directories(home / "dotfiles");
             std::ofstream(home / "dotfiles" / "Perchlight.conf", std::ios::binary) << users;
             ::chmod((home / "dotfiles" / "Perchlight.conf").c_str(), 0444);
             // Renaming over a file needs write permission on the folder and not on the file, so a
             // save by rename would succeed here. The store itself has to notice that the target
             // is read-only and stop.
             fs::create_symlink(home / "dotfiles" / "Perchlight.conf", home / "Perchlight.conf");
             return (home / "Perchlight.conf").string();
         },
         [](const fs::path&) {},
         {"dotfiles/Perchlight.conf", "the file is read-only"},
         [&users](const fs::path& home) {
             EXPECT_TRUE(fs::is_symlink(home / "Perchlight.conf"));
             EXPECT_EQ(readSettingsFile((home / "dotfiles" / "Perchlight.conf").string()), users);
             struct stat info {};
             // An ASSERT returns from the function it stands in, so it is allowed here because the
             // lambda returns nothing; a failure ends this check and not the whole test.
             ASSERT_EQ(::stat((home / "dotfiles" / "Perchlight.conf").c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 0777, 0444u);
         }},
        {"a loop of links made after the file was read",
         [](const fs::path& home) {
             // At this point loop.conf does not exist, so the store opens a merely dangling link;
             // the loop is closed only by breakIt.
             fs::create_symlink(home / "loop.conf", home / "Perchlight.conf");
             return (home / "Perchlight.conf").string();
         },
         [](const fs::path& home) {
             fs::create_symlink(home / "back.conf", home / "loop.conf");
             fs::create_symlink(home / "loop.conf", home / "back.conf");
         },
         {"loop"},
         [](const fs::path& home) {
             for (const char* name : {"Perchlight.conf", "loop.conf", "back.conf"})
                 EXPECT_TRUE(fs::is_symlink(home / name)) << name;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = c.layout(folder.path());
        SettingsWarnings warnings;
        {
            SettingsFileKeyValueStore store(path);
            // Runs between opening and the first change, so the failure belongs to the save and
            // reading has nothing to warn about.
            c.breakIt(folder.path());
            store.setValue("inset", 4);
            store.sync();
            // Counts the warnings of both sources together: opening must have been silent, and the
            // failed save may not be repeated by sync().
            EXPECT_EQ(SettingsWarnings::lines.size(), 1u) << ::testing::PrintToString(SettingsWarnings::lines);
            std::vector<std::string> said = c.said;
            said.push_back("cannot save the settings");
            EXPECT_EQ(SettingsWarnings::holding(said).size(), 1u) << ::testing::PrintToString(SettingsWarnings::lines);
            // A different value gives the store something new to save, and this second failure has
            // to be told again.
            store.setValue("inset", 1);
            store.sync();
            EXPECT_EQ(SettingsWarnings::lines.size(), 2u) << ::testing::PrintToString(SettingsWarnings::lines);
        }
        // Runs after the store is destroyed, so a warning from its last attempt is covered as
        // well. A loop must not be explained as a missing file.
        EXPECT_TRUE(SettingsWarnings::holding({std::strerror(ENOENT), "loop"}).empty());
        c.leftAsItWas(folder.path());
    }
}
