#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/sound_playing.h"

namespace perchlight {

class Executor;

// Where the players and the sound theme are looked for.
struct SoundThemeEnvironment {
    std::string path;  // PATH
    std::vector<std::string> dataDirectories;  // XDG_DATA_HOME, then XDG_DATA_DIRS

    static SoundThemeEnvironment fromProcess();
};

// The commands to try, in order, for one event sound: canberra-gtk-play
// (which follows the user's sound theme), then paplay with the freedesktop
// theme's file. Empty when neither player or no sound file exists.
std::vector<SpawnOptions> soundCommands(const std::string& soundName, const SoundThemeEnvironment& environment);

// Plays through the desktop sound theme with whichever player is installed,
// on its own worker so that the caller never waits; silent without one.
class SoundThemePlayer final : public SoundPlaying {
public:
    SoundThemePlayer();
    // For tests: a given environment and executor.
    SoundThemePlayer(SoundThemeEnvironment environment, std::shared_ptr<Executor> executor);
    ~SoundThemePlayer() override;

    void play(const std::string& soundName) override;
    bool canPlay(const std::string& soundName) const override;

private:
    SoundThemeEnvironment environment_;
    std::shared_ptr<Executor> executor_;
};

}  // namespace perchlight
