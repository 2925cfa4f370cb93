// A fake AI command-line tool for tests. Started as <folder>/claude or
// <folder>/codex, it reads <its path>.json:
//   {"record": "/path/calls.jsonl",            // one line per start and per message read
//    "commands": {"auth status --json": [actions], "--version": [actions], "*": [actions]},
//    "rpc": {"initialize": [actions], "account/read": [actions], ...}}
// "app-server ..." speaks JSON-RPC lines: for each request read, the actions of
// its method run with "$ID" in written text replaced by the request's id; a
// method without actions gets no answer. A top-level "ignoreTerm": true
// ignores SIGTERM from the start. Actions:
//   {"write": text} {"writeHex": "fffe"} {"sleep": seconds} {"exit": status} {"flood": bytes}
//   {"hang": true} {"ignoreTerm": true} {"grandchild": seconds} {"closeOutput": true}
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

extern char** environ;

using nlohmann::json;

namespace {

json scenario;

void record(const json& entry) {
    if (!scenario.contains("record")) return;
    std::ofstream out(scenario["record"].get<std::string>(), std::ios::app);
    out << entry.dump() << "\n";
}

void writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void run(const json& actions, const std::string& id) {
    for (const auto& action : actions) {
        if (action.contains("write")) {
            std::string text = action["write"].get<std::string>();
            replaceAll(text, "$ID", id);
            writeAll(text);
        } else if (action.contains("writeHex")) {  // bytes JSON text cannot hold
            const std::string hex = action["writeHex"].get<std::string>();
            std::string bytes;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            writeAll(bytes);
        } else if (action.contains("sleep")) {
            std::this_thread::sleep_for(std::chrono::duration<double>(action["sleep"].get<double>()));
        } else if (action.contains("exit")) {
            std::exit(action["exit"].get<int>());
        } else if (action.contains("flood")) {
            writeAll(std::string(action["flood"].get<std::size_t>(), 'x'));
        } else if (action.contains("hang")) {
            for (;;) ::pause();
        } else if (action.contains("ignoreTerm")) {
            std::signal(SIGTERM, SIG_IGN);
        } else if (action.contains("grandchild")) {
            const double seconds = action["grandchild"].get<double>();
            if (::fork() == 0) {  // keeps standard output open, like a Node worker
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                std::_Exit(0);
            }
        } else if (action.contains("closeOutput")) {
            ::close(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scenarioPath = std::string(argv[0]) + ".json";
    std::ifstream file(scenarioPath);
    if (file) scenario = json::parse(file, nullptr, false);
    if (!scenario.is_object()) scenario = json::object();
    // Before anything else: a tool that ignores SIGTERM from its first
    // moment, so a test of the stop grace does not depend on how soon a
    // loaded machine lets it reach a request.
    if (scenario.value("ignoreTerm", false)) std::signal(SIGTERM, SIG_IGN);

    json arguments = json::array();
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
        joined += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    json environment = json::object();
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    char folder[4096];
    record({{"arguments", arguments}, {"environment", environment}, {"directory", ::getcwd(folder, sizeof folder)}});

    if (argc > 1 && std::string(argv[1]) == "app-server") {
        const json rpc = scenario.value("rpc", json::object());
        std::string line;
        while (std::getline(std::cin, line)) {
            const json message = json::parse(line, nullptr, false);
            record({{"message", message}});
            if (!message.is_object() || !message.contains("method")) continue;
            const std::string method = message["method"].get<std::string>();
            const std::string id = message.contains("id") ? message["id"].dump() : "";
            if (rpc.contains(method)) run(rpc[method], id);
        }
        return 0;
    }
    const json commands = scenario.value("commands", json::object());
    if (commands.contains(joined)) run(commands[joined], "");
    else if (commands.contains("*")) run(commands["*"], "");
    return 0;
}
