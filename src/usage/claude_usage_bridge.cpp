/*
 * Puts an entry that runs the status-line helper into an account's settings file, and later takes
 * it out again and restores the user's former entry. An install records both entries in a manifest
 * before it touches the settings; later calls compare the current entry with the recorded one to
 * tell whether it is still the bridge's own. Edits are made in the file's text to keep its layout,
 * then parsed back and compared with the intended result before the write. One lock orders
 * installs and removals within the process, and a second read before saving detects changes made
 * by other programs.
 */
#include "usage/claude_usage_bridge.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/failure_log.h"
#include "platform/private_files.h"
#include "core/base64.h"
#include "core/json_text_edit.h"
#include "core/outside_json.h"
#include "usage/usage_json.h"

namespace perchlight {

using nlohmann::json;

namespace {

// Installs and removals of every account in this process take turns.
std::mutex& installLock() {
    // Shared by all bridge objects, whatever their root. The mutex is not recursive, so code that
    // holds it must not call install or uninstall.
    static std::mutex lock;
    return lock;
}

// "/a/b.json" gives "/a", "/b.json" gives "/" and "b.json" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes and the object come from one read: the object is edited to describe the wanted result,
// while the bytes stay as they were for the comparison in saveSettings.
struct LoadedSettings {
    std::optional<std::string> bytes;  // nullopt when there was no file
    json object = json::object();
};

LoadedSettings loadSettings(const AIUsageAccount& account) {
    const std::string path = ClaudeUsageBridge::settingsPath(account);
    struct stat info {};
    // Only a missing file counts as empty settings. Other stat errors go on to the read and end as
    // invalidSettings, so an unreadable file is not mistaken for an empty one and overwritten.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
    try {
        LoadedSettings loaded;
        loaded.bytes = ClaudeUsageBridge::readLimitedFile(path);
        loaded.object = AIUsageDecoding::object(*loaded.bytes);
        return loaded;
    } catch (const std::exception&) {
        throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    }
}

// Gives nothing when there is no entry, and throws when the entry is a bare value such as a string
// or number. The canonical form makes comparisons ignore spacing and key order.
std::optional<std::string> currentEntry(const json& settings) {
    const auto entry = settings.find("statusLine");
    if (entry == settings.end()) return std::nullopt;
    return ClaudeUsageBridge::canonicalBytes(*entry);
}

// Removes one of the bridge's own files; one already gone is no failure, any
// other is logged with its cause (the file stays behind).
void removeBridgeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        logFailure(FailureArea::usage, withErrnoText("cannot remove the bridge file " + path, errno));
}

// The user's entry as written, when it still says what the canonical bytes say.
std::optional<std::string> writtenEntry(const ClaudeUsageBridge::Manifest& manifest) {
    // When this gives nothing, install and uninstall lay the entry out anew from the canonical
    // bytes, losing only its original formatting.
    if (!manifest.previous || !manifest.previousText) return std::nullopt;
    try {
        if (ClaudeUsageBridge::canonicalBytes(AIUsageDecoding::object(*manifest.previousText)) == *manifest.previous)
            return manifest.previousText;
    } catch (const std::exception&) {}
    return std::nullopt;
}

std::string encoded(const json& value) {
    auto text = outside_json::encode(value);
    // Only a path that is not UTF-8 (the app's or the bridge folder's) fails here.
    if (!text) throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);
    return std::move(*text);
}

}  // namespace

// The entries are stored as Base64 so that they come back byte for byte. A missing "previous"
// member records that the user had no entry, which makes uninstall remove the member instead of
// restoring one.
void to_json(json& out, const ClaudeUsageBridge::Manifest& manifest) {
    out = json::object();
    out["account"] = manifest.account;
    if (manifest.previous) out["previous"] = base64Encode(*manifest.previous);
    out["installed"] = base64Encode(manifest.installed);
    if (manifest.previousText) out["previousText"] = base64Encode(*manifest.previousText);
}

void from_json(const json& in, ClaudeUsageBridge::Manifest& manifest) {
    const auto bytes = [](const json& value, const char* key) {
        const auto decoded = base64Decode(usage_json::requiredString(value, key));
        if (!decoded) usage_json::failRecord(value, std::string(key) + " must be Base64 text");
        return *decoded;
    };
    // Decoded into a local first, so a failure halfway leaves the caller's manifest unchanged.
    ClaudeUsageBridge::Manifest read;
    read.account = usage_json::required(in, "account").get<AIUsageAccount>();
    if (const auto* previous = usage_json::optionalMember(in, "previous")) read.previous = bytes(*previous, "previous");
    read.installed = bytes(usage_json::required(in, "installed"), "installed");
    // Optional, so a manifest without the written text still loads and can be uninstalled from
    // "previous".
    if (const auto* text = usage_json::optionalMember(in, "previousText"))
        read.previousText = bytes(*text, "previousText");
    manifest = std::move(read);
}

void to_json(json& out, const ClaudeUsageBridge::Cache& cache) {
    out = json{{"identityKey", cache.identityKey}, {"snapshot", cache.snapshot}};
}

void from_json(const json& in, ClaudeUsageBridge::Cache& cache) {
    ClaudeUsageBridge::Cache read;
    read.identityKey = usage_json::requiredString(usage_json::required(in, "identityKey"), "identityKey");
    read.snapshot = usage_json::required(in, "snapshot").get<AIUsageSnapshot>();
    cache = std::move(read);
}

// The order must match handleStatusLineCommandLine, which expects the id as the third argument and
// the root as the fourth. Both paths are quoted because a shell splits the line; a UUID's text has
// no characters that need it.
std::string ClaudeUsageBridge::commandLine(const std::string& executable, const Uuid& id, const std::string& root) {
    return UsageCLI::shellQuote(executable) + " " + helperArgument + " " + id.text() + " " + UsageCLI::shellQuote(root);
}

std::string ClaudeUsageBridge::canonicalBytes(const json& value) {
    // nlohmann's objects keep their keys sorted, so dump() is the sorted form.
    if (!value.is_object() && !value.is_array()) throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    // {"b":1,"a":2} and {"a":2,"b":1} give the same bytes. The indent is part of the stored form:
    // with another one, entries recorded in existing manifests would no longer be recognised.
    return value.dump(2);
}

std::string ClaudeUsageBridge::settingsPath(const AIUsageAccount& account) {
    return linkedFilePath(account.directory + "/settings.json");
}

std::string ClaudeUsageBridge::readLimitedFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), path);
    // Turns a large file away before any of it is read; the limited read below still enforces the
    // bound.
    if (info.st_size > static_cast<off_t>(fileSizeLimit)) throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    std::string contents;
    const LimitedRead read = readFileLimited(path, fileSizeLimit, contents);
    // Grown past the limit since the stat, not a file a read can bound (a
    // FIFO would hold the usage thread for good), or could not be read.
    if (read.outcome == LimitedRead::Outcome::tooLarge || read.outcome == LimitedRead::Outcome::notAFile)
        throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    if (!read) throw std::system_error(read.error, std::generic_category(), path);
    return contents;
}

void ClaudeUsageBridge::writePrivately(std::string_view bytes, const std::string& path) {
    std::string error;
    if (!createPrivateFolders(folderOf(path), &error) || !writePrivateFileAtomically(path, bytes, &error)) {
        // Taken before logging, which may change errno. EIO stands in when errno is 0, so that the
        // exception does not carry a success code.
        const int cause = errno ? errno : EIO;
        // Logged here: some callers let the failure go (a clean-up after
        // another failure).
        logFailure(FailureArea::platform, error);
        throw std::system_error(cause, std::generic_category(), error);
    }
}

void ClaudeUsageBridge::saveSettings(const std::string& text, const json& expected, const AIUsageAccount& account,
                                     const std::optional<std::string>& before) {
    // The edit was made in the file's own text: it must read back as exactly
    // the settings meant, or nothing is written.
    json readBack;
    try {
        readBack = AIUsageDecoding::object(text);
    } catch (const std::exception&) {
        throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    }
    // The text and the expected object were changed separately, so this comparison catches a text
    // edit that hit the wrong place. Layout and key order do not matter to it.
    if (readBack != expected) throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    // The file is read again and must match the bytes the edit started from. A file that has
    // appeared or vanished since then differs too, because a missing one is nullopt.
    if (loadSettings(account).bytes != before) throw AIUsageFailure(AIUsageError::Kind::settingsChanged);
    // Owner-only whatever its mode was: the file can hold secrets under "env".
    writePrivately(text, settingsPath(account));
}

// A missing and an undecodable manifest look the same to callers: the account counts as not
// installed, and uninstall leaves its settings alone.
std::optional<ClaudeUsageBridge::Manifest> ClaudeUsageBridge::readManifest(const Uuid& id) const {
    try {
        return outside_json::parse(readLimitedFile(manifestPath(id))).get<Manifest>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ClaudeUsageBridge::install(const AIUsageAccount& account, const std::string& executable) const {
    std::lock_guard lock(installLock());
    struct stat info {};
    // Checked before anything is written, because an entry naming a file that cannot run would
    // leave the user without a status line.
    if (account.provider != AIProvider::claude || ::stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(executable.c_str(), X_OK) != 0)
        throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);

    LoadedSettings loaded = loadSettings(account);
    // A missing file is edited as an empty object, while loaded.bytes stays nullopt so that
    // saveSettings still expects no file.
    const std::string text = loaded.bytes.value_or("{}");
    const auto existing = readManifest(account.id);
    const auto current = currentEntry(loaded.object);

    // Our own entry from an earlier install never becomes "previous":
    // reconnecting keeps the user's first entry.
    const bool keepsEarlier = existing && current == existing->installed;
    const std::optional<std::string> previous = keepsEarlier ? existing->previous : current;
    const std::optional<std::string> previousText =
        keepsEarlier ? writtenEntry(*existing) : (current ? json_text::memberText(text, "statusLine") : std::nullopt);

    json entry = previous ? AIUsageDecoding::object(*previous) : json::object();
    // A helper command can still turn up here, for instance when its manifest is gone. Saved as
    // the user's previous command, it would make the helper start the helper.
    if (const auto command = entry.find("command");
        command != entry.end() && command->is_string() &&
        command->get<std::string>().find(helperArgument) != std::string::npos)
        throw AIUsageFailure(AIUsageError::Kind::settingsChanged);
    if (!entry.empty()) {
        const auto type = entry.find("type");
        if (type == entry.end() || !type->is_string() || type->get<std::string>() != "command")
            throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    }
    const std::string command = commandLine(executable, account.id, root);

    // Ours is the user's entry with its command replaced, written in the
    // entry's own text where there is one.
    std::optional<std::string> entryText;
    if (previousText) {
        // Only these two members change in the user's text, so any others in the entry stay as
        // written. A failed edit leaves entryText empty and ends in invalidSettings below.
        entryText = json_text::withMember(*previousText, "type", encoded("command"));
        if (entryText) entryText = json_text::withMember(*entryText, "command", encoded(command));
    } else {
        // ordered_json keeps insertion order, so a new entry lists "type" before "command"; plain
        // json would sort them the other way round.
        nlohmann::ordered_json laidOut =
            previous ? nlohmann::ordered_json::parse(*previous) : nlohmann::ordered_json::object();
        laidOut["type"] = "command";
        laidOut["command"] = command;
        entryText = json_text::laidOutValue(text, laidOut);
        if (!entryText) throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);
    }
    const std::optional<std::string> newText =
        entryText ? json_text::withMember(text, "statusLine", *entryText) : std::nullopt;
    if (!newText) throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
    // Read back from the final text, so that the manifest's installed bytes and the expected
    // settings both describe what will be in the file.
    entry = AIUsageDecoding::object(*entryText);

    const Manifest manifest{account, previous, canonicalBytes(entry), previousText};
    std::optional<std::string> keptManifest;
    try {
        // Kept as raw bytes, so even a manifest that does not decode can be put back exactly.
        keptManifest = readLimitedFile(manifestPath(account.id));
    } catch (const std::exception&) {}
    // The manifest goes before the settings: the helper needs it as soon as the settings name the
    // command, and the user's former entry must be on record before it is replaced.
    writePrivately(encoded(json(manifest)), manifestPath(account.id));

    loaded.object["statusLine"] = entry;
    try {
        saveSettings(*newText, loaded.object, account, loaded.bytes);
    } catch (...) {
        // The manifest goes back to what it was. writePrivately logs its own
        // failure; the install's failure is the one passed on.
        try {
            if (keptManifest) writePrivately(*keptManifest, manifestPath(account.id));
            else removeBridgeFile(manifestPath(account.id));
        } catch (const std::exception&) {
            logFailure(FailureArea::usage, "the bridge manifest " + manifestPath(account.id) +
                                               " could not be put back after a failed install");
        }
        // The inner handler has ended by now, so this passes on the exception from saveSettings,
        // not one from the clean-up.
        throw;
    }
}

void ClaudeUsageBridge::uninstall(const AIUsageAccount& account) const {
    std::lock_guard lock(installLock());
    const auto manifest = readManifest(account.id);
    // Without a manifest nothing tells which entry is ours or what stood there before, so the
    // settings are not touched.
    if (!manifest) return;

    // If the settings cannot be read, this throws while the bridge files are still in place, and a
    // later try can still restore the entry.
    LoadedSettings loaded = loadSettings(account);
    std::optional<std::string> current;
    try {
        current = currentEntry(loaded.object);
    } catch (const AIUsageFailure&) {
        current.reset();  // a bare value cannot be ours: leave it alone
    }
    if (current && *current == manifest->installed) {
        // The user's entry goes back as it was written; only the status line
        // changes in the file's text.
        const std::string text = loaded.bytes.value_or("{}");
        std::optional<std::string> newText;
        if (manifest->previous) {
            std::optional<std::string> restored = writtenEntry(*manifest);
            if (!restored) restored = json_text::laidOutValue(text, nlohmann::ordered_json::parse(*manifest->previous));
            if (restored) newText = json_text::withMember(text, "statusLine", *restored);
            // The expected object takes the former entry from the canonical bytes, so saveSettings
            // also checks the restored text against them.
            loaded.object["statusLine"] = AIUsageDecoding::object(*manifest->previous);
        } else {
            // With no former entry the whole member goes, rather than staying behind as an empty
            // object.
            newText = json_text::withoutMember(text, "statusLine");
            loaded.object.erase("statusLine");
        }
        if (!newText) throw AIUsageFailure(AIUsageError::Kind::invalidSettings);
        saveSettings(*newText, loaded.object, account, loaded.bytes);
    } else if (const auto entry = loaded.object.find("statusLine");
               entry != loaded.object.end() && entry->is_object()) {
        const auto command = entry->find("command");
        // The entry was edited but still runs this account's helper, for example ours with one
        // more member added. Going on would delete the manifest that the helper needs, along with
        // the former entry. A command without the id is the user's own and stays, and only the
        // bridge files go.
        if (command != entry->end() && command->is_string() &&
            command->get<std::string>().find(account.id.text()) != std::string::npos)
            throw AIUsageFailure(AIUsageError::Kind::settingsChanged);
    }
    // Reached only when the settings no longer need the manifest. A failed save throws earlier and
    // keeps it for another try.
    removeBridgeFile(manifestPath(account.id));
    removeBridgeFile(usagePath(account.id));
    removeBridgeFile(refreshPath(account.id));
}

std::vector<Uuid> ClaudeUsageBridge::uninstallOrphans(const std::set<Uuid>& stored) const {
    static constexpr std::string_view suffix = ".bridge.json";
    // The ids are collected first because uninstall deletes files from this folder, and readdir
    // does not define whether entries removed during a scan still appear. A folder that cannot be
    // opened gives an empty list.
    std::vector<Uuid> orphans;
    if (DIR* folder = ::opendir(root.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name = entry->d_name;
            // The name must be longer than the suffix, so that some text is left to parse as an
            // id.
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            const auto id = Uuid::parse(name.substr(0, name.size() - suffix.size()));
            if (id && !stored.count(*id)) orphans.push_back(*id);
        }
        ::closedir(folder);
    }
    std::vector<Uuid> removed;
    for (const Uuid& id : orphans) {
        const auto manifest = readManifest(id);
        // The manifest names the folder; without it there is nothing to restore.
        if (!manifest || manifest->account.id != id) continue;
        try {
            // uninstall takes the install lock itself, so it must not be held here. A failure
            // skips only this account, and its id is left out of the result.
            uninstall(manifest->account);
            removed.push_back(id);
        } catch (const std::exception& failure) {
            // Tried again at the next start; its entry stays meanwhile.
            logFailure(FailureArea::usage, "cannot remove the status line of the removed account " + id.text() +
                                               " from " + manifest->account.directory + ": " + failure.what());
        }
    }
    return removed;
}

// True only while the settings hold the recorded entry unchanged apart from spacing and key order.
// An edited entry gives false even if it still runs the helper, and so do settings that cannot be
// read.
bool ClaudeUsageBridge::isInstalled(const AIUsageAccount& account) const {
    try {
        const auto manifest = readManifest(account.id);
        if (!manifest) return false;
        const auto current = currentEntry(loadSettings(account).object);
        return current && *current == manifest->installed;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace perchlight
