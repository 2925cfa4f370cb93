#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <libical/ical.h>

#include "calendardata/ical_zone_names.h"
#include "calendardata/libical_lock.h"
#include "core/unicode_text.h"

namespace perchlight {

// Owning handles and small reads over libical, for the to-do and event
// readers. A parsed file's objects are used by one thread at a time; freeing
// them reaches no state of libical's own.
struct IcalComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using IcalComponent = std::unique_ptr<icalcomponent, IcalComponentFree>;

// The calendar of a file: a VCALENDAR, or a bare component wrapped in none.
// The parser sets and restores libical's process-wide error states: it runs
// under the libical lock.
// A TZID libical may not look up is taken off before any call sees it
// (ical_zone_names.h).
inline IcalComponent parseIcal(const std::string& text, const LibicalLocked& held) {
    IcalComponent root(icalparser_parse_string(text.c_str()));
    dropUnsafeTzids(held, root.get());
    icalerror_clear_errno();
    return root;
}
// For a caller that holds no libical lock: taken for the parse alone.
inline IcalComponent parseIcal(const std::string& text) {
    const LibicalLock locked;
    return parseIcal(text, locked);
}

// The root itself when it is of the kind, else its first child of the kind.
inline icalcomponent* firstIcalOf(icalcomponent* root, icalcomponent_kind kind) {
    if (!root) return nullptr;
    if (icalcomponent_isa(root) == kind) return root;
    return icalcomponent_get_first_component(root, kind);
}

// Text from a file is whatever bytes it held: keep it valid UTF-8.
inline std::string icalText(const char* raw) {
    if (!raw) return {};
    const std::string_view bytes(raw);
    if (unicode::isValidUtf8(bytes)) return std::string(bytes);
    return unicode::encode(unicode::decode(bytes));
}

}  // namespace perchlight
