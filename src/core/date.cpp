/*
 * Fills a Date from the system clock or a JSON number, writes it back as a number, and turns
 * doubles into text that reads back to the same value.
 */
#include "core/date.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

namespace perchlight {

Date Date::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUnix(std::chrono::duration<double>(since).count());
}

void to_json(nlohmann::json& json, const Date& date) { json = date.sinceReference; }

// The check comes before the assignment, so a value that throws leaves `date` as it was.
void from_json(const nlohmann::json& json, Date& date) {
    if (!json.is_number()) throw nlohmann::json::type_error::create(302, "date must be a number", &json);
    date.sinceReference = json.get<double>();
}

std::string shortestDoubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string secondsText(double seconds) {
    // Plain decimal notation, never an exponent: identifiers built from
    // instants must read the same whatever their magnitude.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // 12 is written "12" and gains ".0"; 12.5 already has its point, and infinities and NaN stay
    // as they are.
    const bool whole = std::isfinite(seconds) && text.find_first_of(".eEn") == std::string::npos;
    if (whole) text += ".0";
    return text;
}

}  // namespace perchlight
