#pragma once

// How far the store has been expanded: the highest tile open and the highest bought, with the signature of
// the bought tiles' geometry. JSON members "Version", "OpenedCount", "PurchasedCount", "LegacyLayout"
// (required) and "GeometrySignature".

#include <cstdint>
#include <optional>
#include <string>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

namespace Mapping = Networking::Protocol::Mapping;

struct StoreExpansionProgress {
    static constexpr std::int32_t CurrentVersion = 1;

    std::int32_t Version = CurrentVersion;
    std::int32_t OpenedCount = 0;     // tile 0 is always open
    std::int32_t PurchasedCount = 0;  // at most one more than OpenedCount
    bool LegacyLayout = false;        // made up for a save that had none
    std::optional<std::string> GeometrySignature;

    StoreExpansionProgress Copy() const { return *this; }

    friend bool operator==(const StoreExpansionProgress&, const StoreExpansionProgress&) = default;
};

const Mapping::RecordMap<StoreExpansionProgress>& WireMapping(Mapping::Tag<StoreExpansionProgress>);

}  // namespace Quorvane::Pellowick::Construction::Shared
