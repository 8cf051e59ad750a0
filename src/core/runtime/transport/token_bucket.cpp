/*
 * Keeps a token balance that is refilled on demand from the timestamps callers pass in, with no
 * timer or clock of its own. TryConsume first credits the time since the last accepted timestamp,
 * then takes the whole request or nothing. Arguments are checked before any state changes, so a
 * raised error leaves balance and timestamp as they were.
 */
#include "core/runtime/transport/token_bucket.hpp"

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Networking::Transport {

namespace {

constexpr double Tolerance = 1e-9;

// The finiteness test also catches NaN, which compares false with everything and would slip past
// `value <= 0`.
double RequirePositive(double value, const char* name) {
    if (!std::isfinite(value) || value <= 0) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "The value must be finite and positive.");
    }
    return value;
}

double RequireTimestamp(double value, const char* name) {
    if (!std::isfinite(value) || value < 0) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "A timestamp must be finite and not negative.");
    }
    return value;
}

}  // namespace

TokenBucket::TokenBucket(double tokensPerSecond, double capacity, double initialTimestampSeconds, bool startFull)
    : _tokensPerSecond(RequirePositive(tokensPerSecond, "tokensPerSecond")),
      _capacity(RequirePositive(capacity, "capacity")),
      _tokens(startFull ? capacity : 0.0),
      _lastTimestampSeconds(RequireTimestamp(initialTimestampSeconds, "initialTimestampSeconds")) {}

bool TokenBucket::TryConsume(double tokenCount, double timestampSeconds) {
    RequirePositive(tokenCount, "tokenCount");
    RequireTimestamp(timestampSeconds, "timestampSeconds");
    if (timestampSeconds < _lastTimestampSeconds) {
        throw Foundation::ArgumentOutOfRangeError("timestampSeconds", timestampSeconds,
                                                  "A token bucket requires monotonic timestamps.");
    }
    // With 30 tokens per second and a capacity of 3, a balance of 1 becomes 2.5 after 0.05 s and
    // stops at 3 after 1 s. This refill is kept even when the request is then refused.
    _tokens = std::min(_capacity, _tokens + (timestampSeconds - _lastTimestampSeconds) * _tokensPerSecond);
    _lastTimestampSeconds = timestampSeconds;
    // Absorbs rounding in the refill sum: a balance of 0.9999999999 still pays for 1.
    if (_tokens + Tolerance < tokenCount) {
        return false;
    }
    _tokens -= tokenCount;
    return true;
}

// Unlike TryConsume, accepts a timestamp earlier than the last one, so the bucket can follow a
// restarted clock.
void TokenBucket::Reset(double timestampSeconds, bool startFull) {
    _lastTimestampSeconds = RequireTimestamp(timestampSeconds, "timestampSeconds");
    _tokens = startFull ? _capacity : 0.0;
}

}  // namespace Quorvane::Pellowick::Networking::Transport
