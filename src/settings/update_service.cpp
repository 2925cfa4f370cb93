#include "settings/update_service.h"

#include <QUrl>

namespace perchlight {

namespace {
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

bool decodeStrictBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=') {
                // Padding only in the last group, only at its end.
                if (i + 4 != text.size() || j < 2) return false;
                ++padding;
                values[j] = 0;
                continue;
            }
            if (padding > 0) return false;
            values[j] = base64Value(c);
            if (values[j] < 0) return false;
        }
        const unsigned group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        bytes += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(group & 0xFF);
    }
    return true;
}

bool UpdateConfiguration::isConfigured() const {
    const QUrl url(QString::fromStdString(feedURL), QUrl::StrictMode);
    if (feedURL.empty() || !url.isValid()) return false;
    if (url.scheme() != QLatin1String("https")) return false;
    // QUrl lower-cases schemes; the address must say "https" as written.
    if (feedURL.rfind("https:", 0) != 0) return false;
    if (url.host().isEmpty()) return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || feedURL.find('@') != std::string::npos) return false;
    if (feedURL.find("$(") != std::string::npos) return false;
    std::string key;
    return decodeStrictBase64(publicKey, key) && key.size() == 32;
}

UpdateService::UpdateService(UpdateConfiguration configuration, UpdaterFactory factory, QObject* parent)
    : QObject(parent), configured_(configuration.isConfigured()) {
    if (!configured_ || !factory) return;
    updater_ = factory(configuration);
    if (!updater_) return;
    canCheck_ = updater_->canCheckForUpdates();
    automatic_ = updater_->automaticallyChecksForUpdates();
    connect(updater_.get(), &Updater::canCheckForUpdatesChanged, this, [this](bool value) {
        canCheck_ = value;
        emit changed();
    });
    connect(updater_.get(), &Updater::automaticallyChecksForUpdatesChanged, this, [this](bool value) {
        automatic_ = value;
        emit changed();
    });
    updater_->start();
}

UpdateService::~UpdateService() = default;

void UpdateService::setAutomaticallyChecksForUpdates(bool on) {
    if (updater_) updater_->setAutomaticallyChecksForUpdates(on);
    // Without an updater the flag stays as reported; tell views to re-read it.
    emit changed();
}

void UpdateService::checkForUpdates() {
    if (canCheck_ && updater_) updater_->checkForUpdates();
}

QString UpdateService::versionLine(const QString& shortVersion, const QString& buildVersion) {
    return QStringLiteral("Version %1 (%2)").arg(shortVersion, buildVersion);
}

}  // namespace perchlight
