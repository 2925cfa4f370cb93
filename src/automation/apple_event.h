#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/player_automation_error.h"

namespace perchlight {

// A four-character code of the Apple-event vocabulary, first character in
// the highest byte.
using FourCharCode = std::uint32_t;
FourCharCode fourCharCode(std::string_view text);

// One value of an Apple event: a plain value, a type or enumeration code, or
// a record of keyword parameters (an object specifier is a record of type
// 'obj '). Our own model of the descriptors that Music and Spotify exchange.
class AppleEventDescriptor {
public:
    enum class Kind { null, boolean, int32, real, text, typeCode, enumerated, absoluteOrdinal, record, list };

    static AppleEventDescriptor null() { return AppleEventDescriptor(Kind::null); }
    static AppleEventDescriptor boolean(bool value);
    static AppleEventDescriptor int32(std::int32_t value);
    static AppleEventDescriptor real(double value);
    static AppleEventDescriptor text(std::string value);
    static AppleEventDescriptor typeCode(FourCharCode code);
    static AppleEventDescriptor enumerated(FourCharCode code);
    static AppleEventDescriptor record(FourCharCode recordType = fourCharCode("reco"));
    // An 'abso' value, such as 'all ' (every element).
    static AppleEventDescriptor absoluteOrdinal(FourCharCode code);
    static AppleEventDescriptor list(std::vector<AppleEventDescriptor> items = {});

    Kind kind() const { return kind_; }
    FourCharCode recordType() const { return code_; }  // with `record`
    FourCharCode code() const { return code_; }  // with `typeCode`, `enumerated`, `absoluteOrdinal`

    // Plain readings; none when the value is of another kind.
    std::optional<std::string> stringValue() const;
    std::optional<std::int32_t> int32Value() const;
    // The value coerced to a double ('doub'): numbers, and text that holds one.
    std::optional<double> doubleValue() const;

    // Keyword parameters of a record.
    AppleEventDescriptor& set(FourCharCode keyword, AppleEventDescriptor value);
    const AppleEventDescriptor* find(FourCharCode keyword) const;
    const std::vector<std::pair<FourCharCode, AppleEventDescriptor>>& parameters() const { return parameters_; }

    // Items of a list; empty for any other kind.
    const std::vector<AppleEventDescriptor>& items() const { return items_; }

    friend bool operator==(const AppleEventDescriptor&, const AppleEventDescriptor&) = default;

private:
    explicit AppleEventDescriptor(Kind kind) : kind_(kind) {}

    Kind kind_;
    bool boolean_ = false;
    std::int32_t int32_ = 0;
    double real_ = 0;
    std::string text_;
    FourCharCode code_ = 0;
    std::vector<std::pair<FourCharCode, AppleEventDescriptor>> parameters_;
    std::vector<AppleEventDescriptor> items_;
};

// An event addressed to one process, with its keyword parameters.
struct AppleEvent {
    FourCharCode eventClass = 0;
    FourCharCode eventID = 0;
    std::int32_t targetProcess = 0;
    AppleEventDescriptor parameters = AppleEventDescriptor::record();

    friend bool operator==(const AppleEvent&, const AppleEvent&) = default;
};

// Common keywords.
inline const FourCharCode directObjectKeyword = fourCharCode("----");
inline const FourCharCode errorNumberKeyword = fourCharCode("errn");
inline const FourCharCode dataKeyword = fourCharCode("data");

// The object specifier of one property, of the application itself when
// there is no container.
AppleEventDescriptor propertySpecifier(FourCharCode property, const AppleEventDescriptor* container = nullptr);

// Every element of a class in the container (the application when none).
AppleEventDescriptor everyElementSpecifier(FourCharCode elementClass, const AppleEventDescriptor* container = nullptr);
// The element of a class whose `id` is the given text.
AppleEventDescriptor elementByIDSpecifier(FourCharCode elementClass, const std::string& id,
                                          const AppleEventDescriptor* container = nullptr);

// The failure a reply reports through its error number; none for success.
std::optional<PlayerAutomationError> replyError(const AppleEventDescriptor& reply);

}  // namespace perchlight
