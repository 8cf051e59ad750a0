/*
 * Constructors of the error kinds, which move their texts and values into the fields, and the
 * function that reads a message back out of an exception pointer.
 */
#include "core/foundation/errors.hpp"

#include <utility>

namespace Quorvane::Pellowick::Foundation {

Error::Error(std::string message, std::exception_ptr inner)
    : _message(std::move(message)), _inner(std::move(inner)) {}

ArgumentError::ArgumentError(std::string message, std::string paramName, std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), _paramName(std::move(paramName)) {}

ArgumentNullError::ArgumentNullError(std::string paramName, std::string message)
    : ArgumentError(std::move(message), std::move(paramName)) {}

ArgumentOutOfRangeError::ArgumentOutOfRangeError(std::string paramName, ErrorValue actualValue,
                                                 std::string message)
    : ArgumentError(std::move(message), std::move(paramName)), _actualValue(std::move(actualValue)) {}

// Leaves the value default-constructed, which is the variant's std::monostate.
ArgumentOutOfRangeError::ArgumentOutOfRangeError(std::string paramName, std::string message)
    : ArgumentError(std::move(message), std::move(paramName)) {}

ObjectDisposedError::ObjectDisposedError(std::string objectName, std::string message)
    : InvalidOperationError(std::move(message)), _objectName(std::move(objectName)) {}

// The base is built before the member, so the first error is copied out before the vector is moved
// from. It becomes the inner error; an empty list gives null.
AggregateError::AggregateError(std::string message, std::vector<std::exception_ptr> innerErrors)
    : Error(std::move(message), innerErrors.empty() ? nullptr : innerErrors.front()),
      _innerErrors(std::move(innerErrors)) {}

// An exception pointer can't be inspected directly, so the error is rethrown and caught here; the
// text is copied into the returned string before the handler ends.
std::string ErrorMessage(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace Quorvane::Pellowick::Foundation
