#pragma once

#include <memory>

#include "automation/apple_event_transport.h"
#include "media/application_player_control.h"

namespace perchlight {

// Play/pause, next, previous and seeks for Music and Spotify by Apple events.
// One blocking run per action; a seek first confirms that the app still
// plays the track the user sees, then sets the player position.
class ApplicationPlayerController final : public ApplicationPlayerControl {
public:
    explicit ApplicationPlayerController(std::shared_ptr<AppleEventTransport> transport);

    std::optional<double> perform(const ApplicationPlayerAction& action, const PlaybackSnapshot& snapshot,
                                  const AutomationCancellation& cancellation,
                                  const std::function<void()>& onAuthorized) override;

private:
    std::shared_ptr<AppleEventTransport> transport_;
};

// Text as two apps' interfaces are compared: canonical composition (NFC),
// white space and line breaks trimmed at both ends.
std::string normalizedTrackText(const std::string& text);

}  // namespace perchlight
