/*
 * Turns a player's JSON report into a snapshot of optional fields and back, and works out from it
 * where playback stands and which controls to offer. from_json() fills the fields; position()
 * carries the reported elapsed time forward to a given moment, and progress() and seekPosition()
 * build on it. hasControllableProcess() gates both controlRoute() and seekingAvailable(), so a
 * report without a usable process identifier offers neither. Nothing is cached: the answers follow
 * from the fields and the date passed in.
 */
#include "core/playback_snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/json_numbers.h"
#include "core/unicode_text.h"

namespace perchlight {

namespace {

constexpr std::int64_t largestControllableProcess = 2147483647;

bool finite(const std::optional<double>& value) { return value && std::isfinite(*value); }

// Throws the library's own type_error, so a caller that catches nlohmann::json exceptions catches
// a wrong field too.
[[noreturn]] void wrongType(const nlohmann::json& value, const char* key, const char* expected) {
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be " + expected, &value);
}

// A missing or null key leaves the field as it was, so it ends up absent only because from_json()
// resets the snapshot first.
void read(const nlohmann::json& object, const char* key, std::optional<std::string>& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return;
    if (!found->is_string()) wrongType(*found, key, "text");
    field = found->get<std::string>();
}

void read(const nlohmann::json& object, const char* key, std::optional<bool>& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return;
    if (!found->is_boolean()) wrongType(*found, key, "a Boolean");
    field = found->get<bool>();
}

void read(const nlohmann::json& object, const char* key, std::optional<double>& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return;
    if (!found->is_number()) wrongType(*found, key, "a number");
    field = found->get<double>();
}

// Goes through jsonWholeNumber() because get<std::int64_t>() would silently cut the fraction off a
// number such as 812.5.
void read(const nlohmann::json& object, const char* key, std::optional<std::int64_t>& field) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return;
    const auto number = jsonWholeNumber(*found);
    if (!number) wrongType(*found, key, "a whole number");
    field = *number;
}

template <typename T>
void write(nlohmann::json& json, const char* key, const std::optional<T>& field) {
    if (field) json[key] = *field;
}

}  // namespace

int mediaCommandNumber(MediaCommand command) { return static_cast<int>(command); }

// Lists the cases instead of casting, so a number without an enumerator, such as 3, never becomes
// a MediaCommand.
std::optional<MediaCommand> mediaCommandFromNumber(long long number) {
    switch (number) {
    case 2: return MediaCommand::togglePlayPause;
    case 4: return MediaCommand::next;
    case 5: return MediaCommand::previous;
    default: return std::nullopt;
    }
}

std::string_view scriptablePlayerBundleIdentifier(ScriptablePlayer player) {
    return player == ScriptablePlayer::music ? "com.apple.Music" : "com.spotify.client";
}

std::string_view scriptablePlayerName(ScriptablePlayer player) {
    return player == ScriptablePlayer::music ? "Music" : "Spotify";
}

std::optional<ScriptablePlayer> scriptablePlayerFromBundleIdentifier(std::string_view bundleIdentifier) {
    for (const auto player : allScriptablePlayers)
        if (scriptablePlayerBundleIdentifier(player) == bundleIdentifier) return player;
    return std::nullopt;
}

PlaybackSnapshot PlaybackSnapshot::sample(std::optional<std::string> title, std::optional<std::string> artist,
                                          std::optional<std::string> album, std::optional<std::string> bundleIdentifier,
                                          bool playing, std::optional<double> duration, double elapsed,
                                          Date timestamp) {
    PlaybackSnapshot snapshot;
    snapshot.title = std::move(title);
    snapshot.artist = std::move(artist);
    snapshot.album = std::move(album);
    snapshot.bundleIdentifier = std::move(bundleIdentifier);
    snapshot.playing = playing;
    if (duration) snapshot.durationMicros = *duration * 1'000'000;
    snapshot.elapsedTimeMicros = elapsed * 1'000'000;
    snapshot.timestampEpochMicros = timestamp.unixSeconds() * 1'000'000;
    snapshot.playbackRate = playing ? 1.0 : 0.0;
    return snapshot;
}

// A process identifier of any value is enough, even without a title; lacking one, a title of white
// space alone does not count.
bool PlaybackSnapshot::hasMedia() const {
    if (processIdentifier) return true;
    return title && !unicode::trimmedWhiteSpace(*title).empty();
}

std::optional<double> PlaybackSnapshot::duration() const {
    if (finite(durationMicros) && *durationMicros > 0) return *durationMicros / 1'000'000;
    return std::nullopt;
}

// The elapsed time is a reading taken at the timestamp, so a playing item moves on by the time
// since then, multiplied by the rate. With 30 s elapsed, a timestamp 10 s before `at` and a rate
// of 1.5, the result is 45 s, or 40 s if the item is only 40 s long. When the item is not playing
// or the timestamp is unusable, the reading stands as it is.
double PlaybackSnapshot::position(Date at) const {
    double base = finite(elapsedTimeMicros) ? std::max(0.0, *elapsedTimeMicros / 1'000'000) : 0.0;
    if (playing.value_or(false) && finite(timestampEpochMicros)) {
        // A timestamp later than `at` counts as no delay, so clocks that disagree cannot pull the
        // position back.
        const double delay = std::max(0.0, at.unixSeconds() - *timestampEpochMicros / 1'000'000);
        double rate = 1;
        // A missing rate means normal speed, but a negative or non-finite one holds the position
        // still.
        if (playbackRate) rate = std::isfinite(*playbackRate) ? std::max(0.0, *playbackRate) : 0.0;
        base += delay * rate;
    }
    base = std::max(0.0, base);
    if (const auto bound = duration()) base = std::min(base, *bound);
    return base;
}

double PlaybackSnapshot::progress(Date at) const {
    const auto length = duration();
    if (!length) return 0;
    return std::clamp(position(at) / *length, 0.0, 1.0);
}

// The same application under a new process identifier gets a new ID, so matchesTrack() treats it
// as another player.
std::optional<std::string> PlaybackSnapshot::playerID() const {
    if (!processIdentifier || *processIdentifier <= 0 || !bundleIdentifier || bundleIdentifier->empty())
        return std::nullopt;
    return std::to_string(*processIdentifier) + ":" + *bundleIdentifier;
}

// A snapshot without a player ID matches nothing, not even itself; without the early return, two
// such snapshots would compare equal here. Track fields absent on both sides do count as equal.
// Times and playing state are left out, so pausing or seeking keeps the match.
bool PlaybackSnapshot::matchesTrack(const PlaybackSnapshot& other) const {
    const auto id = playerID();
    if (!id) return false;
    return id == other.playerID() && trackIdentifier == other.trackIdentifier && title == other.title &&
           artist == other.artist && album == other.album;
}

std::optional<ScriptablePlayer> PlaybackSnapshot::scriptablePlayer() const {
    if (!bundleIdentifier) return std::nullopt;
    return scriptablePlayerFromBundleIdentifier(*bundleIdentifier);
}

bool PlaybackSnapshot::hasControllableProcess() const {
    return processIdentifier && *processIdentifier >= 1 && *processIdentifier <= largestControllableProcess;
}

// The scriptable check comes before canControl, so Music and Spotify are routed to the application
// even when that flag is false or absent. Other players need it to be true.
PlayerControlRoute PlaybackSnapshot::controlRoute() const {
    if (!hasControllableProcess()) return PlayerControlRoute::unavailable();
    if (const auto player = scriptablePlayer()) return PlayerControlRoute::application(*player);
    return canControl.value_or(false) ? PlayerControlRoute::system() : PlayerControlRoute::unavailable();
}

bool PlaybackSnapshot::controlsAvailable() const {
    return controlRoute().kind != PlayerControlRoute::Kind::unavailable;
}

// Scriptable players skip the canControl and supportsSeeking flags, while others need both. The
// remaining conditions hold for either sort of player.
bool PlaybackSnapshot::seekingAvailable() const {
    if (!hasControllableProcess()) return false;
    if (!scriptablePlayer() && !(canControl.value_or(false) && supportsSeeking.value_or(false))) return false;
    if (!finite(durationMicros) || *durationMicros <= 0) return false;
    if (!finite(elapsedTimeMicros)) return false;
    return !isLive.value_or(false);
}

// seekingAvailable() has already required a finite length above 0, which is why duration() can be
// dereferenced; loosening that check would break this. At 10 s into a 200 s track, a step of -15
// gives 0 and one of 250 gives 200.
std::optional<double> PlaybackSnapshot::seekPosition(double by, Date at) const {
    if (!seekingAvailable() || !std::isfinite(by)) return std::nullopt;
    return std::clamp(position(at) + by, 0.0, *duration());
}

// Starting from an empty object makes a snapshot without fields encode as {} rather than null.
void to_json(nlohmann::json& json, const PlaybackSnapshot& s) {
    json = nlohmann::json::object();
    write(json, "title", s.title);
    write(json, "artist", s.artist);
    write(json, "album", s.album);
    write(json, "bundleIdentifier", s.bundleIdentifier);
    write(json, "parentApplicationBundleIdentifier", s.parentApplicationBundleIdentifier);
    write(json, "processIdentifier", s.processIdentifier);
    write(json, "playing", s.playing);
    write(json, "durationMicros", s.durationMicros);
    write(json, "elapsedTimeMicros", s.elapsedTimeMicros);
    write(json, "timestampEpochMicros", s.timestampEpochMicros);
    write(json, "playbackRate", s.playbackRate);
    write(json, "artworkData", s.artworkData);
    write(json, "prohibitsSkip", s.prohibitsSkip);
    write(json, "sourceName", s.sourceName);
    write(json, "trackIdentifier", s.trackIdentifier);
    write(json, "supportsSeeking", s.supportsSeeking);
    write(json, "isLive", s.isLive);
    write(json, "canControl", s.canControl);
}

void from_json(const nlohmann::json& json, PlaybackSnapshot& s) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a player must be an object", &json);
    // Clears what `s` held, since read() skips missing keys and old values would survive. If a
    // later read() throws, `s` stays partly filled.
    s = PlaybackSnapshot{};
    read(json, "title", s.title);
    read(json, "artist", s.artist);
    read(json, "album", s.album);
    read(json, "bundleIdentifier", s.bundleIdentifier);
    read(json, "parentApplicationBundleIdentifier", s.parentApplicationBundleIdentifier);
    read(json, "processIdentifier", s.processIdentifier);
    read(json, "playing", s.playing);
    read(json, "durationMicros", s.durationMicros);
    read(json, "elapsedTimeMicros", s.elapsedTimeMicros);
    read(json, "timestampEpochMicros", s.timestampEpochMicros);
    read(json, "playbackRate", s.playbackRate);
    read(json, "artworkData", s.artworkData);
    read(json, "prohibitsSkip", s.prohibitsSkip);
    read(json, "sourceName", s.sourceName);
    read(json, "trackIdentifier", s.trackIdentifier);
    read(json, "supportsSeeking", s.supportsSeeking);
    read(json, "isLive", s.isLive);
    read(json, "canControl", s.canControl);
}

}  // namespace perchlight
