#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "agents/kestrix_records.h"
#include "agents/kestrix_transport.h"

namespace perchlight {

// Remote machines and a transport to each.
class KestrixRemoteAccess {
public:
    virtual ~KestrixRemoteAccess() = default;
    // The enabled machines the multiplexer knows. Throws KestrixError.
    virtual std::vector<KestrixMachine> machines(const KestrixCancellation& cancellation) const = 0;
    virtual std::shared_ptr<const KestrixTransport> transport(const KestrixMachine& machine) const = 0;
};

// Runs the `kestrix` tool once and returns its standard output. Throws
// KestrixTransportFailure.
class KestrixCommandRunning {
public:
    virtual ~KestrixCommandRunning() = default;
    virtual std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                            const KestrixCancellation& cancellation) const = 0;
};

// The runner over the shared child-process runner: an argument vector, its
// own process group, a deadline and an output cap; the tool never asks for
// a password and prints no colours.
class KestrixCommand final : public KestrixCommandRunning {
public:
    static constexpr double defaultTimeout = 8;
    static constexpr std::size_t defaultOutputLimit = 1024 * 1024;

    explicit KestrixCommand(double timeout = defaultTimeout, std::size_t outputLimit = defaultOutputLimit)
        : timeout_(timeout), outputLimit_(outputLimit) {}

    double timeout() const { return timeout_; }
    std::size_t outputLimit() const { return outputLimit_; }

    std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                    const KestrixCancellation& cancellation) const override;

private:
    double timeout_;
    std::size_t outputLimit_;
};

// Remote machines through the `kestrix` command-line tool. Each machine's
// transport takes the socket protocol's request lines, runs one command per
// request for that machine and answers in the same reply envelope, so the
// client runs unchanged over it.
class KestrixCLI final : public KestrixRemoteAccess {
public:
    class MachineTransport;

    KestrixCLI();  // the tool found on this computer, run with the default limits
    KestrixCLI(std::optional<std::string> executableOverride, std::shared_ptr<const KestrixCommandRunning> runner);

    // The tool to run: the override, else the one found on this computer.
    std::optional<std::string> executable() const;

    // Empty, without error, when the tool is not installed.
    std::vector<KestrixMachine> machines(const KestrixCancellation& cancellation) const override;
    std::shared_ptr<const KestrixTransport> transport(const KestrixMachine& machine) const override;

private:
    std::optional<std::string> executableOverride_;
    std::shared_ptr<const KestrixCommandRunning> runner_;
};

// Reaches one machine while it stays listed, enabled, with the same id,
// target and session. Besides KestrixTransportFailure its exchange throws
// plain KestrixError values (machineUnavailable, changedAgent,
// malformedResponse) that mean the same whatever the request.
class KestrixCLI::MachineTransport final : public KestrixTransport {
public:
    MachineTransport(KestrixCLI cli, KestrixMachine machine) : cli_(std::move(cli)), machine_(std::move(machine)) {}
    const KestrixMachine& machine() const { return machine_; }

    std::string exchange(const std::string& request, const std::string& endpoint,
                         const KestrixCancellation& cancellation) const override;

private:
    KestrixCLI cli_;
    KestrixMachine machine_;
};

// The tool's arguments (after "--machine <id>") for one request. Throws
// KestrixError::malformedResponse for an unknown method (replies included:
// they are never sent to remote agents) and for a parameter that is missing,
// empty, starts with "-" or holds a NUL.
std::vector<std::string> commandArguments(const std::string& method, const nlohmann::json& params);

// Whether a machine id is 32 lower-case hexadecimal characters.
bool isValidMachineID(const std::string& id);

}  // namespace perchlight
