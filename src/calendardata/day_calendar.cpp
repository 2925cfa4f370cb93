#include "calendardata/day_calendar.h"
#include "calendardata/zone_file.h"
#include "core/icu_strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <unordered_map>

#include <unicode/basictz.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/putil.h>
#include <unicode/unistr.h>

namespace perchlight {

struct DayCalendar::Zone {
    std::unique_ptr<icu::TimeZone> rules;
};

namespace {

constexpr double secondsPerDay = 86400.0;
// Beyond this many days from 1970 the year no longer fits the keys' format
// and ICU's dates lose their meaning; such instants have no day.
constexpr double farthestDay = 1.0e9;

}  // namespace

// H. Hinnant's algorithms.
CivilDay civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return CivilDay{y, static_cast<int>(m), static_cast<int>(d)};
}

long long daysFromCivil(CivilDay day) {
    const long long y = day.year - (day.month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long m = day.month;
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day.day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

namespace {

std::shared_ptr<const DayCalendar::Zone> makeZone(icu::TimeZone* rules) {
    auto zone = std::make_shared<DayCalendar::Zone>();
    zone->rules.reset(rules != nullptr ? rules : icu::TimeZone::getGMT()->clone());
    return zone;
}

std::shared_ptr<const DayCalendar::Zone> builtZone(std::string_view id) {
    return makeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
}

// Zones by the id asked for, built once: ICU builds a zone from its data
// under a lock of its own, on which readers on several threads would queue
// for every file they read. A zone is never changed once built, so every
// thread may use the one kept. Ids come from the user's files too: past
// `zonesKept` of them, a zone is built for its caller alone.
constexpr std::size_t zonesKept = 512;

struct ZonesByID {
    // Shared by lookups: every file a read's threads parse asks for a zone.
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const DayCalendar::Zone>> zones;
};

ZonesByID& zonesByID() {
    static ZonesByID kept;
    return kept;
}

std::shared_ptr<const DayCalendar::Zone> zoneNamed(std::string_view id) {
    ZonesByID& kept = zonesByID();
    const std::string key(id);
    {
        std::shared_lock lock(kept.mutex);
        if (const auto found = kept.zones.find(key); found != kept.zones.end()) return found->second;
    }
    // Built outside the lock: a zone nobody else asked for waits for no one.
    auto zone = builtZone(id);
    std::lock_guard lock(kept.mutex);
    if (kept.zones.size() >= zonesKept) return zone;
    return kept.zones.emplace(key, std::move(zone)).first->second;
}

bool isKnownZone(std::string_view id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
    return zone != nullptr && *zone != icu::TimeZone::getUnknown();
}

// The zone a `TZ` value names, if it names one the zone rules know: a zone
// id, or a zone file (absolute, or under the zone folder as the C library
// reads a relative name), known by its link's name or its bytes as the host
// zone is. A POSIX rule ("CET-1CEST") is left to ICU's host zone detection.
std::optional<std::string> zoneFromTZ(std::string_view id, const std::filesystem::path& folder) {
    if (!id.empty() && id.front() == ':') id.remove_prefix(1);
    if (id.empty()) return "UTC";
    if (id.front() != '/' && isKnownZone(id)) return std::string(id);
    const std::filesystem::path file = id.front() == '/' ? std::filesystem::path(id) : folder / id;
    return zoneIdOfFile(file, folder);
}

std::optional<std::string> zoneFromEnvironment() {
    const char* value = std::getenv("TZ");
    if (value == nullptr) return std::nullopt;
    return zoneFromTZ(value, zoneinfoFolder());
}

std::string hostZoneId() {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    return host != nullptr ? utf8(host->getID(id)) : "UTC";
}

struct ZoneInForce {
    std::mutex mutex;
    std::string id;
    std::shared_ptr<const DayCalendar::Zone> zone;
    // When `id` was last read, and what TZ said then (none: unset).
    std::chrono::steady_clock::time_point readAt;
    std::optional<std::string> readWithTZ;
};

std::optional<std::string> currentTZ() {
    const char* value = std::getenv("TZ");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

ZoneInForce& zoneInForce() {
    static ZoneInForce shared;
    return shared;
}

// Offset in milliseconds for a wall time given as milliseconds since 1970 in
// local time: before a change when the wall time is skipped or repeated, so a
// skipped midnight moves to the first instant after the gap and a repeated
// one is its first occurrence.
double offsetForLocal(const icu::TimeZone& rules, double localMilliseconds) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&rules)) {
        basic->getOffsetFromLocal(localMilliseconds, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    } else {
        rules.getOffset(localMilliseconds, true, raw, dst, status);
    }
    return U_SUCCESS(status) ? static_cast<double>(raw) + dst : 0.0;
}

Date instantOfLocal(const icu::TimeZone& rules, double localSeconds) {
    const double localMilliseconds = localSeconds * 1000.0;
    return Date::fromUnix((localMilliseconds - offsetForLocal(rules, localMilliseconds)) / 1000.0);
}

}  // namespace

CivilDay addingDays(CivilDay day, long long days) { return civilFromDays(daysFromCivil(day) + days); }

long long daysBetween(CivilDay from, CivilDay to) { return daysFromCivil(to) - daysFromCivil(from); }

DayCalendar DayCalendar::system() { return DayCalendar(nullptr); }

DayCalendar DayCalendar::inZone(std::string_view id) { return DayCalendar(zoneNamed(id)); }

DayCalendar DayCalendar::utc() { return DayCalendar(makeZone(icu::TimeZone::getGMT()->clone())); }

DayCalendar DayCalendar::fixedOffset(long long seconds) {
    char id[32];
    const long long magnitude = seconds < 0 ? -seconds : seconds;
    std::snprintf(id, sizeof id, "GMT%c%02lld:%02lld", seconds < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
    return DayCalendar(makeZone(new icu::SimpleTimeZone(static_cast<int32_t>(seconds * 1000), id)));
}

std::shared_ptr<const DayCalendar::Zone> DayCalendar::zone() const {
    if (zone_) return zone_;
    ZoneInForce& shared = zoneInForce();
    std::lock_guard lock(shared.mutex);
    if (!shared.zone) {
        shared.id = zoneIdInForce();
        shared.zone = zoneNamed(shared.id);
    }
    return shared.zone;
}

std::string DayCalendar::zoneId() const {
    icu::UnicodeString id;
    return utf8(zone()->rules->getID(id));
}

long long DayCalendar::utcOffsetSeconds(Date date) const {
    const double unix = date.unixSeconds();
    if (!std::isfinite(unix)) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    zone()->rules->getOffset(unix * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) ? (static_cast<long long>(raw) + dst) / 1000 : 0;
}

CivilDay DayCalendar::civilDay(Date date) const {
    const double local = date.unixSeconds() + static_cast<double>(utcOffsetSeconds(date));
    if (!std::isfinite(local)) return CivilDay{};
    const double days = std::floor(local / secondsPerDay);
    if (std::fabs(days) > farthestDay) return CivilDay{};
    return civilFromDays(static_cast<long long>(days));
}

Date DayCalendar::startOfDay(CivilDay day) const { return instantOf(day, 0); }

Date DayCalendar::instantOf(CivilDay day, double secondsIntoDay) const {
    return instantOfLocal(*zone()->rules, static_cast<double>(daysFromCivil(day)) * secondsPerDay + secondsIntoDay);
}

double DayCalendar::secondsIntoDay(Date date) const {
    const double local = date.unixSeconds() + static_cast<double>(utcOffsetSeconds(date));
    if (!std::isfinite(local)) return 0;
    return local - std::floor(local / secondsPerDay) * secondsPerDay;
}

Date DayCalendar::endOfDay(Date date) const { return startOfDay(perchlight::addingDays(civilDay(date), 1)); }

Date DayCalendar::addingDays(Date date, long long days) const {
    const double unix = date.unixSeconds();
    if (!std::isfinite(unix)) return date;
    const double local = unix + static_cast<double>(utcOffsetSeconds(date));
    const double dayNumber = std::floor(local / secondsPerDay);
    const double timeOfDay = local - dayNumber * secondsPerDay;
    return instantOfLocal(*zone()->rules, (dayNumber + static_cast<double>(days)) * secondsPerDay + timeOfDay);
}

double DayCalendar::dayLength(CivilDay day) const {
    return startOfDay(perchlight::addingDays(day, 1)).since(startOfDay(day));
}

std::string dayKey(Date date, const DayCalendar& calendar) {
    const CivilDay day = calendar.civilDay(date);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", day.year, day.month, day.day);
    return text;
}

std::string zoneIdInForce() {
    if (auto fromEnvironment = zoneFromEnvironment()) return *fromEnvironment;
    return hostZoneId();
}

ZoneVariables ZoneVariables::ofProcess() {
    ZoneVariables variables;
    if (const char* value = std::getenv("TZ")) variables.tz = value;
    variables.zoneinfoFolder = perchlight::zoneinfoFolder();
    (void)u_getDataDirectory();
    UErrorCode status = U_ZERO_ERROR;
    (void)u_getTimeZoneFilesDirectory(&status);
    return variables;
}

std::optional<std::string> zoneIdInForceFrom(const ZoneVariables& variables) {
    if (variables.tz) return zoneFromTZ(*variables.tz, variables.zoneinfoFolder);
    return zoneIdOfFile("/etc/localtime", variables.zoneinfoFolder);
}

bool readZoneInForce(const ZoneVariables& variables) {
    const auto id = zoneIdInForceFrom(variables);
    if (!id) return false;
    auto zone = zoneNamed(*id);
    ZoneInForce& shared = zoneInForce();
    std::lock_guard lock(shared.mutex);
    if (shared.zone) return true;
    shared.id = *id;
    shared.zone = std::move(zone);
    shared.readAt = std::chrono::steady_clock::now();
    shared.readWithTZ = variables.tz;
    return true;
}

std::string canonicalZoneId(std::string_view id) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    icu::TimeZone::getCanonicalID(utf16(id), canonical, status);
    if (U_FAILURE(status) || canonical.isEmpty()) return std::string(id);
    return utf8(canonical);
}

bool isSameZone(std::string_view a, std::string_view b) { return a == b || canonicalZoneId(a) == canonicalZoneId(b); }

std::string refreshedZoneIdInForce(bool* changed) {
    ::tzset();
    std::string id = zoneIdInForce();
    auto zone = zoneNamed(id);
    icu::TimeZone::adoptDefault(zone->rules->clone());
    ZoneInForce& shared = zoneInForce();
    std::lock_guard lock(shared.mutex);
    if (changed) *changed = shared.zone != nullptr && shared.id != id;
    shared.id = id;
    shared.zone = std::move(zone);
    shared.readAt = std::chrono::steady_clock::now();
    shared.readWithTZ = currentTZ();
    return id;
}

std::string recentZoneIdInForce() {
    {
        ZoneInForce& shared = zoneInForce();
        std::lock_guard lock(shared.mutex);
        if (shared.zone != nullptr && shared.readWithTZ == currentTZ() &&
            std::chrono::steady_clock::now() - shared.readAt < std::chrono::seconds(1))
            return shared.id;
    }
    return refreshedZoneIdInForce();
}

bool refreshZoneInForce() {
    bool changed = false;
    refreshedZoneIdInForce(&changed);
    return changed;
}

}  // namespace perchlight
