#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

namespace perchlight {

// The feed address and signing key an update framework would be set up with.
struct UpdateConfiguration {
    std::string feedURL;
    std::string publicKey;

    // An https feed with a host, no user or password, no unexpanded "$(",
    // and a standard Base64 key of exactly 32 bytes.
    bool isConfigured() const;
};

// What the app uses of an update framework's controller.
class Updater : public QObject {
    Q_OBJECT
public:
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
};

using UpdaterFactory = std::function<std::unique_ptr<Updater>(const UpdateConfiguration&)>;

// Mirrors the updater's two flags. This build ships no update framework, so
// the app builds it unconfigured and every update control stays disabled.
class UpdateService : public QObject {
    Q_OBJECT
public:
    UpdateService(UpdateConfiguration configuration = {}, UpdaterFactory factory = {}, QObject* parent = nullptr);
    ~UpdateService() override;

    bool isConfigured() const { return configured_; }
    bool canCheckForUpdates() const { return canCheck_; }
    bool automaticallyChecksForUpdates() const { return automatic_; }
    // Sets the updater's flag; ours follows what the updater then reports.
    void setAutomaticallyChecksForUpdates(bool on);
    void checkForUpdates();

    // "Version 1.4 (27)"; missing values are left empty.
    static QString versionLine(const QString& shortVersion, const QString& buildVersion);
    static QString notAvailableNote() { return QStringLiteral("Updates are not available in this build yet."); }

signals:
    void changed();

private:
    bool configured_ = false;
    bool canCheck_ = false;
    bool automatic_ = false;
    std::unique_ptr<Updater> updater_;
};

}  // namespace perchlight
