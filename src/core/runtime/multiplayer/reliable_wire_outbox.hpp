#pragma once

// The session router's single retry queue for room messages that must arrive.
//
// A caller hands in a fully encoded packet and the transport that must carry
// it; the outbox re-enqueues that same packet until the transport reports it
// sent or, when a peer receipt is required, until the matching receipt
// arrives. It gives up after a bounded number of accepted sends or at a fixed
// deadline and reports exactly one final result through the optional
// completion callback. A cancelled delivery never calls back.
//
// A transport may never report a send (a full event queue drops events, a stop
// clears waiting packets); an accepted send without an answer is therefore
// retried after the in-flight time-out.
//
// Runtime thread only; no lock. Callbacks run synchronously inside Pump,
// HandleTransportEvent and HandlePeerReceipt, after the delivery was removed,
// and may add or cancel deliveries.

#include "core/protocol/command_messages.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/runtime/transport/wire_transport.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvane::Pellowick::Networking::Multiplayer {

enum class ReliableDeliveryOwner : std::uint8_t {
    Client = 1,
    Server = 2,
};

enum class ReliableDeliveryResult : std::uint8_t {
    Succeeded = 1,
    AttemptsExhausted = 2,
    DeadlineExceeded = 3,
    PermanentTransportRejection = 4,
};

// The value's name ("Succeeded" ...); the number as text for an undefined value.
std::string ToString(ReliableDeliveryResult result);

class ReliableWireOutbox final {
public:
    using Completion = std::function<void(ReliableDeliveryResult)>;

    static constexpr std::int32_t DefaultMaxCount = 2048;
    static constexpr std::int64_t DefaultMaxUtf8Bytes = 4194304;
    static constexpr std::int32_t DefaultMaxNetworkAttempts = 5;
    static constexpr double DefaultRetryDelaySeconds = 0.25;
    static constexpr double DefaultInFlightTimeoutSeconds = 10.0;
    static constexpr double DefaultDeliveryDeadlineSeconds = 120.0;
    static constexpr double PeerReceiptRetrySeconds = 2.0;
    // Per owner and target player ("" for multi-target deliveries).
    static constexpr std::int32_t MaxCountPerTarget = 256;
    static constexpr std::int64_t MaxUtf8BytesPerTarget = 524288;
    // Sends of one owner and target a transport holds unanswered at once: one player's backlog never
    // fills the transport's shared queues, so every other player's messages wait behind at most this
    // many of its packets.
    static constexpr std::int32_t MaxInFlightPerTarget = 8;

    // ArgumentOutOfRangeError naming the first bad parameter: counts below 1,
    // durations not finite and positive.
    explicit ReliableWireOutbox(std::int32_t maxCount = DefaultMaxCount,
                                std::int64_t maxUtf8Bytes = DefaultMaxUtf8Bytes,
                                std::int32_t maxNetworkAttempts = DefaultMaxNetworkAttempts,
                                double retryDelaySeconds = DefaultRetryDelaySeconds,
                                double inFlightTimeoutSeconds = DefaultInFlightTimeoutSeconds,
                                double deliveryDeadlineSeconds = DefaultDeliveryDeadlineSeconds);
    ReliableWireOutbox(const ReliableWireOutbox&) = delete;
    ReliableWireOutbox& operator=(const ReliableWireOutbox&) = delete;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(_pending.size()); }
    std::int64_t Utf8Bytes() const noexcept { return _utf8Bytes; }
    // Pending deliveries of one owner and target ("" for multi-target ones).
    std::int32_t CountFor(ReliableDeliveryOwner owner, const std::string& targetPlayerId) const;

    // Starts tracking; nothing is sent before the next Pump. False for message
    // id 0, an empty text or a full outbox or target budget. ArgumentNullError
    // (transport); ArgumentOutOfRangeError (nowSeconds); InvalidOperationError
    // "A reliable wire message id is already tracked for this transport.".
    bool TryAdd(ReliableDeliveryOwner owner, std::shared_ptr<Transport::IWireTransport> transport,
                const Transport::OutboundWirePacket& packet, Protocol::WireMessageKind kind, std::string targetPlayerId,
                const void* tag, Completion completion, double nowSeconds, bool requirePeerReceipt = false,
                std::string handshakeId = {}, std::uint32_t syncGeneration = 0);

    // Sends what is due for `owner`, oldest first, while its target has fewer
    // than MaxInFlightPerTarget sends in flight on that transport; returns the
    // sends the transports accepted (at most `maxAdmissions`). Completions do
    // not count.
    std::int32_t Pump(ReliableDeliveryOwner owner, double nowSeconds, std::int32_t maxAdmissions);

    // Feeds one event of `transport`; true when it changed a tracked delivery.
    bool HandleTransportEvent(const Transport::IWireTransport* transport,
                              const Transport::WireTransportEvent& transportEvent, double nowSeconds);

    // Completes the delivery the receipt names when it requires a receipt and
    // its kind, target (the trusted sender), handshake id and generation match.
    bool HandlePeerReceipt(const Transport::IWireTransport* transport, const std::string& trustedSender,
                           const Protocol::ControlReceiptMessage& receipt);

    // Forget deliveries without completing them. A null tag or an empty target does nothing.
    void CancelTag(const void* tag);
    void CancelTarget(const std::string& targetPlayerId, std::optional<ReliableDeliveryOwner> owner = std::nullopt);
    void CancelOwner(ReliableDeliveryOwner owner);
    void Clear();

private:
    struct DeliveryKey {
        const Transport::IWireTransport* Transport;
        std::uint64_t MessageId;
        friend bool operator==(const DeliveryKey&, const DeliveryKey&) = default;
    };
    struct DeliveryKeyHash {
        std::size_t operator()(const DeliveryKey& key) const noexcept;
    };
    struct TargetKey {
        ReliableDeliveryOwner Owner;
        std::string TargetPlayerId;
        friend bool operator==(const TargetKey&, const TargetKey&) = default;
    };
    struct TargetKeyHash {
        std::size_t operator()(const TargetKey& key) const noexcept;
    };
    struct TargetUsage {
        std::int32_t Count = 0;
        std::int64_t Utf8Bytes = 0;
    };
    struct PendingDelivery {
        DeliveryKey Key;
        ReliableDeliveryOwner Owner;
        std::shared_ptr<Transport::IWireTransport> TransportRef;
        Transport::OutboundWirePacket Packet;
        Protocol::WireMessageKind Kind;
        std::string TargetPlayerId;
        const void* Tag;
        std::int32_t Utf8Bytes;
        double CreatedAtSeconds;
        double DeadlineAtSeconds;
        Completion OnCompleted;
        bool RequirePeerReceipt;
        std::string HandshakeId;
        std::uint32_t SyncGeneration;
        std::int32_t Attempts = 0;
        bool InFlight = false;
        double InFlightAtSeconds = 0.0;
        double NextAttemptAtSeconds;
    };
    using PendingMap = std::map<std::uint64_t, PendingDelivery>;  // by insertion sequence
    // Sends in flight of one transport and target during a pump.
    struct InFlightCount {
        const Transport::IWireTransport* Transport;
        std::string TargetPlayerId;
        std::int32_t Count;
    };
    // The counts kept from pump to pump (their strings keep their capacity), at most this many targets.
    static constexpr std::size_t MaxKeptInFlightCounts = 64;
    static std::int32_t& InFlightFor(std::vector<InFlightCount>& counts, const Transport::IWireTransport* transport,
                                     const std::string& targetPlayerId);

    void Complete(PendingMap::iterator delivery, ReliableDeliveryResult result);
    PendingMap::iterator Remove(PendingMap::iterator delivery);
    template <class Predicate>
    void CancelWhere(Predicate predicate);

    std::int32_t _maxCount;
    std::int64_t _maxUtf8Bytes;
    std::int32_t _maxNetworkAttempts;
    double _retryDelaySeconds;
    double _inFlightTimeoutSeconds;
    double _deliveryDeadlineSeconds;
    using MessageMap = std::unordered_map<DeliveryKey, std::uint64_t, DeliveryKeyHash>;
    using TargetMap = std::unordered_map<TargetKey, TargetUsage, TargetKeyHash>;
    // Keeps a removed entry's node (its value reset) for the next entry, up to MaxKeptNodes of each map.
    template <class Node>
    static void KeepNode(std::vector<Node>& spares, Node node);
    static constexpr std::size_t MaxKeptNodes = 32;

    PendingMap _pending;
    MessageMap _byMessage;
    TargetMap _byTarget;
    // Nodes of removed entries: a steady stream of deliveries allocates no map nodes.
    std::vector<PendingMap::node_type> _sparePending;
    std::vector<MessageMap::node_type> _spareByMessage;
    std::vector<TargetMap::node_type> _spareByTarget;
    std::int64_t _utf8Bytes = 0;
    std::uint64_t _nextSequence = 1;
    std::vector<InFlightCount> _inFlightCounts;
    bool _pumping = false;  // a completion that pumps again counts on its own
};

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
