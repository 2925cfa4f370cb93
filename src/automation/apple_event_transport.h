#pragma once

#include "automation/apple_event.h"
#include "automation/application_target.h"

namespace perchlight {

// How Apple events are authorised and sent. Every call blocks and runs off
// the main thread; failures are thrown as PlayerAutomationFailure.
class AppleEventTransport {
public:
    virtual ~AppleEventTransport() = default;
    // Whether this system delivers Apple events at all.
    virtual bool isAvailable() const { return true; }
    // Succeeds when the target runs and may be sent events (asking the user
    // when that is not decided yet).
    virtual void authorize(const ApplicationTarget& target) = 0;
    // Sends an event addressed to the target's process and returns its reply.
    virtual AppleEventDescriptor send(const AppleEvent& event, const ApplicationTarget& target) = 0;
};

// The system's transport. Linux has no Apple events and none of the apps
// that take them, so every target counts as not running.
class SystemAppleEventTransport final : public AppleEventTransport {
public:
    bool isAvailable() const override { return false; }
    void authorize(const ApplicationTarget& target) override;
    AppleEventDescriptor send(const AppleEvent& event, const ApplicationTarget& target) override;
};

}  // namespace perchlight
