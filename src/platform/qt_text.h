#pragma once

#include <string_view>

#include <QString>

namespace perchlight {

// The app's own UTF-8 text as Qt's string, for labels and settings rows.
inline QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace perchlight
