/*
 * Reads a stored exception by rethrowing it and catching it by type, since an exception_ptr gives
 * no direct access to what it holds.
 */
#include "agents/kestrix_outcome.h"

namespace perchlight {

std::optional<KestrixError::Code> kestrixErrorCode(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const KestrixError& kestrix) {
        return kestrix.code();
    } catch (const KestrixTransportFailure& failure) {
        return failure.cause().code();
    } catch (...) {
        return std::nullopt;
    }
}

std::string kestrixErrorSentence(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const KestrixError& kestrix) {
        return kestrix.errorDescription();
    } catch (const std::exception& other) {
        // A KestrixTransportFailure lands here too, and its what() is the sentence of its cause.
        return other.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

}  // namespace perchlight
