#pragma once

// The shared tutorial's milestone flags, the step they ask for next, and its wire contract: event 396 and
// snapshot section 496 carry a TutorialState, save section 150 a TutorialSave, all schema 2.

#include <cstdint>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {

namespace Mapping = Networking::Protocol::Mapping;
namespace TutorialJson = Networking::Protocol::Mapping::RecordJson;

// Flags; the store-day session decides which committed facts prove each one.
enum class TutorialMilestone : std::int32_t {
    None = 0,
    ShelfBuilt = 1,
    CheckoutBuilt = 2,
    Ordered = 4,
    Stocked = 8,
    GunPickedUp = 16,
    PriceConfirmed = 32,
    Opened = 64,
    CustomerReady = 128,
    FirstCheckout = 256,
    BoxDisposed = 512,
    All = 1023,
};

constexpr TutorialMilestone operator|(TutorialMilestone a, TutorialMilestone b) noexcept {
    return static_cast<TutorialMilestone>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool Has(TutorialMilestone set, TutorialMilestone flag) noexcept {
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(flag)) == static_cast<std::int32_t>(flag);
}

// The next thing the players are asked to do.
enum class TutorialStep : std::int32_t {
    Build = 0,
    Order = 1,
    Stock = 2,
    PickUpGun = 3,
    Price = 4,
    Open = 5,
    WaitForCustomer = 6,
    Checkout = 7,
    Complete = 8,
    DisposeBox = 9,
};

struct TutorialWire {
    static constexpr std::uint16_t Event = 396;
    static constexpr std::uint16_t Snapshot = 496;
    static constexpr std::uint16_t Save = 150;
    static constexpr std::uint16_t Schema = 2;
    static constexpr std::string_view CauseId = "shared-tutorial";

    // ArgumentError "Invalid tutorial milestones." for flags outside 0..1023.
    static void Validate(TutorialMilestone progress);
    static TutorialStep Step(TutorialMilestone progress);
};

// Event 396 and snapshot section 496: {"Milestones":7}.
struct TutorialState {
    TutorialMilestone Milestones = TutorialMilestone::None;
};

// Save section 150.
struct TutorialSave {
    TutorialMilestone Milestones = TutorialMilestone::None;
};

const Mapping::RecordMap<TutorialState>& WireMapping(Mapping::Tag<TutorialState>);
const Mapping::RecordMap<TutorialSave>& WireMapping(Mapping::Tag<TutorialSave>);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
