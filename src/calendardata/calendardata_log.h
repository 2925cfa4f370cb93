#pragma once
// The log of this folder's code: category "perchlight.calendardata". Warnings (what a
// user running the app from a terminal should see, such as a failure with its
// cause) are on by default, debug lines off; QT_LOGGING_RULES turns either on
// or off, e.g. QT_LOGGING_RULES="perchlight.calendardata.debug=true".
// Thread-safe: any thread may log. Not for code the status-line mode reaches,
// which must not load Qt.
#include <QLoggingCategory>

namespace perchlight {

inline const QLoggingCategory& calendarDataLog() {
    static const QLoggingCategory category("perchlight.calendardata", QtWarningMsg);
    return category;
}

}  // namespace perchlight
