#pragma once

// The GLib side: included only by files that talk to Evolution Data Server,
// before any Qt header (see desktop_store_session.h).
#include <libical/ical.h>

#include <vector>

#include "desktopcalendars/desktop_store_mapping.h"

namespace perchlight {

// Whether `guarded` is a series the app expands itself: a copy of `series`
// (guardedDesktopSeries) without rules, which carries them as RDATEs.
bool desktopSeriesWasStepped(icalcomponent* series, icalcomponent* guarded);

// The occurrences of a stepped series, made here in plain libical by the
// calendar folder's expansion (seriesStarts): libecal spends milliseconds of
// object work on every occurrence it hands on, seconds of a core for a series
// every few minutes. DTSTART and each RDATE is one occurrence, as long as
// DTSTART to DTEND (or DURATION), unless an EXDATE (a date: that whole day)
// or one of `moved` (the series' occurrences with a RECURRENCE-ID, wherever
// they went) names it; each of `moved` is an occurrence of its own. Times
// resolve their TZIDs through `zones` (then libical's own zones); RDATEs
// without one are on DTSTART's clock. Unordered and unfiltered: the caller
// keeps those in its window. Callers hold the libical lock.
std::vector<DesktopInstance> desktopSteppedInstances(const LibicalLocked& held, icalcomponent* stepped,
                                                     const std::vector<icalcomponent*>& moved,
                                                     const DesktopZoneLookup& zones);

}  // namespace perchlight
