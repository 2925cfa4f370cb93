#pragma once

#include <string>

namespace perchlight {

// The log of the code the status-line entry shares with the app (child
// processes, private files, the AI usage tools and bridge). That code must
// not load Qt, so it tells its failures to a listener: the app sets one at
// start that writes them to its log categories (perchlight.platform,
// perchlight.usage); the status-line mode sets none, and its lines go
// nowhere, as the mode prints only its status line.
//
// Thread-safe: any thread may log; the listener is read atomically and is
// set once at start, before other threads run.
enum class FailureArea { platform, usage };

// `warning`: a failure a user running the app from a terminal should see;
// otherwise a debug detail. `message` says what failed and why (errno text,
// exit status).
using FailureListener = void (*)(FailureArea area, bool warning, const std::string& message);

void setFailureListener(FailureListener listener);  // none: silent

void logFailure(FailureArea area, const std::string& message);
void logFailureDetail(FailureArea area, const std::string& message);

// "<what>: <errno's text>", for a failure whose cause is in `errorNumber`.
std::string withErrnoText(const std::string& what, int errorNumber);

}  // namespace perchlight
