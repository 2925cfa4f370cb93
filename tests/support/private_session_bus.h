#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "temporary_folder.h"

// A session bus of our own for a test: a dbus-daemon with a minimal
// configuration (no activatable services, so nothing of the machine's answers
// on it, unless a test names a folder of them). address() is empty when
// dbus-daemon could not be started.
class PrivateSessionBus {
public:
    // Services the bus starts on demand, from their folder of `.service`
    // files, in the environment given (the daemon's own, which they inherit).
    struct Activation {
        std::string serviceDirectory;
        std::vector<std::string> environment;
    };

    PrivateSessionBus() : PrivateSessionBus(Activation{}) {}
    explicit PrivateSessionBus(const Activation& activation) {
        const std::string config = folder_.path() + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type>"
                                 "<listen>unix:dir="
                              << folder_.path() << "</listen>"
                              << (activation.serviceDirectory.empty()
                                      ? std::string()
                                      : "<servicedir>" + activation.serviceDirectory + "</servicedir>")
                              << "<auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        perchlight::SpawnOptions options;
        options.executable = "dbus-daemon";
        options.arguments = {"--config-file=" + config, "--print-address", "--nofork"};
        if (!activation.environment.empty()) options.environment = activation.environment;
        daemon_ = perchlight::ChildProcess::spawn(options);
        if (!daemon_) return;
        std::string output;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (daemon_->readSome(output, nullptr, 100) == perchlight::ChildProcess::ReadResult::endOfFile) break;
        }
        const auto newline = output.find('\n');
        if (newline != std::string::npos) address_ = output.substr(0, newline);
    }
    ~PrivateSessionBus() {
        if (daemon_) daemon_->stop(2.0);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }

private:
    TemporaryFolder folder_;
    std::unique_ptr<perchlight::ChildProcess> daemon_;
    std::string address_;
};
