/*
 * Puts one item's Chrome video into picture-in-picture by finding and pressing buttons in Chrome's
 * accessibility tree. The controller decides from snapshots of that tree, while the system
 * transport reads it, activates Chrome and presses, checking cancellation, deadline, trust and
 * process around those steps. A run opens the media controls panel if needed, finds the entry for
 * the item's title and artist, presses its enter button and polls until the button reads as exit.
 * A node given to press must come from a snapshot of the same transport, whose reader turns its id
 * into a live element. Problems leave as exceptions.
 */
#include "automation/chrome_picture_in_picture.h"

#include "automation/application_target.h"
#include "automation/folded_text.h"
#include "core/player_automation_error.h"

namespace perchlight {

namespace {

using Kind = ChromePictureInPictureError::Kind;

const char* const chromeBundle = "com.google.Chrome";
// The labels are matched as text, so with other wording, as in another interface language, neither
// panel nor toolbar button is found and open ends in controlsUnavailable.
const char* const panelTitle = "Global Media Controls";
const char* const toolbarLabel = "Control your music, videos, and more";
const char* const enterLabel = "Enter picture-in-picture";
const char* const exitLabel = "Exit picture-in-picture";

[[noreturn]] void fail(Kind kind) { throw ChromePictureInPictureFailure(kind); }

bool usableText(const std::optional<std::string>& text) { return text && !foldedText(*text).empty(); }

bool labelContains(const AccessibilityElement& element, std::string_view expected) {
    for (const char* attribute : {"AXTitle", "AXDescription"}) {
        const auto value = boundedText(element, attribute);
        if (value && value->find(expected) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string ChromePictureInPictureError::description() const {
    switch (kind) {
    case Kind::accessibilityRequired:
        return "Allow Perchlight in System Settings \u2192 Privacy & Security \u2192 Accessibility, then click Picture "
               "in Picture again.";
    case Kind::controlsUnavailable:
        return "Chrome\u2019s media controls aren\u2019t available. Open a normal Chrome window and try again. This "
               "preview supports Chrome in English.";
    case Kind::noMatchingVideo:
        return "Chrome isn\u2019t offering Picture in Picture for this item. Try the video\u2019s own controls.";
    case Kind::ambiguous:
        return "More than one Chrome video matches this item. Choose the video in Chrome\u2019s media controls.";
    case Kind::changed: return "Chrome\u2019s video or controls changed. Try again on the current item.";
    case Kind::unconfirmed:
        return "Chrome received the request, but Perchlight couldn\u2019t confirm the PiP window. Check Chrome before "
               "trying again.";
    }
    return {};
}

// --- System transport

SystemChromePictureInPictureTransport::SystemChromePictureInPictureTransport(AccessibilityPlatform& platform)
    : platform_(platform),
      expires_(platform.uptime() + deadlineSeconds),
      reader_({.keepEmptyLabels = false,
               .readIdentifierAndSelection = false,
               .check =
                   [this] {
                       // readingFor_ must point to a cancellation before the reader runs this;
                       // snapshot sets it just before each read. Testing the deadline here too
                       // lets a long walk through the tree stop midway.
                       checkCancellation(*readingFor_);
                       if (platform_.uptime() >= expires_) throwAutomationError(PlayerAutomationError::Kind::timedOut);
                   },
               .tooLarge = [] { fail(Kind::controlsUnavailable); },
               .finish = nullptr}) {}

// Cancellation comes first, so a cancelled request is reported as that even when the deadline has
// also passed. The bundle comparison catches a process ID that by now belongs to another
// application.
void SystemChromePictureInPictureTransport::checkTarget(std::int32_t processID,
                                                        const AutomationCancellation& cancellation) const {
    checkCancellation(cancellation);
    if (platform_.uptime() >= expires_) throwAutomationError(PlayerAutomationError::Kind::timedOut);
    if (!platform_.isTrusted()) fail(Kind::accessibilityRequired);
    const auto app = platform_.runningApplication(processID);
    if (!app || app->terminated || app->bundleIdentifier != chromeBundle)
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
}

std::vector<ChromeMediaNode> SystemChromePictureInPictureTransport::snapshot(
    std::int32_t processID, const AutomationCancellation& cancellation) {
    checkTarget(processID, cancellation);
    readingFor_ = &cancellation;
    auto roots = reader_.read(platform_.application(processID, messagingTimeout));
    // Reading takes time, so the conditions are tested again and the tree is given out only if
    // Chrome still runs and the request still stands.
    checkTarget(processID, cancellation);
    return roots;
}

void SystemChromePictureInPictureTransport::activate(std::int32_t processID,
                                                     const AutomationCancellation& cancellation) {
    checkTarget(processID, cancellation);
    bool activated = false;
    // The block writes to locals by reference, so onMainThread must not return while the block
    // could still run.
    const bool ran = platform_.onMainThread(
        [&] {
            const auto app = platform_.runningApplication(processID);
            activated = app && (app->active || platform_.activate(processID));
        },
        cancellation);
    // If the block never ran, cancellation is reported when that was the cause; otherwise
    // activated is still false and the next line fails.
    if (!ran) checkCancellation(cancellation);
    if (!activated) fail(Kind::controlsUnavailable);
    checkTarget(processID, cancellation);
}

void SystemChromePictureInPictureTransport::press(const ChromeMediaNode& node, std::int32_t processID,
                                                  const AutomationCancellation& cancellation) {
    checkTarget(processID, cancellation);
    // Just the toolbar and enter buttons may be pressed. A node labelled only as the exit button
    // is refused, so a press can't be used to end picture-in-picture.
    if (node.role != "AXButton" || !(node.hasLabel(toolbarLabel) || node.hasLabel(enterLabel))) fail(Kind::changed);
    const char* expected = node.hasLabel(toolbarLabel) ? toolbarLabel : enterLabel;
    const AccessibilityElementRef element = reader_.element(node.id);
    if (!element) fail(Kind::changed);
    // The snapshot may be out of date, so role, state and label are read from the live element. A
    // missing role counts as a change, while a missing AXEnabled is accepted as enabled.
    if (element->text("AXRole") != std::optional<std::string>("AXButton")) fail(Kind::changed);
    if (element->boolean("AXEnabled") == std::optional<bool>(false)) fail(Kind::changed);
    if (!labelContains(*element, expected)) fail(Kind::changed);
    checkTarget(processID, cancellation);
    if (!element->perform("AXPress")) fail(Kind::changed);
}

// --- Controller

bool ChromePictureInPictureController::supports(const PlaybackSnapshot& snapshot) {
    return snapshot.bundleIdentifier == std::string(chromeBundle) && snapshot.hasControllableProcess() &&
           usableText(snapshot.title);
}

// The pointers lead into roots, so they are good only until it is changed or destroyed; open
// therefore searches again after each new snapshot.
std::vector<const ChromeMediaNode*> ChromePictureInPictureController::mediaControlsWindows(
    const std::vector<ChromeMediaNode>& roots) {
    std::vector<const ChromeMediaNode*> out;
    for (const ChromeMediaNode* node : flatten(roots))
        if (node->role == "AXWindow" && node->hasLabel(panelTitle)) out.push_back(node);
    return out;
}

const ChromeMediaNode* ChromePictureInPictureController::mediaControlsButton(
    const std::vector<ChromeMediaNode>& roots) {
    for (const ChromeMediaNode* node : flatten(roots))
        if (node->role == "AXButton" && node->enabled && node->hasLabel(toolbarLabel)) return node;
    return nullptr;
}

// Titles are counted before the artist is looked at: two entries with the same title give
// ambiguous even if only one shows the artist. The result refers into roots and must not outlive
// it.
const ChromeMediaNode& ChromePictureInPictureController::pictureInPictureButton(
    const std::vector<ChromeMediaNode>& roots, const PlaybackSnapshot& snapshot) {
    if (!usableText(snapshot.title)) fail(Kind::noMatchingVideo);
    std::vector<const ChromeMediaNode*> entries;
    for (const ChromeMediaNode* window : mediaControlsWindows(roots))
        for (const ChromeMediaNode* node : flatten(*window))
            if (node->role == "AXGroup" && node->hasLabel(*snapshot.title)) entries.push_back(node);
    if (entries.size() > 1) fail(Kind::ambiguous);
    if (entries.empty()) fail(Kind::noMatchingVideo);
    const std::vector<const ChromeMediaNode*> entry = flatten(*entries.front());

    if (usableText(snapshot.artist)) {
        bool shown = false;
        for (const ChromeMediaNode* node : entry)
            shown = shown || (node->role == "AXStaticText" && node->hasLabel(*snapshot.artist));
        if (!shown) fail(Kind::noMatchingVideo);
    }
    std::vector<const ChromeMediaNode*> buttons;
    for (const ChromeMediaNode* node : entry)
        if (node->role == "AXButton" && (node->hasLabel(enterLabel) || node->hasLabel(exitLabel)))
            buttons.push_back(node);
    // Enter and exit buttons count together, so an entry holding one of each is ambiguous. A
    // single disabled button is reported like a missing one.
    if (buttons.size() > 1) fail(Kind::ambiguous);
    if (buttons.empty() || !buttons.front()->enabled) fail(Kind::noMatchingVideo);
    return *buttons.front();
}

ChromePictureInPictureResult ChromePictureInPictureController::open(const PlaybackSnapshot& snapshot,
                                                                    const AutomationCancellation& cancellation) {
    const std::int32_t pid = ApplicationTarget::forChromeSnapshot(snapshot).processID;
    checkCancellation(cancellation);
    if (!supports(snapshot)) fail(Kind::noMatchingVideo);
    if (!transport_.isTrusted()) fail(Kind::accessibilityRequired);

    auto roots = transport_.snapshot(pid, cancellation);
    if (mediaControlsWindows(roots).empty()) {
        if (!mediaControlsButton(roots)) fail(Kind::controlsUnavailable);
        transport_.activate(pid, cancellation);
        roots = transport_.snapshot(pid, cancellation);
        // Activation may have altered the tree, so the panel is looked for again and the button
        // taken from the new snapshot.
        if (mediaControlsWindows(roots).empty()) {
            const ChromeMediaNode* toolbar = mediaControlsButton(roots);
            if (!toolbar) fail(Kind::controlsUnavailable);
            checkCancellation(cancellation);
            transport_.press(*toolbar, pid, cancellation);
        }
        bool panelShown = false;
        // At most 12 reads with 0.1 s after each miss, so up to 1.2 s of waiting plus the time of
        // the reads; the transport's deadline can end it sooner.
        for (int attempt = 0; attempt < pollAttempts && !panelShown; ++attempt) {
            checkCancellation(cancellation);
            roots = transport_.snapshot(pid, cancellation);
            panelShown = !mediaControlsWindows(roots).empty();
            if (!panelShown) transport_.wait(pollPause);
        }
        if (!panelShown) fail(Kind::controlsUnavailable);
    }

    if (pictureInPictureButton(roots, snapshot).hasLabel(exitLabel)) return ChromePictureInPictureResult::alreadyOpen;
    checkCancellation(cancellation);
    // Read again right before the press, as the video or its button may have changed, or
    // picture-in-picture may have opened meanwhile.
    roots = transport_.snapshot(pid, cancellation);
    const ChromeMediaNode button = pictureInPictureButton(roots, snapshot);
    if (button.hasLabel(exitLabel)) return ChromePictureInPictureResult::alreadyOpen;
    checkCancellation(cancellation);
    transport_.press(button, pid, cancellation);

    for (int attempt = 0; attempt < pollAttempts; ++attempt) {
        checkCancellation(cancellation);
        roots = transport_.snapshot(pid, cancellation);
        // Just the search is inside the try: a cancellation, missed deadline or quit Chrome raised
        // by the snapshot above still ends the run.
        try {
            if (pictureInPictureButton(roots, snapshot).hasLabel(exitLabel))
                return ChromePictureInPictureResult::opened;
        } catch (const ChromePictureInPictureFailure&) {
            // The entry may vanish for a moment while Chrome redraws its panel.
        }
        transport_.wait(pollPause);
    }
    fail(Kind::unconfirmed);
}

}  // namespace perchlight
