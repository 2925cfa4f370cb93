/*
 * Chooses the conversation view's wording and reply area from the values passed in, keeping no
 * state.
 */
#include "agents/agent_conversation_texts.h"

namespace perchlight::AgentConversationTexts {

ReplyArea replyArea(const KestrixAgent& shown, bool canReply) {
    // The order decides: a blocked remote agent gets review, and a remote one gets no editor even
    // when canReply is true.
    if (shown.state == KestrixState::blocked) return ReplyArea::review;
    if (shown.machine) return ReplyArea::remote;
    return canReply ? ReplyArea::editor : ReplyArea::none;
}

std::string replyAreaNote(ReplyArea area) {
    switch (area) {
    case ReplyArea::review: return "Review approvals and answer questions in Kestrix.";
    case ReplyArea::remote: return "Continue this remote conversation in Kestrix.";
    // No sentence for these; the view hides its note when the text is empty.
    case ReplyArea::editor:
    case ReplyArea::none: break;
    }
    return {};
}

std::string focusTitle(KestrixState state) {
    return state == KestrixState::blocked ? "Review in Kestrix" : "Focus in Kestrix";
}

std::string stateLine(const std::optional<KestrixObservation>& observation) {
    return observation ? title(observation->agent.state) : "Unavailable";
}

}  // namespace perchlight::AgentConversationTexts
