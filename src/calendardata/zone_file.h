#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Which IANA zone a compiled zone file holds, for `TZ=:/path` and copies of
// /etc/localtime: the name its link (or any link on the way) gives under a
// `zoneinfo/` folder, else the zone in `zoneinfoFolder` whose file has the
// same bytes. Pure file reads, any thread; a missing, unreadable or unknown
// file gives none. The folder walk is bounded by its entries and reads only
// files of the same size.
namespace perchlight {

std::optional<std::string> zoneIdOfFile(const std::filesystem::path& file, const std::filesystem::path& zoneinfoFolder);

// Where the C library looks for zone files: `TZDIR`, else /usr/share/zoneinfo.
std::filesystem::path zoneinfoFolder();

}  // namespace perchlight
