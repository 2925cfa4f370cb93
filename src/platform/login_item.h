#pragma once

#include <QObject>
#include <QString>

namespace perchlight {

// Starting the app when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // Empty on success, else a sentence for the user.
    virtual QString setEnabled(bool enabled) = 0;
};

// An XDG autostart entry (~/.config/autostart/<app id>.desktop); its state
// is read back from the file each time, so edits elsewhere show. An entry
// under the earlier name (app.perchlight.desktop) is moved to the new name
// the first time either is asked.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `autostartFolder` empty = $XDG_CONFIG_HOME/autostart; `executable` empty
    // = this process's own executable.
    explicit XdgAutostartLoginItem(QString autostartFolder = {}, QString executable = {});
    bool isEnabled() const override;
    QString setEnabled(bool enabled) override;
    QString entryPath() const;
    QString legacyEntryPath() const;

    // The entry's text; the path is quoted per the desktop-entry Exec rules
    // and followed by the argument that marks a start at login.
    static QString entryText(const QString& executable);

private:
    void adoptLegacyEntry() const;

    QString folder_;
    QString executable_;
};

}  // namespace perchlight
