/*
 * Drives KestrixClient against a server inside the test process that plays one idle agent over a
 * Unix socket. Each connection carries at most one JSON request, which is answered from fixed
 * values and one stored screen text with a single line. The handler and the test run on different
 * threads, so the prompts, focus count and screen they share sit behind one mutex. The steps of
 * the test build on one another: the listed agent is observed, and a reply has to present that
 * observation.
 */
#include <gtest/gtest.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "agents/kestrix_client.h"
#include "agents/kestrix_socket.h"
#include "temporary_folder.h"
#include "unix_socket_server.h"

using namespace perchlight;
using nlohmann::json;

namespace {

// A small local session speaking the protocol over a real socket: one
// Codex agent waiting at an empty prompt.
class FakeSession {
public:
    explicit FakeSession(const std::string& path)
        : server_(path, [this](int fd, const std::atomic<bool>& stopping) { serve(fd, stopping); }) {}

    bool ok() const { return server_.ok(); }

    std::vector<std::string> prompts() const {
        std::lock_guard lock(mutex_);
        return prompts_;
    }
    int focused() const {
        std::lock_guard lock(mutex_);
        return focused_;
    }
    // Changes what the next agent.read returns. The revision reported stays 12, so only the text
    // shows the client that the screen moved on.
    void setScreen(std::string screen) {
        std::lock_guard lock(mutex_);
        screen_ = std::move(screen);
    }

private:
    json agent() const {
        return {{"pane_id", "%3"}, {"terminal_id", "T7"},   {"workspace_id", "ws"},
                {"tab_id", "1"},   {"agent", "codex"},      {"agent_status", "idle"},
                {"revision", 12},  {"state_change_seq", 4}, {"interactive_ready", true}};
    }

    // Returns the result for a request, or null for a method it does not know. It holds mutex_
    // throughout, so no caller may already hold it. at() throws when "method" or "params" is
    // absent, so even a ping has to carry params.
    json answer(const json& request) {
        const std::string method = request.at("method");
        const json& params = request.at("params");
        std::lock_guard lock(mutex_);
        if (method == "ping") return {{"version", "0.9.3"}, {"protocol", 22}};
        if (method == "agent.list") return {{"agents", {agent()}}};
        // The third pair of braces makes a one-element array. With two, nlohmann would build a
        // plain object, because each inner pair starts with a string.
        if (method == "workspace.list") return {{"workspaces", {{{"workspace_id", "ws"}, {"label", "perchlight"}}}}};
        if (method == "agent.get") return {{"agent", agent()}};
        if (method == "pane.process_info")
            return {{"process_info",
                     {{"pane_id", params.at("pane_id")}, {"foreground_process_group_id", 900}, {"shell_pid", 800}}}};
        // metadata_verified is true only when the read asked for the "ansi" format.
        if (method == "agent.read")
            return {{"read",
                     {{"pane_id", params.at("target")},
                      {"text", screen_},
                      {"revision", 12},
                      {"truncated", false},
                      {"metadata_verified", params.at("format") == "ansi"}}}};
        // Keeps the text exactly as it arrived, so any trimming a test sees was done by the client
        // before sending.
        if (method == "agent.prompt") {
            prompts_.push_back(params.at("text"));
            return {{"agent", agent()}};
        }
        if (method == "agent.focus") {
            ++focused_;
            return {{"type", "focused"}};
        }
        return nullptr;
    }

    void serve(int fd, const std::atomic<bool>& stopping) {
        const std::string line = UnixSocketServer::readLine(fd, stopping);
        if (line.empty()) return;  // a peer lookup connects without asking anything
        const json request = json::parse(line);
        const json result = answer(request);
        // Echoes the request's id, then adds either "error" or "result", not both.
        json reply{{"id", request.at("id")}};
        if (result.is_null()) reply["error"] = {{"code", "unknown_method"}, {"message", "Unknown method."}};
        else reply["result"] = result;
        UnixSocketServer::writeAll(fd, reply.dump() + "\n");
    }

    mutable std::mutex mutex_;
    // The words after the prompt mark are dim: they are a placeholder, not typed input.
    std::string screen_ =
        "\x1B[1mAll 51 tests pass.\x1B[0m\n\n\x1B[36m\xE2\x80\xBA\x1B[0m \x1B[2mAsk Codex to do anything\x1B[0m\n\n"
        "  ? for shortcuts                       73% context left";
    std::vector<std::string> prompts_;
    int focused_ = 0;
    // Stays the last member. It is built after the state its handler uses and destroyed before it,
    // so no handler meets a missing mutex or screen.
    UnixSocketServer server_;
};

}  // namespace

TEST(KestrixSession, ListsReadsRepliesAndFocusesOverTheSocket) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/kestrix.sock";
    FakeSession session(path);
    ASSERT_TRUE(session.ok());
    const KestrixClient client(path, std::make_shared<KestrixSocket>(3), std::nullopt, "Workstation");
    KestrixCancellation cancellation;

    EXPECT_EQ(client.server(cancellation).version, "0.9.3");
    const auto agents = client.agents(cancellation);
    ASSERT_EQ(agents.size(), 1u);
    // The id joins pane_id and terminal_id with a colon: "%3" and "T7" give "%3:T7".
    EXPECT_EQ(agents[0].id(), "%3:T7");
    EXPECT_EQ(agents[0].workspaceName, "perchlight");
    EXPECT_EQ(agents[0].displayName(), "Codex");

    const auto observation = client.observation(agents[0], cancellation);
    EXPECT_TRUE(observation.canReply());

    client.reply("  Commit it.  ", observation, cancellation);
    EXPECT_EQ(session.prompts(), std::vector<std::string>{"Commit it."});

    // The session runs in the test process, so the process behind the socket is the test itself.
    EXPECT_EQ(client.focus(agents[0], cancellation), ::getpid());
    EXPECT_EQ(session.focused(), 1);

    // Once the screen moves on, the old view may no longer be answered.
    session.setScreen("Working on it\n\xE2\x80\xBA");
    try {
        client.reply("again", observation, cancellation);
        ADD_FAILURE();
    } catch (const KestrixError& error) {
        EXPECT_EQ(error.code(), KestrixError::changedPrompt);
    }
    // Still one prompt: the refused reply never got as far as agent.prompt.
    EXPECT_EQ(session.prompts().size(), 1u);
}
