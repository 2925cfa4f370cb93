#include "calendardata/ical_zones.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_component.h"
#include "calendardata/ical_line_reader.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/ical_zone_names.h"
#include "calendardata/ical_zone_rules.h"

namespace perchlight {

// One zone as every file that names it shares it: the built-in zone of its
// TZID, else the block's own rules, else (a TZID only libical knows) libical's
// built-in zone, which libical itself keeps for the whole process.
struct SharedZone {
    std::optional<DayCalendar> builtin;
    std::shared_ptr<const ZoneRules> rules;
    icaltimezone* libical = nullptr;
};

namespace {

constexpr double secondsInADay = 86400;
// Distinct blocks kept; past it (a folder of thousands of made-up zones) a
// block's rules serve its own file alone.
constexpr std::size_t sharedLimit = 1024;

const CivilDay epochDay{1970, 1, 1};

double wallSecondsOf(const icaltimetype& t) { return static_cast<double>(icalWallSeconds(t)); }

icaltimetype wallTimeOf(double seconds) { return icalWallTime(static_cast<long long>(std::floor(seconds))); }

// Runs `read` with the proof of the libical lock: the caller's when it
// holds it, else the lock taken for this one read.
template <typename Read>
decltype(auto) underLibicalLock(const LibicalLocked* held, Read read) {
    if (held) return read(*held);
    const LibicalLock lock;
    return read(lock);
}

// libical's zone may be one it keeps for the whole process: read under the lock.
double libicalInstantOf(const SharedZone& zone, double wall, const LibicalLocked&) {
    return static_cast<double>(icaltime_as_timet_with_zone(wallTimeOf(wall), zone.libical));
}

double instantOf(const SharedZone& zone, double wall, const LibicalLocked* held) {
    if (zone.builtin) {
        const double days = std::floor(wall / secondsInADay);
        return zone.builtin->instantOf(addingDays(epochDay, static_cast<long long>(days)), wall - days * secondsInADay)
            .unixSeconds();
    }
    if (zone.rules) return zone.rules->instantOf(wall);
    return underLibicalLock(held, [&](const LibicalLocked& locked) { return libicalInstantOf(zone, wall, locked); });
}

long long libicalOffsetAt(const SharedZone& zone, double unixSeconds, const LibicalLocked&) {
    icaltimetype utc =
        icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(unixSeconds)), 0, icaltimezone_get_utc_timezone());
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone.libical, &utc, &daylight);
}

long long offsetAt(const SharedZone& zone, double unixSeconds, const LibicalLocked* held) {
    if (zone.builtin) return zone.builtin->utcOffsetSeconds(Date::fromUnix(unixSeconds));
    if (zone.rules) return zone.rules->offsetAt(unixSeconds);
    return underLibicalLock(held,
                            [&](const LibicalLocked& locked) { return libicalOffsetAt(zone, unixSeconds, locked); });
}

std::vector<ZoneRules::Observance> observancesOf(icalcomponent* vtimezone) {
    std::vector<ZoneRules::Observance> found;
    for (icalcomponent* c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
        icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        icalproperty* from = icalcomponent_get_first_property(c, ICAL_TZOFFSETFROM_PROPERTY);
        icalproperty* to = icalcomponent_get_first_property(c, ICAL_TZOFFSETTO_PROPERTY);
        if (!start || !from || !to) continue;
        const icaltimetype begins = icalproperty_get_dtstart(start);
        if (icaltime_is_null_time(begins) || !icaltime_is_valid_time(begins)) continue;
        ZoneRules::Observance o;
        o.start = static_cast<long long>(wallSecondsOf(begins));
        o.offsetFrom = icalproperty_get_tzoffsetfrom(from);
        o.offsetTo = icalproperty_get_tzoffsetto(to);
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (char* text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&rule))) {
                o.rules.emplace_back(text);
                std::free(text);
            }
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            const icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t))
                o.dates.push_back(static_cast<long long>(wallSecondsOf(t)));
        }
        found.push_back(std::move(o));
    }
    icalerror_clear_errno();
    return found;
}

// Whether an observance of the block repeats more often than once a year.
// No zone changes its clock more often; libical would work out every change
// of such a block from its first onset on (a minutely rule from 1970 takes
// minutes and gigabytes), so it never gets one.
bool repeatsMoreOftenThanYearly(icalcomponent* vtimezone) {
    for (icalcomponent* c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT))
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype_frequency frequency = icalproperty_get_rrule(p).freq;
            if (frequency != ICAL_YEARLY_RECURRENCE && frequency != ICAL_NO_RECURRENCE) return true;
        }
    icalerror_clear_errno();
    return false;
}

// Whether the block says what the built-in zone says over the years around
// `year`: the same offset at noon UTC of every day, and either side of each
// of the block's own changes.
bool agreesWith(const ZoneRules& rules, const DayCalendar& builtin, int year) {
    const auto same = [&](double at) { return rules.offsetAt(at) == builtin.utcOffsetSeconds(Date::fromUnix(at)); };
    const double first = static_cast<double>(daysBetween(epochDay, CivilDay{year - 1, 1, 1})) * secondsInADay;
    const double last = static_cast<double>(daysBetween(epochDay, CivilDay{year + 2, 1, 1})) * secondsInADay;
    double previous = rules.offsetAt(first);
    for (double day = first + secondsInADay / 2; day < last; day += secondsInADay) {
        if (!same(day)) return false;
        const double offset = static_cast<double>(rules.offsetAt(day));
        if (offset != previous) {
            // A change since yesterday's noon: find its second and look either side.
            double low = day - secondsInADay, high = day;
            while (high - low > 1) {
                const double middle = std::floor((low + high) / 2);
                (static_cast<double>(rules.offsetAt(middle)) == previous ? low : high) = middle;
            }
            if (!same(low) || !same(high)) return false;
            previous = offset;
        }
    }
    return true;
}

int currentYear() { return ZoneRules::yearOf(static_cast<double>(std::time(nullptr))); }

std::shared_ptr<const SharedZone> blockZone(icalcomponent* vtimezone, const char* tzid) {
    if (repeatsMoreOftenThanYearly(vtimezone)) {
        // Not a zone any clock keeps: its TZID's built-in zone where there is one, else UTC.
        auto standIn = std::make_shared<SharedZone>();
        DayCalendar named = DayCalendar::inZone(tzid ? tzid : "");
        standIn->builtin = named.isKnownZone() ? std::move(named) : DayCalendar::utc();
        return standIn;
    }
    auto rules = std::make_shared<const ZoneRules>(observancesOf(vtimezone));
    if (rules->isEmpty()) return nullptr;
    auto zone = std::make_shared<SharedZone>();
    if (tzid && *tzid) {
        DayCalendar builtin = DayCalendar::inZone(tzid);
        if (builtin.isKnownZone() && agreesWith(*rules, builtin, currentYear())) {
            zone->builtin = std::move(builtin);
            return zone;
        }
    }
    zone->rules = std::move(rules);
    return zone;
}

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const SharedZone>> zones;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

// Whether a line starts with `word` (in upper case), in any case.
bool startsLineWith(std::string_view line, std::string_view word) {
    if (line.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

// The VTIMEZONE blocks of a file as written, in order, each from its BEGIN
// line to the ending of its END line.
std::vector<std::string_view> rawBlocks(std::string_view text) {
    std::vector<std::string_view> blocks;
    constexpr std::size_t outside = std::string_view::npos;
    std::size_t begin = outside;
    for (std::size_t at = 0; at < text.size();) {
        const IcalPhysicalLine line = icalPhysicalLineAt(text, at);
        if (begin == outside && startsLineWith(line.content, "BEGIN:VTIMEZONE")) {
            begin = at;
        } else if (begin != outside && startsLineWith(line.content, "END:VTIMEZONE")) {
            blocks.push_back(text.substr(begin, line.end - begin));
            begin = outside;
        }
        at = line.end;
    }
    return blocks;
}

// The block's BEGIN and END lines as written around its first TZID line
// (with its folds): what libical needs to give a time of the block its zone.
std::optional<std::string> stubOf(std::string_view block) {
    IcalLineReader lines(block);
    if (!lines.next()) return std::nullopt;
    const IcalPhysicalLine beginLine = lines.first();
    std::string_view tzid;
    std::size_t endLine = 0;  // the block's last line, its END line
    while (lines.next()) {
        const std::string_view content = lines.first().content;
        if (tzid.empty() && startsLineWith(content, "TZID") && content.size() > 4 &&
            (content[4] == ':' || content[4] == ';')) {
            if (!lines.isEnded()) return std::nullopt;
            tzid = block.substr(lines.begin(), lines.end() - lines.begin());
        }
        endLine = lines.begin();
    }
    if (tzid.empty() || !beginLine.isEnded() || endLine < beginLine.end) return std::nullopt;
    std::string stub(block.substr(0, beginLine.end));
    stub.append(tzid);
    stub.append(block.substr(endLine));
    return stub;
}

std::size_t vtimezoneCount(icalcomponent* root) {
    std::size_t count = 0;
    if (root && icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
            ++count;
    return count;
}

// The zone of a block from its text alone, for a file whose copy of the
// block was cut down before parsing.
std::shared_ptr<const SharedZone> zoneOfBlockText(std::string_view block, const char* tzid, const LibicalLocked* held) {
    IcalComponent parsed =
        underLibicalLock(held, [&](const LibicalLocked& locked) { return parseIcal(std::string(block), locked); });
    icalcomponent* vtimezone = firstIcalOf(parsed.get(), ICAL_VTIMEZONE_COMPONENT);
    if (!vtimezone) return nullptr;
    return blockZone(vtimezone, tzid);
}

// The shared zone of a block keyed by its TZID and its text as written,
// worked out from that text the first time; none when the block has no rules
// it can be read by. Past the registry's limit it serves its caller alone.
std::shared_ptr<const SharedZone> sharedZoneOfBlockText(const std::string& tzid, std::string_view block,
                                                        const LibicalLocked* held) {
    std::string key = tzid + '\n';
    key.append(block);
    Registry& shelf = registry();
    {
        std::lock_guard guard(shelf.mutex);
        if (const auto found = shelf.zones.find(key); found != shelf.zones.end()) return found->second;
    }
    std::shared_ptr<const SharedZone> shared = zoneOfBlockText(block, tzid.c_str(), held);
    if (!shared) return nullptr;
    std::lock_guard guard(shelf.mutex);
    if (shelf.zones.size() < sharedLimit) shared = shelf.zones.emplace(std::move(key), shared).first->second;
    return shared;
}

}  // namespace

namespace {

// The file as parsed: without the lines its reader never reads, when that is sure.
IcalComponent parseIcalFor(const std::string& text, std::optional<IcalReader> reader) {
    if (reader && icalShortcuts())
        if (const auto cut = icalWithoutUnreadLines(text, *reader)) return parseIcal(*cut);
    return parseIcal(text);
}

}  // namespace

IcalComponent parseIcalSharingZones(const std::string& text, std::optional<IcalReader> reader) {
    const std::vector<std::string_view> blocks = rawBlocks(text);
    if (blocks.empty()) return parseIcalFor(text, reader);
    std::string cut;
    cut.reserve(text.size());
    std::size_t copied = 0;
    for (const std::string_view block : blocks) {
        const auto stub = stubOf(block);
        if (!stub) continue;
        const auto begin = static_cast<std::size_t>(block.data() - text.data());
        cut.append(text, copied, begin - copied);
        cut.append(*stub);
        copied = begin + block.size();
    }
    if (copied == 0) return parseIcalFor(text, reader);
    cut.append(text, copied, std::string::npos);
    IcalComponent root = parseIcalFor(cut, reader);
    // Blocks the parser saw differently from the scan cannot be told apart
    // by their text: the file is read as written.
    if (vtimezoneCount(root.get()) != blocks.size()) return parseIcal(text);
    return root;
}

IcalZones::IcalZones(icalcomponent* root, std::string_view text) : root_(root), text_(text) {}
IcalZones::IcalZones(icalcomponent* root, std::string_view text, const LibicalLocked& held)
    : root_(root), text_(text), held_(&held) {}
IcalZones::~IcalZones() = default;

std::string_view IcalZones::blockOf(icalcomponent* vtimezone) {
    if (!root_ || icalcomponent_isa(root_) != ICAL_VCALENDAR_COMPONENT) return {};
    if (!blocks_) blocks_ = rawBlocks(text_);
    std::optional<std::size_t> index;
    std::size_t count = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(root_, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(root_, ICAL_VTIMEZONE_COMPONENT), ++count)
        if (c == vtimezone) index = count;
    // Blocks the parser saw differently from the scan are keyed by their parse.
    if (!index || count != blocks_->size()) return {};
    return (*blocks_)[*index];
}

const SharedZone& IcalZones::zoneOf(icaltimezone* zone) {
    if (const auto found = resolved_.find(zone); found != resolved_.end()) return *found->second;
    // The zone may be one of libical's built-in ones, whose list any lookup
    // may grow and whose component loads on first use.
    return underLibicalLock(held_,
                            [&](const LibicalLocked& locked) -> const SharedZone& { return resolve(zone, locked); });
}

const SharedZone& IcalZones::resolve(icaltimezone* zone, const LibicalLocked& locked) {
    const char* tzid = icaltimezone_get_tzid(zone);
    const bool ownBlock = root_ && tzid && icalcomponent_get_timezone(root_, tzid) == zone;
    const char* location = ownBlock ? nullptr : icaltimezone_get_location(zone);
    const bool builtin = !ownBlock && ((location && icaltimezone_get_builtin_timezone(location) == zone) ||
                                       (tzid && icaltimezone_get_builtin_timezone_from_tzid(tzid) == zone));
    icalcomponent* vtimezone = builtin ? nullptr : icaltimezone_get_component(zone);
    icalerror_clear_errno();
    const auto own = [&]() -> const SharedZone& {
        // Neither shared nor usable as a block: libical reads it for this file.
        auto alone = std::make_shared<SharedZone>();
        alone->libical = zone;
        return *resolved_.emplace(zone, std::move(alone)).first->second;
    };
    if (!builtin && !vtimezone) return own();

    const std::string_view block = builtin ? std::string_view() : blockOf(vtimezone);
    if (!block.empty()) {
        // The file's own copy may be cut down to its TZID: the block is
        // read from the text as written, once for the whole process.
        auto shared = sharedZoneOfBlockText(tzid ? tzid : "", block, &locked);
        if (!shared) return own();
        return *resolved_.emplace(zone, std::move(shared)).first->second;
    }
    std::string key;
    if (builtin) {
        key = std::string("\nbuilt-in\n") + (location ? location : tzid);
    } else {
        key = std::string(tzid ? tzid : "") + '\n';
        if (char* text = icalcomponent_as_ical_string_r(vtimezone)) {
            key.append(text);
            std::free(text);
        }
    }
    Registry& shelf = registry();
    std::shared_ptr<const SharedZone> shared;
    {
        std::lock_guard guard(shelf.mutex);
        if (const auto found = shelf.zones.find(key); found != shelf.zones.end()) shared = found->second;
    }
    if (!shared) {
        if (builtin) {
            auto made = std::make_shared<SharedZone>();
            DayCalendar calendar = DayCalendar::inZone(location ? location : tzid);
            if (calendar.isKnownZone()) made->builtin = std::move(calendar);
            else made->libical = zone;  // libical keeps its built-in zones for the whole process
            shared = std::move(made);
        } else {
            shared = blockZone(vtimezone, tzid);
            if (!shared) return own();
        }
        std::lock_guard guard(shelf.mutex);
        if (shelf.zones.size() < sharedLimit) shared = shelf.zones.emplace(key, shared).first->second;
    }
    return *resolved_.emplace(zone, std::move(shared)).first->second;
}

Date IcalZones::instant(const icaltimetype& t) {
    const double wall = wallSecondsOf(t);
    if (!t.zone || t.zone == icaltimezone_get_utc_timezone()) return Date::fromUnix(wall);
    return Date::fromUnix(instantOf(zoneOf(const_cast<icaltimezone*>(t.zone)), wall, held_));
}

icaltimetype IcalZones::wallTime(Date instant, icaltimezone* zone) {
    const double at = instant.unixSeconds();
    if (!zone || zone == icaltimezone_get_utc_timezone()) return wallTimeOf(at);
    return wallTimeOf(at + static_cast<double>(offsetAt(zoneOf(zone), at, held_)));
}

icaltimetype IcalZones::timeOf(icalproperty* property, icalcomponent* component) {
    return underLibicalLock(held_, [&](const LibicalLocked&) {
        const icaltimetype time = icalproperty_get_datetime_with_component(property, component);
        icalerror_clear_errno();
        return time;
    });
}

icaltimezone* IcalZones::zoneNamed(icalcomponent* calendar, const char* tzid) {
    // The file's own block is its file's alone: found without waiting on a parse elsewhere.
    if (tzid && *tzid && calendar && icalcomponent_isa(calendar) == ICAL_VCALENDAR_COMPONENT)
        if (icaltimezone* own = icalcomponent_get_timezone(calendar, tzid)) return own;
    return underLibicalLock(held_, [&](const LibicalLocked& locked) { return icalZoneNamed(locked, calendar, tzid); });
}

icaltimezone* icalZoneNamed(const LibicalLocked& held, icalcomponent* calendar, const char* tzid) {
    if (!tzid || !*tzid) return nullptr;
    icaltimezone* zone = calendar && icalcomponent_isa(calendar) == ICAL_VCALENDAR_COMPONENT
                             ? icalcomponent_get_timezone(calendar, tzid)
                             : nullptr;
    // As icalproperty_get_datetime_with_component looks it up, for a name
    // libical may look up as a file of the zone folder.
    if (!zone && libicalMayLookUpTzid(held, tzid)) {
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
        if (!zone) zone = icaltimezone_get_builtin_timezone(tzid);
    }
    icalerror_clear_errno();
    return zone;
}

std::shared_ptr<const SharedZone> sharedZoneOfBlock(const std::string& tzid, std::string_view block) {
    return sharedZoneOfBlockText(tzid, block, nullptr);
}

Date instantInSharedZone(const SharedZone& zone, long long wallSeconds) {
    return Date::fromUnix(instantOf(zone, static_cast<double>(wallSeconds), nullptr));
}

std::size_t sharedZoneCount() {
    std::lock_guard guard(registry().mutex);
    return registry().zones.size();
}

void forgetSharedZones() {
    std::lock_guard guard(registry().mutex);
    registry().zones.clear();
}

}  // namespace perchlight
