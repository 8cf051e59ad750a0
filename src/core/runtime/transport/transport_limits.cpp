/*
 * Checks a full set of transport limits once, at construction, so that an object that exists holds
 * values in range. The constructor copies its arguments into the fields and then tests them in
 * parameter order, raising for the first one that fails. Later code can read the getters without
 * checking the ranges again.
 */
#include "core/runtime/transport/transport_limits.hpp"

#include "core/foundation/errors.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Networking::Transport {

namespace {

// A template so that the 32-bit counts and the 64-bit byte totals share one check without
// narrowing; the error carries the value in its own type. Zero is refused, so it can't be used to
// mean "unlimited" or "off".
template <class T>
void RequireAtLeastOne(T value, const char* name) {
    if (value < 1) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "The transport limit must be at least one.");
    }
}

// Fractions below 1 pass, such as 0.5 sends per second, which is why rates don't go through
// RequireAtLeastOne. NaN and infinity are refused by the finiteness test.
void RequirePositiveRate(double value, const char* name) {
    if (!std::isfinite(value) || value <= 0) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "The transport rate must be finite and positive.");
    }
}

}  // namespace

TransportLimits::TransportLimits(std::int32_t hardMaxWireUtf8Bytes, std::int32_t safeMaxWireUtf8Bytes,
                                 double sendsPerSecond, double sendBurstCapacity, std::int32_t maxSendsPerTick,
                                 std::int32_t inboundMaxMessages, std::int64_t inboundMaxUtf8Bytes,
                                 std::int32_t outboundMaxMessagesPerPriority,
                                 std::int64_t outboundMaxUtf8BytesPerPriority, std::int32_t eventMaxCount)
    : _hardMaxWireUtf8Bytes(hardMaxWireUtf8Bytes),
      _safeMaxWireUtf8Bytes(safeMaxWireUtf8Bytes),
      _sendsPerSecond(sendsPerSecond),
      _sendBurstCapacity(sendBurstCapacity),
      _maxSendsPerTick(maxSendsPerTick),
      _inboundMaxMessages(inboundMaxMessages),
      _inboundMaxUtf8Bytes(inboundMaxUtf8Bytes),
      _outboundMaxMessagesPerPriority(outboundMaxMessagesPerPriority),
      _outboundMaxUtf8BytesPerPriority(outboundMaxUtf8BytesPerPriority),
      _eventMaxCount(eventMaxCount) {
    // The upper bound comes from the protocol constant, so a transport can be set tighter than the
    // protocol but not looser.
    if (hardMaxWireUtf8Bytes < 1 || hardMaxWireUtf8Bytes > Protocol::WireProtocol::TransportHardMaxUtf8Bytes) {
        throw Foundation::ArgumentOutOfRangeError("hardMaxWireUtf8Bytes", hardMaxWireUtf8Bytes,
                                                  "The hard wire limit must be between 1 and 4096 UTF-8 bytes.");
    }
    // Runs after the hard limit is known to be valid, since that limit is the upper bound here.
    // Nothing is clamped: a hard limit of 1000 accepts a safe limit of 1000 but raises for 1200. A
    // caller who lowers the hard limit must therefore pass a safe limit that fits under it.
    if (safeMaxWireUtf8Bytes < 1 || safeMaxWireUtf8Bytes > hardMaxWireUtf8Bytes) {
        throw Foundation::ArgumentOutOfRangeError("safeMaxWireUtf8Bytes", safeMaxWireUtf8Bytes,
                                                  "The safe wire limit must be between 1 and the hard limit.");
    }
    RequirePositiveRate(sendsPerSecond, "sendsPerSecond");
    RequirePositiveRate(sendBurstCapacity, "sendBurstCapacity");
    RequireAtLeastOne(maxSendsPerTick, "maxSendsPerTick");
    RequireAtLeastOne(inboundMaxMessages, "inboundMaxMessages");
    RequireAtLeastOne(inboundMaxUtf8Bytes, "inboundMaxUtf8Bytes");
    RequireAtLeastOne(outboundMaxMessagesPerPriority, "outboundMaxMessagesPerPriority");
    RequireAtLeastOne(outboundMaxUtf8BytesPerPriority, "outboundMaxUtf8BytesPerPriority");
    RequireAtLeastOne(eventMaxCount, "eventMaxCount");
}

}  // namespace Quorvane::Pellowick::Networking::Transport
