#pragma once

#include <optional>
#include <string>

#include "agents/kestrix_records.h"

namespace perchlight {

// What the conversation view writes and which reply area it offers, as pure values.
namespace AgentConversationTexts {

inline constexpr const char* refreshingOutput = "Refreshing output\u2026";
inline constexpr const char* incompleteOutput = "Output is incomplete. Respond in Kestrix.";
inline constexpr const char* autoScrollHelp = "Follow new output. Turn off to keep your reading position.";

// Below the output: a sentence sending the user to Kestrix, the reply
// editor, or nothing.
enum class ReplyArea { review, remote, editor, none };
// A blocked agent is reviewed in Kestrix, also on a remote machine; a remote
// conversation continues there; else the editor while a reply can be sent.
ReplyArea replyArea(const KestrixAgent& shown, bool canReply);
// The sentence of `review` and `remote`; empty for the others.
std::string replyAreaNote(ReplyArea area);

// "Review in Kestrix" for a blocked agent, else "Focus in Kestrix".
std::string focusTitle(KestrixState state);
// The observed agent's state, or "Unavailable" without an observation.
std::string stateLine(const std::optional<KestrixObservation>& observation);

}  // namespace AgentConversationTexts

}  // namespace perchlight
