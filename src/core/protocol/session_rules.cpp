/*
 * Decides from a message's own fields, plus the limits or host identity passed in, whether a
 * hello, gameplay start or sample map is acceptable. No state is kept between calls. CheckHello
 * reports the first failed test as a code and text, while the other checks give a plain yes or no.
 */
#include "core/protocol/session_rules.hpp"

#include "core/foundation/text.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

namespace Text = Foundation::Text;

bool IsValidStartIdentifier(std::string_view id, std::size_t maxUnits) noexcept {
    if (Text::IsNullOrWhiteSpace(id) || Text::Trim(id).size() != id.size() || Text::Utf16Length(id) > maxUnits ||
        !Text::IsValidUtf8(id)) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < id.size()) {
        // The dereference relies on the UTF-8 check above having passed. DecodeNext moves offset
        // on, which is what ends the loop.
        if (Text::IsControl(*Text::DecodeNext(id, offset))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsValidHandshakeId(std::string_view handshakeId) noexcept {
    return !Text::IsNullOrWhiteSpace(handshakeId) && Text::Utf16Length(handshakeId) <= MaximumHandshakeIdCharacters;
}

std::optional<HandshakeRefusal> CheckHello(const HelloMessage& hello, const BuildIdentity& host) noexcept {
    if (!IsValidHandshakeId(hello.HandshakeId) || Text::IsNullOrWhiteSpace(hello.ClientInstanceId) ||
        !EphemeralBatchProtocol::IsValidEntityId(hello.ClientInstanceId)) {
        return HandshakeRefusal{RejectCode::InvalidPayload, HandshakeRejectMessages::InvalidIdentity};
    }
    // The client's range must contain the current version. If that were 3, the range 2 to 4 would
    // pass, while 1 to 2 and 4 to 5 would fail. A range with minimum above maximum fails for every
    // version.
    if (hello.MinimumProtocolVersion > WireProtocol::CurrentVersion ||
        hello.MaximumProtocolVersion < WireProtocol::CurrentVersion) {
        return HandshakeRefusal{RejectCode::ProtocolMismatch, HandshakeRejectMessages::ProtocolMismatch};
    }
    if (hello.BuildVersion != host.BuildVersion) {
        return HandshakeRefusal{RejectCode::BuildMismatch, HandshakeRejectMessages::BuildMismatch};
    }
    if (hello.AssetCatalogVersion != host.AssetCatalogVersion || hello.AssetCatalogHash != host.AssetCatalogHash) {
        return HandshakeRefusal{RejectCode::AssetCatalogMismatch, HandshakeRejectMessages::CatalogMismatch};
    }
    return std::nullopt;
}

bool IsValidGameplayStart(const GameplayStartMessage& start) noexcept {
    return IsValidStartIdentifier(start.StartId, GameplayStartMessage::MaximumStartIdCharacters) &&
           IsValidStartIdentifier(start.SceneId, GameplayStartMessage::MaximumSceneIdCharacters) &&
           start.ServerRevision >= 0 && start.ServerTick >= 0;
}

bool IsValidSdkResponses(const IdMap<std::optional<SdkResponseSample>>& samples, std::size_t playerLimit) noexcept {
    // Testing the size first bounds the loop by playerLimit. An empty map passes.
    if (samples.size() > playerLimit) {
        return false;
    }
    for (const auto& [playerId, sample] : samples) {
        if (Text::IsNullOrWhiteSpace(playerId) || !EphemeralBatchProtocol::IsValidEntityId(playerId) || !sample) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
