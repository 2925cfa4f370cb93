// The kestrix tool's command-line replies: the machine list, the status of a
// ping, plain-text reads and JSON envelopes, all from the fuzzer's bytes.
#include <memory>

#include "agents/kestrix_cli.h"
#include "agents/kestrix_error.h"
#include "fuzz_input.h"

namespace {

constexpr const char* machineList =
    R"([{"id":"0123456789abcdef0123456789abcdef","label":"a","target":"t","session":"s","enabled":true}])";

// Answers every command with the fuzzer's bytes; with `listsMachine` the
// machine list names one machine, so that exchanges go on to their command.
class FuzzedTool : public perchlight::KestrixCommandRunning {
public:
    FuzzedTool(std::string output, bool listsMachine) : output_(std::move(output)), listsMachine_(listsMachine) {}
    std::string run(const std::string&, const std::vector<std::string>& arguments,
                    const perchlight::KestrixCancellation&) const override {
        if (listsMachine_ && !arguments.empty() && arguments[0] == "machine") return machineList;
        return output_;
    }

private:
    std::string output_;
    bool listsMachine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace perchlight;
    const std::string output(fuzz::text(data, size));
    try {
        KestrixCLI("/bin/kestrix", std::make_shared<FuzzedTool>(output, false)).machines({});
    } catch (const KestrixError&) {}

    const KestrixCLI cli("/bin/kestrix", std::make_shared<FuzzedTool>(output, true));
    const auto machines = cli.machines({});
    const auto transport = cli.transport(machines.front());
    const char* requests[] = {
        R"({"id":"1","method":"ping","params":{}})",
        R"({"id":"2","method":"agent.list","params":{}})",
        R"({"id":"3","method":"agent.read","params":{"target":"p1","source":"visible"}})",
        R"({"id":"4","method":"agent.get","params":{"target":"p1"}})",
    };
    for (const char* request : requests) {
        try {
            transport->exchange(request, "", {});
        } catch (const KestrixTransportFailure&) {
        } catch (const KestrixError&) {}
    }
    return 0;
}
