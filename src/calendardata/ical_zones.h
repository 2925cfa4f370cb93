#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "calendardata/ical_component.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/libical_lock.h"
#include "core/date.h"

namespace perchlight {

struct SharedZone;

// The zones of one parsed iCalendar file, resolved once for the whole
// process: a VTIMEZONE block is looked up by its text, so every file that
// carries the same block shares one set of rules, worked out only for the
// years asked for; a block that agrees with the built-in zone of its TZID
// uses the built-in zone. libical's own conversion would expand every
// file's block again from its first onset. One instance belongs to the thread
// that parsed its file; the shared zones guard themselves. A zone only
// libical knows (a TZID such as "posixrules" or "right/Europe/Berlin" that it
// reads from the system's zone files) is one libical keeps for the whole
// process: it is read under the libical lock, taken by this instance for
// each use unless it was made by a thread that already holds it. Resolving a
// zone, and reading a time with its zone, reach libical's process-wide zone
// list: both run under the libical lock (libical_lock.h).
class IcalZones {
public:
    // `text` is the file the component was parsed from; it must outlive
    // this. The caller holds no libical lock.
    IcalZones(icalcomponent* root, std::string_view text);
    // For a caller that holds the libical lock while it uses this instance.
    IcalZones(icalcomponent* root, std::string_view text, const LibicalLocked& held);
    ~IcalZones();
    IcalZones(const IcalZones&) = delete;
    IcalZones& operator=(const IcalZones&) = delete;

    // The instant of a time with a zone (`t.zone` set, not a date).
    Date instant(const icaltimetype& t);
    // The time `zone`'s clock shows at the instant.
    icaltimetype wallTime(Date instant, icaltimezone* zone);
    // The property's time with the zone its TZID names, as libical finds
    // it (icalproperty_get_datetime_with_component): the file's block, else
    // a built-in zone.
    icaltimetype timeOf(icalproperty* property, icalcomponent* component);
    // The zone a TZID names for a time of `calendar` (icalZoneNamed).
    icaltimezone* zoneNamed(icalcomponent* calendar, const char* tzid);

private:
    const SharedZone& zoneOf(icaltimezone* zone);
    const SharedZone& resolve(icaltimezone* zone, const LibicalLocked& held);
    std::string_view blockOf(icalcomponent* vtimezone);

    icalcomponent* root_;
    std::string_view text_;
    const LibicalLocked* held_ = nullptr;
    std::map<icaltimezone*, std::shared_ptr<const SharedZone>> resolved_;
    std::optional<std::vector<std::string_view>> blocks_;
};

// Parses a file with each of its VTIMEZONE blocks cut down to the TZID:
// libical would otherwise parse the same block again in every file that
// carries it, while IcalZones reads a block's rules from the text as written,
// once per distinct block. A file whose blocks the parser sees differently
// from the scan is parsed as written. `text` is what IcalZones is given.
// With a `reader`, the lines it never reads are cut too (ical_unread_lines.h).
IcalComponent parseIcalSharingZones(const std::string& text, std::optional<IcalReader> reader = std::nullopt);

// The zone IcalZones gives the times of a file that carries this VTIMEZONE
// block (its TZID's value, the block's lines as written from BEGIN to the
// line ending of END): the same shared zone, for a reader that does not
// parse the file. None when IcalZones would leave the block to libical.
std::shared_ptr<const SharedZone> sharedZoneOfBlock(const std::string& tzid, std::string_view block);
// The instant the zone's clock reads the wall time (seconds since 1970 on
// it). The caller holds no libical lock.
Date instantInSharedZone(const SharedZone& zone, long long wallSeconds);

// The zone a TZID names for a time of `calendar` (none for a bare
// component): the calendar's own block of that TZID, else libical's
// built-in zone of that name, as libical's time getters find it (one the
// system's zone folder has, also when zone.tab lacks it), for a TZID libical
// may look up (ical_zone_names.h); none when neither is known.
icaltimezone* icalZoneNamed(const LibicalLocked& held, icalcomponent* calendar, const char* tzid);

// How many distinct zone blocks the process has resolved; and forgetting
// them, so that a measurement can start cold.
std::size_t sharedZoneCount();
void forgetSharedZones();

}  // namespace perchlight
