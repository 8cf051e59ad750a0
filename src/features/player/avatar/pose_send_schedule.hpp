#pragma once

// When the local player's pose leaves: a fixed rate with the fractional remainder kept, at most one pose per
// frame, the sample clock since initialisation and the wrapping sequence counter. Engine-free.

#include <cstdint>

namespace Quorvane::Pellowick::Features::Player::Client {

class PoseSendSchedule {
public:
    static constexpr float DefaultRate = 15.0f;
    static constexpr float MinimumRate = 1.0f;
    static constexpr float MaximumRate = 30.0f;

    // Raises ArgumentOutOfRangeError ("rate") unless finite and within 1 to 30; the rate stays as it was.
    void ConfigureRate(float rate);
    float Rate() const noexcept { return _rate; }

    // Zeroes the accumulator and the sample clock; the next pose carries lastSequence + 1.
    void Reset(std::uint32_t lastSequence = 0) noexcept;
    // Zeroes the accumulator only.
    void ClearAccumulator() noexcept { _accumulator = 0.0f; }
    // Adds dt to the sample clock.
    void AdvanceClock(float dt) noexcept { _sampleTimeSeconds += dt; }
    // Adds dt to the accumulator; true (and the accumulator taken modulo the interval) when a pose is due.
    bool Advance(float dt) noexcept;
    // The sequence of the next pose (the counter is incremented first and wraps at 2^32).
    std::uint32_t TakeSequence() noexcept { return ++_sequence; }

    float Accumulator() const noexcept { return _accumulator; }
    double SampleTimeSeconds() const noexcept { return _sampleTimeSeconds; }
    std::uint32_t LastSequence() const noexcept { return _sequence; }

    // An Euler angle in degrees folded into (-180, 180].
    static float NormalizeCarryAngle(float degrees) noexcept;

private:
    float _rate = DefaultRate;
    float _accumulator = 0.0f;
    double _sampleTimeSeconds = 0.0;
    std::uint32_t _sequence = 0;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
