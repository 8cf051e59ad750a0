#pragma once

// The error kinds every area raises. `what()` is the message text alone; the
// parameter name, offending value and inner error are separate fields.

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Quorvane::Pellowick::Foundation {

class Error : public std::exception {
public:
    explicit Error(std::string message, std::exception_ptr inner = nullptr);

    const char* what() const noexcept override { return _message.c_str(); }
    const std::string& Message() const noexcept { return _message; }
    // The error that caused this one; null when there is none.
    const std::exception_ptr& InnerError() const noexcept { return _inner; }

private:
    std::string _message;
    std::exception_ptr _inner;
};

class ArgumentError : public Error {
public:
    ArgumentError(std::string message, std::string paramName, std::exception_ptr inner = nullptr);
    const std::string& ParamName() const noexcept { return _paramName; }

private:
    std::string _paramName;
};

class ArgumentNullError : public ArgumentError {
public:
    explicit ArgumentNullError(std::string paramName, std::string message = "Value cannot be null.");
};

// The offending value of an out-of-range argument, kept with its kind.
using ErrorValue = std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool, std::string>;

template <class T>
ErrorValue ToErrorValue(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<T>) {
        return ToErrorValue(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::uint64_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else {
        return std::string(value);
    }
}

class ArgumentOutOfRangeError : public ArgumentError {
public:
    ArgumentOutOfRangeError(std::string paramName, ErrorValue actualValue, std::string message);
    ArgumentOutOfRangeError(std::string paramName, std::string message);

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, ErrorValue>)
    ArgumentOutOfRangeError(std::string paramName, const T& actualValue, std::string message)
        : ArgumentOutOfRangeError(std::move(paramName), ToErrorValue(actualValue), std::move(message)) {}

    // Empty (monostate) when no value was given.
    const ErrorValue& ActualValue() const noexcept { return _actualValue; }

private:
    ErrorValue _actualValue;
};

class InvalidOperationError : public Error {
public:
    using Error::Error;
};

class ObjectDisposedError : public InvalidOperationError {
public:
    explicit ObjectDisposedError(std::string objectName,
                                 std::string message = "Cannot access a disposed object.");
    const std::string& ObjectName() const noexcept { return _objectName; }

private:
    std::string _objectName;
};

// A cancellation token was found cancelled.
class OperationCanceledError : public Error {
public:
    explicit OperationCanceledError(std::string message = "The operation was canceled.",
                                    std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)) {}
};

class TimeoutError : public Error {
public:
    explicit TimeoutError(std::string message = "The operation has timed out.") : Error(std::move(message)) {}
};

// Several errors, in the order they happened.
class AggregateError : public Error {
public:
    AggregateError(std::string message, std::vector<std::exception_ptr> innerErrors);
    const std::vector<std::exception_ptr>& InnerErrors() const noexcept { return _innerErrors; }

private:
    std::vector<std::exception_ptr> _innerErrors;
};

// Content that breaks a rule: save containers, data tables.
class InvalidDataError : public Error {
public:
    using Error::Error;
};

class KeyNotFoundError : public Error {
public:
    using Error::Error;
};

class IoError : public Error {
public:
    using Error::Error;
};

class CryptographicError : public Error {
public:
    using Error::Error;
};

class OverflowError : public Error {
public:
    explicit OverflowError(std::string message = "Arithmetic operation resulted in an overflow.")
        : Error(std::move(message)) {}
};

// The message of any error held by `error`; "" for null, "unknown error" for non-std exceptions.
std::string ErrorMessage(const std::exception_ptr& error);

// The error held by `error` viewed as E, or null when it is not an E. The pointer
// stays valid while `error` (or a copy of it) lives.
template <class E>
const E* ErrorAs(const std::exception_ptr& error) noexcept {
    if (!error) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error);
    } catch (const E& typed) {
        return &typed;
    } catch (...) {
        return nullptr;
    }
}

template <class E>
bool ErrorIs(const std::exception_ptr& error) noexcept {
    return ErrorAs<E>(error) != nullptr;
}

}  // namespace Quorvane::Pellowick::Foundation
