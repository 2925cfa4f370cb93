/*
 * Asks one Chrome process for its windows and tabs through Apple events, and closes a chosen tab
 * after reading it again. Listing takes one request for the window ids, then one per window for
 * its tabs' property records, which are checked, numbered and rid of repeated tab ids. A listed
 * tab is later handed back for closing, where its values serve as the expected state: if the id,
 * URL or title differs, the tab stays open. Both paths take their target from the playback
 * snapshot and authorize it before the first event, with cancellation checked between steps.
 */
#include "automation/chrome_tabs.h"

#include <set>

#include "automation/application_target.h"
#include "automation/folded_text.h"
#include "core/unicode_text.h"

namespace perchlight {

namespace {

const FourCharCode windowClass = fourCharCode("cwin");
const FourCharCode tabClass = fourCharCode("CrTb");
const FourCharCode idProperty = fourCharCode("ID  ");
const FourCharCode allProperties = fourCharCode("pALL");
const FourCharCode titleKey = fourCharCode("pnam");
const FourCharCode urlKey = fourCharCode("URL ");
// The object no longer exists.
constexpr std::int64_t noSuchObject = -1728;

[[noreturn]] void fail(ChromeTabError::Kind kind) { throw ChromeTabFailure(kind); }

// The code is compared only for a rejected event, so the same number under another kind of failure
// is not taken for a vanished window or tab.
bool isNoSuchObject(const PlayerAutomationFailure& failure) {
    return failure.error().kind == PlayerAutomationError::Kind::rejected && failure.error().code == noSuchObject;
}

// A missing key and an entry without a string value both come back as nothing, so callers need one
// test for either.
std::optional<std::string> textEntry(const AppleEventDescriptor& record, FourCharCode key) {
    const AppleEventDescriptor* entry = record.find(key);
    return entry ? entry->stringValue() : std::nullopt;
}

struct TabProperties {
    std::string id, title, url;
};

// A tab's properties record: a non-empty id and URL and a title, or nothing.
std::optional<TabProperties> tabProperties(const AppleEventDescriptor& item) {
    if (item.kind() != AppleEventDescriptor::Kind::record || item.recordType() != fourCharCode("reco"))
        return std::nullopt;
    const auto id = textEntry(item, idProperty);
    const auto title = textEntry(item, titleKey);
    const auto url = textEntry(item, urlKey);
    // An empty title passes, since a page may have none. An empty id or URL does not, because
    // close() needs both to recognise the tab.
    if (!id || id->empty() || !title || !url || url->empty()) return std::nullopt;
    return TabProperties{*id, *title, *url};
}

AppleEvent eventTo(const ApplicationTarget& target, const char* id, const AppleEventDescriptor& directObject) {
    AppleEvent event;
    event.eventClass = fourCharCode("core");
    event.eventID = fourCharCode(id);
    event.targetProcess = target.processID;
    event.parameters.set(directObjectKeyword, directObject);
    return event;
}

}  // namespace

std::string ChromeTab::id() const { return std::to_string(processID) + ":" + windowID + ":" + tabID; }

bool ChromeTab::resembles(std::string_view mediaTitle) const {
    const std::string trimmed = trimmedText(mediaTitle);
    // Counted after the trim and by grapheme, so "  abc " counts three and is refused. So short a
    // title would be found inside many unrelated tabs.
    if (unicode::graphemeCount(trimmed) < 4) return false;
    return containsIgnoringCaseAndDiacritics(title, trimmed);
}

std::string ChromeTabError::description() const {
    switch (kind) {
    case Kind::changed: return "That tab changed, moved, or closed. Refresh the list and choose it again.";
    case Kind::invalidReply: return "Chrome couldn\u2019t provide its tabs. Try refreshing the list.";
    case Kind::tooManyTabs: return "Chrome has too many tabs to list. Close some tabs in Chrome, then try again.";
    }
    return {};
}

bool ChromeTabController::supports(const PlaybackSnapshot& snapshot) {
    return snapshot.bundleIdentifier == std::string(bundleIdentifier) && snapshot.hasControllableProcess();
}

AppleEventDescriptor ChromeTabController::getData(const AppleEventDescriptor& specifier,
                                                  const ApplicationTarget& target,
                                                  const AutomationCancellation& cancellation) {
    checkCancellation(cancellation);
    const AppleEventDescriptor reply = transport_.send(eventTo(target, "getd", specifier), target);
    const AppleEventDescriptor* result = reply.find(directObjectKeyword);
    if (!result) fail(ChromeTabError::Kind::invalidReply);
    // The pointer leads into the local reply, which ends with this call, so the descriptor is
    // returned by value.
    return *result;
}

std::vector<ChromeTab> ChromeTabController::tabs(const PlaybackSnapshot& snapshot,
                                                 const AutomationCancellation& cancellation) {
    const ApplicationTarget target = ApplicationTarget::forChromeSnapshot(snapshot);
    checkCancellation(cancellation);
    transport_.authorize(target);
    checkCancellation(cancellation);

    const AppleEventDescriptor windows = everyElementSpecifier(windowClass);
    const AppleEventDescriptor windowIDs = getData(propertySpecifier(idProperty, &windows), target, cancellation);
    if (windowIDs.kind() != AppleEventDescriptor::Kind::list) fail(ChromeTabError::Kind::invalidReply);
    // Checked before any window is asked for its tabs: 100 windows pass, 101 fail at once.
    if (windowIDs.items().size() > maximumWindows) fail(ChromeTabError::Kind::tooManyTabs);

    std::vector<ChromeTab> collected;
    int windowNumber = 0;
    for (const AppleEventDescriptor& item : windowIDs.items()) {
        // Counted before the request, so a window skipped below still uses up its number. If the
        // second of three has closed, the listed tabs carry window numbers 1 and 3.
        ++windowNumber;
        const auto windowID = item.stringValue();
        if (!windowID || windowID->empty()) fail(ChromeTabError::Kind::invalidReply);

        const AppleEventDescriptor window = elementByIDSpecifier(windowClass, *windowID);
        const AppleEventDescriptor windowTabs = everyElementSpecifier(tabClass, &window);
        std::optional<AppleEventDescriptor> answer;
        try {
            answer = getData(propertySpecifier(allProperties, &windowTabs), target, cancellation);
        } catch (const PlayerAutomationFailure& failure) {
            // The window closed between the two requests.
            if (isNoSuchObject(failure)) continue;
            throw;
        }
        const AppleEventDescriptor& reply = *answer;
        if (reply.kind() != AppleEventDescriptor::Kind::list) fail(ChromeTabError::Kind::invalidReply);
        // The sum is tested before anything is added: with 1990 tabs collected, a window of 10
        // still fits and one of 11 fails the whole listing.
        if (collected.size() + reply.items().size() > maximumTabs) fail(ChromeTabError::Kind::tooManyTabs);

        int tabNumber = 0;
        for (const AppleEventDescriptor& tabItem : reply.items()) {
            ++tabNumber;
            const auto properties = tabProperties(tabItem);
            if (!properties) fail(ChromeTabError::Kind::invalidReply);
            collected.push_back({target.processID, *windowID, properties->id, properties->title, properties->url,
                                 windowNumber, tabNumber});
        }
    }

    std::vector<ChromeTab> result;
    std::set<std::string> seen;
    // A tab dragged to another window between two requests can be reported twice under one id. The
    // first sighting is kept, and the order stays as listed.
    for (ChromeTab& tab : collected)
        if (seen.insert(tab.tabID).second) result.push_back(std::move(tab));
    return result;
}

void ChromeTabController::close(const ChromeTab& tab, const PlaybackSnapshot& snapshot,
                                const AutomationCancellation& cancellation) {
    const ApplicationTarget target = ApplicationTarget::forChromeSnapshot(snapshot);
    // Ids mean something only within the process that gave them, so a tab listed before Chrome
    // restarted is refused before any event is sent.
    if (tab.processID != target.processID || tab.tabID.empty() || tab.windowID.empty())
        fail(ChromeTabError::Kind::changed);
    checkCancellation(cancellation);
    transport_.authorize(target);
    checkCancellation(cancellation);

    const AppleEventDescriptor window = elementByIDSpecifier(windowClass, tab.windowID);
    // Addressed by id and not by position, so reordered tabs cannot turn the request onto a
    // neighbour.
    const AppleEventDescriptor tabSpecifier = elementByIDSpecifier(tabClass, tab.tabID, &window);
    try {
        const AppleEventDescriptor reply =
            getData(propertySpecifier(allProperties, &tabSpecifier), target, cancellation);
        const auto now = tabProperties(reply);
        if (!now) fail(ChromeTabError::Kind::invalidReply);
        // Close only the tab the user saw: same id, same page, same title.
        if (now->id != tab.tabID || now->url != tab.url || !canonicallyEqual(now->title, tab.title))
            fail(ChromeTabError::Kind::changed);
        // The last point at which cancelling still keeps the tab open.
        checkCancellation(cancellation);
        transport_.send(eventTo(target, "clos", tabSpecifier), target);
    } catch (const PlayerAutomationFailure& failure) {
        // Covers both the read and the close, so a tab that vanishes before either is reported as
        // changed. What fail() throws above is of another type and passes this handler by.
        if (isNoSuchObject(failure)) fail(ChromeTabError::Kind::changed);
        throw;
    }
}

}  // namespace perchlight
