#pragma once

#include <cstddef>
#include <vector>

#include <libical/ical.h>

#include "calendardata/recurrence_rule.h"
#include "core/cancellation.h"

namespace perchlight {

// Repeat rules stepped so that every rule ends: libical's iterator searches
// without end for a rule no day can satisfy (every minute on 30 February),
// and walks every second or minute from a DTSTART centuries back. A rule is
// first checked against every kind of year and refused when it can never
// match; SECONDLY, MINUTELY and HOURLY rules are stepped by the app itself
// (see `subDailyOccurrences`); the others go to libical, from a start moved
// whole periods forward to just before the window when the rule has no
// COUNT, and within a budget of the days, weeks, months or years libical
// passes. The rules are the caller's own values: no lock of ours is needed,
// and each call's work is bounded, so a caller that holds the libical lock
// holds it for a bounded time.

// The work one rule may cost one read: the periods libical walks, or the
// days and periods the app's own stepping visits.
inline constexpr std::size_t recurrenceWorkBudget = 250000;
// The steps libical may take for a rule in another calendar, each of which
// goes through ICU: in the astronomical calendars (Chinese, Dangi) and in
// the others.
inline constexpr std::size_t recurrenceAstronomicalCalendarBudget = 150;
inline constexpr std::size_t recurrenceOtherCalendarBudget = 20000;

// The rule's parts as the app reads them; `start` gives DTSTART's day.
RecurrenceRule recurrenceRuleOf(const icalrecurrencetype& rule, const icaltimetype& start);

// The name of a calendar (an RSCALE) that libical steps, upper-cased, as a
// string that lives as long as the process (a rule may point at it); none
// for a calendar it does not know.
const char* icalKnownCalendar(const char* rscale);

// Whether the rule names a calendar other than the Gregorian one (RSCALE).
bool icalRuleInOtherCalendar(const icalrecurrencetype& rule);

// Whether the rule can match at all. A rule in another calendar passes
// only where libical steps that calendar (through ICU) and its search is
// sure to end: its weekday and time parts are checked as a Gregorian
// rule's, and its months and month days only as far as libical's own
// search ends (yearly and monthly rules without BYSETPOS, nth weekdays,
// year days or week numbers); any other is refused.
bool icalRuleCanMatch(const icalrecurrencetype& rule, const icaltimetype& start);

// A start moved forward by whole intervals of the rule to before `from`,
// from which the rule (without a COUNT) yields the same occurrences from
// `from` on; `start` itself where no such move is sure to keep them (the
// months and years of another calendar are never moved).
icaltimetype recurrenceMovedStart(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& from);

struct GuardedOccurrences {
    // Wall times of `start`'s kind (a date stays a date), without a zone, in order.
    std::vector<icaltimetype> starts;
    // The rule can never match, libical cannot start it, it ran past its
    // budget or the read was cancelled: it yields no occurrences of its own
    // and the series is read as DTSTART (and its RDATEs) alone.
    bool refused = false;
};

// The occurrences of `rule` from `start` (wall times without a zone; the
// rule's UNTIL on the same clock) that fall in [from, to), at most `limit`.
// `start` itself comes only when the rule yields it.
GuardedOccurrences guardedRuleOccurrences(const icalrecurrencetype& rule, const icaltimetype& start,
                                          const icaltimetype& from, const icaltimetype& to, std::size_t limit,
                                          const CancellationToken& cancellation = {});

}  // namespace perchlight
