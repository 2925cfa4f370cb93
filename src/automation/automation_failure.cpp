/*
 * Picks the sentence for a failure by rethrowing it and letting the handlers sort it by type. The
 * four known failures supply their own description, which may be none, and the catch-all covers
 * the rest.
 */
#include "automation/automation_failure.h"

#include "automation/chrome_picture_in_picture.h"
#include "automation/chrome_tabs.h"
#include "automation/safari_picture_in_picture.h"
#include "core/player_automation_error.h"

namespace perchlight {

std::optional<std::string> automationFailureSentence(const std::exception_ptr& failure) {
    try {
        // The pointer must hold an exception, since rethrowing a null one is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const PlayerAutomationFailure& automation) {
        return automation.error().description();
    } catch (const ChromeTabFailure& tabs) {
        return tabs.error().description();
    } catch (const ChromePictureInPictureFailure& chrome) {
        return chrome.error().description();
    } catch (const SafariPictureInPictureFailure& safari) {
        return safari.error().description();
    } catch (...) {
        // Anything else is a reply the run could not use.
        return PlayerAutomationError::of(PlayerAutomationError::Kind::invalidReply).description();
    }
}

}  // namespace perchlight
