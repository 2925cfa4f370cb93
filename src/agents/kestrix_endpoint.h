#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace perchlight {

// One local Kestrix session socket.
struct KestrixEndpoint {
    std::string path;  // of the socket file
    std::string name;  // shown to the user

    const std::string& id() const { return path; }
    friend bool operator==(const KestrixEndpoint&, const KestrixEndpoint&) = default;

    using Environment = std::map<std::string, std::string>;

    // The default session's socket: ~/.config/kestrix/kestrix.sock.
    static std::string defaultPath();
    static std::string defaultPath(const std::string& home);

    // The sessions that exist on this computer, in display order: the one
    // named by KESTRIX_SOCKET_PATH, then per configuration folder its default
    // socket and its named sessions. Never fails.
    static std::vector<KestrixEndpoint> discover(const Environment& environment);
    static std::vector<KestrixEndpoint> discover(const Environment& environment, const std::string& home);

    // The `kestrix` program, or nullopt when none is found.
    static std::optional<std::string> executable();
    // The folders searched for it, in order. Only absolute PATH entries are
    // used, so that the working folder never decides which program runs.
    static std::vector<std::string> executableFolders(const std::string& home,
                                                      const std::optional<std::string>& pathVariable);
    static std::optional<std::string> findExecutable(const std::vector<std::string>& folders);

    // The process environment as a map.
    static Environment processEnvironment();
};

// The user's home folder: $HOME when it is absolute, else the password entry.
std::string userHomeFolder();

}  // namespace perchlight
