#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QSettings;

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

// QSettings in INI form; every value is kept as its JSON text so types survive.
// Default file: ~/.config/Perchlight/Perchlight.conf. A file that is not a
// settings file at all (not UTF-8 text, or not INI) is renamed to
// "Perchlight.conf.unreadable" before anything is read, so that nothing of it
// is rewritten and nothing of it is lost; the store then starts empty.
class QSettingsKeyValueStore final : public KeyValueStore {
public:
    QSettingsKeyValueStore();                               // the user's file
    explicit QSettingsKeyValueStore(const std::string& iniPath);  // a given file
    ~QSettingsKeyValueStore() override;

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void remove(const std::string& key) override;
    void sync();
    static std::string userSettingsPath();

protected:
    bool write(const std::string& key, const nlohmann::json& value, const std::string& text) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace perchlight
