/*
 * Converts phases to mask bits, checks phases and masks for undefined values, and gives the enums
 * their names as text. The mask functions validate before they compute and raise
 * ArgumentOutOfRangeError, while the ToString functions accept any value.
 */
#include "core/foundation/lifecycle/runtime_phase.hpp"

#include "core/foundation/errors.hpp"

#include <array>

namespace Quorvane::Pellowick::Foundation::Lifecycle {
namespace {

// A value outside the table yields its number, such as "12", so building a message for a bad enum
// value cannot itself fail.
template <std::size_t N, class E>
std::string NameOf(const std::array<const char*, N>& names, E value) {
    const auto index = static_cast<std::int64_t>(value);
    if (index >= 0 && index < static_cast<std::int64_t>(N)) {
        return names[static_cast<std::size_t>(index)];
    }
    return std::to_string(index);
}

}  // namespace

RuntimePhaseMask RuntimePhaseMaskExtensions::ToMask(RuntimePhase phase) {
    // Must come before the shift, as shifting by a negative or too large count is undefined.
    // ServerFixedTick, 4, becomes 1 << 4 = 16.
    ValidatePhase(phase, "phase");
    return static_cast<RuntimePhaseMask>(1u << static_cast<std::uint32_t>(phase));
}

bool RuntimePhaseMaskExtensions::Contains(RuntimePhaseMask mask, RuntimePhase phase) {
    ValidateMask(mask, "mask");
    // ToMask validates the phase, so a bad phase raises an error instead of returning false.
    return (mask & ToMask(phase)) != RuntimePhaseMask::None;
}

void RuntimePhaseMaskExtensions::ValidateMask(RuntimePhaseMask mask, const std::string& paramName) {
    // Any bit left after removing the known ones belongs to no phase. An empty mask passes.
    if ((static_cast<std::uint16_t>(mask) & ~KnownPhases) != 0) {
        throw ArgumentOutOfRangeError(paramName, static_cast<std::uint16_t>(mask),
                                      "The phase mask contains undefined runtime phases.");
    }
}

void RuntimePhaseMaskExtensions::ValidatePhase(RuntimePhase phase, const std::string& paramName) {
    const auto value = static_cast<std::int32_t>(phase);
    if (value < 0 || value >= PhaseCount) {
        throw ArgumentOutOfRangeError(paramName, value, "The runtime phase is not defined.");
    }
}

std::string ToString(RuntimePhase phase) {
    // The enum value is the index, so the names must stay in the numeric order of RuntimePhase;
    // the tables below follow the same rule.
    static constexpr std::array<const char*, 10> names{
        "TransportIngress", "ClientApplyEarly", "ClientIntent",    "ServerInboxSeal", "ServerFixedTick",
        "ServerReplication", "ClientApplyLate", "Presentation", "TransportEgress", "Diagnostics"};
    return NameOf(names, phase);
}

std::string ToString(RuntimeStopReason reason) {
    static constexpr std::array<const char*, 7> names{"Requested",   "ApplicationQuit", "InitializationFailed",
                                                      "StartFailed", "RuntimeFault",    "Shutdown",
                                                      "Disposed"};
    return NameOf(names, reason);
}

std::string ToString(RuntimeModuleState state) {
    static constexpr std::array<const char*, 12> names{
        "Created", "Initializing", "Initialized",  "Starting", "Running",  "Stopping",
        "Stopped", "ShuttingDown", "Shutdown",     "Disposing", "Disposed", "Faulted"};
    return NameOf(names, state);
}

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
