/*
 * Keeps one adapter process streaming player records and turns them into the state the app shows:
 * connection, players, selected item, artwork and tint. Output goes from the stream's callback to
 * the decoder queue, which splits and decodes it, and then to the main thread, where apply()
 * updates the state. Commands go out as short adapter processes, each on its own thread, or as
 * runs on the automation queue, and report back on the main thread. Stream, command and artwork
 * results carry the generation, id or revision they were started for, so results that have been
 * overtaken are dropped.
 */
#include "media/now_playing_service.h"

#include <algorithm>
#include <cmath>

#include <sys/wait.h>

#include "media/adapter_location.h"
#include "media/adapter_stream.h"
#include "media/artwork.h"
#include "media/media_log.h"
#include "platform/main_thread.h"

namespace perchlight {

namespace {

// One record may carry megabytes of artwork; 12 MiB bounds a broken adapter.
constexpr std::int64_t streamFrameLimit = JSONLineBuffer::streamLimit;
// A seek shows at once and is trusted this long without confirmation.
constexpr double pendingSeekLifetime = 2.5;
// A report this close to the target confirms a seek.
constexpr double pendingSeekTolerance = 1.5;
// The doubling delay would reach 32 s at the sixth failure in a row, which is where this cap takes
// effect.
constexpr double longestReconnectDelay = 30;

// How a child's wait status reads in the log: "exit status 1", "signal 9".
QString adapterEndText(int waitStatus) {
    // A wait status packs the reason and the number together, so the macros must take it apart: on
    // Linux a child that exits with 1 gives 256.
    if (WIFEXITED(waitStatus)) return QStringLiteral("exit status %1").arg(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) return QStringLiteral("signal %1").arg(WTERMSIG(waitStatus));
    return QStringLiteral("wait status %1").arg(waitStatus);
}

// How a finished adapter command reads in the log.
QString adapterCommandEndText(const ProcessResult& result) {
    switch (result.outcome) {
    case ProcessResult::Outcome::exited: return QStringLiteral("exit status %1").arg(result.exitStatus);
    case ProcessResult::Outcome::signaled: return QStringLiteral("ended by a signal");
    case ProcessResult::Outcome::timedOut: return QStringLiteral("no answer within its time limit");
    case ProcessResult::Outcome::cancelled: return QStringLiteral("cancelled");
    case ProcessResult::Outcome::outputLimitExceeded: return QStringLiteral("too much output");
    case ProcessResult::Outcome::failedToStart: return QString::fromStdString(result.startError);
    }
    return {};
}

// Without Music and Spotify control every run ends as if the app had quit.
class UnavailableApplicationControl final : public ApplicationPlayerControl {
public:
    std::optional<double> perform(const ApplicationPlayerAction&, const PlaybackSnapshot&,
                                  const AutomationCancellation&, const std::function<void()>&) override {
        // performNativeOperation() catches this on the automation queue and reports it as a failed
        // run.
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
    }
};

// Fills just the slots the caller left empty, so one part can be replaced and the rest kept. The
// service later uses these members without null checks and relies on this call in the constructor.
void fillDefaults(NowPlayingEnvironment& environment) {
    if (!environment.locateAdapter) environment.locateAdapter = locateAdapterBesideExecutable;
    if (!environment.now) environment.now = systemWallClock();
    if (!environment.scheduler) environment.scheduler = std::make_unique<QtDelayScheduler>();
    if (!environment.decoderQueue)
        environment.decoderQueue = std::make_unique<SerialExecutor>("app.perchlight.media-decoder");
    if (!environment.automationQueue)
        environment.automationQueue = std::make_unique<SerialExecutor>("app.perchlight.player-controls");
    if (!environment.applicationControl)
        environment.applicationControl = std::make_shared<UnavailableApplicationControl>();
}

// Gives nullopt both when nothing is selected and when the selected item has no track identifier,
// which is why apply() compares the selected ids too.
std::optional<std::string> selectedTrack(const PlayerCollection& players) {
    const auto* item = players.selected();
    return item ? item->trackIdentifier : std::nullopt;
}

}  // namespace

// The line framing of one stream run; touched only on the decoder queue.
struct NowPlayingService::StreamDecoder {
    // Each run gets its own buffer, so half a record left by an ended adapter cannot be joined to
    // the first output of the next one.
    JSONLineBuffer buffer{streamFrameLimit};
};

NowPlayingService::NowPlayingService(QObject* parent) : NowPlayingService(NowPlayingEnvironment{}, parent) {}

// The tint starts with the same orange that publishSelection() falls back to when an item has no
// artwork.
NowPlayingService::NowPlayingService(NowPlayingEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), tint_(systemOrangeColor()) {
    fillDefaults(environment_);
}

NowPlayingService::~NowPlayingService() {
    wantsConnection_ = false;
    // Cancels what is running and moves the stream and the command threads into the retired lists,
    // which are emptied below.
    tearDown();
    // Readers and command threads hand work to the queues and to this object:
    // they end first, while both still exist.
    retiredStreams_.clear();
    // Destroying a std::thread that is still joinable would terminate the program.
    for (auto& [id, thread] : retiredCommands_)
        if (thread.joinable()) thread.join();
    retiredCommands_.clear();
    environment_.decoderQueue.reset();
    environment_.automationQueue.reset();
}

AutomationPermission NowPlayingService::automationPermission(ScriptablePlayer player) const {
    const auto found = automationPermissions_.find(player);
    return found == automationPermissions_.end() ? AutomationPermission::unknown : found->second;
}

// MARK: stream

void NowPlayingService::start() {
    wantsConnection_ = true;
    if (process_) return;
    // This start takes the place of the waiting retry, which must not fire later as well.
    if (retry_) {
        environment_.scheduler->cancel(*retry_);
        retry_.reset();
    }
    const auto adapter = environment_.locateAdapter();
    // No retry is scheduled here: the state stays unavailable until start() is called again.
    if (!adapter) {
        qCWarning(mediaLog) << "the music adapter" << nowPlayingAdapterName << "is not installed beside the app";
        setConnection(MediaConnection::unavailable(missingAdapterMessage));
        return;
    }
    setConnection(MediaConnection::connecting());
    // Taken before the launch, because the callbacks capture it as the identity of this run.
    generation_ = nextID();
    const std::uint64_t generation = generation_;
    auto decoder = std::make_shared<StreamDecoder>();

    AdapterStream::Callbacks callbacks;
    Executor* decoderQueue = environment_.decoderQueue.get();
    // Runs outside the main thread, so it just passes the chunk on. One record may be split over
    // several chunks, so they must be decoded in the order they arrive. The plain queue pointer
    // stays valid because the destructor ends the streams before it resets the queue.
    callbacks.onOutput = [this, decoderQueue, decoder, generation](std::string chunk) {
        decoderQueue->post(
            [this, decoder, generation, chunk = std::move(chunk)] { decodeChunk(*decoder, chunk, generation); });
    };
    callbacks.onExit = [this, generation](int waitStatus) {
        postToMain(this, [this, generation, waitStatus] {
            // tearDown() takes a new generation, so the exit that follows a requested stop ends
            // here and starts no reconnect.
            if (generation != generation_) return;
            qCWarning(mediaLog).noquote() << "the music adapter ended:" << adapterEndText(waitStatus);
            scheduleReconnect(interruptedMessage);
        });
    };
    SpawnOptions options;
    options.executable = *adapter;
    options.arguments = {"stream"};
    // The adapter logs its D-Bus failures (perchlight.nowplaying) where the app logs its own.
    options.sharesStandardError = true;
    std::string launchError;
    process_ = AdapterStream::launch(options, std::move(callbacks), &launchError);
    if (!process_) {
        qCWarning(mediaLog).noquote() << "cannot start the music adapter:" << QString::fromStdString(launchError);
        scheduleReconnect(launchFailedMessage);
        return;
    }
    // Covers an adapter that starts but stays silent. The first decoded record cancels this timer
    // in apply().
    connectionTimeout_ = environment_.scheduler->schedule(environment_.connectionTimeout, [this, generation] {
        connectionTimeout_.reset();
        if (generation == generation_ && connection_.state == MediaConnection::State::connecting) {
            qCWarning(mediaLog) << "the music adapter sent nothing within" << environment_.connectionTimeout << "s";
            scheduleReconnect(timedOutMessage);
        }
    });
}

// Runs on the decoder queue, so it touches the decoder and posts everything else. The generation
// is compared inside the posted functions because generation_ is changed on the main thread.
void NowPlayingService::decodeChunk(StreamDecoder& decoder, const std::string& chunk, std::uint64_t generation) {
    const auto reportFailure = [this, generation](const std::exception& cause) {
        const QString why = QString::fromStdString(cause.what());
        postToMain(this, [this, generation, why] {
            // A stream may report an unreadable record and then its exit. The first report handled
            // tears the stream down and changes the generation, so the second does not schedule
            // another reconnect.
            if (generation != generation_) return;
            qCWarning(mediaLog).noquote() << "the music adapter's stream is unreadable:" << why;
            scheduleReconnect(unreadableMessage);
        });
    };
    std::vector<std::string> records;
    try {
        // One chunk may complete several records, or none when it holds just a part of one.
        records = decoder.buffer.append(chunk);
    } catch (const std::exception& cause) {
        reportFailure(cause);
        return;
    }
    for (const auto& record : records) {
        try {
            auto event = PlayerEvent::decode(record);
            postToMain(this, [this, generation, event = std::move(event)] {
                if (generation == generation_) apply(event);
            });
        } catch (const std::exception& cause) {
            // One unreadable record ends the connection; those before it stand.
            reportFailure(cause);
            return;
        }
    }
}

void NowPlayingService::apply(const PlayerEvent& event) {
    if (connectionTimeout_) {
        environment_.scheduler->cancel(*connectionTimeout_);
        connectionTimeout_.reset();
    }
    attempts_ = 0;
    setConnection(MediaConnection::connected());

    // The update is made on a copy, since the steps below compare the old and the new selection
    // before setPlayers() replaces the old one.
    PlayerCollection updated = players_;
    updated.update(event, followsActivePlayer_);
    const bool selectionChanged = updated.selectedID != players_.selectedID;
    // A native run belongs to the player and track it was started for, so its result must not be
    // applied to another one.
    if (selectionChanged || selectedTrack(updated) != selectedTrack(players_)) cancelNativeOperation();
    if (selectionChanged) {
        setBrowseDirection(0);
        setCommandError(std::nullopt);
    }
    setPlayers(std::move(updated));
    // Must come before publishSelection(), which would otherwise lay a seek this record has just
    // confirmed or outdated over the new report.
    reconcilePendingSeek(event);
    publishSelection();
    if (onPlaybackEvent_) onPlaybackEvent_(event);
}

void NowPlayingService::reconcilePendingSeek(const PlayerEvent& event) {
    if (!pendingSeek_) return;
    const auto found = std::find_if(event.players.begin(), event.players.end(),
                                    [&](const PlaybackSnapshot& p) { return p.playerID() == pendingSeek_->player; });
    // A record without this player says nothing about the seek, so the seek stays pending.
    if (found == event.players.end()) return;
    if (found->trackIdentifier != pendingSeek_->track) {
        pendingSeek_.reset();
        return;
    }
    // Both positions are taken at the moment of the seek, so playback since then does not count.
    // With a target of 90 s, a report that puts that moment at 91 s confirms the seek; one that
    // puts it at 40 s is taken as older and the seek is kept.
    if (std::abs(found->position(pendingSeek_->date) - pendingSeek_->position) < pendingSeekTolerance) {
        pendingSeek_.reset();
        return;
    }
    // When the player still disagrees after 2.5 s, its own position is shown again.
    if (environment_.now().since(pendingSeek_->date) > pendingSeekLifetime) pendingSeek_.reset();
}

// Builds the shown item from the selected player and lays a pending seek over it. The player and
// track must both match, so a seek in one track does not move the line of another.
void NowPlayingService::publishSelection() {
    std::optional<PlaybackSnapshot> item;
    if (const auto* selected = players_.selected()) item = *selected;
    if (item && pendingSeek_ && item->playerID() == pendingSeek_->player &&
        item->trackIdentifier == pendingSeek_->track &&
        environment_.now().since(pendingSeek_->date) <= pendingSeekLifetime) {
        // Position and timestamp are replaced together, in microseconds: the item then reads as
        // being at the target at the time of the seek, and its live position runs on from there.
        item->elapsedTimeMicros = pendingSeek_->position * 1'000'000;
        item->timestampEpochMicros = pendingSeek_->date.unixSeconds() * 1'000'000;
    }
    std::optional<std::string> artworkText = item ? item->artworkData : std::nullopt;
    snapshot_ = std::move(item);
    emit snapshotChanged();

    // The encoded text is compared, so records that repeat the same picture do not decode it
    // again.
    if (artworkText == previousArtwork_) return;
    previousArtwork_ = artworkText;
    const std::uint64_t revision = ++artworkRevision_;
    if (!artworkText) {
        artwork_ = QImage();
        tint_ = systemOrangeColor();
        emit artworkChanged();
        emit tintChanged();
        return;
    }
    // Artwork comes from another program: it is decoded off the main thread,
    // and the image shown stays until the new one is ready.
    environment_.decoderQueue->post([this, revision, text = std::move(*artworkText)] {
        DecodedArtwork decoded = decodeArtwork(text);
        postToMain(this, [this, revision, decoded = std::move(decoded)] {
            // A later artwork change or clearShownState() has raised the revision, so a slow
            // decode cannot put an old picture back.
            if (revision != artworkRevision_) return;
            artwork_ = decoded.image;
            tint_ = decoded.tint;
            emit artworkChanged();
            emit tintChanged();
        });
    });
}

void NowPlayingService::clearShownState() {
    setPlayers(PlayerCollection{});
    pendingSeek_.reset();
    snapshot_.reset();
    emit snapshotChanged();
    // Makes a decode that is still under way arrive with an outdated revision.
    ++artworkRevision_;
    // Forgetting the text lets the same picture be decoded again after a reconnect.
    previousArtwork_.reset();
    if (!artwork_.isNull()) {
        artwork_ = QImage();
        emit artworkChanged();
    }
}

// The common end of a failed stream. The old run is torn down first, so none of its late results
// can refill the state cleared next.
void NowPlayingService::scheduleReconnect(const std::string& message) {
    tearDown();
    clearShownState();
    setConnection(MediaConnection::unavailable(message));
    if (!wantsConnection_) return;
    // The delays are 1, 2, 4, 8, 16 and then 30 s, since 2 to the power of 5 is 32 and gets
    // capped. A decoded record sets attempts_ back to 0.
    const double delay = std::min(std::pow(2.0, std::min(attempts_, 5)), longestReconnectDelay);
    ++attempts_;
    qCDebug(mediaLog) << "reconnecting to the music adapter in" << delay << "s, attempt" << attempts_;
    if (retry_) environment_.scheduler->cancel(*retry_);
    retry_ = environment_.scheduler->schedule(delay, [this] {
        retry_.reset();
        start();
    });
}

// Ends all running work without waiting for it. Process and threads move to the retired lists,
// because their owners must outlive them until they have finished.
void NowPlayingService::tearDown() {
    cancelNativeOperation();
    for (auto& [id, run] : commands_) {
        run.cancellation.cancel();
        retiredCommands_.emplace(id, std::move(run.thread));
    }
    commands_.clear();
    if (connectionTimeout_) {
        environment_.scheduler->cancel(*connectionTimeout_);
        connectionTimeout_.reset();
    }
    // From here on, results already posted by the old stream and its commands no longer match and
    // are ignored.
    generation_ = nextID();
    if (process_) {
        process_->requestStop();
        retiredStreams_.push_back(std::move(process_));
    }
    pruneRetired();
}

// Drops the streams that have ended. One still shutting down stays until a later tearDown() or the
// destructor.
void NowPlayingService::pruneRetired() {
    std::erase_if(retiredStreams_, [](const std::unique_ptr<AdapterStream>& stream) { return stream->finished(); });
}

void NowPlayingService::stop() {
    wantsConnection_ = false;
    // A retry left waiting would call start() and open the connection again after the stop.
    if (retry_) {
        environment_.scheduler->cancel(*retry_);
        retry_.reset();
    }
    tearDown();
    clearShownState();
    setConnection(MediaConnection::stopped());
}

// MARK: Smart Focus

void NowPlayingService::beginFocusPreview(const std::string& playerID) {
    // Remembers the selection before the preview, so endFocusPreview() can bring it back.
    focusPreviewSelection_ = players_.selectedID;
    PlayerCollection updated = players_;
    if (!updated.select(playerID)) return;
    setPlayers(std::move(updated));
    publishSelection();
}

void NowPlayingService::endFocusPreview(bool adopting) {
    // Adopting keeps the previewed player simply by forgetting the old selection.
    if (adopting || !focusPreviewSelection_) {
        focusPreviewSelection_.reset();
        return;
    }
    PlayerCollection updated = players_;
    updated.select(*focusPreviewSelection_);
    setPlayers(std::move(updated));
    publishSelection();
    focusPreviewSelection_.reset();
}

// MARK: commands

void NowPlayingService::send(MediaCommand command) {
    if (!snapshot_) return;
    const auto playerID = snapshot_->playerID();
    // commandPending_ is raised by native runs, so a second command is ignored until the first has
    // ended or been cancelled.
    if (!playerID || commandPending_) return;
    const auto route = snapshot_->controlRoute();
    switch (route.kind) {
    case PlayerControlRoute::Kind::system:
        // No completion is passed: a refusal reaches the user through the command error set in
        // finishAdapterCommand().
        runAdapterCommand({"send", *playerID, std::to_string(mediaCommandNumber(command))}, *playerID, nullptr);
        break;
    case PlayerControlRoute::Kind::unavailable: setCommandError(std::string(noControlsMessage)); break;
    case PlayerControlRoute::Kind::application:
        performNativeOperation(ApplicationPlayerAction::transport(command), *snapshot_, [](bool) {});
        break;
    }
}

bool NowPlayingService::seekTo(double position, const PlaybackSnapshot& item, Completion completion) {
    // The item is the one the caller saw when the seek began. If the track has changed since, the
    // position would belong to another track and is refused.
    if (!snapshot_ || !snapshot_->matchesTrack(item)) return false;
    if (commandPending_ || !snapshot_->seekingAvailable() || !std::isfinite(position)) return false;
    const auto duration = snapshot_->duration();
    const auto playerID = snapshot_->playerID();
    if (!duration || !playerID) return false;
    // Keeps the target inside the track: with a duration of 240 s, -5 becomes 0 and 300 becomes
    // 240.
    const double target = std::min(std::max(position, 0.0), *duration);
    switch (snapshot_->controlRoute().kind) {
    case PlayerControlRoute::Kind::unavailable: return false;
    case PlayerControlRoute::Kind::system:
        startAdapterSeek(target, *snapshot_, *playerID, std::move(completion));
        return true;
    case PlayerControlRoute::Kind::application:
        performNativeOperation(ApplicationPlayerAction::seekTo(target), *snapshot_, std::move(completion));
        return true;
    }
    return false;
}

bool NowPlayingService::seekBy(double offset, Completion completion) {
    if (!snapshot_ || commandPending_) return false;
    // Counts the offset from the live position, not from the last reported one. The adapter takes
    // an absolute target, so it is worked out here.
    const auto target = snapshot_->seekPosition(offset, environment_.now());
    const auto playerID = snapshot_->playerID();
    if (!target || !playerID) return false;
    switch (snapshot_->controlRoute().kind) {
    case PlayerControlRoute::Kind::unavailable: return false;
    case PlayerControlRoute::Kind::system:
        startAdapterSeek(*target, *snapshot_, *playerID, std::move(completion));
        return true;
    case PlayerControlRoute::Kind::application:
        // The run adds the offset to the position the player itself reports.
        performNativeOperation(ApplicationPlayerAction::seek(offset), *snapshot_, std::move(completion));
        return true;
    }
    return false;
}

void NowPlayingService::startAdapterSeek(double target, const PlaybackSnapshot& item, const std::string& playerID,
                                         Completion completion) {
    const std::uint64_t seekID = nextID();
    // Published before the command runs, so the line jumps at once instead of waiting for the
    // adapter's next report.
    pendingSeek_ = PendingSeek{seekID, playerID, item.trackIdentifier, target, environment_.now()};
    publishSelection();
    runAdapterCommand({"seek", playerID, secondsText(target), item.trackIdentifier.value_or("")}, playerID,
                      [this, seekID, completion = std::move(completion)](bool succeeded) {
                          // Takes the early jump back on failure. The id check keeps a late
                          // failure from removing a newer seek.
                          if (!succeeded && pendingSeek_ && pendingSeek_->id == seekID) {
                              pendingSeek_.reset();
                              publishSelection();
                          }
                          if (completion) completion(succeeded);
                      });
}

// Keeps the completion from running inside the caller's own call. It is dropped if the stream is
// torn down or restarted in between.
void NowPlayingService::completeLater(Completion completion, bool value) {
    if (!completion) return;
    const std::uint64_t generation = generation_;
    postToMain(this, [this, generation, value, completion = std::move(completion)] {
        if (generation == generation_) completion(value);
    });
}

void NowPlayingService::runAdapterCommand(std::vector<std::string> arguments, const std::string& playerID,
                                          Completion completion) {
    // Failures found before anything runs are still reported after the
    // caller's call has returned, like every other outcome.
    if (connection_.state != MediaConnection::State::connected) {
        completeLater(std::move(completion), false);
        return;
    }
    const auto adapter = environment_.locateAdapter();
    if (!adapter) {
        completeLater(std::move(completion), false);
        return;
    }
    setCommandError(std::nullopt);

    ProcessRequest request;
    request.spawn.executable = *adapter;
    request.spawn.arguments = std::move(arguments);
    request.timeoutSeconds = environment_.commandTimeLimit;
    request.outputLimit = 64 * 1024;
    const std::uint64_t id = nextID();
    const std::uint64_t generation = generation_;
    request.cancellation = CancellationToken();
    CommandRun run;
    // The run keeps a copy of the token, through which tearDown() cancels the command while
    // runProcess() is working on its thread.
    run.cancellation = request.cancellation;
    run.thread =
        std::thread([this, id, generation, request = std::move(request), playerID, completion = std::move(completion)] {
            const ProcessResult result = runProcess(request);
            postToMain(this, [this, id, generation, result, playerID, completion] {
                finishAdapterCommand(id, generation, result, playerID, completion);
            });
        });
    // The thread may already be done, but its result is posted to the main thread and is handled
    // after this call, when the entry exists.
    commands_.emplace(id, std::move(run));
}

void NowPlayingService::finishAdapterCommand(std::uint64_t id, std::uint64_t generation, const ProcessResult& result,
                                             const std::string& playerID, const Completion& completion) {
    // The thread is joined even for an outdated run, since its entry would otherwise stay behind.
    // Posting was its last step, so the join is short. tearDown() may have moved it to the retired
    // list meanwhile.
    if (const auto found = commands_.find(id); found != commands_.end()) {
        found->second.thread.join();
        commands_.erase(found);
    } else if (const auto retired = retiredCommands_.find(id); retired != retiredCommands_.end()) {
        retired->second.join();
        retiredCommands_.erase(retired);
    }
    // A run of a stream that was torn down or restarted since reports nothing.
    if (generation != generation_) return;
    if (!result.succeeded() && result.outcome != ProcessResult::Outcome::cancelled)
        qCWarning(mediaLog).noquote() << "the music adapter's command failed:" << adapterCommandEndText(result);
    if (result.outcome == ProcessResult::Outcome::failedToStart) {
        if (completion) completion(false);
        setCommandError(std::string(unreachableMessage));
        return;
    }
    const bool succeeded = result.succeeded();
    if (completion) completion(succeeded);
    if (succeeded) return;
    // The error is shown just while the player the command was meant for is still the one on
    // display.
    if (snapshot_ && snapshot_->playerID() == playerID) {
        // This exit status means the active player was no longer the one addressed, which gets its
        // own message instead of a plain refusal.
        const bool changed =
            result.outcome == ProcessResult::Outcome::exited && result.exitStatus == activePlayerChangedStatus;
        setCommandError(std::string(changed ? activePlayerChangedMessage : commandRefusedMessage));
    }
}

void NowPlayingService::performNativeOperation(const ApplicationPlayerAction& action, const PlaybackSnapshot& item,
                                               Completion completion) {
    const auto player = item.scriptablePlayer();
    const auto playerID = item.playerID();
    if (!player || !playerID) return;
    const std::uint64_t id = nextID();
    NativeOperation operation{id, AutomationCancellation()};
    const AutomationCancellation cancellation = operation.cancellation;
    // Makes this run the current one; finishNativeOperation() accepts a result just for this id.
    nativeOperation_ = operation;
    setCommandPending(true);
    setCommandError(std::nullopt);

    std::shared_ptr<ApplicationPlayerControl> control = environment_.applicationControl;
    // The run works on copies of the item, the ids and the control, because the selection may
    // change while it waits or talks to the player.
    environment_.automationQueue->post([this, control, action, item, cancellation, id, player = *player,
                                        playerID = *playerID, completion = std::move(completion)] {
        std::optional<double> position;
        std::optional<PlayerAutomationError> error;
        try {
            // The callback reports that access was granted while the run is still going, so the
            // permission is updated even if the run fails afterwards.
            position = control->perform(action, item, cancellation, [this, player] {
                postToMain(this, [this, player] { setPermission(player, AutomationPermission::allowed); });
            });
        } catch (const PlayerAutomationFailure& failure) {
            error = failure.error();
        } catch (const std::exception&) {
            // Other exceptions become an invalid reply, so none leaves the queue's job and the
            // pending state still gets cleared.
            error = PlayerAutomationError::of(PlayerAutomationError::Kind::invalidReply);
        }
        postToMain(this, [this, id, player, playerID, item, error, position, completion] {
            finishNativeOperation(id, player, playerID, item, error, position, completion);
        });
    });
}

void NowPlayingService::finishNativeOperation(std::uint64_t id, ScriptablePlayer player, const std::string& playerID,
                                              const PlaybackSnapshot& item,
                                              const std::optional<PlayerAutomationError>& error,
                                              std::optional<double> position, const Completion& completion) {
    // A refusal is worth knowing even when the run was superseded.
    if (error && error->kind == PlayerAutomationError::Kind::permissionDenied)
        setPermission(player, AutomationPermission::denied);
    // A cancelled or replaced run stops here, and its completion is not called.
    if (!nativeOperation_ || nativeOperation_->id != id) return;
    // The run is closed before the completion is called, so the completion finds no command
    // pending and may start the next one.
    nativeOperation_.reset();
    setCommandPending(false);
    if (error) {
        // A cancelled run is no failure to show, and an error of a player no longer on display
        // would confuse.
        if (error->kind != PlayerAutomationError::Kind::cancelled && snapshot_ && snapshot_->playerID() == playerID)
            setCommandError(error->description());
        if (completion) completion(false);
        return;
    }
    // The position the player reported is shown as a pending seek, like an adapter seek, until the
    // stream's next records confirm it.
    if (position) {
        pendingSeek_ = PendingSeek{id, playerID, item.trackIdentifier, *position, environment_.now()};
        publishSelection();
    }
    if (completion) completion(true);
}

bool NowPlayingService::browsePlayers(int step) {
    PlayerCollection updated = players_;
    // Works on a copy, so when there is nothing to step to, the running command, the direction and
    // the error stay as they are.
    if (!updated.cycle(step)) return false;
    cancelNativeOperation();
    setBrowseDirection(step);
    setPlayers(std::move(updated));
    setCommandError(std::nullopt);
    publishSelection();
    return true;
}

// Asks the run to stop and forgets it at once without waiting. Whatever it still returns no longer
// matches the current operation.
void NowPlayingService::cancelNativeOperation() {
    if (nativeOperation_) nativeOperation_->cancellation.cancel();
    nativeOperation_.reset();
    setCommandPending(false);
}

// MARK: published state

void NowPlayingService::setConnection(MediaConnection connection) {
    connection_ = std::move(connection);
    // Emitted on every call, also when the state is the same, so listeners hear about each applied
    // record. The setters for error, pending and direction stay silent without a change.
    emit connectionChanged();
}

void NowPlayingService::setCommandError(std::optional<std::string> error) {
    if (error == commandError_) return;
    commandError_ = std::move(error);
    emit commandErrorChanged();
}

void NowPlayingService::setCommandPending(bool pending) {
    if (pending == commandPending_) return;
    commandPending_ = pending;
    emit commandPendingChanged();
}

void NowPlayingService::setBrowseDirection(int direction) {
    if (direction == browseDirection_) return;
    browseDirection_ = direction;
    emit browseDirectionChanged();
}

void NowPlayingService::setPlayers(PlayerCollection players) {
    players_ = std::move(players);
    emit playersChanged();
}

void NowPlayingService::setPermission(ScriptablePlayer player, AutomationPermission permission) {
    const auto found = automationPermissions_.find(player);
    // A first answer for a player counts as a change, since it had no entry before.
    if (found != automationPermissions_.end() && found->second == permission) return;
    automationPermissions_[player] = permission;
    emit automationPermissionsChanged();
}

}  // namespace perchlight
