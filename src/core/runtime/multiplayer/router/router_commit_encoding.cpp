// The encodings commit transfer works from: each commit encoded once for all
// its peers, the sizes of the envelopes around it, batch payloads
// written from the cached commit texts, and the host's own client's commit
// taken as it was encoded rather than decoded again.

#include <limits>

#include "core/foundation/errors.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::CommitBatchMessage;
using Protocol::CommitMessage;
using Protocol::WireMessageKind;

namespace {

// Sizes are measured with the largest possible message id, so the real message always fits.
constexpr std::uint64_t LargestMessageId = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::shared_ptr<const RouterRecords::EncodedCommit> MultiplayerSessionRouter::EncodeForPeers(
    const CommitMessage& commit) {
    if (_lastEncodedCommit && (&_lastEncodedCommit->Commit == &commit || _lastEncodedCommit->Commit == commit)) {
        return _lastEncodedCommit;
    }
    return EncodeForPeers(CommitMessage(commit), {});
}

std::shared_ptr<const RouterRecords::EncodedCommit> MultiplayerSessionRouter::EncodeForPeers(CommitMessage&& commit,
                                                                                             std::string payload) {
    auto encoded = RouterRecords::MakePooled<RouterRecords::EncodedCommit>(_encodedCommitBlocks);
    if (payload.empty()) {
        encoded->Payload = _codec->EncodePayload(commit);
    } else {
        // The authority's text is taken when it is the commit's own encoding, written again into a buffer kept
        // from commit to commit; any other text gives way to that encoding, so every peer reads this commit.
        _codec->EncodePayloadInto(commit, _commitCheckText);
        encoded->Payload = _commitCheckText == payload ? std::move(payload) : _commitCheckText;
    }
    encoded->Commit = std::move(commit);
    encoded->PayloadBytes = _codec->GetUtf8ByteCount(encoded->Payload);
    encoded->QuotedBytes = _codec->GetQuotedUtf8ByteCount(encoded->Payload);
    if (_commitCheckText.capacity() > static_cast<std::size_t>(Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes)) {
        std::string().swap(_commitCheckText);
    }
    _lastEncodedCommit = std::move(encoded);
    return _lastEncodedCommit;
}

bool MultiplayerSessionRouter::QueueLocalCommit(const CommitStatePointer& state) {
    auto& echo = _localCommitEchoes[_nextLocalCommitEcho];
    echo.Encoded.reset();
    echo.Packet = {};
    // One message kept for these sends: its payload text keeps its capacity.
    _localCommitMessage.Kind = WireMessageKind::Commit;
    _localCommitMessage.Payload.assign(state->Encoded->Payload);
    _localCommitMessage.ControlGeneration = 0;
    if (!QueueReliableServer(
            state->Target, _localCommitMessage,
            Transport::TransportPriority::Reliable, state.get(),
            [this, state](ReliableDeliveryResult result) {
                state->Delivered = result == ReliableDeliveryResult::Succeeded;
                CompleteCommitTransfer(state, result);
            },
            &echo)) {
        return false;
    }
    _nextLocalCommitEcho = (_nextLocalCommitEcho + 1) % _localCommitEchoes.size();
    // The text decodes to this envelope and, its payload being the commit's own encoding, to the commit (the
    // codec reads back what it writes); a text the decoder would refuse for its length is never matched.
    const auto hardLimit = static_cast<std::int64_t>(_codec->DecodeHardLimitUtf8Bytes());
    if (static_cast<std::int64_t>(echo.Packet.WireText().size()) <= hardLimit) {
        echo.Encoded = state->Encoded;
    } else {
        echo.Packet = {};
    }
    return true;
}

void MultiplayerSessionRouter::ReleaseLocalCommitEcho(const RouterRecords::LocalCommitEcho* echo) {
    for (auto& kept : _localCommitEchoes) {
        if (&kept == echo) {
            kept.Packet = {};
            kept.Encoded.reset();
        }
    }
}

std::int64_t MultiplayerSessionRouter::PendingLocalCommitEchoBytes() const noexcept {
    std::int64_t bytes = 0;
    for (const auto& echo : _localCommitEchoes) {
        bytes += static_cast<std::int64_t>(echo.Packet.WireText().size());
    }
    return bytes;
}

const RouterRecords::LocalCommitEcho* MultiplayerSessionRouter::MatchLocalCommitEcho(
    const Transport::InboundWirePacket& packet) const {
    if (!IsHost()) {
        return nullptr;
    }
    const std::string& text = packet.WireText();
    for (const auto& echo : _localCommitEchoes) {
        if (echo.Encoded && echo.Packet.WireText().size() == text.size() && echo.Packet.WireText() == text) {
            return &echo;
        }
    }
    return nullptr;
}

std::int64_t MultiplayerSessionRouter::PlainCommitEnvelopeBytes(WireMessageKind kind, std::int64_t quotedBytes) {
    auto& sizing = _commitWireSizing;
    if (sizing.SessionId != _sessionId || sizing.AuthorityEpoch != _authorityEpoch) {
        sizing.SessionId = _sessionId;
        sizing.AuthorityEpoch = _authorityEpoch;
        sizing.CommitEnvelopeBytes = -1;
        sizing.BatchEnvelopeBytes = -1;
    }
    auto& bytes = kind == WireMessageKind::Commit ? sizing.CommitEnvelopeBytes : sizing.BatchEnvelopeBytes;
    if (bytes < 0) {
        const auto empty = _codec->Encode(CreateEnvelope(LargestMessageId, OutgoingMessage{kind, "", 0}, false));
        bytes = _codec->GetUtf8ByteCount(empty) - _codec->GetQuotedUtf8ByteCount("");
    }
    return bytes + quotedBytes;
}

const RouterRecords::CommitWireSizing& MultiplayerSessionRouter::BatchSizing(std::uint32_t generation) {
    auto& sizing = _commitWireSizing;
    if (sizing.Generation != generation) {
        // `{"g":<generation>,"c":[]}` without its closing "]}"; the commits go in between, joined by commas.
        std::string frame = _codec->EncodePayload(CommitBatchMessage{generation, {}});
        if (!frame.ends_with("[]}")) {
            throw Foundation::InvalidOperationError("A commit batch payload does not end with its commit list.");
        }
        frame.resize(frame.size() - 2);
        sizing.BatchOpeningQuotedBytes = _codec->GetQuotedUtf8ByteCount(frame) - _codec->GetQuotedUtf8ByteCount("");
        sizing.BatchOpening = std::move(frame);
        sizing.Generation = generation;
    }
    return sizing;
}

std::string MultiplayerSessionRouter::CommitBatchPayload(std::uint32_t generation,
                                                         const std::vector<CommitStatePointer>& commits) {
    const auto& sizing = BatchSizing(generation);
    std::size_t length = sizing.BatchOpening.size() + 2 + commits.size();
    for (const auto& state : commits) {
        length += state->Encoded->Payload.size();
    }
    std::string payload;
    payload.reserve(length);
    payload.append(sizing.BatchOpening);
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (i > 0) {
            payload.push_back(',');
        }
        payload.append(commits[i]->Encoded->Payload);
    }
    payload.append("]}");
    return payload;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
