#pragma once

#include <exception>
#include <optional>
#include <string>

namespace perchlight {

// The sentence a user sees for whatever an automation run threw; none for a
// cancelled run, which the caller drops.
std::optional<std::string> automationFailureSentence(const std::exception_ptr& failure);

}  // namespace perchlight
