/*
 * Keeps one conversation with the authority, driven by OnTick. At ingress it drains the endpoint,
 * takes session and epoch from a Welcome, answers control messages and then stores the envelope;
 * at ClientIntent it may send a heartbeat. Receipts, heartbeats and the test's own messages share
 * SendText, which stamps them with the current session, epoch and next message id. Until a Welcome
 * has been read, whatever is sent carries an empty session id and epoch 0.
 */
#pragma once

// A hand-driven room member for router tests: a runtime module over a
// development endpoint that speaks the wire protocol only as far as the test
// says. It records every envelope it receives, can acknowledge the
// authority's control messages with receipts and can keep its lease alive
// with heartbeats, while the test sends whatever else it likes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/session_messages.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/loopback/development_wire_network.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

class ScriptedWirePeer final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    // The endpoint must not be null: its module id is read for the dependency list. That happens
    // in the base initialiser, before the pointer is moved into _endpoint.
    ScriptedWirePeer(std::string name, std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> endpoint,
                     std::string authorityPlayerId = "host")
        : RuntimeModuleBase("test.scripted-peer." + name,
                            Foundation::Lifecycle::RuntimePhaseMask::TransportIngress |
                                Foundation::Lifecycle::RuntimePhaseMask::ClientIntent,
                            {endpoint->ModuleId()}),
          _endpoint(std::move(endpoint)),
          _authority(std::move(authorityPlayerId)) {}

    // Answer every control message of the authority with its receipt.
    bool AcknowledgeControls = true;
    // Send a heartbeat every second once a session is known.
    bool SendHeartbeats = false;
    // Goes into both the Hello and every receipt, so a test that changes it should do so before
    // the Hello is built, or the two will differ.
    std::string HandshakeId = "scripted-handshake";
    std::string ClientInstanceId = "scripted-instance";

    // Refers to the live list. A later tick may append to it and so invalidate references to its
    // elements.
    const std::vector<Networking::Protocol::WireEnvelope>& Received() const noexcept { return _received; }
    const std::string& SessionId() const noexcept { return _sessionId; }
    std::uint32_t AuthorityEpoch() const noexcept { return _epoch; }

    // Decodes again on each call and skips payloads that do not decode as T, so the result can be
    // shorter than CountReceived for the same kind.
    template <class T>
    std::vector<T> ReceivedPayloads(Networking::Protocol::WireMessageKind kind) const {
        std::vector<T> payloads;
        for (const auto& envelope : _received) {
            std::optional<T> payload;
            if (envelope.Kind == kind && _codec.TryDecodePayload(envelope.Payload, payload).Success()) {
                payloads.push_back(std::move(*payload));
            }
        }
        return payloads;
    }

    std::size_t CountReceived(Networking::Protocol::WireMessageKind kind) const {
        std::size_t count = 0;
        for (const auto& envelope : _received) {
            count += envelope.Kind == kind ? 1 : 0;
        }
        return count;
    }

    // A Hello with this peer's handshake and instance ids and the given content identity.
    Networking::Protocol::HelloMessage MakeHello(std::string buildVersion, std::string catalogVersion,
                                                 std::string catalogHash) const {
        // Only builds the message; the caller still has to pass it to Send.
        Networking::Protocol::HelloMessage hello;
        hello.HandshakeId = HandshakeId;
        hello.ClientInstanceId = ClientInstanceId;
        hello.BuildVersion = std::move(buildVersion);
        hello.AssetCatalogVersion = std::move(catalogVersion);
        hello.AssetCatalogHash = std::move(catalogHash);
        return hello;
    }

    // Sends one envelope to the authority, in this peer's session once known; false when refused.
    template <class T>
    bool Send(Networking::Protocol::WireMessageKind kind, const T& payload,
              std::optional<std::uint64_t> messageId = {}) {
        return SendText(kind, _codec.EncodePayload(payload), messageId);
    }

    // Takes the payload as finished text, so a test can put content in the envelope that no
    // message type would encode to. A given messageId is used as it stands and leaves the counter
    // alone: after automatic ids 1 and 2, a send with id 1 repeats it and the next automatic one
    // is 3. An automatic id is used up even when the endpoint refuses the packet.
    bool SendText(Networking::Protocol::WireMessageKind kind, std::string payload,
                  std::optional<std::uint64_t> messageId = {}) {
        const std::uint64_t id = messageId ? *messageId : _nextMessageId++;
        const Networking::Protocol::WireEnvelope envelope(_sessionId, _epoch, id, kind,
                                                          static_cast<std::uint16_t>(kind), 1,
                                                          Networking::Protocol::WireFlags::None, std::move(payload));
        Networking::Transport::TransportEnqueueError error{};
        // Addressed to the authority alone, with the envelope's id repeated on the packet. The
        // reason for a refusal is dropped; callers see only false.
        return _endpoint->TryEnqueue(
            Networking::Transport::OutboundWirePacket(_codec.Encode(envelope),
                                                      Networking::Transport::TransportTarget::Targeted({_authority}),
                                                      Networking::Transport::TransportPriority::Critical, id, 0),
            error);
    }

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override {
        using Networking::Protocol::WireMessageKind;
        if (phase == Foundation::Lifecycle::RuntimePhase::ClientIntent) {
            // The due time starts at 0, so the first heartbeat leaves on the first ClientIntent
            // tick that finds a session. The next is counted from the actual tick: one sent at
            // 5.02 s is followed no earlier than 6.02 s, and a long pause causes no burst.
            if (SendHeartbeats && !_sessionId.empty() && context.ElapsedSeconds() >= _nextHeartbeatAt) {
                _nextHeartbeatAt = context.ElapsedSeconds() + 1.0;
                Networking::Protocol::HeartbeatMessage heartbeat;
                heartbeat.Nonce = ++_heartbeatNonce;
                Send(WireMessageKind::Heartbeat, heartbeat);
            }
            return;
        }
        Networking::Transport::InboundWirePacket packet;
        while (_endpoint->TryDequeue(packet)) {
            std::optional<Networking::Protocol::WireEnvelope> envelope;
            // Text that is not an envelope is neither recorded nor answered, and the loop goes on
            // to the next packet.
            if (!_codec.TryDecode(packet.WireText(), envelope).Success()) {
                continue;
            }
            // Must come before the receipt below, so that the answer to a Welcome already carries
            // the session and epoch it announced. A later Welcome replaces both.
            if (envelope->Kind == WireMessageKind::Welcome) {
                _sessionId = envelope->SessionId;
                _epoch = envelope->AuthorityEpoch;
            }
            if (AcknowledgeControls && IsAuthorityControl(envelope->Kind)) {
                Send(WireMessageKind::ControlReceipt,
                     Networking::Protocol::ControlReceiptMessage{envelope->MessageId, envelope->Kind, HandshakeId,
                                                                 GenerationOf(envelope->Payload)});
            }
            // Moved last, because the receipt above still reads the envelope's id, kind and
            // payload.
            _received.push_back(std::move(*envelope));
        }
    }

private:
    // The kinds answered with a receipt; other kinds are only recorded.
    static bool IsAuthorityControl(Networking::Protocol::WireMessageKind kind) {
        using Networking::Protocol::WireMessageKind;
        return kind == WireMessageKind::Welcome || kind == WireMessageKind::SnapshotBegin ||
               kind == WireMessageKind::SnapshotChunk || kind == WireMessageKind::SnapshotEnd ||
               kind == WireMessageKind::Ready || kind == WireMessageKind::GameplayStart;
    }

    // Reads the number under "g" from the raw payload, so one function serves every control kind:
    // {"g":3} gives 3. Text that is not a JSON object, a missing "g" or a value AsInteger cannot
    // deliver gives 0.
    static std::uint32_t GenerationOf(std::string_view payload) {
        auto read = Json::Read(payload);
        if (!read.Ok() || !read.Root->IsObject()) {
            return 0;
        }
        const Json::Value* generation = read.Root->Find("g");
        const auto value = generation ? generation->AsInteger<std::uint32_t>() : std::nullopt;
        return value ? *value : 0;
    }

    std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> _endpoint;
    std::string _authority;
    Networking::Protocol::JsonWireCodec _codec;
    std::vector<Networking::Protocol::WireEnvelope> _received;
    // Empty until the first Welcome, which is also how the heartbeat check tells that no session
    // is known.
    std::string _sessionId;
    std::uint32_t _epoch = 0;
    std::uint64_t _nextMessageId = 1;
    std::uint64_t _heartbeatNonce = 0;
    double _nextHeartbeatAt = 0.0;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
