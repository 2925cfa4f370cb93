#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>
#include <QObject>

#include "core/clock.h"
#include "core/player_collection.h"
#include "core/player_event.h"
#include "media/application_player_control.h"
#include "media/media_connection.h"
#include "platform/child_process.h"
#include "platform/delay_scheduler.h"
#include "platform/executor.h"

namespace perchlight {

class AdapterStream;

// What the service runs on; every part has a production default.
struct NowPlayingEnvironment {
    // The adapter program; none when it is missing.
    std::function<std::optional<std::string>()> locateAdapter;
    WallClock now;
    std::unique_ptr<DelayScheduler> scheduler;
    std::unique_ptr<Executor> decoderQueue;  // "app.perchlight.media-decoder"
    std::unique_ptr<Executor> automationQueue;  // "app.perchlight.player-controls"
    // Music and Spotify control; none refuses every run as "not running".
    std::shared_ptr<ApplicationPlayerControl> applicationControl;
    double commandTimeLimit = 6;  // seconds a one-shot adapter command may run
    double connectionTimeout = 10;  // seconds until the first record must arrive
};

// The media player's model: keeps the Now Playing adapter stream running,
// merges its records into the player collection, publishes the selected
// player's snapshot, artwork and tint, and sends commands and seeks.
// Main thread only.
class NowPlayingService : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(bool)>;

    explicit NowPlayingService(QObject* parent = nullptr);
    explicit NowPlayingService(NowPlayingEnvironment environment, QObject* parent = nullptr);
    ~NowPlayingService() override;

    // Published state.
    const std::optional<PlaybackSnapshot>& snapshot() const { return snapshot_; }
    const QImage& artwork() const { return artwork_; }  // null when there is none
    QColor tint() const { return tint_; }
    const MediaConnection& connection() const { return connection_; }
    const std::optional<std::string>& commandError() const { return commandError_; }
    const PlayerCollection& players() const { return players_; }
    int browseDirection() const { return browseDirection_; }
    const std::map<ScriptablePlayer, AutomationPermission>& automationPermissions() const {
        return automationPermissions_;
    }
    AutomationPermission automationPermission(ScriptablePlayer player) const;
    bool commandPending() const { return commandPending_; }

    // Set by the owner and by Smart Focus.
    int attempts() const { return attempts_; }
    void setAttempts(int attempts) { attempts_ = attempts; }
    bool followsActivePlayer() const { return followsActivePlayer_; }
    void setFollowsActivePlayer(bool follows) { followsActivePlayer_ = follows; }
    void setOnPlaybackEvent(std::function<void(const PlayerEvent&)> callback) {
        onPlaybackEvent_ = std::move(callback);
    }
    const std::optional<std::string>& focusPreviewSelection() const { return focusPreviewSelection_; }

    // The stream.
    void start();
    void stop();
    void tearDown();

    // Smart Focus peeks at a player and returns to the user's choice.
    void beginFocusPreview(const std::string& playerID);
    void endFocusPreview(bool adopting);

    // Commands and seeks on the shown player. The seeks return whether they
    // started; a started seek's completion comes later on the main thread,
    // never from inside the call.
    void send(MediaCommand command);
    bool seekTo(double position, const PlaybackSnapshot& item, Completion completion);
    bool seekBy(double offset, Completion completion);
    bool browsePlayers(int step);
    void cancelNativeOperation();

    // User-facing texts.
    static constexpr const char* missingAdapterMessage =
        "The music connection is missing. Please reinstall Perchlight.";
    static constexpr const char* launchFailedMessage = "Couldn\u2019t connect to Now Playing. Reconnecting\u2026";
    static constexpr const char* timedOutMessage = "Now Playing is taking too long to respond. Reconnecting\u2026";
    static constexpr const char* interruptedMessage = "Music connection interrupted. Reconnecting\u2026";
    static constexpr const char* unreadableMessage = "The music connection needs to reconnect.";
    static constexpr const char* noControlsMessage = "Open this player to use its controls.";
    static constexpr const char* activePlayerChangedMessage =
        "The system changed its active player. Open this player to use its controls.";
    static constexpr const char* commandRefusedMessage =
        "This player didn\u2019t accept the command. Try its own controls.";
    static constexpr const char* unreachableMessage = "Couldn\u2019t reach your music player. Try reconnecting.";

    // Exit status by which the adapter says the system's active player changed.
    static constexpr int activePlayerChangedStatus = 10;

signals:
    void snapshotChanged();
    void artworkChanged();
    void tintChanged();
    void connectionChanged();
    void commandErrorChanged();
    void playersChanged();
    void browseDirectionChanged();
    void automationPermissionsChanged();
    void commandPendingChanged();

private:
    struct StreamDecoder;
    struct PendingSeek {
        std::uint64_t id = 0;
        std::string player;
        std::optional<std::string> track;
        double position = 0;
        Date date;
    };
    struct NativeOperation {
        std::uint64_t id = 0;
        AutomationCancellation cancellation;
    };
    struct CommandRun {
        std::thread thread;
        CancellationToken cancellation;
    };

    void decodeChunk(StreamDecoder& decoder, const std::string& chunk, std::uint64_t generation);
    void apply(const PlayerEvent& event);
    void reconcilePendingSeek(const PlayerEvent& event);
    void publishSelection();
    void scheduleReconnect(const std::string& message);
    void clearShownState();

    void startAdapterSeek(double target, const PlaybackSnapshot& item, const std::string& playerID,
                          Completion completion);
    void runAdapterCommand(std::vector<std::string> arguments, const std::string& playerID, Completion completion);
    void finishAdapterCommand(std::uint64_t id, std::uint64_t generation, const ProcessResult& result,
                              const std::string& playerID, const Completion& completion);
    void completeLater(Completion completion, bool value);
    void performNativeOperation(const ApplicationPlayerAction& action, const PlaybackSnapshot& item,
                                Completion completion);
    void finishNativeOperation(std::uint64_t id, ScriptablePlayer player, const std::string& playerID,
                               const PlaybackSnapshot& item, const std::optional<PlayerAutomationError>& error,
                               std::optional<double> position, const Completion& completion);

    void setConnection(MediaConnection connection);
    void setCommandError(std::optional<std::string> error);
    void setCommandPending(bool pending);
    void setBrowseDirection(int direction);
    void setPlayers(PlayerCollection players);
    void setPermission(ScriptablePlayer player, AutomationPermission permission);
    void pruneRetired();
    std::uint64_t nextID() { return ++lastID_; }

    NowPlayingEnvironment environment_;

    std::optional<PlaybackSnapshot> snapshot_;
    QImage artwork_;
    QColor tint_;
    MediaConnection connection_;
    std::optional<std::string> commandError_;
    PlayerCollection players_;
    int browseDirection_ = 0;
    std::map<ScriptablePlayer, AutomationPermission> automationPermissions_;
    bool commandPending_ = false;
    bool followsActivePlayer_ = true;
    std::function<void(const PlayerEvent&)> onPlaybackEvent_;
    std::optional<std::string> focusPreviewSelection_;
    std::optional<NativeOperation> nativeOperation_;
    std::map<std::uint64_t, CommandRun> commands_;
    std::map<std::uint64_t, std::thread> retiredCommands_;
    std::optional<PendingSeek> pendingSeek_;
    std::unique_ptr<AdapterStream> process_;
    std::vector<std::unique_ptr<AdapterStream>> retiredStreams_;
    std::optional<DelayScheduler::Token> retry_;
    std::optional<DelayScheduler::Token> connectionTimeout_;
    int attempts_ = 0;
    bool wantsConnection_ = false;
    std::uint64_t generation_ = 0;
    std::optional<std::string> previousArtwork_;
    std::uint64_t artworkRevision_ = 0;
    std::uint64_t lastID_ = 0;
};

}  // namespace perchlight
