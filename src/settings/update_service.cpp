#include "settings/update_service.h"

#include <QUrl>

#include "core/base64.h"

namespace perchlight {

namespace {

// The text between "//" and the path, query or fragment.
std::string_view authorityOf(std::string_view address) {
    const auto start = address.find("//");
    if (start == std::string_view::npos) return {};
    const std::string_view rest = address.substr(start + 2);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

bool UpdateConfiguration::isConfigured() const {
    const QUrl url(QString::fromStdString(feedURL), QUrl::StrictMode);
    if (feedURL.empty() || !url.isValid()) return false;
    if (url.scheme() != QLatin1String("https")) return false;
    // QUrl lower-cases schemes; the address must say "https" as written.
    if (feedURL.rfind("https:", 0) != 0) return false;
    if (url.host().isEmpty()) return false;
    // A user name or password part, even an empty one ("https://@host/"),
    // sits before an "@" in the authority; an "@" in the path is just a name.
    const std::string_view authority = authorityOf(feedURL);
    if (!url.userName().isEmpty() || !url.password().isEmpty() || authority.find('@') != std::string_view::npos)
        return false;
    if (feedURL.find("$(") != std::string::npos) return false;
    const auto key = base64Decode(publicKey);
    return key && key->size() == 32;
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
