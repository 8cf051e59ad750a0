/*
 * Holds the session id and authority epoch that a receiver expects and compares incoming envelopes
 * with them. There is no separate flag for being bound: an empty expected id means unbound. Bind
 * sets the pair, Clear empties it, and Validate reads it without changing it.
 */
#include "core/protocol/protocol_session_validator.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

ProtocolSessionValidator::ProtocolSessionValidator(std::string expectedSessionId,
                                                   std::uint32_t expectedAuthorityEpoch) {
    Bind(std::move(expectedSessionId), expectedAuthorityEpoch);
}

void ProtocolSessionValidator::Bind(std::string expectedSessionId, std::uint32_t expectedAuthorityEpoch) {
    // Both checks come before either field is written, so a refused Bind leaves the earlier
    // binding in force. Refusing a blank id also keeps the empty string free as the unbound mark.
    if (Foundation::Text::IsNullOrWhiteSpace(expectedSessionId)) {
        throw Foundation::ArgumentError("A session id is required.", "expectedSessionId");
    }
    if (!WireProtocol::IsValidSessionId(expectedSessionId)) {
        throw Foundation::ArgumentError("A session id must be a valid entity id of at most 128 UTF-8 bytes.",
                                        "expectedSessionId");
    }
    _expectedSessionId = std::move(expectedSessionId);
    _expectedAuthorityEpoch = expectedAuthorityEpoch;
}

void ProtocolSessionValidator::Clear() noexcept {
    _expectedSessionId.clear();
    _expectedAuthorityEpoch = 0;
}

SessionValidationResult ProtocolSessionValidator::Validate(const WireEnvelope& envelope) const noexcept {
    if (!IsBound()) {
        // No session id is known yet, so just the handshake kinds can pass, whatever id and epoch
        // they carry. Once bound, they get no exemption and must match too.
        const bool handshake = envelope.Kind == WireMessageKind::Hello || envelope.Kind == WireMessageKind::Welcome ||
                               envelope.Kind == WireMessageKind::Reject;
        return handshake ? SessionValidationResult::Ok()
                         : SessionValidationResult::Fail(SessionValidationError::UnexpectedPreSessionMessage);
    }
    // An empty id would also fail the comparison below; testing it first lets the caller tell a
    // missing id from a wrong one.
    if (envelope.SessionId.empty()) {
        return SessionValidationResult::Fail(SessionValidationError::MissingSessionId);
    }
    if (envelope.SessionId != _expectedSessionId) {
        return SessionValidationResult::Fail(SessionValidationError::SessionMismatch);
    }
    // The same session id under another epoch is refused as well.
    if (envelope.AuthorityEpoch != _expectedAuthorityEpoch) {
        return SessionValidationResult::Fail(SessionValidationError::AuthorityEpochMismatch);
    }
    return SessionValidationResult::Ok();
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
