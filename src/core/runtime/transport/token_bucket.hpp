#pragma once

// A send-rate limiter: tokens refill continuously up to a capacity.

namespace Quorvane::Pellowick::Networking::Transport {

class TokenBucket final {
public:
    // Rates must be finite and above 0, the timestamp finite and not negative;
    // otherwise ArgumentOutOfRangeError naming the parameter.
    TokenBucket(double tokensPerSecond, double capacity, double initialTimestampSeconds = 0.0, bool startFull = true);

    double TokensPerSecond() const noexcept { return _tokensPerSecond; }
    double Capacity() const noexcept { return _capacity; }
    // The current tokens, without refilling.
    double AvailableTokens() const noexcept { return _tokens; }

    // Refills up to `timestampSeconds`, then takes `tokenCount` when enough are
    // there. An earlier timestamp than the last raises ArgumentOutOfRangeError
    // ("A token bucket requires monotonic timestamps.").
    bool TryConsume(double tokenCount, double timestampSeconds);
    void Reset(double timestampSeconds, bool startFull = true);

private:
    double _tokensPerSecond;
    double _capacity;
    double _tokens;
    double _lastTimestampSeconds;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
