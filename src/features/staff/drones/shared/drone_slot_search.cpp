/*
 * Deals rack slots out in batches so that a long rack is covered over several calls. One search
 * keeps a rotating start index per box and has no end; the other keeps the set of slots already
 * handed out for one held box and reports when that set covers the list. Both take the slot list
 * afresh on each call, so it may change in between.
 */
#include "features/staff/drones/shared/drone_slot_search.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Drones::Shared {

std::vector<std::string> DroneSlotSearchCursor::Next(std::string_view boxId,
                                                     const std::vector<std::string>& orderedSlots) {
    if (boxId.empty()) {
        throw Foundation::ArgumentError("Missing drone search box.", "boxId");
    }
    if (orderedSlots.empty()) {
        return {};
    }
    const auto n = orderedSlots.size();
    const auto found = _next.find(boxId);
    // The stored index may come from a longer list, so it is wrapped again: 9 against 4 slots
    // starts at 1.
    const auto start = (found == _next.end() ? 0u : static_cast<std::size_t>(found->second)) % n;
    const auto count = std::min(MaximumCandidates, n);
    std::vector<std::string> batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        batch.push_back(orderedSlots[(start + i) % n]);
    }
    // With ten slots the starts run 0, 9, 8, as (9 + 9) % 10 is 8.
    _next.insert_or_assign(std::string(boxId), static_cast<std::int32_t>((start + count) % n));
    return batch;
}

void DroneSlotSearchCursor::Retain(const std::vector<std::string>& eligibleBoxIds) {
    std::erase_if(_next, [&eligibleBoxIds](const auto& entry) {
        return std::find(eligibleBoxIds.begin(), eligibleBoxIds.end(), entry.first) == eligibleBoxIds.end();
    });
}

std::vector<std::string> DroneCargoStorageSearch::Next(std::string_view heldBoxId, std::string_view preferredSlotId,
                                                       const std::vector<std::string>& slots, bool& complete) {
    if (heldBoxId.empty()) {
        throw Foundation::ArgumentError("Missing held box", "heldBoxId");
    }
    if (!_box || *_box != heldBoxId) {
        _checked.clear();
        _box = std::string(heldBoxId);
    }
    // Slots gone from the list are forgotten, so one that returns during the sweep is offered
    // again.
    std::erase_if(_checked,
                  [&slots](const std::string& id) { return std::find(slots.begin(), slots.end(), id) == slots.end(); });
    std::vector<std::string> batch;
    const bool preferred =
        !preferredSlotId.empty() && std::find(slots.begin(), slots.end(), preferredSlotId) != slots.end();
    if (preferred) {
        batch.emplace_back(preferredSlotId);
        _checked.insert(std::string(preferredSlotId));
    }
    for (const auto& slot : slots) {
        // The size test precedes the insert, so a slot is not marked as checked without being in
        // the batch.
        if (batch.size() >= DroneSlotSearchCursor::MaximumCandidates) {
            break;
        }
        if (_checked.insert(slot).second) {
            batch.push_back(slot);
        }
    }
    // An empty slot list counts as complete.
    complete = std::all_of(slots.begin(), slots.end(), [this](const std::string& id) { return _checked.contains(id); });
    if (complete) {
        _checked.clear();
    }
    return batch;
}

}  // namespace Quorvane::Pellowick::Features::Drones::Shared
