#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perchlight {

// The name local agents carry: the pretty host name the user gave this
// computer, else its host name, else "This computer". Read anew on each call.
std::string localHostName();

// PRETTY_HOSTNAME of a machine-info file's text, shell quoting removed;
// none when it is missing or blank.
std::optional<std::string> prettyHostName(std::string_view machineInfo);

}  // namespace perchlight
