/*
 * Holds the size, rate and queue limits of a transport as one value that is checked when built and
 * has no setters. Changing a limit means constructing a new object, which runs all the checks
 * again. The class only carries the numbers; applying them is left to the code that reads the
 * getters.
 */
#pragma once

// The bounds and rates of one wire transport.

#include "core/protocol/wire_protocol.hpp"

#include <cstdint>

namespace Quorvane::Pellowick::Networking::Transport {

// Every constructor argument has a default, so `TransportLimits()` is a usable configuration.
// `explicit` keeps a bare integer from turning silently into a set of limits with that number as
// the hard maximum.
class TransportLimits final {
public:
    static constexpr double DefaultSendsPerSecond = 30.0;

    // Every argument out of its range raises ArgumentOutOfRangeError naming it;
    // a safe maximum outside 1 to the hard maximum names "safeMaxWireUtf8Bytes".
    explicit TransportLimits(std::int32_t hardMaxWireUtf8Bytes = Protocol::WireProtocol::TransportHardMaxUtf8Bytes,
                             std::int32_t safeMaxWireUtf8Bytes = Protocol::WireProtocol::DefaultSafeMaxUtf8Bytes,
                             double sendsPerSecond = DefaultSendsPerSecond, double sendBurstCapacity = 3.0,
                             std::int32_t maxSendsPerTick = 8, std::int32_t inboundMaxMessages = 1024,
                             std::int64_t inboundMaxUtf8Bytes = 1048576,
                             std::int32_t outboundMaxMessagesPerPriority = 256,
                             std::int64_t outboundMaxUtf8BytesPerPriority = 524288, std::int32_t eventMaxCount = 256);

    std::int32_t HardMaxWireUtf8Bytes() const noexcept { return _hardMaxWireUtf8Bytes; }
    std::int32_t SafeMaxWireUtf8Bytes() const noexcept { return _safeMaxWireUtf8Bytes; }
    double SendsPerSecond() const noexcept { return _sendsPerSecond; }
    double SendBurstCapacity() const noexcept { return _sendBurstCapacity; }
    std::int32_t MaxSendsPerTick() const noexcept { return _maxSendsPerTick; }
    std::int32_t InboundMaxMessages() const noexcept { return _inboundMaxMessages; }
    std::int64_t InboundMaxUtf8Bytes() const noexcept { return _inboundMaxUtf8Bytes; }
    std::int32_t OutboundMaxMessagesPerPriority() const noexcept { return _outboundMaxMessagesPerPriority; }
    std::int64_t OutboundMaxUtf8BytesPerPriority() const noexcept { return _outboundMaxUtf8BytesPerPriority; }
    std::int32_t EventMaxCount() const noexcept { return _eventMaxCount; }

    // Compares all ten fields, the two rates by exact floating-point equality. The constructor
    // refuses NaN, so an object always equals its own copy. A field added below joins the
    // comparison automatically.
    friend bool operator==(const TransportLimits&, const TransportLimits&) = default;

private:
    std::int32_t _hardMaxWireUtf8Bytes;
    std::int32_t _safeMaxWireUtf8Bytes;
    double _sendsPerSecond;
    double _sendBurstCapacity;
    std::int32_t _maxSendsPerTick;
    // Count and byte total are separate bounds. With the defaults, 1024 messages share 1048576
    // bytes, an average of 1024 bytes each; for larger messages the byte total is the tighter
    // bound.
    std::int32_t _inboundMaxMessages;
    std::int64_t _inboundMaxUtf8Bytes;
    // Both outbound bounds are per priority, not totals. The defaults of 256 messages and 524288
    // bytes meet at an average of 2048 bytes a message.
    std::int32_t _outboundMaxMessagesPerPriority;
    std::int64_t _outboundMaxUtf8BytesPerPriority;
    std::int32_t _eventMaxCount;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
