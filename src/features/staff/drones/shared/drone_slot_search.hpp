#pragma once

// Hands a drone's world adapter at most nine rack slots per call and remembers where it stopped: the cursor
// rotates through the ordered slots separately for each candidate box (job finding); the cargo search sweeps
// the slots once for a box a drone already holds (recovery), its preferred slot first in every batch.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/text.hpp"
#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {

enum class DroneCargoStorageSearchResult : std::int32_t { Found = 0, Pending = 1, Exhausted = 2 };

struct DroneCargoStorageRoute {
    std::string SlotId;
    DronePoint Destination;
    std::vector<DronePoint> Points;  // the loaded route to the slot's approach point
};

class DroneSlotSearchCursor {
public:
    static constexpr std::size_t MaximumCandidates = 9;

    // Raises ArgumentError "Missing drone search box." (naming "boxId") for an empty box id.
    std::vector<std::string> Next(std::string_view boxId, const std::vector<std::string>& orderedSlots);
    // Forgets the cursor of every box not listed.
    void Retain(const std::vector<std::string>& eligibleBoxIds);
    std::size_t TrackedBoxCount() const noexcept { return _next.size(); }

private:
    std::map<std::string, std::int32_t, Foundation::Text::Utf16OrdinalLess> _next;
};

class DroneCargoStorageSearch {
public:
    // Raises ArgumentError "Missing held box" (naming "heldBoxId") for an empty id. `complete` reports that the
    // sweep has covered every slot; the next call then starts a new sweep.
    std::vector<std::string> Next(std::string_view heldBoxId, std::string_view preferredSlotId,
                                  const std::vector<std::string>& slots, bool& complete);
    void Clear() noexcept {
        _box.reset();
        _checked.clear();
    }

private:
    std::optional<std::string> _box;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _checked;
};

}  // namespace Quorvane::Pellowick::Features::Drones::Shared
