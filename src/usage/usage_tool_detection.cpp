/*
 * Looks up a provider's tool and, when it exists, runs it once with "--version" to learn its
 * version text. A missing tool gives nullopt, while an exception from the run is logged and leaves
 * the version at "Installed".
 */
#include "core/unicode_text.h"
#include "platform/failure_log.h"
#include "usage/cli_process.h"
#include "usage/usage_tools.h"

namespace perchlight {

namespace {

// Output that is not valid UTF-8 is turned away before the text functions see it; the rest is
// trimmed and cut to 80 graphemes, so characters made of several code points stay whole.
std::string versionText(const std::string& output) {
    if (!unicode::isValidUtf8(output)) return "Installed";
    return unicode::prefixGraphemes(unicode::trimmedWhiteSpace(output), 80);
}

}  // namespace

std::optional<UsageCLI> UsageCLI::detect(AIProvider provider, const ToolLookup& lookup, double timeLimitSeconds,
                                         const UsageCancellation& cancellation) {
    const auto executable = find(provider, lookup);
    if (!executable) return std::nullopt;
    std::string version = "Installed";
    try {
        version = versionText(runOneShot(*executable, {"--version"}, std::nullopt, timeLimitSeconds, cancellation));
    } catch (const std::exception& error) {
        // Started but unreadable, too chatty or too slow: it is still installed.
        logFailureDetail(FailureArea::usage, *executable + " --version failed: " + error.what());
    }
    return UsageCLI{provider, *executable, version};
}

}  // namespace perchlight
