/*
 * Opens Picture in Picture for a playing item by working Safari's interface through accessibility.
 * The interface is read into plain nodes, searches pick the tab, audio button and menu item from
 * them, and the transport turns a picked node back into a live element before acting on it. The
 * order is fixed: select the tab, open the audio button's menu, press the item, then reopen the
 * menu until it offers the exit entry. Safari can change between steps, so the tree is read afresh
 * along the way. One transport serves one attempt, as it carries the deadline and the menu to
 * close.
 */
#include "automation/safari_picture_in_picture.h"

#include <algorithm>
#include <cmath>

#include "automation/folded_text.h"
#include "core/player_automation_error.h"

namespace perchlight {

namespace {

using SafariKind = SafariPictureInPictureError::Kind;

const std::string safariBundle = "com.apple.Safari";
const char* const safariEnterLabel = "Enter Picture in Picture";
const char* const safariExitLabel = "Exit Picture in Picture";
const char* const indicatorIdentifier = "UnifiedField._audioIndicator";
const char* const tabTitleIdentifier = "UnifiedTabBarButton._titleTextField";
constexpr std::string_view tabPrefix = "TabBarTab?";
constexpr std::string_view windowPrefix = "SafariWindow?";

[[noreturn]] void failSafari(SafariKind kind) { throw SafariPictureInPictureFailure(kind); }

// Playback may be reported under a WebKit helper instead of Safari. The bundle alone does not show
// whose helper it is, so supports() also checks the parent application.
bool isWebKitProcess(const std::optional<std::string>& bundle) {
    return bundle == std::optional<std::string>("com.apple.WebKit.GPU") ||
           bundle == std::optional<std::string>("com.apple.WebKit.WebContent");
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isPictureInPictureItem(const SafariMediaNode& node) {
    return node.role == "AXMenuItem" && (node.hasLabel(safariEnterLabel) || node.hasLabel(safariExitLabel));
}

// The bundle is compared as well as the process id, because the system can give the id of a
// finished process to another application.
bool stillRuns(const AccessibilityPlatform& platform, std::int32_t processID, const std::string& bundle) {
    const auto app = platform.runningApplication(processID);
    return app && !app->terminated && app->bundleIdentifier == bundle;
}

}  // namespace

std::string SafariPictureInPictureError::description() const {
    switch (kind) {
    case SafariKind::controlsUnavailable:
        return "Safari\u2019s video controls aren\u2019t available. Open a normal Safari window and try again. This "
               "preview supports Safari in English.";
    case SafariKind::noMatchingTab:
        return "Perchlight couldn\u2019t match this item to a Safari tab. Open the video in Safari and try its own "
               "Picture in Picture control.";
    case SafariKind::ambiguous:
        return "More than one Safari tab matches this item. Keep one matching video open, then try again.";
    case SafariKind::changed: return "Safari\u2019s tab or video changed. Try again on the current item.";
    case SafariKind::unavailable:
        return "Safari isn\u2019t offering Picture in Picture for this item. Try the video\u2019s own controls.";
    case SafariKind::unconfirmed:
        return "Safari received the request, but Perchlight couldn\u2019t confirm Picture in Picture. Check Safari "
               "before trying again.";
    }
    return {};
}

// --- Searches

namespace SafariMediaControls {

// Searches the tabs of all Safari windows and insists on exactly one match, so two tabs with the
// same title are reported instead of guessed between. The title "Lake" is looked up both as "Lake"
// and as "Lake - YouTube".
Selection selection(const std::vector<SafariMediaNode>& roots, std::string_view title) {
    if (foldedText(title).empty()) failSafari(SafariKind::noMatchingTab);
    const std::string youTubeTitle = std::string(title) + " - YouTube";
    std::vector<Selection> found;
    for (const SafariMediaNode* window : flatten(roots)) {
        if (window->role != "AXWindow" || !startsWith(window->identifier, windowPrefix)) continue;
        for (const SafariMediaNode* node : flatten(*window))
            if (startsWith(node->identifier, tabPrefix) && (node->hasLabel(title) || node->hasLabel(youTubeTitle)))
                found.push_back({*window, *node});
    }
    if (found.size() > 1) failSafari(SafariKind::ambiguous);
    if (found.empty()) failSafari(SafariKind::noMatchingTab);
    return found.front();
}

// The returned reference leads into selection.window, so the selection must outlive it. Some
// callers ignore the result and use the call as a check: it throws unless the tab was selected in
// that snapshot and its window has exactly one enabled audio button.
const SafariMediaNode& audioIndicator(const Selection& selection) {
    if (!selection.tab.selected) failSafari(SafariKind::changed);
    std::vector<const SafariMediaNode*> indicators;
    for (const SafariMediaNode* node : flatten(selection.window))
        if (node->role == "AXButton" && node->identifier == indicatorIdentifier && node->enabled)
            indicators.push_back(node);
    if (indicators.size() != 1) failSafari(SafariKind::unavailable);
    return *indicators.front();
}

// Returns a copy, which stays valid after the snapshot is gone. Finding nothing is a normal answer
// while the menu is still opening, so it is not thrown; waitForItem() tries again.
std::optional<SafariMediaNode> pictureInPictureItem(const Selection& selection) {
    std::vector<const SafariMediaNode*> items;
    for (const SafariMediaNode* node : flatten(selection.window)) {
        if (node->role != "AXMenu") continue;
        for (const SafariMediaNode& child : node->children)
            if (isPictureInPictureItem(child)) items.push_back(&child);
    }
    if (items.size() > 1) failSafari(SafariKind::ambiguous);
    if (items.empty()) return std::nullopt;
    return *items.front();
}

}  // namespace SafariMediaControls

// --- System transport

SystemSafariPictureInPictureTransport::SystemSafariPictureInPictureTransport(AccessibilityPlatform& platform)
    : platform_(platform),
      expires_(platform.uptime() + deadlineSeconds),
      reader_({.keepEmptyLabels = true,
               .readIdentifierAndSelection = true,
               .check =
                   [this] {
                       // Dereferences the address of the caller's cancellation, so snapshot() has
                       // to set readingFor_ before every read.
                       checkCancellation(*readingFor_);
                       // The deadline is fixed at construction, so it bounds the whole attempt and
                       // not a single read.
                       if (platform_.uptime() >= expires_) throwAutomationError(PlayerAutomationError::Kind::timedOut);
                   },
               .tooLarge = [] { failSafari(SafariKind::controlsUnavailable); },
               .finish =
                   [this](SafariMediaNode& node, const AccessibilityElementRef& element) {
                       // A tab carries its title field's text beside its own labels.
                       if (startsWith(node.identifier, tabPrefix)) {
                           // The visible title belongs to a child field, while selection() looks
                           // at the labels of the tab itself. Copying it up relies on the children
                           // being complete when their parent is finished.
                           std::vector<std::string> titles;
                           for (const SafariMediaNode& child : node.children)
                               if (child.identifier == tabTitleIdentifier)
                                   titles.insert(titles.end(), child.labels.begin(), child.labels.end());
                           node.labels.insert(node.labels.end(), titles.begin(), titles.end());
                       }
                       // A menu is claimed only after showMenu() has asked for one, and only if it
                       // holds the Picture in Picture item, so closeOwnedMenu() leaves other menus
                       // alone.
                       if (openedMenu_ && node.role == "AXMenu" &&
                           std::any_of(node.children.begin(), node.children.end(), isPictureInPictureItem))
                           ownedMenu_ = element;
                   }}) {}

// Finds two processes: the one that plays, possibly a WebKit helper, and the Safari whose
// interface will be worked. A helper with id 900 under Safari 812 gives 900, the helper's bundle
// and 812.
SafariTarget SystemSafariPictureInPictureTransport::target(const PlaybackSnapshot& snapshot) {
    if (!SafariPictureInPictureController::supports(snapshot) || !snapshot.bundleIdentifier)
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
    const auto processID = static_cast<std::int32_t>(*snapshot.processIdentifier);
    if (!stillRuns(platform_, processID, *snapshot.bundleIdentifier))
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
    std::vector<RunningApplication> safaris;
    for (const RunningApplication& app : platform_.runningApplications(safariBundle))
        if (!app.terminated) safaris.push_back(app);
    // With several Safari processes running, nothing here could tell which of them shows the item,
    // so only a single one is accepted.
    if (safaris.size() != 1) throwAutomationError(PlayerAutomationError::Kind::notRunning);
    // When Safari itself is the player, the process found must be that very one.
    if (*snapshot.bundleIdentifier == safariBundle && safaris.front().processID != processID)
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
    return {processID, *snapshot.bundleIdentifier, safaris.front().processID};
}

// Repeated around steps that take time, since access can be withdrawn or either process can quit
// midway. Cancellation is tested first, so a cancelled attempt ends as cancelled even if its time
// has also run out.
void SystemSafariPictureInPictureTransport::checkTarget(const SafariTarget& target,
                                                        const AutomationCancellation& cancellation) const {
    checkCancellation(cancellation);
    if (platform_.uptime() >= expires_) throwAutomationError(PlayerAutomationError::Kind::timedOut);
    if (!platform_.isTrusted())
        throw ChromePictureInPictureFailure(ChromePictureInPictureError::Kind::accessibilityRequired);
    if (!stillRuns(platform_, target.processID, target.bundleIdentifier) ||
        !stillRuns(platform_, target.safariProcessID, safariBundle))
        throwAutomationError(PlayerAutomationError::Kind::notRunning);
}

bool SystemSafariPictureInPictureTransport::safariIsFrontmost(const SafariTarget& target,
                                                              const AutomationCancellation& cancellation) {
    // Starts as false, so if the question is never run on the main thread, Safari counts as not
    // being in front.
    bool frontmost = false;
    if (!platform_.onMainThread([&] { frontmost = platform_.frontmostProcess() == target.safariProcessID; },
                                cancellation))
        checkCancellation(cancellation);
    return frontmost;
}

// Leads from a node of an earlier read back to its element on screen. The identifier is read anew,
// because the element may be gone or changed by now; null tells the caller that its snapshot is
// out of date.
AccessibilityElementRef SystemSafariPictureInPictureTransport::liveElement(const SafariMediaNode& node,
                                                                           const std::string& identifier) const {
    AccessibilityElementRef element = reader_.element(node.id);
    if (!element || element->text("AXIdentifier") != std::optional<std::string>(identifier)) return nullptr;
    return element;
}

std::vector<SafariMediaNode> SystemSafariPictureInPictureTransport::snapshot(
    const SafariTarget& target, const AutomationCancellation& cancellation) {
    checkTarget(target, cancellation);
    readingFor_ = &cancellation;
    auto roots = reader_.read(platform_.application(target.safariProcessID, messagingTimeout));
    // Reading the tree takes time, so the target is checked again before the result is handed on.
    checkTarget(target, cancellation);
    return roots;
}

void SystemSafariPictureInPictureTransport::select(const SafariMediaControls::Selection& selection,
                                                   const SafariTarget& target,
                                                   const AutomationCancellation& cancellation) {
    checkTarget(target, cancellation);
    const AccessibilityElementRef window = liveElement(selection.window, selection.window.identifier);
    const AccessibilityElementRef tab = liveElement(selection.tab, selection.tab.identifier);
    if (!window || !tab) failSafari(SafariKind::changed);

    bool activated = false;
    if (!platform_.onMainThread(
            [&] {
                const auto app = platform_.runningApplication(target.safariProcessID);
                activated = app && (app->active || platform_.activate(target.safariProcessID));
            },
            cancellation))
        checkCancellation(cancellation);
    // Activation brings Safari forward, but not necessarily the window with the matching tab, so
    // that window is raised as well.
    if (!activated || !window->perform("AXRaise")) failSafari(SafariKind::controlsUnavailable);

    if (!selection.tab.selected) {
        checkTarget(target, cancellation);
        if (!tab->perform("AXPress")) failSafari(SafariKind::changed);
    }
    // Activation and selection may take effect with a delay, so live state is polled until Safari
    // is in front and the tab's AXValue is true in the same round. The nodes in selection stay as
    // they were, so run() must take a new snapshot afterwards.
    for (int attempt = 0; attempt < SafariPictureInPictureController::pollAttempts; ++attempt) {
        checkTarget(target, cancellation);
        if (safariIsFrontmost(target, cancellation) && tab->boolean("AXValue") == std::optional<bool>(true)) return;
        wait(SafariPictureInPictureController::pollPause);
    }
    failSafari(SafariKind::changed);
}

// Opens the audio button's menu through the button's own action if it has one, otherwise with a
// right click. Returning means the request went out, not that the menu is on screen yet;
// waitForItem() finds that out.
void SystemSafariPictureInPictureTransport::showMenu(const SafariMediaNode& indicator, const SafariTarget& target,
                                                     const AutomationCancellation& cancellation) {
    checkTarget(target, cancellation);
    if (!safariIsFrontmost(target, cancellation)) failSafari(SafariKind::changed);
    if (indicator.identifier != indicatorIdentifier) failSafari(SafariKind::changed);
    const AccessibilityElementRef button = liveElement(indicator, indicatorIdentifier);
    // Only an AXEnabled value that reads false counts against the button; a missing value passes.
    if (!button || button->text("AXRole") != std::optional<std::string>("AXButton") ||
        button->boolean("AXEnabled") == std::optional<bool>(false))
        failSafari(SafariKind::changed);
    // From here on the reader may claim a matching menu as ours to close. Set any earlier, it
    // could claim one the user had opened.
    openedMenu_ = true;

    const auto actions = button->actionNames();
    if (std::find(actions.begin(), actions.end(), "AXShowMenu") != actions.end()) {
        if (!button->perform("AXShowMenu")) failSafari(SafariKind::changed);
        return;
    }
    // No menu action: a right click at the button's centre, but only where
    // the button itself is the element under that point.
    const auto position = button->point("AXPosition");
    const auto size = button->size("AXSize");
    // Written as negated comparisons so that a NaN size is refused too. Each side must be above 0
    // and below 100, which keeps an implausible frame from deciding where the click lands.
    if (!position || !size || !std::isfinite(position->x) || !std::isfinite(position->y) || !(size->width > 0) ||
        !(size->width < 100) || !(size->height > 0) || !(size->height < 100))
        failSafari(SafariKind::controlsUnavailable);
    // A button at (300, 50) with a size of 20 by 16 is clicked at (310, 58).
    const AccessibilityElement::Point centre{position->x + size->width / 2, position->y + size->height / 2};
    const AccessibilityElementRef hit = platform_.elementAt(centre);
    // Something else may lie over the button, and the click would then reach that instead.
    if (!hit || hit->processID() != target.safariProcessID || !hit->sameElement(*button))
        failSafari(SafariKind::changed);
    // The lookups above take time, so the target and the front application are tested once more
    // right before the click.
    checkTarget(target, cancellation);
    if (!safariIsFrontmost(target, cancellation)) failSafari(SafariKind::changed);
    if (!platform_.postSecondaryClick(target.safariProcessID, centre)) failSafari(SafariKind::changed);
}

void SystemSafariPictureInPictureTransport::press(const SafariMediaNode& item, const SafariTarget& target,
                                                  const AutomationCancellation& cancellation) {
    checkTarget(target, cancellation);
    if (!safariIsFrontmost(target, cancellation)) failSafari(SafariKind::changed);
    // Only the enter entry may be pressed; the exit entry would end a picture that is already
    // open.
    if (item.role != "AXMenuItem" || !item.hasLabel(safariEnterLabel)) failSafari(SafariKind::changed);
    const AccessibilityElementRef element = reader_.element(item.id);
    if (!element || element->text("AXRole") != std::optional<std::string>("AXMenuItem"))
        failSafari(SafariKind::changed);
    const auto title = element->text("AXTitle");
    // The live title is compared because the entry may have turned from enter to exit since the
    // snapshot was read.
    if (!title || foldedText(*title) != safariEnterLabel || element->boolean("AXEnabled") == std::optional<bool>(false))
        failSafari(SafariKind::changed);
    if (!element->perform("AXPress")) failSafari(SafariKind::changed);
    ownedMenu_ = nullptr;  // choosing the item closes its menu
}

// Does nothing without a claimed menu and forgets the menu once cancelled, so a second call has no
// effect. The result of AXCancel is ignored because this also runs while an error is being passed
// on.
void SystemSafariPictureInPictureTransport::closeOwnedMenu() {
    if (!ownedMenu_) return;
    ownedMenu_->perform("AXCancel");
    ownedMenu_ = nullptr;
}

// --- Controller

bool SafariPictureInPictureController::supports(const PlaybackSnapshot& snapshot) {
    // open() dereferences the title after this check, so an item without one must be refused here.
    if (!snapshot.hasControllableProcess() || !snapshot.title || foldedText(*snapshot.title).empty()) return false;
    if (snapshot.bundleIdentifier == safariBundle) return true;
    return snapshot.parentApplicationBundleIdentifier == safariBundle && isWebKitProcess(snapshot.bundleIdentifier);
}

SafariMediaNode SafariPictureInPictureController::waitForItem(const SafariTarget& target, std::string_view title,
                                                              const AutomationCancellation& cancellation) {
    // Each round reads the whole tree again. Only a missing item leads to another round; a lost
    // tab or audio button throws at once.
    for (int attempt = 0; attempt < pollAttempts; ++attempt) {
        checkCancellation(cancellation);
        const auto selection = SafariMediaControls::selection(transport_.snapshot(target, cancellation), title);
        SafariMediaControls::audioIndicator(selection);
        if (auto item = SafariMediaControls::pictureInPictureItem(selection)) return *item;
        transport_.wait(pollPause);
    }
    failSafari(SafariKind::unavailable);
}

ChromePictureInPictureResult SafariPictureInPictureController::open(const PlaybackSnapshot& snapshot,
                                                                    const AutomationCancellation& cancellation) {
    checkCancellation(cancellation);
    if (!supports(snapshot)) failSafari(SafariKind::noMatchingTab);
    // Asked before target(), so a missing permission is reported ahead of any trouble with the
    // processes.
    if (!transport_.isTrusted())
        throw ChromePictureInPictureFailure(ChromePictureInPictureError::Kind::accessibilityRequired);
    const SafariTarget target = transport_.target(snapshot);
    try {
        const auto result = run(target, *snapshot.title, cancellation);
        transport_.closeOwnedMenu();
        return result;
    } catch (...) {
        // Cancellation and timeouts come this way too, so a failed attempt does not leave its
        // claimed menu open. The original error then goes on unchanged.
        transport_.closeOwnedMenu();
        throw;
    }
}

ChromePictureInPictureResult SafariPictureInPictureController::run(const SafariTarget& target, std::string_view title,
                                                                   const AutomationCancellation& cancellation) {
    using SafariMediaControls::audioIndicator;
    using SafariMediaControls::pictureInPictureItem;
    using SafariMediaControls::selection;

    transport_.select(selection(transport_.snapshot(target, cancellation), title), target, cancellation);
    {
        // audioIndicator() needs a snapshot in which the tab is already selected, so the one taken
        // before select() will not do.
        const auto shown = selection(transport_.snapshot(target, cancellation), title);
        transport_.showMenu(audioIndicator(shown), target, cancellation);
    }
    const SafariMediaNode offered = waitForItem(target, title, cancellation);
    // An exit entry means the picture is already open, so nothing is pressed and open() just
    // closes the menu.
    if (offered.hasLabel(safariExitLabel)) return ChromePictureInPictureResult::alreadyOpen;
    if (!offered.enabled) failSafari(SafariKind::unavailable);

    // The item found by waiting is not pressed itself. A newer read must show the tab, the audio
    // button and an enabled item once more; if the item has gone, the attempt ends as changed
    // instead of waiting again.
    const auto fresh = selection(transport_.snapshot(target, cancellation), title);
    audioIndicator(fresh);
    const auto item = pictureInPictureItem(fresh);
    if (!item || !item->enabled) failSafari(SafariKind::changed);
    if (item->hasLabel(safariExitLabel)) return ChromePictureInPictureResult::alreadyOpen;
    checkCancellation(cancellation);
    transport_.press(*item, target, cancellation);

    // An accepted press does not prove that the picture opened. Each round waits four pauses,
    // reopens the menu and looks for the exit entry. If the menu still offers to enter, it is
    // closed so that the next round opens a new one.
    for (int check = 0; check < confirmationChecks; ++check) {
        for (int pause = 0; pause < 4; ++pause) {
            checkCancellation(cancellation);
            transport_.wait(pollPause);
        }
        const auto again = selection(transport_.snapshot(target, cancellation), title);
        transport_.showMenu(audioIndicator(again), target, cancellation);
        if (waitForItem(target, title, cancellation).hasLabel(safariExitLabel))
            return ChromePictureInPictureResult::opened;
        transport_.closeOwnedMenu();
    }
    // The item has been pressed by now, so the message says that Safari received the request and
    // asks the user to look before trying again.
    failSafari(SafariKind::unconfirmed);
}

// --- Dispatcher

bool BrowserPictureInPictureController::supports(const PlaybackSnapshot& snapshot) {
    return ChromePictureInPictureController::supports(snapshot) || SafariPictureInPictureController::supports(snapshot);
}

void BrowserPictureInPictureController::open(const PlaybackSnapshot& snapshot,
                                             const AutomationCancellation& cancellation) {
    if (SafariPictureInPictureController::supports(snapshot)) {
        // Made anew for each call, so every attempt starts with a full deadline and no claimed
        // menu. The result of open() is dropped: callers cannot tell a newly opened picture from
        // one already open, and learn of failures by exception.
        SystemSafariPictureInPictureTransport transport(platform_);
        SafariPictureInPictureController(transport).open(snapshot, cancellation);
        return;
    }
    // Whatever the Safari check turns down goes this way, without asking first whether the Chrome
    // controller supports it.
    SystemChromePictureInPictureTransport transport(platform_);
    ChromePictureInPictureController(transport).open(snapshot, cancellation);
}

}  // namespace perchlight
