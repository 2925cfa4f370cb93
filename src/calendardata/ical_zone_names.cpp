#include "calendardata/ical_zone_names.h"

#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace perchlight {

namespace {

// libical's own TZID prefixes, each with the number of its parts that
// libical skips before it reads the rest as a zone's path.
struct LibicalTzidPrefix {
    std::string_view text;
    int parts;
};
constexpr LibicalTzidPrefix libicalTzidPrefixes[] = {
    {"/freeassociation.sourceforge.net/Tzfile/", 3},
    {"/freeassociation.sourceforge.net/", 2},
    {"/citadel.org/", 3},
};

// A path of plain parts: none empty, "." or "..", no control character.
bool isPlainRelativePath(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size()) {
            const auto c = static_cast<unsigned char>(path[i]);
            if (c < 0x20 || c == 0x7f) return false;
            if (c != '/') continue;
        }
        const std::string_view part = path.substr(start, i - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = i + 1;
    }
    return true;
}

// Distinct TZIDs whose answer is kept; a folder of more made-up names is
// checked again for each file past it.
constexpr std::size_t tzidAnswersKept = 4096;

bool zoneFileMayBeRead(const std::string& name) {
    const char* folder = icaltzutil_get_zone_directory();
    if (!folder) return false;
    struct stat found {};
    // Nothing there: libical's open fails and it finds no zone.
    if (stat((std::string(folder) + '/' + name).c_str(), &found) != 0) return true;
    return S_ISREG(found.st_mode);
}

void dropUnsafeTzidsOf(const LibicalLocked& held, icalcomponent* calendar, icalcomponent* component) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (!tzid || (calendar && icalcomponent_get_timezone(calendar, tzid))) continue;
        if (!libicalMayLookUpTzid(held, tzid)) icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
    }
}

}  // namespace

std::optional<std::string_view> zoneFileNameOfTzid(std::string_view tzid) {
    std::string_view rest = tzid;
    if (!rest.empty() && rest.front() == '/') {
        const LibicalTzidPrefix* prefix = nullptr;
        for (const LibicalTzidPrefix& known : libicalTzidPrefixes)
            if (rest.starts_with(known.text)) {
                prefix = &known;
                break;
            }
        if (!prefix) return std::nullopt;
        // Past the prefix's parts, the first of them the empty one before the leading slash.
        for (int skipped = 0; skipped < prefix->parts; ++skipped) {
            const std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos) return std::nullopt;
            rest.remove_prefix(slash + 1);
        }
    }
    if (!isPlainRelativePath(rest)) return std::nullopt;
    return rest;
}

bool libicalMayLookUpTzid(const LibicalLocked&, const char* tzid) {
    if (!tzid || !*tzid) return false;
    const std::string_view name(tzid);
    // libical's own names, never a file.
    if (name == "UTC" || name == "GMT") return true;
    const auto file = zoneFileNameOfTzid(name);
    if (!file) return false;
    // Read and written under the libical lock, whose proof the caller holds.
    static std::unordered_map<std::string, bool> answers;
    if (const auto found = answers.find(std::string(name)); found != answers.end()) return found->second;
    const bool may = zoneFileMayBeRead(std::string(*file));
    if (answers.size() < tzidAnswersKept) answers.emplace(std::string(name), may);
    return may;
}

void dropUnsafeTzids(const LibicalLocked& held, icalcomponent* root) {
    if (!root) return;
    icalcomponent* calendar = icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT ? root : nullptr;
    // Every component but the zone blocks, however deep a file nests them.
    std::vector<icalcomponent*> pending{root};
    while (!pending.empty()) {
        icalcomponent* component = pending.back();
        pending.pop_back();
        if (icalcomponent_isa(component) == ICAL_VTIMEZONE_COMPONENT) continue;
        dropUnsafeTzidsOf(held, calendar, component);
        for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            pending.push_back(c);
    }
}

}  // namespace perchlight
