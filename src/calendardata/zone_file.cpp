/*
 * Finds a zone's name first from the path and then from the bytes. zoneIdOfFile tests the path,
 * follows one link and tests again, until a path names a known zone or is no link; only then is
 * the file read and compared with the files of the zone folder. Either way a name counts only if
 * DayCalendar knows it. The search by bytes can match several names, so it ends by choosing one.
 */
#include "calendardata/zone_file.h"
#include "calendardata/day_calendar.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace perchlight {

namespace fs = std::filesystem;

namespace {

// Zone files are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t largestZoneFileBytes = 1 << 20;
// Every tzdata release holds fewer than 2,000 entries; the walk stops long after.
constexpr int mostZoneFolderEntries = 20000;
// Ends a loop of links: the path and 40 targets are tested by name before the search turns to the
// bytes, where a loop gives none because it has no file size.
constexpr int mostLinkHops = 40;

// "Europe/Berlin" from ".../zoneinfo/Europe/Berlin" (also under posix/ or
// right/, which hold the same zones), if the zone rules know it.
std::optional<std::string> zoneIdFromZoneinfoPath(const fs::path& path) {
    // Normalizing folds the `..` that a relative link leaves behind:
    // /etc/../usr/share/zoneinfo/Europe/Berlin becomes /usr/share/zoneinfo/Europe/Berlin.
    const std::string text = path.lexically_normal().generic_string();
    const std::string_view folder = "zoneinfo/";
    const auto at = text.rfind(folder);
    if (at == std::string::npos) return std::nullopt;
    std::string_view id = std::string_view(text).substr(at + folder.size());
    for (const std::string_view variant : {"posix/", "right/"}) {
        if (id.substr(0, variant.size()) == variant) id.remove_prefix(variant.size());
    }
    if (id.empty() || !DayCalendar::inZone(id).isKnownZone()) return std::nullopt;
    return std::string(id);
}

// All of the file or none: the size is checked before memory is set aside for it, and a read that
// comes up short, as when the file shrank meanwhile, gives none.
std::optional<std::string> zoneFileBytes(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size > largestZoneFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

std::optional<std::string> zoneIdByContents(const std::string& bytes, const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return std::nullopt;
    std::vector<std::string> matches;
    int entries = 0;
    for (const fs::recursive_directory_iterator end; walk != end && entries < mostZoneFolderEntries;
         walk.increment(error), ++entries) {
        if (error) break;
        const fs::directory_entry& entry = *walk;
        const std::string name = entry.path().filename().string();
        // Only directly under the zone folder, at depth 0: these two repeat the zones, and a match
        // inside them would carry a name such as posix/Europe/Berlin.
        if (entry.is_directory(error) && walk.depth() == 0 && (name == "posix" || name == "right")) {
            walk.disable_recursion_pending();
            continue;
        }
        // A link names a file the walk also meets under its own name.
        if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
        if (entry.file_size(error) != bytes.size() || error) continue;
        const auto candidate = zoneFileBytes(entry.path());
        if (!candidate || *candidate != bytes) continue;
        const std::string id = entry.path().lexically_relative(folder).generic_string();
        if (DayCalendar::inZone(id).isKnownZone()) matches.push_back(id);
    }
    if (matches.empty()) return std::nullopt;
    // The walk's order is unspecified, so sorting keeps the choice from depending on it.
    std::sort(matches.begin(), matches.end());
    // Copies of one zone under old and new names: the zone rules' own name first.
    const auto canonical =
        std::find_if(matches.begin(), matches.end(), [](const std::string& id) { return canonicalZoneId(id) == id; });
    return canonical != matches.end() ? *canonical : matches.front();
}

}  // namespace

std::optional<std::string> zoneIdOfFile(const fs::path& file, const fs::path& folder) {
    fs::path at = file;
    for (int hop = 0; hop <= mostLinkHops; ++hop) {
        // The name is tested before the link is followed, so the first known name on the way wins
        // even if that file links on to another name.
        if (auto id = zoneIdFromZoneinfoPath(at)) return id;
        std::error_code error;
        if (!fs::is_symlink(at, error)) break;
        const fs::path target = fs::read_symlink(at, error);
        if (error) return std::nullopt;
        // A relative target counts from the link's own folder, not from the process's working
        // folder.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    const auto bytes = zoneFileBytes(at);
    if (!bytes) return std::nullopt;
    return zoneIdByContents(*bytes, folder);
}

fs::path zoneinfoFolder() {
    const char* folder = std::getenv("TZDIR");
    // An empty TZDIR counts as unset.
    if (folder != nullptr && *folder != '\0') return folder;
    return "/usr/share/zoneinfo";
}

}  // namespace perchlight
