/*
 * Tells whether the desktop already binds a key combination, by looking it up in the desktop's own
 * settings. Wanted keys and shortcuts parsed from KDE's text both pass through
 * desktopKeyBindingFor, so they reach the same form and can be compared with ==.
 * sessionDesktopKeys picks the sources once from the environment; each availability call then
 * reads them again, since nothing is cached here.
 */
#include "platform/desktop_shortcut_bindings.h"

#include <algorithm>

#include <QFile>
#include <QKeySequence>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>

#include "platform/platform_log.h"

namespace perchlight {

std::optional<DesktopKeyBinding> desktopKeyBindingFor(QKeyCombination keys) {
    const unsigned long keysym = x11KeysymForQtKey(keys.key());
    if (keysym == 0) return std::nullopt;
    // Other modifier bits, such as KeypadModifier, are masked off: equality compares the whole
    // set, so a stray bit would hide a match.
    const Qt::KeyboardModifiers wanted = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    return DesktopKeyBinding{keys.keyboardModifiers() & wanted, keysym};
}

std::vector<DesktopKeyBinding> kdeGlobalShortcutBindings(const QString& text) {
    std::vector<DesktopKeyBinding> bindings;
    const QStringList lines = text.split('\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('[') || line.startsWith('#')) continue;
        const qsizetype equals = line.indexOf('=');
        // indexOf gives -1 for a line without "=" and 0 for one with an empty name; neither is an
        // entry.
        if (equals <= 0 || line.left(equals).startsWith(QLatin1String("_k_friendly_name"))) continue;
        // The active shortcuts run to the first comma; a shortcut of the
        // comma key itself is written with a backslash before it.
        const QString value = line.mid(equals + 1);
        // For the value "Ctrl+\,,none,Lock" the escaped comma is copied and the next one ends the
        // loop, leaving "Ctrl+,".
        QString active;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                active += value[++i];
                continue;
            }
            if (value[i] == ',') break;
            active += value[i];
        }
        for (const QString& shortcut : active.split('\t', Qt::SkipEmptyParts)) {
            if (shortcut == QLatin1String("none")) continue;
            const QKeySequence sequence = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
            // A DesktopKeyBinding holds one combination, so an empty sequence or one of several
            // chords cannot be expressed and is skipped.
            if (sequence.count() != 1) continue;
            if (const auto binding = desktopKeyBindingFor(sequence[0])) bindings.push_back(*binding);
        }
    }
    return bindings;
}

KdeGlobalShortcutsFile::KdeGlobalShortcutsFile(QString path) : path_(std::move(path)) {
    if (path_.isEmpty()) {
        path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kglobalshortcutsrc";
    }
}

std::optional<std::vector<DesktopKeyBinding>> KdeGlobalShortcutsFile::read() {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(platformLog()) << "cannot read" << path_ << ":" << file.errorString();
        return std::nullopt;
    }
    // A settings file is small; a huge one is not KDE's and is read no further.
    constexpr qint64 largestShortcutsFile = 4 * 1024 * 1024;
    // An empty file gives an empty list, not nullopt, so availability counts it as read and may
    // answer free.
    return kdeGlobalShortcutBindings(QString::fromUtf8(file.read(largestShortcutsFile)));
}

DesktopShortcutSettingsKeys::DesktopShortcutSettingsKeys(std::vector<std::unique_ptr<DesktopShortcutSource>> sources)
    : sources_(std::move(sources)) {}

DesktopKeyAvailability DesktopShortcutSettingsKeys::availability(QKeyCombination keys) {
    const auto wanted = desktopKeyBindingFor(keys);
    // Without a keysym there is nothing to compare, and "free" would be a guess.
    if (!wanted) return DesktopKeyAvailability::unknown;
    bool anyRead = false;
    for (const auto& source : sources_) {
        const auto bindings = source->read();
        // An unreadable source is passed over without settling the answer: if the next one can be
        // read and lacks the combination, the result is free.
        if (!bindings) continue;
        anyRead = true;
        if (std::find(bindings->begin(), bindings->end(), *wanted) != bindings->end()) {
            return DesktopKeyAvailability::takenByDesktop;
        }
    }
    return anyRead ? DesktopKeyAvailability::free : DesktopKeyAvailability::unknown;
}

std::unique_ptr<DesktopKeyGrabbing> sessionDesktopKeys() {
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE");
    // XDG_SESSION_TYPE wins when set: with "x11", a WAYLAND_DISPLAY that is also set changes
    // nothing.
    const bool wayland =
        session.isEmpty() ? !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") : session == QLatin1String("wayland");
    if (!wayland) return std::make_unique<X11DesktopKeyGrabbing>();
    // The variable is a colon-separated list, so "ubuntu:GNOME" selects the GNOME source. A
    // desktop that matches neither name leaves the list empty, and availability then answers
    // unknown.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts);
    std::vector<std::unique_ptr<DesktopShortcutSource>> sources;
    // Only the running desktop's: GNOME's schemas also answer on KDE, with
    // their defaults, which bind nothing there.
    if (desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive)) {
        sources.push_back(std::make_unique<GnomeKeybindingSettings>());
    }
    if (desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive)) {
        sources.push_back(std::make_unique<KdeGlobalShortcutsFile>());
    }
    return std::make_unique<DesktopShortcutSettingsKeys>(std::move(sources));
}

}  // namespace perchlight
