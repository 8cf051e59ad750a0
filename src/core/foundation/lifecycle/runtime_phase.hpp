#pragma once

// Tick phases, phase masks, stop reasons and module states.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

// The phases of one frame, run in ascending order.
enum class RuntimePhase : std::int32_t {
    TransportIngress = 0,
    ClientApplyEarly = 1,
    ClientIntent = 2,
    ServerInboxSeal = 3,
    ServerFixedTick = 4,
    ServerReplication = 5,
    ClientApplyLate = 6,
    Presentation = 7,
    TransportEgress = 8,
    Diagnostics = 9,
};

// Bit n stands for the phase of value n.
enum class RuntimePhaseMask : std::uint16_t {
    None = 0,
    TransportIngress = 1 << 0,
    ClientApplyEarly = 1 << 1,
    ClientIntent = 1 << 2,
    ServerInboxSeal = 1 << 3,
    ServerFixedTick = 1 << 4,
    ServerReplication = 1 << 5,
    ClientApplyLate = 1 << 6,
    Presentation = 1 << 7,
    TransportEgress = 1 << 8,
    Diagnostics = 1 << 9,
    All = 1023,
};

constexpr RuntimePhaseMask operator|(RuntimePhaseMask a, RuntimePhaseMask b) noexcept {
    return static_cast<RuntimePhaseMask>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr RuntimePhaseMask operator&(RuntimePhaseMask a, RuntimePhaseMask b) noexcept {
    return static_cast<RuntimePhaseMask>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}
constexpr RuntimePhaseMask& operator|=(RuntimePhaseMask& a, RuntimePhaseMask b) noexcept { return a = a | b; }

class RuntimePhaseMaskExtensions {
public:
    static constexpr std::int32_t PhaseCount = 10;
    static constexpr std::uint16_t KnownPhases = 1023;

    // Raises ArgumentOutOfRangeError for an undefined phase.
    static RuntimePhaseMask ToMask(RuntimePhase phase);
    static bool Contains(RuntimePhaseMask mask, RuntimePhase phase);
    static void ValidateMask(RuntimePhaseMask mask, const std::string& paramName);
    static void ValidatePhase(RuntimePhase phase, const std::string& paramName);

    // Unchecked test for a phase already known to be valid.
    static constexpr bool HasBit(RuntimePhaseMask mask, RuntimePhase phase) noexcept {
        return (static_cast<std::uint16_t>(mask) >> static_cast<std::int32_t>(phase) & 1u) != 0;
    }
};

enum class RuntimeStopReason : std::int32_t {
    Requested = 0,
    ApplicationQuit = 1,
    InitializationFailed = 2,
    StartFailed = 3,
    RuntimeFault = 4,
    Shutdown = 5,
    Disposed = 6,
};

enum class RuntimeModuleState : std::int32_t {
    Created = 0,
    Initializing = 1,
    Initialized = 2,
    Starting = 3,
    Running = 4,
    Stopping = 5,
    Stopped = 6,
    ShuttingDown = 7,
    Shutdown = 8,
    Disposing = 9,
    Disposed = 10,
    Faulted = 11,
};

// Names as shown in messages; an undefined value shows as its number.
std::string ToString(RuntimePhase phase);
std::string ToString(RuntimeStopReason reason);
std::string ToString(RuntimeModuleState state);

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
