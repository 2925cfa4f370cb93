/*
 * Finds local Kestrix sockets and the kestrix program by probing the file system. Discovery turns
 * the environment and the home folder into an ordered list of configuration folders, expands those
 * into candidate socket paths and keeps the ones that exist. The program search likewise builds
 * its folder list first and probes it second. The steps take their inputs as arguments, with thin
 * wrappers that fill in the real home folder or PATH. Nothing is cached, so a new call sees the
 * disk as it is then.
 */
#include "agents/kestrix_endpoint.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace perchlight {

namespace fs = std::filesystem;

namespace {

// The path without its last component: "/a/b/" and "/a/b" both give "/a".
std::string parentFolder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    // A bare file name has no folder part; the empty result is dropped later by the absolute-path
    // filter in discover.
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// stat follows symbolic links, so a dangling link counts as absent. A file of any type counts as
// present, socket or not.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Entry names of `folder`, hidden ones skipped, sorted by code point (byte
// order of UTF-8 is code point order).
std::vector<std::string> sessionNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A missing or unreadable folder just means no named sessions; the error_code overload reports
    // it here instead of throwing.
    if (error) return names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        names.push_back(name);
    }
    // The file system lists entries in no fixed order, so without this the display order could
    // change between calls.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

std::string userHomeFolder() {
    if (const char* home = ::getenv("HOME"); home && home[0] == '/') return home;
    struct passwd entry {};
    struct passwd* result = nullptr;
    // getpwuid_r keeps the strings of the entry in this buffer, so pw_dir must be copied out
    // before the function ends; returning a std::string does that.
    std::vector<char> buffer(16384);
    // A return of 0 with a null result means that no entry matched, so both are checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string KestrixEndpoint::defaultPath() { return defaultPath(userHomeFolder()); }

std::string KestrixEndpoint::defaultPath(const std::string& home) {
    return joined(home, ".config/kestrix/kestrix.sock");
}

std::vector<KestrixEndpoint> KestrixEndpoint::discover(const Environment& environment) {
    return discover(environment, userHomeFolder());
}

std::vector<KestrixEndpoint> KestrixEndpoint::discover(const Environment& environment, const std::string& home) {
    std::vector<std::string> folders;
    // The variable is taken as the path of a file, so "/x/config" adds the folder "/x".
    if (const auto config = environment.find("KESTRIX_CONFIG_PATH"); config != environment.end())
        folders.push_back(parentFolder(config->second));
    folders.push_back(joined(home, ".config/kestrix"));
    if (const auto xdg = environment.find("XDG_CONFIG_HOME"); xdg != environment.end())
        folders.push_back(joined(xdg->second, "kestrix"));

    // A relative folder would make the socket depend on the working folder.
    std::erase_if(folders, [](const std::string& folder) { return !isAbsolute(folder); });

    std::vector<KestrixEndpoint> candidates;
    if (const auto current = environment.find("KESTRIX_SOCKET_PATH");
        current != environment.end() && isAbsolute(current->second))
        candidates.push_back({current->second, "Current session"});
    for (const auto& folder : folders) {
        candidates.push_back({joined(folder, "kestrix.sock"), "Default"});
        const std::string sessions = joined(folder, "sessions");
        for (const auto& name : sessionNames(sessions))
            candidates.push_back({joined(joined(sessions, name), "kestrix.sock"), name});
    }

    std::vector<KestrixEndpoint> found;
    std::vector<std::string> seen;
    for (auto& candidate : candidates) {
        // Duplicates are judged by path text and the first one wins: when KESTRIX_SOCKET_PATH is
        // also the default socket, it is listed once, as "Current session".
        if (std::find(seen.begin(), seen.end(), candidate.path) != seen.end()) continue;
        seen.push_back(candidate.path);
        if (exists(candidate.path)) found.push_back(std::move(candidate));
    }
    return found;
}

std::vector<std::string> KestrixEndpoint::executableFolders(const std::string& home,
                                                            const std::optional<std::string>& pathVariable) {
    std::vector<std::string> folders{joined(home, ".local/bin"), "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin"};
    if (pathVariable) {
        std::size_t start = 0;
        // With "/a::b:/c" the entries are "/a", "", "b" and "/c", and only "/a" and "/c" are kept.
        // The <= admits a start equal to the size, as after a trailing colon; that gives an empty
        // entry, which is dropped.
        while (start <= pathVariable->size()) {
            const auto colon = pathVariable->find(':', start);
            const std::string entry =
                pathVariable->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (isAbsolute(entry)) folders.push_back(entry);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    return folders;
}

std::optional<std::string> KestrixEndpoint::findExecutable(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        const std::string candidate = joined(folder, "kestrix");
        struct stat info {};
        // Folders usually carry the execute bit too, so access alone would accept a folder named
        // kestrix.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> KestrixEndpoint::executable() {
    const char* path = ::getenv("PATH");
    return findExecutable(executableFolders(userHomeFolder(), path ? std::optional<std::string>(path) : std::nullopt));
}

KestrixEndpoint::Environment KestrixEndpoint::processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        // Splitting at the first equals sign leaves later ones in the value: "A=b=c" maps A to
        // "b=c". emplace keeps the first of two entries with the same name.
        environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

}  // namespace perchlight
