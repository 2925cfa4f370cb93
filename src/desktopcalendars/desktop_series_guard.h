#pragma once

// The GLib side: included only by files that talk to Evolution Data Server,
// before any Qt header (see desktop_store_session.h).
#include <libecal/libecal.h>

#include <cstddef>
#include <ctime>
#include <vector>

namespace perchlight {

// What libecal expands for one event series, so that its expansion ends:
// libecal steps a rule from DTSTART to the window's end, every step before
// any instance is handed on, without looking at a cancellable in between (a
// weekly event from the year 1008 took 25 s), and a rule that never matches
// never ends. The series itself when its rules are safe; a copy whose
// DTSTART (and DTEND) moved whole periods forward to just before the window
// when that keeps its occurrences; else (a rule that can never match, one
// that steps by the second, minute or hour with parts libical searches
// through, or one that would still take more than `desktopExpansionSteps`)
// a copy whose rules the app has stepped itself (recurrence_guard.h; a rule
// in another calendar than the Gregorian one always is), as
// RDATEs within the window, so that EXDATEs and moved occurrences still
// apply; a rule that never matches adds none (the event shows at DTSTART).
// A timed series with a date EXDATE is always a copy the app expands (its
// rules stepped, its RDATEs as they are): libecal would leave out only one
// time of that day, where libical and the calendar folder leave out the day.
// A new reference the caller releases. Worker thread; takes the libical
// lock for bounded work (callers hold none).
ICalComponent* guardedDesktopSeries(ICalComponent* series, std::time_t windowStart, std::time_t windowEnd);

// A guarded series cut into copies of at most `perPiece` RDATEs each (the
// rest of the series whole in each): libecal clones the whole series for
// every occurrence it hands on, so a thousand RDATEs in one copy cost a
// million property copies. Moved occurrences come with every part, so the
// caller drops an occurrence it already has. New references the caller
// releases; the series alone when it has few RDATEs. Takes the libical
// lock (callers hold none).
std::vector<ICalComponent*> desktopSeriesPieces(ICalComponent* series, std::size_t perPiece);
inline constexpr std::size_t desktopRdatesPerPiece = 50;

// The steps one series' expansion may take: libecal converts each step's
// time between zones, about half a millisecond each.
inline constexpr long long desktopExpansionSteps = 2000;
// The most occurrences of one rule the app's stepping hands on.
inline constexpr std::size_t desktopSteppedOccurrences = 4000;

}  // namespace perchlight
