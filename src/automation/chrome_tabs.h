#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "automation/apple_event_transport.h"
#include "core/cancellation.h"
#include "core/playback_snapshot.h"

namespace perchlight {

// One tab of the Chrome process that plays the current item, as listed.
struct ChromeTab {
    std::int32_t processID = 0;
    std::string windowID;
    std::string tabID;
    std::string title;  // may be empty
    std::string url;
    int windowNumber = 0;  // 1-based positions at listing time, for display
    int tabNumber = 0;

    // "812:1742:1745": process, window and tab.
    std::string id() const;
    // Whether the title holds the media title (trimmed, at least four
    // characters), ignoring case and diacritics.
    bool resembles(std::string_view mediaTitle) const;

    friend bool operator==(const ChromeTab&, const ChromeTab&) = default;
};

struct ChromeTabError {
    enum class Kind { changed, invalidReply, tooManyTabs };
    Kind kind = Kind::changed;
    std::string description() const;
    friend bool operator==(const ChromeTabError&, const ChromeTabError&) = default;
};

class ChromeTabFailure : public std::exception {
public:
    explicit ChromeTabFailure(ChromeTabError::Kind kind) : error_{kind} {}
    const ChromeTabError& error() const { return error_; }
    const char* what() const noexcept override { return "Chrome tab operation failed"; }

private:
    ChromeTabError error_;
};

// Lists and closes the tabs of the playing Chrome process by Apple events.
// Both calls block (each event may wait for Chrome) and throw
// PlayerAutomationFailure or ChromeTabFailure.
class ChromeTabController {
public:
    static constexpr const char* bundleIdentifier = "com.google.Chrome";
    static constexpr std::size_t maximumWindows = 100;
    static constexpr std::size_t maximumTabs = 2000;

    explicit ChromeTabController(AppleEventTransport& transport) : transport_(transport) {}

    static bool supports(const PlaybackSnapshot& snapshot);
    std::vector<ChromeTab> tabs(const PlaybackSnapshot& snapshot, const AutomationCancellation& cancellation);
    void close(const ChromeTab& tab, const PlaybackSnapshot& snapshot, const AutomationCancellation& cancellation);

private:
    AppleEventDescriptor getData(const AppleEventDescriptor& specifier, const ApplicationTarget& target,
                                 const AutomationCancellation& cancellation);

    AppleEventTransport& transport_;
};

}  // namespace perchlight
