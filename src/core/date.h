#pragma once

#include <compare>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// A point in time as seconds since 2001-01-01 00:00:00 UTC. Kept as a double
// so that stored records and identifiers round-trip to the exact same value.
struct Date {
    double sinceReference = 0;

    static constexpr double unixOffset = 978307200.0;

    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    static Date distantPast() { return Date{-63114076800.0}; }
    static Date distantFuture() { return Date{63113904000.0}; }
    static Date now();

    double unixSeconds() const { return sinceReference + unixOffset; }
    Date adding(double seconds) const { return Date{sinceReference + seconds}; }
    // Seconds from `other` to this date (positive when this one is later).
    double since(Date other) const { return sinceReference - other.sinceReference; }

    friend auto operator<=>(const Date&, const Date&) = default;
};

// A span of time; `start` is not after `end`.
struct DateInterval {
    Date start;
    Date end;

    double duration() const { return end.since(start); }
    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

// Stored records write dates as seconds since the reference date.
void to_json(nlohmann::json& json, const Date& date);
void from_json(const nlohmann::json& json, Date& date);

// The shortest decimal text that reads back to the same double ("0.1", "1e+21").
std::string shortestDoubleText(double value);

// Seconds as written into identifiers: the shortest round-trip text with ".0"
// appended to whole numbers ("12.0", "12.5", "-63114076800.0").
std::string secondsText(double seconds);

}  // namespace perchlight
