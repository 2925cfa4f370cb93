#pragma once

#include <optional>
#include <string>
#include <vector>

namespace perchlight {

// Variables that tune how this process connects to the display, set only
// while the application object connects and taken back afterwards, so that
// the programs the app starts (tools, the user's list opener, a browser)
// inherit the user's environment unchanged. A variable the user has set
// keeps the user's value.
class ConnectionEnvironment {
public:
    ConnectionEnvironment() = default;
    ConnectionEnvironment(const ConnectionEnvironment&) = delete;
    ConnectionEnvironment& operator=(const ConnectionEnvironment&) = delete;
    ~ConnectionEnvironment() { restore(); }

    // Sets `name` unless it already holds a non-empty value.
    void setUnlessGiven(const char* name, const char* value);
    // Sets `name` whatever it held (a value of the user's that cannot work).
    void set(const char* name, const char* value);
    // Puts back what `setUnlessGiven` and `set` changed; safe to call more than once.
    void restore();

private:
    struct Earlier {
        std::string name;
        std::optional<std::string> value;  // absent: the variable was not set
    };
    std::vector<Earlier> changed_;
};

}  // namespace perchlight
