/*
 * Runs the graphical-session check on made-up environments through a lookup callback, so the real
 * variables play no part.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "shell/application_entry.h"

using namespace perchlight;

TEST(ApplicationEntryTest, NeedsAGraphicalSession) {
    using Environment = std::map<std::string, std::string>;
    // An empty value counts as unset, and QT_QPA_PLATFORM alone is enough to pass.
    const std::pair<Environment, bool> cases[] = {
        {{}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
    };
    for (const auto& [environment, missing] : cases) {
        // The returned pointer refers to the map's own string, which outlives the call.
        const auto message = missingGraphicalSession([&](const char* name) -> const char* {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(message.has_value(), missing) << environment.size();
        if (message) EXPECT_EQ(*message, "Perchlight needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.");
    }
}
