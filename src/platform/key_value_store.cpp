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

enum class FileReading { fine, someLinesAreNotKeys, notASettingsFile };

// How much of an INI text the settings reader takes as keys. Lines that are
// neither a key (name=value), a [section], a comment nor blank are passed over
// in silence by the reader and dropped by its next write.
struct IniLines {
    int keys = 0;
    int others = 0;
};

IniLines countIniLines(const QString& text) {
    IniLines lines;
    bool continued = false;  // a value whose line ended in a backslash, or an open quote
    bool inQuotes = false;
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        const bool wasContinued = continued || inQuotes;
        if (!wasContinued) {
            if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#') || line.startsWith(u'[')) continue;
            if (!line.contains(u'=')) {
                ++lines.others;
                continue;
            }
            ++lines.keys;
        }
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == u'\\') ++i;
            else if (line[i] == u'"') inQuotes = !inQuotes;
        }
        continued = line.endsWith(u'\\') && !line.endsWith(u"\\\\");
    }
    return lines;
}

// A settings file that is there and can be read, judged before the reader
// sees it. Not a settings file: bytes that are not UTF-8 text, text the INI
// reader reports as broken, or lines of which none is a key (prose, a file
// saved over ours). A file that cannot be opened (permissions) is not ours to
// judge and stays.
FileReading judge(const QString& path) {
    if (!QFileInfo(path).isFile()) return FileReading::fine;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return FileReading::fine;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return FileReading::fine;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar(0))) return FileReading::notASettingsFile;
    if (QSettings(path, QSettings::IniFormat).status() == QSettings::FormatError) return FileReading::notASettingsFile;
    const IniLines lines = countIniLines(text);
    if (lines.others == 0) return FileReading::fine;
    return lines.keys == 0 ? FileReading::notASettingsFile : FileReading::someLinesAreNotKeys;
}

}  // namespace

QSettingsKeyValueStore::QSettingsKeyValueStore(const std::string& iniPath) {
    const QString path = QString::fromStdString(iniPath);
    const QString kept = path + QStringLiteral(".unreadable");
    switch (judge(path)) {
    case FileReading::fine:
        break;
    case FileReading::notASettingsFile:
        // Read, such a file gives keys made of its junk that the next write
        // would keep, and its own content is lost. It is set aside instead
        // (one copy: an older one is replaced) and the app starts afresh.
        QFile::remove(kept);
        QFile::rename(path, kept);
        break;
    case FileReading::someLinesAreNotKeys:
        // Its keys are read as usual, but the next write keeps only keys: a
        // copy as it stands keeps the other lines (one copy, as above).
        QFile::remove(kept);
        QFile::copy(path, kept);
        break;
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
