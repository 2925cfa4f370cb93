#include "platform/key_value_store.h"

#include <cmath>

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include "core/outside_json.h"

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

void KeyValueStore::setRecord(const std::string& key, const nlohmann::json& record) {
    setValue(key, record.dump());
}

std::optional<nlohmann::json> InMemoryKeyValueStore::value(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemoryKeyValueStore::setValue(const std::string& key, const nlohmann::json& value) { values_[key] = value; }

void InMemoryKeyValueStore::remove(const std::string& key) { values_.erase(key); }

QSettingsKeyValueStore::QSettingsKeyValueStore()
    : QSettingsKeyValueStore(userSettingsPath()) {}

std::string QSettingsKeyValueStore::userSettingsPath() {
    // Named explicitly: Qt's own INI location would end in ".ini".
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Perchlight/Perchlight.conf")
        .toStdString();
}

QSettingsKeyValueStore::QSettingsKeyValueStore(const std::string& iniPath)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat)) {}

QSettingsKeyValueStore::~QSettingsKeyValueStore() = default;

std::optional<nlohmann::json> QSettingsKeyValueStore::value(const std::string& key) const {
    const QString qkey = QString::fromStdString(key);
    if (!settings_->contains(qkey)) return std::nullopt;
    const QVariant stored = settings_->value(qkey);
    const std::string text = stored.toString().toStdString();
    auto parsed = outside_json::tryParse(text);
    // A hand-edited value that is not JSON text is kept as a plain string,
    // which typed reads then reject as the wrong type.
    if (!parsed) return nlohmann::json(text);
    return std::move(*parsed);
}

void QSettingsKeyValueStore::setValue(const std::string& key, const nlohmann::json& value) {
    settings_->setValue(QString::fromStdString(key), QString::fromStdString(value.dump()));
}

void QSettingsKeyValueStore::remove(const std::string& key) { settings_->remove(QString::fromStdString(key)); }

void QSettingsKeyValueStore::sync() { settings_->sync(); }

}  // namespace perchlight
