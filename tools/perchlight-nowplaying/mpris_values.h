#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "core/playback_snapshot.h"

namespace perchlight::nowplaying {

inline const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString busService = QStringLiteral("org.freedesktop.DBus");
inline const QString busPath = QStringLiteral("/org/freedesktop/DBus");

// Turns D-Bus values still wrapped for demarshalling (a{sv}, as, o) into
// plain Qt values; everything else is returned unchanged.
QVariant plainValue(const QVariant& value);
QVariantMap plainMap(const QVariant& value);

// Whole numbers as players send them (x, t, i, u or d); none otherwise.
std::optional<qint64> wholeNumber(const QVariant& value);

// The track id of the metadata: an object path (or text), none for MPRIS's
// "no track" placeholder.
std::optional<std::string> trackIdentifier(const QVariantMap& metadata);

// The bundle identifier: the desktop entry when there is one, else the bus
// name's suffix without ".instance…".
std::optional<std::string> bundleIdentifier(const QVariantMap& rootProperties, const QString& busName);

// Everything but the process, position and artwork, from the two property
// sets of a player.
PlaybackSnapshot describePlayer(const QVariantMap& rootProperties, const QVariantMap& playerProperties);

// Microseconds since 1970 now.
double epochMicrosNow();

}  // namespace perchlight::nowplaying
