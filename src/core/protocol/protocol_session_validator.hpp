#pragma once

// Checks that an envelope belongs to the session a receiver is bound to.

#include "core/protocol/wire_envelope.hpp"

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Networking::Protocol {

enum class SessionValidationError : std::int32_t {
    None = 0,
    MissingSessionId = 1,
    SessionMismatch = 2,
    AuthorityEpochMismatch = 3,
    UnexpectedPreSessionMessage = 4,
};

class SessionValidationResult {
public:
    static SessionValidationResult Ok() noexcept { return SessionValidationResult(true, SessionValidationError::None); }
    static SessionValidationResult Fail(SessionValidationError error) noexcept {
        return SessionValidationResult(false, error);
    }

    bool Success() const noexcept { return _success; }
    SessionValidationError Error() const noexcept { return _error; }

    friend bool operator==(const SessionValidationResult&, const SessionValidationResult&) = default;

private:
    SessionValidationResult(bool success, SessionValidationError error) noexcept : _success(success), _error(error) {}

    bool _success;
    SessionValidationError _error;
};

class ProtocolSessionValidator {
public:
    ProtocolSessionValidator() = default;  // unbound
    // Binds; see Bind.
    ProtocolSessionValidator(std::string expectedSessionId, std::uint32_t expectedAuthorityEpoch);

    const std::string& ExpectedSessionId() const noexcept { return _expectedSessionId; }
    std::uint32_t ExpectedAuthorityEpoch() const noexcept { return _expectedAuthorityEpoch; }
    bool IsBound() const noexcept { return !_expectedSessionId.empty(); }

    // Raises ArgumentError on "expectedSessionId" for a blank session id, or for
    // one that is not a valid wire session id (WireProtocol::IsValidSessionId).
    void Bind(std::string expectedSessionId, std::uint32_t expectedAuthorityEpoch);
    void Clear() noexcept;

    // Unbound: only Hello, Welcome and Reject pass. Bound: the session id must
    // be present and equal, and the epoch equal.
    SessionValidationResult Validate(const WireEnvelope& envelope) const noexcept;

private:
    std::string _expectedSessionId;
    std::uint32_t _expectedAuthorityEpoch = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
