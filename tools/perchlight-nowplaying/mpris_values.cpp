/*
 * Translates the loosely typed property sets of an MPRIS player into the fields of a playback
 * snapshot. D-Bus wrappers are first peeled off by plainValue and plainMap; small readers then
 * accept a value only if it has a fitting type, and otherwise leave the field empty.
 * describePlayer combines these for the two property sets, while the identity helpers decide which
 * track and which program a player stands for. Nothing here keeps state or talks to the bus.
 */
#include "mpris_values.h"

#include <chrono>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include "player_arguments.h"

namespace perchlight::nowplaying {

namespace {

// A missing key arrives as an invalid QVariant and gives none, as does a number: nothing is
// converted to text. Object paths pass, because plainValue has already made them strings.
std::optional<std::string> text(const QVariant& value) {
    const QVariant plain = plainValue(value);
    if (plain.metaType().id() == QMetaType::QString) return plain.toString().toStdString();
    return std::nullopt;
}

// Does not unwrap, so the map it is fed from must already hold plain values.
std::optional<bool> boolean(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool) return value.toBool();
    return std::nullopt;
}

}  // namespace

// Calls itself for a variant inside a variant, so the depth of nesting does not matter. A wrapped
// structure is recognized by its signature, and one with a signature not handled below comes back
// still wrapped; callers must therefore check the type they receive.
QVariant plainValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plainValue(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return value;
    const auto argument = value.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    if (signature == QLatin1String("a{sv}")) {
        QVariantMap map;
        argument >> map;
        // The map's values are variants of their own and may hold further wrapped lists or maps.
        for (auto it = map.begin(); it != map.end(); ++it) it.value() = plainValue(it.value());
        return map;
    }
    if (signature == QLatin1String("as")) {
        QStringList list;
        argument >> list;
        return list;
    }
    if (signature == QLatin1String("ao")) {
        QList<QDBusObjectPath> paths;
        argument >> paths;
        QStringList list;
        for (const auto& path : paths) list << path.path();
        return list;
    }
    return value;
}

// Gives an empty map for anything that is not a map, so lookups on the result simply find nothing.
// The loop serves maps that were already a QVariantMap, whose values plainValue leaves untouched.
QVariantMap plainMap(const QVariant& value) {
    const QVariant plain = plainValue(value);
    if (plain.metaType().id() != QMetaType::QVariantMap) return {};
    QVariantMap map = plain.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) it.value() = plainValue(it.value());
    return map;
}

std::optional<qint64> wholeNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: return value.toLongLong();
    case QMetaType::ULongLong: {
        const auto number = value.toULongLong();
        // An unsigned value above 2^63-1 would turn negative in the cast.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Casting a double outside the range of qint64 is undefined; 9e18 lies just below 2^63,
        // about 9.22e18. Fractions are cut off: 1500.7 gives 1500.
        if (!std::isfinite(number) || std::abs(number) > 9e18) return std::nullopt;
        return static_cast<qint64>(number);
    }
    default: return std::nullopt;
    }
}

std::optional<std::string> trackIdentifier(const QVariantMap& metadata) {
    const auto found = metadata.find(QStringLiteral("mpris:trackid"));
    if (found == metadata.end()) return std::nullopt;
    auto id = text(*found);
    if (!id || id->empty() || *id == noTrackPath) return std::nullopt;
    return id;
}

// An empty desktop entry counts as missing, so the bus name decides then as well.
std::optional<std::string> bundleIdentifier(const QVariantMap& rootProperties, const QString& busName) {
    if (const auto entry = text(rootProperties.value(QStringLiteral("DesktopEntry")))) {
        if (!entry->empty()) return entry;
    }
    return bundleFromBusName(busName.toStdString());
}

// Expects property sets whose top-level values are already unwrapped: status, rate and the flags
// are read directly. Only the metadata, a map within the map, is unwrapped here.
PlaybackSnapshot describePlayer(const QVariantMap& root, const QVariantMap& player) {
    PlaybackSnapshot snapshot;
    const QVariantMap metadata = plainMap(player.value(QStringLiteral("Metadata")));
    snapshot.title = text(metadata.value(QStringLiteral("xesam:title")));
    const QVariant artists = plainValue(metadata.value(QStringLiteral("xesam:artist")));
    if (artists.metaType().id() == QMetaType::QStringList) {
        const QStringList names = artists.toStringList();
        if (!names.isEmpty()) snapshot.artist = names.join(QStringLiteral(", ")).toStdString();
    } else {
        snapshot.artist = text(artists);  // some players send one text
    }
    snapshot.album = text(metadata.value(QStringLiteral("xesam:album")));
    // A length of zero or less is treated as unknown, not as a track without duration.
    if (const auto length = wholeNumber(metadata.value(QStringLiteral("mpris:length"))); length && *length > 0)
        snapshot.durationMicros = static_cast<double>(*length);
    snapshot.trackIdentifier = trackIdentifier(metadata);

    const bool playing = player.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
    snapshot.playing = playing;
    double rate = 1;
    const QVariant rateValue = player.value(QStringLiteral("Rate"));
    if (rateValue.metaType().id() == QMetaType::Double && std::isfinite(rateValue.toDouble()))
        rate = rateValue.toDouble();
    // A paused player does not advance, whatever its rate setting says.
    snapshot.playbackRate = playing ? rate : 0.0;
    snapshot.supportsSeeking = boolean(player.value(QStringLiteral("CanSeek")));
    snapshot.canControl = boolean(player.value(QStringLiteral("CanControl")));
    snapshot.sourceName = text(root.value(QStringLiteral("Identity")));
    return snapshot;
}

// Uses the wall clock, since the value is a point in time counted from 1970. A double holds
// present-day microsecond counts, about 1.7e15, exactly, being exact up to 2^53, about 9e15.
double epochMicrosNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

}  // namespace perchlight::nowplaying
