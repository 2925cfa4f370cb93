/*
 * Stands in for the player side in tests. A test fills `answers`, or sets a callback, and hands
 * the object to the code under test, which calls `authorize` and `send`. Both record what they
 * were given, so the test can afterwards check the targets and the order of events, directly or
 * through `gets` and `setEvent`.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "automation/apple_event_transport.h"

namespace perchlight::testing {

// A player app as the transport sees it: answers gets of its properties from
// a table and records every event.
class ScriptedAppleEventTransport final : public AppleEventTransport {
public:
    void authorize(const ApplicationTarget& target) override {
        // Recorded before the throw, so a refused attempt is still counted.
        authorized.push_back(target);
        if (authorizeError) throw PlayerAutomationFailure(*authorizeError);
    }

    AppleEventDescriptor send(const AppleEvent& event, const ApplicationTarget& target) override {
        sent.push_back(event);
        if (onSend) return onSend(event, target);
        // Other events, sets among them, get an empty record and leave the table untouched.
        if (event.eventClass != fourCharCode("core") || event.eventID != fourCharCode("getd"))
            return AppleEventDescriptor::record();
        // A get must carry a direct object with a `seld` entry, since both lookups are
        // dereferenced.
        const FourCharCode property = event.parameters.find(directObjectKeyword)->find(fourCharCode("seld"))->code();
        // Runs before the lookup, so the callback can still change the answer to this very get.
        if (onGet) onGet(property);
        auto found = answers.find(property);
        AppleEventDescriptor reply = AppleEventDescriptor::record();
        if (found == answers.end()) return reply;
        // With values A and B, the first get takes A out and later ones keep reading B.
        if (found->second.size() > 1) {
            reply.set(directObjectKeyword, found->second.front());
            found->second.erase(found->second.begin());
        } else {
            reply.set(directObjectKeyword, found->second.front());
        }
        return reply;
    }

    // Answers in order; the last one repeats.
    void answer(const char* property, std::vector<AppleEventDescriptor> values) {
        // Replaces any earlier list for the property; `values` needs at least one entry, as `send`
        // reads the front.
        answers[fourCharCode(property)] = std::move(values);
    }
    std::vector<FourCharCode> gets() const {
        std::vector<FourCharCode> out;
        for (const auto& event : sent)
            if (event.eventID == fourCharCode("getd"))
                out.push_back(event.parameters.find(directObjectKeyword)->find(fourCharCode("seld"))->code());
        return out;
    }
    // The pointer leads into `sent`, so it holds only until the next event is recorded.
    const AppleEvent* setEvent() const {
        for (const auto& event : sent)
            if (event.eventID == fourCharCode("setd")) return &event;
        return nullptr;
    }

    std::optional<PlayerAutomationError> authorizeError;
    // When set, answers every event instead of the property table.
    std::function<AppleEventDescriptor(const AppleEvent&, const ApplicationTarget&)> onSend;
    std::function<void(FourCharCode)> onGet;
    std::map<FourCharCode, std::vector<AppleEventDescriptor>> answers;
    std::vector<ApplicationTarget> authorized;
    std::vector<AppleEvent> sent;
};

}  // namespace perchlight::testing
