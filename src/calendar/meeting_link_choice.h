#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "calendar/meeting_link.h"
#include "core/cancellation.h"

namespace perchlight {

// Whether a link chooser can be used, and if not, why (shown on the
// Calendar settings page).
struct MeetingIntelligenceAvailability {
    bool available = false;
    std::string reason;  // when unavailable

    static MeetingIntelligenceAvailability makeAvailable() { return {true, {}}; }
    static MeetingIntelligenceAvailability unavailable(std::string reason) { return {false, std::move(reason)}; }

    // The reason, or the sentence for an available chooser.
    std::string message() const;
    friend bool operator==(const MeetingIntelligenceAvailability&, const MeetingIntelligenceAvailability&) = default;
};

// Chooses which of an event's links joins its live meeting.
class MeetingLinkSelecting {
public:
    // A 0-based position in the context's links, or none. A failed question
    // answers none too: the caller treats both alike.
    using Completion = std::function<void(std::optional<int>)>;

    virtual ~MeetingLinkSelecting() = default;
    virtual MeetingIntelligenceAvailability availability() const = 0;
    // Answers once, on the main thread, also after `cancellation` was
    // cancelled (then as soon as it can, with none), so that the caller
    // knows when the question has left the chooser.
    virtual void choose(const MeetingLinkContext& context, CancellationToken cancellation, Completion completion) = 0;
};

// The chooser where no on-device language model exists: always unavailable,
// answering none at once.
class NoMeetingIntelligence final : public MeetingLinkSelecting {
public:
    static constexpr const char* linuxReason =
        "Smart detection isn\u2019t available on Linux. Standard meeting links still work.";

    explicit NoMeetingIntelligence(std::string reason = linuxReason) : reason_(std::move(reason)) {}
    MeetingIntelligenceAvailability availability() const override {
        return MeetingIntelligenceAvailability::unavailable(reason_);
    }
    void choose(const MeetingLinkContext&, CancellationToken, Completion completion) override {
        completion(std::nullopt);
    }

private:
    std::string reason_;
};

// What a language-model chooser tells the model and how its answer maps
// back; kept apart from any model so it is the same for every one.
struct MeetingLinkPrompt {
    static constexpr std::size_t maximumCandidate = 12;
    static constexpr std::size_t pathCharacters = 180;

    // The fixed instructions (five lines, no final line feed).
    static std::string instructions();
    // "Event title: …", the heading, then one two-line block per link.
    static std::string prompt(const MeetingLinkContext& context);
    // The model's candidate number (1-based, 0 for none) as a position.
    static std::optional<int> position(long long candidate, std::size_t linkCount);
};

}  // namespace perchlight
