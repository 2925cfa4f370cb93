#pragma once

#include <optional>
#include <string>

#include "core/date.h"
#include "core/playback_snapshot.h"

namespace perchlight::testing {

// A fixed "now" for the card tests.
inline Date cardNow() { return Date{760000000}; }

// A controllable, seekable song of 200 seconds, 50 seconds in at `cardNow()`.
inline PlaybackSnapshot seekableSong(bool playing = true) {
    PlaybackSnapshot song;
    song.title = "Harbour Lights";
    song.artist = "The Quiet Hours";
    song.album = "Low Tide";
    song.bundleIdentifier = "org.example.player";
    song.processIdentifier = 4242;
    song.playing = playing;
    song.durationMicros = 200e6;
    song.elapsedTimeMicros = 50e6;
    song.timestampEpochMicros = cardNow().unixSeconds() * 1e6;
    song.playbackRate = 1;
    song.trackIdentifier = "track-1";
    song.supportsSeeking = true;
    song.canControl = true;
    song.sourceName = "Example Player";
    return song;
}

}  // namespace perchlight::testing
