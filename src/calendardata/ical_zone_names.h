#pragma once

#include <optional>
#include <string_view>

#include <libical/ical.h>

#include "calendardata/libical_lock.h"

namespace perchlight {

// Which TZIDs libical may look up. libical reads a TZID that is neither in
// the file nor in zone.tab as a path below the system's zone folder and
// opens it, so a file's TZID could make it open any path (`../../dev/tty`)
// or block for good in open() on a FIFO. A TZID that climbs out of the zone
// folder, or names there anything but a regular file, resolves to no zone
// before libical sees it: its times read as those of an unknown zone.

// The path below the zone folder libical reads a TZID as: the TZID itself,
// or what follows libical's own prefixes ("/freeassociation.sourceforge.net/",
// "/citadel.org/<date>/"). None for a TZID that would leave the folder: an
// absolute path, an empty or "." or ".." part, a control character.
std::optional<std::string_view> zoneFileNameOfTzid(std::string_view tzid);

// Whether libical may look the TZID up: its path stays in the zone folder
// and names a regular file there or nothing at all. Checked with stat(),
// never by opening; each TZID is checked once per process.
bool libicalMayLookUpTzid(const LibicalLocked& held, const char* tzid);

// Takes the TZID off every property of the parsed file that names a zone
// libical may not look up and the file's own blocks do not define: such a
// time reads as one of an unknown zone, and no later call of libical's
// opens its path.
void dropUnsafeTzids(const LibicalLocked& held, icalcomponent* root);

}  // namespace perchlight
