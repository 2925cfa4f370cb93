// A stand-in for the Now Playing adapter, driven by files in the folder named
// by PERCHLIGHT_FAKE_ADAPTER_DIR:
//   calls.log     every invocation is appended as one JSON array of arguments
//   stream.txt    for "stream": lines written in order, each flushed; lines
//                 starting with "@" are directives:
//                   @sleep <seconds>   pause
//                   @exit <status>     end with that status
//                   @follow            from now on write what is appended to
//                                      follow.txt, until killed
//                 at the end of the file the program stays until killed
//   exit-status   for "send" and "seek": the exit status (default 0)
//   command-delay for "send" and "seek": seconds to wait first

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace {

std::string folder;

std::string readFile(const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool writeLine(const std::string& line) {
    std::string data = line + "\n";
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.data() + written, data.size() - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void holdForever() {
    for (;;) sleepSeconds(1);
}

[[noreturn]] void follow() {
    std::size_t offset = 0;
    for (;;) {
        const std::string content = readFile("follow.txt");
        std::size_t end = content.rfind('\n');
        if (end != std::string::npos && end + 1 > offset) {
            std::istringstream lines(content.substr(offset, end + 1 - offset));
            std::string line;
            while (std::getline(lines, line))
                if (!writeLine(line)) std::exit(0);
            offset = end + 1;
        }
        sleepSeconds(0.01);
    }
}

int stream() {
    std::istringstream lines(readFile("stream.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("@sleep ", 0) == 0) {
            sleepSeconds(std::stod(line.substr(7)));
        } else if (line.rfind("@exit ", 0) == 0) {
            return std::stoi(line.substr(6));
        } else if (line == "@follow") {
            follow();
        } else if (!writeLine(line)) {
            return 0;
        }
    }
    holdForever();
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("PERCHLIGHT_FAKE_ADAPTER_DIR");
    if (!dir) return 99;
    folder = dir;
    nlohmann::json call = nlohmann::json::array();
    for (int i = 1; i < argc; ++i) call.push_back(argv[i]);
    std::ofstream(folder + "/calls.log", std::ios::app) << call.dump() << "\n";

    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "stream") return stream();
    const std::string delay = readFile("command-delay");
    if (!delay.empty()) sleepSeconds(std::stod(delay));
    const std::string status = readFile("exit-status");
    return status.empty() ? 0 : std::stoi(status);
}
