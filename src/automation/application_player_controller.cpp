/*
 * Carries out one playback action by sending Apple events to the player that a snapshot names. A
 * transport command is a single event whose reply is not read. A seek reads the track's identity,
 * name and artist, compares them with the snapshot, reads duration and position, reads the
 * identity again and only then sets the position. These steps run in order on the calling thread,
 * with cancellation checked before each event, and a step that fails throws and ends the action.
 */
#include "automation/application_player_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QString>

namespace perchlight {

namespace {

// The scripting vocabulary of the two apps.
struct Vocabulary {
    FourCharCode transportClass;
    FourCharCode trackIdentity;
    double unitsPerSecond;  // of 'pDur'; divided, so whole milliseconds give the nearest seconds
};

// The first result serves Music and the second any other player. A duration of 215000 divided by
// 1000.0 becomes 215 seconds, while Music's value is divided by 1.0 and stays as it is.
Vocabulary vocabulary(ScriptablePlayer player) {
    if (player == ScriptablePlayer::music) return {fourCharCode("hook"), fourCharCode("pPIS"), 1.0};
    return {fourCharCode("spfy"), fourCharCode("ID  "), 1000.0};
}

FourCharCode transportEvent(MediaCommand command) {
    switch (command) {
    case MediaCommand::togglePlayPause: return fourCharCode("PlPs");
    case MediaCommand::next: return fourCharCode("Next");
    case MediaCommand::previous: return fourCharCode("Prev");
    }
    // Reached only by a value outside the three commands; it gives the function a result on every
    // path.
    return fourCharCode("PlPs");
}

AppleEvent makeEvent(FourCharCode eventClass, FourCharCode eventID, const ApplicationTarget& target) {
    AppleEvent event;
    event.eventClass = eventClass;
    event.eventID = eventID;
    event.targetProcess = target.processID;
    return event;
}

// Sends the reads of one seek. It holds references only, so the transport, target and cancellation
// must outlive it.
class Run {
public:
    Run(AppleEventTransport& transport, const ApplicationTarget& target, const AutomationCancellation& cancellation)
        : transport_(transport), target_(target), cancellation_(cancellation) {}

    // A get of one property: the reply's direct object.
    AppleEventDescriptor get(const AppleEventDescriptor& specifier) {
        checkCancellation(cancellation_);
        AppleEvent event = makeEvent(fourCharCode("core"), fourCharCode("getd"), target_);
        event.parameters.set(directObjectKeyword, specifier);
        const AppleEventDescriptor reply = transport_.send(event, target_);
        // A reply without a direct object has nothing to read, and it ends the run as an invalid
        // reply instead of passing for an empty value.
        const AppleEventDescriptor* value = reply.find(directObjectKeyword);
        if (!value) throwAutomationError(PlayerAutomationError::Kind::invalidReply);
        return *value;
    }
    std::string getText(const AppleEventDescriptor& specifier) {
        const auto text = get(specifier).stringValue();
        if (!text) throwAutomationError(PlayerAutomationError::Kind::invalidReply);
        return *text;
    }
    double getDouble(const AppleEventDescriptor& specifier) {
        const auto number = get(specifier).doubleValue();
        if (!number) throwAutomationError(PlayerAutomationError::Kind::invalidReply);
        return *number;
    }

private:
    AppleEventTransport& transport_;
    const ApplicationTarget& target_;
    const AutomationCancellation& cancellation_;
};

}  // namespace

std::string normalizedTrackText(const std::string& text) {
    // Composition makes an "e" followed by a combining acute accent equal to the single character
    // "é", so two spellings of one title match. Case and inner white space still count.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).trimmed().toStdString();
}

ApplicationPlayerController::ApplicationPlayerController(std::shared_ptr<AppleEventTransport> transport)
    : transport_(std::move(transport)) {}

std::optional<double> ApplicationPlayerController::perform(const ApplicationPlayerAction& action,
                                                           const PlaybackSnapshot& snapshot,
                                                           const AutomationCancellation& cancellation,
                                                           const std::function<void()>& onAuthorized) {
    const ApplicationTarget target = ApplicationTarget::forSnapshot(snapshot);
    const bool seeking = action.kind != ApplicationPlayerAction::Kind::transport;
    // Tested before authorisation, so a seek that cannot work never leads to a permission
    // question. Transport commands skip the test because they do not use the seconds.
    if (seeking && (!std::isfinite(action.seconds) || !snapshot.seekingAvailable()))
        throwAutomationError(PlayerAutomationError::Kind::seekingUnavailable);
    checkCancellation(cancellation);
    transport_->authorize(target);
    if (onAuthorized) onAuthorized();
    // Authorisation can block while the user decides, so the action may have been cancelled in the
    // meantime.
    checkCancellation(cancellation);

    // The dereference relies on forSnapshot, which throws when the snapshot has no scriptable
    // player.
    const Vocabulary words = vocabulary(*target.player);
    if (!seeking) {
        const FourCharCode eventID = transportEvent(action.command);
        checkCancellation(cancellation);
        transport_->send(makeEvent(words.transportClass, eventID, target), target);
        return std::nullopt;
    }

    Run run(*transport_, target, cancellation);
    const AppleEventDescriptor track = propertySpecifier(fourCharCode("pTrk"));
    const AppleEventDescriptor identity = propertySpecifier(words.trackIdentity, &track);
    // This identity is the reference for the second read below. Both reads together show that
    // name, artist, duration and position were not gathered across a track change.
    const std::string firstIdentity = run.getText(identity);
    const std::string name = run.getText(propertySpecifier(fourCharCode("pnam"), &track));
    const std::string artist = run.getText(propertySpecifier(fourCharCode("pArt"), &track));
    // The player must still play what the user saw.
    if (firstIdentity.empty() || name.empty() ||
        normalizedTrackText(name) != normalizedTrackText(snapshot.title.value_or("")) ||
        normalizedTrackText(artist) != normalizedTrackText(snapshot.artist.value_or("")))
        throwAutomationError(PlayerAutomationError::Kind::trackChanged);
    const double duration = run.getDouble(propertySpecifier(fourCharCode("pDur"), &track)) / words.unitsPerSecond;
    const AppleEventDescriptor positionSpecifier = propertySpecifier(fourCharCode("pPos"));
    const double position = run.getDouble(positionSpecifier);
    // The duration becomes the upper bound of the target, so it has to be finite and above zero. A
    // position of exactly 0 is fine, as at the start of a track.
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(position) || position < 0)
        throwAutomationError(PlayerAutomationError::Kind::seekingUnavailable);
    if (run.getText(identity) != firstIdentity) throwAutomationError(PlayerAutomationError::Kind::trackChanged);

    // The player's own position, not the item's estimate, is the base of a relative seek.
    double targetPosition =
        action.kind == ApplicationPlayerAction::Kind::seekTo ? action.seconds : position + action.seconds;
    // Together with the next line this keeps the target within 0 and the duration. At position 10,
    // a step of -15 gives -5 and becomes 0; at 195 of 200 seconds, a step of +15 gives 210 and
    // becomes 200.
    if (std::isnan(targetPosition) || targetPosition < 0) targetPosition = 0;
    targetPosition = std::min(targetPosition, duration);

    AppleEvent set = makeEvent(fourCharCode("core"), fourCharCode("setd"), target);
    set.parameters.set(directObjectKeyword, positionSpecifier);
    set.parameters.set(dataKeyword, AppleEventDescriptor::real(targetPosition));
    checkCancellation(cancellation);
    transport_->send(set, target);
    // The caller gets the bounded position that was sent, not the requested one; it is not read
    // back from the player.
    return targetPosition;
}

}  // namespace perchlight
