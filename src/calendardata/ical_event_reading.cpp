#include "calendardata/ical_event_reading.h"

namespace perchlight {

bool eventOccurrenceMeets(Date start, Date end, const DateInterval& interval) {
    if (!(start.sinceReference < interval.end.sinceReference)) return false;
    if (end.sinceReference > interval.start.sinceReference) return true;
    // An instant event counts where it happens.
    return end.sinceReference == start.sinceReference && start.sinceReference >= interval.start.sinceReference;
}

}  // namespace perchlight
