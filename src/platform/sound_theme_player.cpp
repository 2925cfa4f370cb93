/*
 * Turns the name of an event sound into the command lines that could play it and runs them one
 * after another until one succeeds. The default constructor reads the places to search from the
 * process environment, and they stay fixed for the player's life. Both `canPlay` and `play` build
 * the command list anew from them on the caller's thread, so the two follow the same rule. Only
 * the running of the players is handed to the executor.
 */
#include "platform/sound_theme_player.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/executor.h"
#include "platform/platform_log.h"

namespace perchlight {

namespace {

// An unset variable and an empty one both come back as an empty string, so `fromProcess` applies
// its defaults to either.
std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isPlainSoundName(const std::string& name) {
    // Names come from our own code, but a name is also part of a file path:
    // keep it to the characters of the naming scheme.
    if (name.empty()) return false;
    for (const char c : name) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

// The directory outranks the extension: with /a and /b listed, a .wav in /a is found before an
// .oga of the same name in /b.
std::optional<std::string> themeSoundFile(const std::string& soundName, const SoundThemeEnvironment& environment) {
    for (const auto& directory : environment.dataDirectories) {
        // A relative entry would be resolved against the working directory, so it is passed over.
        if (directory.empty() || directory.front() != '/') continue;
        for (const char* extension : {".oga", ".ogg", ".wav"}) {
            const auto file =
                std::filesystem::path(directory) / "sounds" / "freedesktop" / "stereo" / (soundName + extension);
            // With an error code, a folder that cannot be read counts as having no file instead of
            // throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error)) return file.string();
        }
    }
    return std::nullopt;
}

}  // namespace

SoundThemeEnvironment SoundThemeEnvironment::fromProcess() {
    SoundThemeEnvironment environment;
    environment.path = environmentVariable("PATH");
    std::string dataHome = environmentVariable("XDG_DATA_HOME");
    if (dataHome.empty()) {
        const std::string home = environmentVariable("HOME");
        if (!home.empty()) dataHome = home + "/.local/share";
    }
    // Pushed first, so that a user's own sound file is found before a system one.
    if (!dataHome.empty()) environment.dataDirectories.push_back(dataHome);
    std::string dataDirs = environmentVariable("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    std::stringstream stream(dataDirs);
    for (std::string directory; std::getline(stream, directory, ':');) {
        if (!directory.empty()) environment.dataDirectories.push_back(directory);
    }
    return environment;
}

std::vector<SpawnOptions> soundCommands(const std::string& soundName, const SoundThemeEnvironment& environment) {
    std::vector<SpawnOptions> commands;
    if (!isPlainSoundName(soundName)) return commands;
    if (const auto canberra = findExecutableInPath("canberra-gtk-play", environment.path)) {
        SpawnOptions options;
        options.executable = *canberra;
        options.arguments = {"--id=" + soundName, "--description=Perchlight"};
        commands.push_back(options);
    }
    // canberra-gtk-play looks the sound up by its id, but paplay needs a path, so it is listed
    // only when a file was found.
    if (const auto paplay = findExecutableInPath("paplay", environment.path)) {
        if (const auto file = themeSoundFile(soundName, environment)) {
            SpawnOptions options;
            options.executable = *paplay;
            options.arguments = {*file};
            commands.push_back(options);
        }
    }
    return commands;
}

SoundThemePlayer::SoundThemePlayer()
    : SoundThemePlayer(SoundThemeEnvironment::fromProcess(), std::make_shared<SerialExecutor>("app.perchlight.sound")) {
}

SoundThemePlayer::SoundThemePlayer(SoundThemeEnvironment environment, std::shared_ptr<Executor> executor)
    : environment_(std::move(environment)), executor_(std::move(executor)) {}

SoundThemePlayer::~SoundThemePlayer() = default;

bool SoundThemePlayer::canPlay(const std::string& soundName) const {
    return !soundCommands(soundName, environment_).empty();
}

void SoundThemePlayer::play(const std::string& soundName) {
    auto commands = soundCommands(soundName, environment_);
    if (commands.empty()) {
        qCDebug(platformLog()) << "no player or sound file for" << QString::fromStdString(soundName);
        return;
    }
    // The job owns its commands and the name and does not capture `this`, so it can outlive the
    // player object.
    executor_->post([commands = std::move(commands), soundName] {
        // The first player that succeeds wins; canberra-gtk-play can fail
        // without a display or sound theme, and paplay then takes over.
        for (const auto& command : commands) {
            ProcessRequest request;
            request.spawn = command;
            request.timeoutSeconds = 10;
            request.outputLimit = 64 * 1024;
            if (runProcess(request).succeeded()) return;
        }
        // Each player's exit status went to the debug log as it ended.
        qCWarning(platformLog()) << "sound" << QString::fromStdString(soundName) << "not played: every player failed";
    });
}

}  // namespace perchlight
