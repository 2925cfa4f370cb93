#pragma once

#include <string>

namespace perchlight {

// The state of the Now Playing adapter stream.
struct MediaConnection {
    enum class State { unavailable, connecting, connected, stopped };
    State state = State::stopped;
    std::string message;  // the text shown with `unavailable`

    static MediaConnection unavailable(std::string message) { return {State::unavailable, std::move(message)}; }
    static MediaConnection connecting() { return {State::connecting, {}}; }
    static MediaConnection connected() { return {State::connected, {}}; }
    static MediaConnection stopped() { return {State::stopped, {}}; }

    friend bool operator==(const MediaConnection& a, const MediaConnection& b) {
        return a.state == b.state && (a.state != State::unavailable || a.message == b.message);
    }
};

// What is known of the permission to drive Music or Spotify by Apple events.
// A player without an entry counts as `unknown`.
enum class AutomationPermission { unknown, allowed, denied };

}  // namespace perchlight
