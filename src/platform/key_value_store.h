#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QObject;

namespace perchlight {
class SettingsFileText;
}

namespace perchlight {

// The settings store under Preferences and the feature states. A missing key
// (nullopt) is told apart from a stored JSON null. JSON records are stored as
// their encoded text (a JSON string holding the record).
//
// Writes never throw. A key or value that cannot be written as JSON text (a
// string that is not UTF-8) is refused: the write returns false and the value
// stored before stays as it was.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    bool setValue(const std::string& key, const nlohmann::json& value);
    virtual void remove(const std::string& key) = 0;

    // Typed reads: nullopt when the key is missing or holds another type.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<long long> integerValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    // A record stored as encoded text; nullopt when missing or not JSON text.
    std::optional<nlohmann::json> recordValue(const std::string& key) const;
    bool setRecord(const std::string& key, const nlohmann::json& record);

protected:
    // Stores a value already known to encode; `text` is its JSON text.
    // False when the store could not take it.
    virtual bool write(const std::string& key, const nlohmann::json& value, const std::string& text) = 0;
};

class InMemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<nlohmann::json> value(const std::string& key) const override;
    void remove(const std::string& key) override;
    const std::map<std::string, nlohmann::json>& values() const { return values_; }

protected:
    bool write(const std::string& key, const nlohmann::json& value, const std::string& text) override;

private:
    std::map<std::string, nlohmann::json> values_;
};

// The user's settings file, in the INI form of Qt's settings (every value
// kept as its JSON text, so types survive). Default file:
// ~/.config/Perchlight/Perchlight.conf.
//
// Reading is tolerant and line by line (SettingsFileText): every key line is
// read whatever surrounds it; a key whose value is not UTF-8 reads as missing
// and its line stays as it is until the key is set. Saving changes only the
// lines of the keys set or removed and keeps every other line byte for byte;
// the new text is parsed back before it replaces the file (temporary file,
// fsync, rename; the file's mode is kept, a new file is owner-only).
//
// A settings file that is a symbolic link stays one: saves replace the file
// it points to (a chain of links is followed to its end, a dangling link
// gets its file made), and a loop of links counts as a file that cannot be
// read; the warning names the loop. A file the user made read-only stays as
// it is: a save refuses it with a warning, even where its folder would let
// the rename replace it.
//
// A file of which not one key can be read (another program's file, prose,
// binary junk) or larger than 8 MiB is not rewritten: before the first save it
// is kept under the first free name of "Perchlight.conf.unreadable",
// ".unreadable.1", ".unreadable.2"... beside it (beside the file a link
// points to; a kept copy is never replaced), a
// warning names it, and the store starts empty. A file that cannot be read
// at all (permissions, a folder in its place) is never written; changes then
// live in memory only.
//
// Changes are saved by sync(), at destruction, and once the event loop runs
// after a change (when there is one). Main thread only.
class SettingsFileKeyValueStore final : public KeyValueStore {
public:
    SettingsFileKeyValueStore();  // the user's file
    explicit SettingsFileKeyValueStore(const std::string& path);  // a given file
    ~SettingsFileKeyValueStore() override;

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void remove(const std::string& key) override;
    void sync();
    static std::string userSettingsPath();

protected:
    bool write(const std::string& key, const nlohmann::json& value, const std::string& text) override;

private:
    void changed();

    std::string path_;
    std::unique_ptr<SettingsFileText> text_;
    std::string unreadOriginal_;  // the bytes of a file set aside, until the copy is made
    std::string setAsideReason_;  // why it is set aside, as the warning says it
    bool setAsidePending_ = false;  // the file on disk is to be kept aside before the first save
    bool unavailable_ = false;  // the file could not be read: never written
    bool dirty_ = false;
    bool saveScheduled_ = false;
    std::unique_ptr<QObject> saveContext_;
};

}  // namespace perchlight
