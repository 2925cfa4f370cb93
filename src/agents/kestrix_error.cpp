/*
 * Turns each failure code into the sentence shown to the user. The sentence is built when the
 * error is created and then stored, so that what() can hand out a pointer that lives as long as
 * the error. An error carrying remote text is made through remoteMessage.
 */
#include "agents/kestrix_error.h"

#include "core/unicode_text.h"

namespace perchlight {

KestrixError KestrixError::remoteMessage(std::string message) {
    KestrixError error(Code::remote);
    error.message_ = std::move(message);
    // The constructor built the description while message_ was still empty, so it must be built
    // again once the text is set.
    error.description_ = error.errorDescription();
    return error;
}

std::string KestrixError::errorDescription() const {
    switch (code_) {
    // Only the shown sentence is cut, at 600 graphemes; message() still returns the whole text.
    case Code::remote: return unicode::prefixGraphemes(message_, 600);
    case Code::unavailable: return "Kestrix is not connected. Start Kestrix and choose its session.";
    case Code::invalidSocket: return "Choose a local Kestrix socket owned by your user account.";
    case Code::timeout: return "Kestrix did not respond in time.";
    case Code::cancelled: return "The connection changed. Refresh before trying again.";
    case Code::malformedResponse: return "Kestrix returned an unreadable response.";
    case Code::outputTooLarge: return "This output is too large. View it in Kestrix.";
    case Code::incompatible: return "Update Kestrix to 0.9.1 or later to use this integration.";
    case Code::changedAgent: return "This agent changed or exited. Reopen its latest view.";
    case Code::changedPrompt: return "The prompt changed. Review the refreshed output before responding.";
    case Code::notReady: return "Reply in Kestrix, or wait for an empty Codex or Claude input prompt.";
    case Code::invalidReply: return "Enter a message of up to 8,000 characters without terminal control characters.";
    case Code::deliveryUncertain:
        return "The connection ended after sending began. Check Kestrix before sending again; your response may have "
               "been delivered.";
    case Code::machineUnavailable: return "This machine is unavailable. Check its connection in Kestrix.";
    }
    // Reached only for a value outside the enum. With no default label, compilers can warn when a
    // new code has no sentence.
    return {};
}

}  // namespace perchlight
