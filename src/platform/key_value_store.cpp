#include "platform/key_value_store.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringDecoder>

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

bool KeyValueStore::setValue(const std::string& key, const nlohmann::json& value) {
    // The key goes through the encoder too: the settings file holds text only.
    if (!outside_json::encode(nlohmann::json(key))) return false;
    const auto text = outside_json::encode(value);
    if (!text) return false;
    return write(key, value, *text);
}

bool KeyValueStore::setRecord(const std::string& key, const nlohmann::json& record) {
    const auto text = outside_json::encode(record);
    return text && setValue(key, *text);
}

std::optional<nlohmann::json> InMemoryKeyValueStore::value(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool InMemoryKeyValueStore::write(const std::string& key, const nlohmann::json& value, const std::string&) {
    values_[key] = value;
    return true;
}

void InMemoryKeyValueStore::remove(const std::string& key) { values_.erase(key); }

QSettingsKeyValueStore::QSettingsKeyValueStore()
    : QSettingsKeyValueStore(userSettingsPath()) {}

std::string QSettingsKeyValueStore::userSettingsPath() {
    // Named explicitly: Qt's own INI location would end in ".ini".
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Perchlight/Perchlight.conf")
        .toStdString();
}

namespace {

// A settings file that is there and can be read, but is not a settings file:
// bytes that are not UTF-8 text, or lines the INI reader cannot take. A file
// that cannot be opened (permissions) is not ours to judge and stays.
bool cannotBeRead(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar(0))) return true;
    return QSettings(path, QSettings::IniFormat).status() == QSettings::FormatError;
}

}  // namespace

QSettingsKeyValueStore::QSettingsKeyValueStore(const std::string& iniPath) {
    const QString path = QString::fromStdString(iniPath);
    if (cannotBeRead(path)) {
        // Read, such a file gives keys made of its junk that the next write
        // would keep, and its own content is lost. It is set aside instead
        // (one copy: an older one is replaced) and the app starts afresh.
        const QString kept = path + QStringLiteral(".unreadable");
        QFile::remove(kept);
        QFile::rename(path, kept);
    }
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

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

bool QSettingsKeyValueStore::write(const std::string& key, const nlohmann::json&, const std::string& text) {
    settings_->setValue(QString::fromStdString(key), QString::fromStdString(text));
    return true;
}

void QSettingsKeyValueStore::remove(const std::string& key) { settings_->remove(QString::fromStdString(key)); }

void QSettingsKeyValueStore::sync() { settings_->sync(); }

}  // namespace perchlight
