/*
 * Builds and reads the values that Apple events carry. Each factory starts from an empty
 * descriptor of one kind and fills the field which that kind uses, and the plain readers check the
 * kind before they touch a field. Keyword parameters sit in a vector that is searched in order,
 * and the specifier functions nest one record inside another through it. A reply is read the same
 * way, by looking up its error number.
 */
#include "automation/apple_event.h"

#include <charconv>
#include <cmath>

namespace perchlight {

FourCharCode fourCharCode(std::string_view text) {
    FourCharCode code = 0;
    // Each character pushes the earlier ones up one byte, so "obj " gives 0x6F626A20. The cast
    // keeps a character above 0x7F from being sign-extended into the higher bytes. A shorter text
    // fills only the low bytes, and a longer one loses its first characters off the top.
    for (const char c : text) code = (code << 8) + static_cast<unsigned char>(c);
    return code;
}

AppleEventDescriptor AppleEventDescriptor::boolean(bool value) {
    AppleEventDescriptor d(Kind::boolean);
    d.boolean_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::int32(std::int32_t value) {
    AppleEventDescriptor d(Kind::int32);
    d.int32_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::real(double value) {
    AppleEventDescriptor d(Kind::real);
    d.real_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::text(std::string value) {
    AppleEventDescriptor d(Kind::text);
    d.text_ = std::move(value);
    return d;
}

AppleEventDescriptor AppleEventDescriptor::typeCode(FourCharCode code) {
    AppleEventDescriptor d(Kind::typeCode);
    d.code_ = code;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::enumerated(FourCharCode code) {
    AppleEventDescriptor d(Kind::enumerated);
    d.code_ = code;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::record(FourCharCode recordType) {
    AppleEventDescriptor d(Kind::record);
    d.code_ = recordType;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::absoluteOrdinal(FourCharCode code) {
    AppleEventDescriptor d(Kind::absoluteOrdinal);
    d.code_ = code;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::list(std::vector<AppleEventDescriptor> items) {
    AppleEventDescriptor d(Kind::list);
    d.items_ = std::move(items);
    return d;
}

std::optional<std::string> AppleEventDescriptor::stringValue() const {
    if (kind_ != Kind::text) return std::nullopt;
    return text_;
}

std::optional<std::int32_t> AppleEventDescriptor::int32Value() const {
    if (kind_ != Kind::int32) return std::nullopt;
    return int32_;
}

std::optional<double> AppleEventDescriptor::doubleValue() const {
    switch (kind_) {
    case Kind::int32: return static_cast<double>(int32_);
    case Kind::real: return real_;
    case Kind::text: {
        double value = 0;
        const auto result = std::from_chars(text_.data(), text_.data() + text_.size(), value);
        // The number must take up the whole text: "12.5" is read, while "12.5 s" stops early and
        // an empty text fails, so both give none. "inf" and "nan" do parse, so a caller that needs
        // a finite number has to test for it.
        if (result.ec != std::errc{} || result.ptr != text_.data() + text_.size()) return std::nullopt;
        return value;
    }
    default: return std::nullopt;
    }
}

AppleEventDescriptor& AppleEventDescriptor::set(FourCharCode keyword, AppleEventDescriptor value) {
    // Replacing in place keeps each keyword unique and at its first position. Order matters to
    // equality, which compares the parameters as a vector.
    for (auto& [key, existing] : parameters_) {
        if (key == keyword) {
            existing = std::move(value);
            return *this;
        }
    }
    parameters_.emplace_back(keyword, std::move(value));
    return *this;
}

const AppleEventDescriptor* AppleEventDescriptor::find(FourCharCode keyword) const {
    // The pointer leads into this descriptor's own vector, so it must not outlive the descriptor,
    // and a later set that adds a keyword may invalidate it.
    for (const auto& [key, value] : parameters_)
        if (key == keyword) return &value;
    return nullptr;
}

namespace {

AppleEventDescriptor objectSpecifier(FourCharCode wanted, FourCharCode form, AppleEventDescriptor key,
                                     const AppleEventDescriptor* container) {
    AppleEventDescriptor specifier = AppleEventDescriptor::record(fourCharCode("obj "));
    specifier.set(fourCharCode("want"), AppleEventDescriptor::typeCode(wanted));
    specifier.set(fourCharCode("form"), AppleEventDescriptor::enumerated(form));
    specifier.set(fourCharCode("seld"), std::move(key));
    // The container is copied, so the finished specifier owns its whole chain and the caller's
    // container may go away.
    specifier.set(fourCharCode("from"), container ? *container : AppleEventDescriptor::null());
    return specifier;
}

}  // namespace

AppleEventDescriptor propertySpecifier(FourCharCode property, const AppleEventDescriptor* container) {
    // 'prop' is both the wanted class and the key form here; the property itself travels as the
    // key.
    return objectSpecifier(fourCharCode("prop"), fourCharCode("prop"), AppleEventDescriptor::typeCode(property),
                           container);
}

AppleEventDescriptor everyElementSpecifier(FourCharCode elementClass, const AppleEventDescriptor* container) {
    return objectSpecifier(elementClass, fourCharCode("indx"),
                           AppleEventDescriptor::absoluteOrdinal(fourCharCode("all ")), container);
}

AppleEventDescriptor elementByIDSpecifier(FourCharCode elementClass, const std::string& id,
                                          const AppleEventDescriptor* container) {
    return objectSpecifier(elementClass, fourCharCode("ID  "), AppleEventDescriptor::text(id), container);
}

std::optional<PlayerAutomationError> replyError(const AppleEventDescriptor& reply) {
    const AppleEventDescriptor* number = reply.find(errorNumberKeyword);
    if (!number) return std::nullopt;
    const auto value = number->int32Value();
    // A missing number, one of another kind and zero all count as success.
    if (!value || *value == 0) return std::nullopt;
    return PlayerAutomationError::fromStatus(*value);
}

}  // namespace perchlight
