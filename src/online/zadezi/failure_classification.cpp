/*
 * Reduces an exception or a raw kit code to one transport error that says what went wrong and
 * whether a retry makes sense. ClassifyFailure unwraps the exception and tries types in a fixed
 * order, where the first match wins; a kit error then takes the same path as ClassifyKitCode,
 * through the code table and the cached-login step. Both entry points are noexcept, so whatever is
 * thrown while the answer is being built is caught and replaced by a fixed one.
 */
#include "online/zadezi/failure_classification.hpp"

#include <typeinfo>

#include "core/foundation/errors.hpp"
#include "online/kit/kit_records.hpp"
#include "online/zadezi/callback_bridge.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

using Kind = ZadEziFailureKind;

// ErrorAs also matches types derived from E; comparing typeid rejects those, so a derived
// exception falls through to the broader tests further down.
template <class E>
const E* Exactly(const std::exception_ptr& error) noexcept {
    const auto* typed = Foundation::ErrorAs<E>(error);
    return typed != nullptr && typeid(*typed) == typeid(E) ? typed : nullptr;
}

ZadEziTransportError Make(Kind kind, std::string message, bool retryable,
                          std::optional<std::int32_t> rawCode = std::nullopt) {
    return ZadEziTransportError{kind, std::move(message), retryable, rawCode};
}

std::string Unknown(ZadEziTransportOperation operation) {
    return "Unknown ZadEzi " + ToString(operation) + " failure.";
}

// Keeps the kit's message and raw code whatever the kind. A code not in the table, zero and
// negative ones included, becomes a final Sdk failure.
ZadEziTransportError FromKitCode(std::int32_t code, const std::string& message) {
    auto error = [&](Kind kind, bool retryable) { return Make(kind, message, retryable, code); };
    switch (code) {
        case 1:
        case 2:
        case 6:
            return error(Kind::Network, true);
        case 3:
            return error(Kind::RateLimited, true);
        case 4:
            return error(Kind::MaliciousUser, false);
        case 5:
            return error(Kind::TooManyConnections, false);
        case 12:
        case 13:
        case 101:
            return error(Kind::Authentication, false);
        case 14:
        case 20:
        case 21:
        case 25:
        case 26:
            return error(Kind::InvalidState, false);
        case 15:
            return error(Kind::ConcurrentOperation, true);
        case 17:
        case 22:
            return error(Kind::PermissionDenied, false);
        case 18:
        case 24:
            return error(Kind::RoomNotFound, false);
        case 23:
            return error(Kind::RoomFull, false);
        default:
            return error(Kind::Sdk, false);
    }
}

// An authentication failure during log-in is returned unchanged and stays final. In any other
// operation the cached login is to blame, so it is rejected and the error becomes retryable: code
// 13 on Disconnect comes out retryable with its raw code kept, while 13 on Login does not.
ZadEziTransportError TrackAuthenticationFailure(ZadEziTransportError error, ZadEziTransportOperation operation,
                                                const RejectCachedLogin& reject) {
    if (operation == ZadEziTransportOperation::Login || error.Kind != Kind::Authentication) return error;
    // An empty callback is allowed, and calling an empty std::function would throw.
    if (reject) {
        // An exception from the callback is swallowed so that it can't replace the failure being
        // reported.
        try {
            reject();
        } catch (...) {
        }
    }
    return Make(Kind::Authentication, "Cached login rejected; reauthorize on retry.", true, error.RawCode);
}

}  // namespace

ZadEziTransportError ClassifyFailure(std::exception_ptr error, ZadEziTransportOperation operation,
                                     const RejectCachedLogin& rejectCachedLogin) noexcept {
    try {
        // An aggregate holding a single timeout is classified as that timeout; one holding two
        // errors stays an aggregate and ends as Unknown with its own message.
        error = ZadEziSdkMapper::Unwrap(std::move(error));
        if (!error) return Make(Kind::Unknown, Unknown(operation), false);
        if (const auto* compliance = Exactly<ZadEziComplianceException>(error)) {
            return Make(Kind::PermissionDenied, "Compliance denied.", true, compliance->Code());
        }
        if (const auto* initialization = Exactly<ZadEziInitializationException>(error)) {
            const auto code = initialization->RawCode();
            // Only 1000 and 1001 blame the configuration; 1002, for example, is an Sdk failure.
            return Make(code == 1000 || code == 1001 ? Kind::InvalidConfiguration : Kind::Sdk,
                        "ZadEzi SDK initialization failed.", false, code);
        }
        if (Exactly<ZadEziLoginRequiredException>(error)) return Make(Kind::Authentication, "Login required.", true);
        if (Exactly<ZadEziFriendsUnavailableException>(error)) {
            return Make(Kind::FriendsUnavailable, "Friend directory unavailable.", true);
        }
        // From here on derived types match too, so a disposed object counts as an invalid
        // operation and a null argument as an argument error.
        if (Foundation::ErrorIs<Foundation::TimeoutError>(error)) {
            return Make(Kind::Network, "ZadEzi request timed out.", true);
        }
        if (Foundation::ErrorIs<Foundation::OperationCanceledError>(error)) {
            return Make(Kind::Canceled, "ZadEzi " + ToString(operation) + " was canceled.", false);
        }
        if (const auto* unsupported = Foundation::ErrorAs<PlatformNotSupportedError>(error)) {
            return Make(Kind::UnsupportedPlatform, unsupported->Message(), false);
        }
        if (const auto* argument = Foundation::ErrorAs<Foundation::ArgumentError>(error)) {
            return Make(Kind::InvalidConfiguration, argument->Message(), false);
        }
        if (const auto* invalid = Foundation::ErrorAs<Foundation::InvalidOperationError>(error)) {
            return Make(Kind::InvalidState, invalid->Message(), false);
        }
        if (const auto* kit = Foundation::ErrorAs<Kit::KitError>(error)) {
            return TrackAuthenticationFailure(FromKitCode(kit->Code(), kit->Message()), operation, rejectCachedLogin);
        }
        // Stays empty for a thrown value that isn't a std::exception, such as an int, and for an
        // empty what(); both then get the text naming the operation.
        std::string message;
        if (const auto* standard = Foundation::ErrorAs<std::exception>(error)) message = standard->what();
        return Make(Kind::Unknown, message.empty() ? Unknown(operation) : message, false);
    } catch (...) {
        // Leaves the operation's name out, since building that text may be what threw.
        return Make(Kind::Unknown, "Unknown ZadEzi failure.", false);
    }
}

ZadEziTransportError ClassifyKitCode(std::int32_t rawCode, const std::string& rawMessage,
                                     ZadEziTransportOperation operation,
                                     const RejectCachedLogin& rejectCachedLogin) noexcept {
    try {
        const auto message = rawMessage.empty() ? "ZadEzi " + ToString(operation) + " failed with SDK code " +
                                                      std::to_string(rawCode) + "."
                                                : rawMessage;
        return TrackAuthenticationFailure(FromKitCode(rawCode, message), operation, rejectCachedLogin);
    } catch (...) {
        // The raw code is still at hand here, so it survives even when the message could not be
        // built.
        return Make(Kind::Unknown, "Unknown ZadEzi failure.", false, rawCode);
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
