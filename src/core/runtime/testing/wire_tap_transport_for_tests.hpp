#pragma once

// A transport module for tests that wraps another one and records every
// envelope handed to it for sending, in order (decoded when first read, so
// the tap adds little to what a benchmark measures). Tests can also slip
// received packets in ahead of the real ones and stop the wrapped transport
// the way a lost connection does, without stopping the module. Everything else
// is passed through, so a composition can use it as its room transport.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/wire_codec.hpp"
#include "core/runtime/transport/queued_wire_transport_base.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

class WireTapTransport final : public Networking::Transport::IWireTransport,
                               public Foundation::Lifecycle::IRuntimeModule {
public:
    struct Sent {
        Networking::Protocol::WireEnvelope Envelope;
        std::vector<std::string> Receivers;  // empty for a broadcast
    };
    struct SentWire {
        std::string WireText;
        std::vector<std::string> Receivers;  // empty for a broadcast
    };

    explicit WireTapTransport(std::shared_ptr<Networking::Transport::QueuedWireTransportBase> inner)
        : _inner(std::move(inner)) {}

    const std::shared_ptr<Networking::Transport::QueuedWireTransportBase>& Inner() const noexcept { return _inner; }
    // Every sent packet that decodes as an envelope.
    const std::vector<Sent>& SentEnvelopes() const {
        for (; _decoded < _wire.size(); ++_decoded) {
            std::optional<Networking::Protocol::WireEnvelope> envelope;
            if (_codec.TryDecode(_wire[_decoded].WireText, envelope).Success()) {
                _sent.push_back(Sent{std::move(*envelope), _wire[_decoded].Receivers});
            }
        }
        return _sent;
    }
    // Every sent packet as it went on the wire.
    const std::vector<SentWire>& SentWireTexts() const noexcept { return _wire; }

    // The decoded payloads of every sent envelope of one kind, in order.
    template <class T>
    std::vector<T> SentPayloads(Networking::Protocol::WireMessageKind kind) const {
        std::vector<T> payloads;
        for (const auto& sent : SentEnvelopes()) {
            std::optional<T> payload;
            if (sent.Envelope.Kind == kind && _codec.TryDecodePayload(sent.Envelope.Payload, payload).Success()) {
                payloads.push_back(std::move(*payload));
            }
        }
        return payloads;
    }

    // Distinct message ids of one kind that were sent to `receiver`.
    std::size_t DistinctSent(Networking::Protocol::WireMessageKind kind, const std::string& receiver) const {
        std::vector<std::uint64_t> ids;
        for (const auto& sent : SentEnvelopes()) {
            const bool toReceiver = sent.Receivers.empty() || std::find(sent.Receivers.begin(), sent.Receivers.end(),
                                                                        receiver) != sent.Receivers.end();
            if (sent.Envelope.Kind == kind && toReceiver &&
                std::find(ids.begin(), ids.end(), sent.Envelope.MessageId) == ids.end()) {
                ids.push_back(sent.Envelope.MessageId);
            }
        }
        return ids.size();
    }

    // Delivered by the next TryDequeue, before anything the wrapped transport received.
    void InjectInbound(std::string trustedSender, std::string wireText) {
        _injected.emplace_back(std::move(trustedSender), std::move(wireText), 0, 0);
    }
    // Delivered by the next TryDequeueEvent, before the wrapped transport's events.
    void InjectEvent(Networking::Transport::WireTransportEvent transportEvent) {
        _injectedEvents.push_back(std::move(transportEvent));
    }
    // The encoded envelope, for InjectInbound.
    std::string Encode(const Networking::Protocol::WireEnvelope& envelope) const { return _codec.Encode(envelope); }

    // Stops the wrapped transport (it reports Stopped) while the module keeps running.
    // Accepts and silently loses every packet whose envelope matches `filter` (none when empty).
    void DropSent(std::function<bool(const Networking::Protocol::WireEnvelope&)> filter) {
        _dropSent = std::move(filter);
    }
    std::size_t DroppedCount() const noexcept { return _dropped; }

    void StopInner() {
        _innerStopped = true;
        _inner->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    }

    // IWireTransport
    Networking::Transport::WireTransportState State() const override { return _inner->State(); }
    std::string LocalPlayerId() const override { return _inner->LocalPlayerId(); }
    const Networking::Transport::TransportLimits& Limits() const override { return _inner->Limits(); }
    bool TryEnqueue(const Networking::Transport::OutboundWirePacket& packet,
                    Networking::Transport::TransportEnqueueError& error) override {
        if (_dropSent) {
            std::optional<Networking::Protocol::WireEnvelope> envelope;
            if (_codec.TryDecode(packet.WireText(), envelope).Success() && _dropSent(*envelope)) {
                ++_dropped;
                return true;  // accepted and lost on the way
            }
        }
        const bool accepted = _inner->TryEnqueue(packet, error);
        if (accepted) {
            _wire.push_back(SentWire{std::string(packet.WireText()), packet.Target().ReceiverPlayerIds()});
        }
        return accepted;
    }
    bool TryDequeue(Networking::Transport::InboundWirePacket& packet) override {
        if (!_injected.empty()) {
            packet = std::move(_injected.front());
            _injected.erase(_injected.begin());
            return true;
        }
        return _inner->TryDequeue(packet);
    }
    bool TryDequeueEvent(Networking::Transport::WireTransportEvent& transportEvent) override {
        if (!_injectedEvents.empty()) {
            transportEvent = std::move(_injectedEvents.front());
            _injectedEvents.erase(_injectedEvents.begin());
            return true;
        }
        return _inner->TryDequeueEvent(transportEvent);
    }

    // IRuntimeModule
    std::string ModuleId() const override { return _inner->ModuleId(); }
    std::vector<std::string> Dependencies() const override { return _inner->Dependencies(); }
    Foundation::Lifecycle::RuntimePhaseMask TickPhases() const override { return _inner->TickPhases(); }
    Foundation::Threading::Task<void> InitializeAsync(Foundation::Threading::CancellationToken token) override {
        return _inner->InitializeAsync(token);
    }
    Foundation::Threading::Task<void> StartAsync(Foundation::Threading::CancellationToken token) override {
        return _inner->StartAsync(token);
    }
    void Tick(Foundation::Lifecycle::RuntimePhase phase,
              const Foundation::Lifecycle::RuntimeTickContext& context) override {
        if (!_innerStopped) {
            _inner->Tick(phase, context);
        }
    }
    void Stop(Foundation::Lifecycle::RuntimeStopReason reason) override {
        if (!_innerStopped) {
            _inner->Stop(reason);
        }
    }
    Foundation::Threading::Task<void> ShutdownAsync(Foundation::Threading::CancellationToken token) override {
        return _inner->ShutdownAsync(token);
    }
    void Dispose() override { _inner->Dispose(); }

private:
    std::shared_ptr<Networking::Transport::QueuedWireTransportBase> _inner;
    Networking::Protocol::JsonWireCodec _codec;
    std::vector<SentWire> _wire;
    mutable std::vector<Sent> _sent;
    mutable std::size_t _decoded = 0;
    std::vector<Networking::Transport::InboundWirePacket> _injected;
    std::vector<Networking::Transport::WireTransportEvent> _injectedEvents;
    bool _innerStopped = false;
    std::function<bool(const Networking::Protocol::WireEnvelope&)> _dropSent;
    std::size_t _dropped = 0;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
