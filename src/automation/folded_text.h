#pragma once

#include <string>
#include <string_view>

namespace perchlight {

// Texts read from another application's interface are compared folded:
// canonically composed, white-space runs (line breaks included) collapsed to
// one space, ends trimmed; case and diacritics kept.
std::string foldedText(std::string_view text);

// Whether `text` contains `part`, ignoring case and diacritics.
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view part);

// Canonically equivalent texts compare equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Leading and trailing Unicode white space and line breaks removed.
std::string trimmedText(std::string_view text);

}  // namespace perchlight
