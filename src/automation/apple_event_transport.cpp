/*
 * Refuses every authorisation and every send by throwing the not-running failure, so no reply is
 * ever produced here.
 */
#include "automation/apple_event_transport.h"

namespace perchlight {

void SystemAppleEventTransport::authorize(const ApplicationTarget&) {
    throwAutomationError(PlayerAutomationError::Kind::notRunning);
}

AppleEventDescriptor SystemAppleEventTransport::send(const AppleEvent&, const ApplicationTarget&) {
    throwAutomationError(PlayerAutomationError::Kind::notRunning);
}

}  // namespace perchlight
