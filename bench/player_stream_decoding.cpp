// Decoding the Now Playing stream: a typical record (three players, one with
// a 256-pixel artwork) and a worst-case record at the 12 MiB line limit.

#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/player_event.h"

using namespace perchlight;

namespace {

// The size is rounded down to whole groups of three bytes, so the text is a multiple of four
// characters and needs no padding: 40 * 1024 bytes give 13653 * 4 = 54612 characters.
std::string base64Noise(std::size_t bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The fixed seed gives the same text on every run, which keeps timings comparable.
    std::mt19937 random(7);
    std::string text(bytes / 3 * 4, 'A');
    for (auto& c : text) c = alphabet[random() % 64];
    return text;
}

PlaybackSnapshot player(int pid, const char* bundle, bool playing) {
    PlaybackSnapshot s;
    s.title = "A Fairly Ordinary Song Title";
    s.artist = "Some Artist, Another Artist";
    s.album = "An Album Name (Deluxe Edition)";
    s.bundleIdentifier = bundle;
    s.processIdentifier = pid;
    s.playing = playing;
    s.durationMicros = 215'000'000;
    s.elapsedTimeMicros = 61'234'567;
    s.timestampEpochMicros = 1.7e15;
    s.playbackRate = playing ? 1.0 : 0.0;
    s.sourceName = bundle;
    s.trackIdentifier = "/org/mpris/MediaPlayer2/Track/42";
    s.supportsSeeking = true;
    s.canControl = true;
    return s;
}

std::string typicalRecord() {
    auto music = player(1201, "org.gnome.Lollypop", true);
    music.artworkData = base64Noise(40 * 1024);  // a 256-pixel JPEG
    // The second argument joins the first player's process and bundle identifiers with a colon, so
    // it has to change along with them.
    const PlayerEvent event({music, player(2302, "firefox", false), player(3403, "vlc", false)},
                            std::string("1201:org.gnome.Lollypop"));
    return nlohmann::json(event).dump();
}

std::string recordAtLimit() {
    auto huge = player(1201, "org.gnome.Lollypop", true);
    huge.artworkData = "";
    // Measures everything but the artwork, so that the artwork can fill what remains of the limit.
    const std::size_t frame = nlohmann::json(PlayerEvent({huge}, std::nullopt)).dump().size();
    // Dividing by 4 first keeps the line from passing the limit: with 1003 bytes left, 750 are
    // asked for and become 1000 characters. None of them needs escaping in JSON, so each adds
    // exactly one byte.
    huge.artworkData = base64Noise((JSONLineBuffer::streamLimit - static_cast<std::int64_t>(frame)) / 4 * 3);
    std::string line = nlohmann::json(PlayerEvent({huge}, std::nullopt)).dump();
    return line;
}

// What the decoder queue does with one record arriving in pipe-sized chunks.
void decodeInChunks(benchmark::State& state, const std::string& record) {
    // The newline ends the record; without it the line would stay incomplete.
    const std::string stream = record + "\n";
    for (auto _ : state) {
        // A fresh buffer for each pass keeps leftovers of one pass out of the next.
        JSONLineBuffer buffer(JSONLineBuffer::streamLimit);
        std::size_t events = 0;
        for (std::size_t offset = 0; offset < stream.size(); offset += 65536) {
            for (const auto& line : buffer.append(std::string_view(stream).substr(offset, 65536)))
                events += PlayerEvent::decode(line).players.size();
        }
        benchmark::DoNotOptimize(events);
    }
    // Counts the newline too, unlike record_bytes below.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["record_bytes"] = static_cast<double>(record.size());
}

void BM_TypicalRecord(benchmark::State& state) { decodeInChunks(state, typicalRecord()); }
void BM_RecordAtLineLimit(benchmark::State& state) { decodeInChunks(state, recordAtLimit()); }

}  // namespace

BENCHMARK(BM_TypicalRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAtLineLimit)->Unit(benchmark::kMillisecond);
