#pragma once

// The flyer records that travel as compact JSON: the command payload, the published state (event and snapshot
// section) and the save section. Members are written in declaration order under their field names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

enum class FlyerAction : std::int32_t { Take = 0, Give = 1, Return = 2, GiveFromRack = 3 };

constexpr bool IsFlyerAction(FlyerAction action) noexcept {
    return action == FlyerAction::Take || action == FlyerAction::Give || action == FlyerAction::Return ||
           action == FlyerAction::GiveFromRack;
}

// Payload of command 680. "Action" and "Revision" are required and not null; "PedestrianId" is read for Give only.
struct FlyerRequest {
    FlyerAction Action = FlyerAction::Take;
    std::uint32_t Revision = 0;
    std::optional<std::string> PedestrianId;

    friend bool operator==(const FlyerRequest&, const FlyerRequest&) = default;
};

// Payload of event 681 and snapshot section 682. Every member is required; only "RackRecipients" may be null.
struct FlyerState {
    using HeldMap = std::map<std::string, std::int32_t, Foundation::Text::Utf16OrdinalLess>;

    std::uint32_t Revision = 0;
    std::int32_t Day = 0;
    std::int32_t Used = 0;
    HeldMap Held;
    std::vector<std::string> Offered;
    std::string Actor;
    std::string Target;
    bool Recruited = false;
    bool FromRack = false;
    // Only in the event of a rack hand-out, holding its one passer-by.
    std::optional<std::vector<std::string>> RackRecipients;

    // The player's held count; 0 for a player not holding any.
    std::int32_t Count(std::string_view player) const;
    // The sum of the held counts.
    std::int64_t HeldTotal() const;
    FlyerState Copy() const { return *this; }

    friend bool operator==(const FlyerState&, const FlyerState&) = default;
};

// Payload of save section 220; both members required and not null.
struct FlyerSave {
    std::int32_t Day = 0;
    std::int32_t Used = 0;

    friend bool operator==(const FlyerSave&, const FlyerSave&) = default;
};

const Mapping::RecordMap<FlyerRequest>& WireMapping(Mapping::Tag<FlyerRequest>);
const Mapping::RecordMap<FlyerState>& WireMapping(Mapping::Tag<FlyerState>);
const Mapping::RecordMap<FlyerSave>& WireMapping(Mapping::Tag<FlyerSave>);

}  // namespace Quorvane::Pellowick::Features::Flyers::Shared
