/*
 * Decides from one fixture's bounds whether its lanes or slots are shown. The Add methods gather
 * bounds in the root's local space; Refresh turns them into world bounds when the root has moved,
 * asks the players object about distance and view, and passes the answer on when it differs from
 * the last one. Add everything before the first Refresh, since later additions reach the world
 * bounds only at the next move.
 */
#include "features/inventory/scene/inventory_display_group.hpp"

#include <cmath>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/inventory/scene/inventory_scene_players.hpp"
#include "features/inventory/scene/scene_shelf_ports.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

Engine::Bounds TransformBounds(const Engine::Mat4& matrix, const Engine::Bounds& bounds) {
    Engine::Bounds result;
    result.Center = Engine::Vec3(matrix * glm::vec4(bounds.Center, 1.0f));
    for (int row = 0; row < 3; ++row) {
        float extent = 0.0f;
        for (int column = 0; column < 3; ++column) {
            // glm matrices are indexed by column first. Taking absolute values keeps the extents
            // positive and the box around every rotated corner: a quarter turn about Y makes
            // extents (2, 1, 1) into (1, 1, 2).
            extent += std::abs(matrix[column][row]) * bounds.Extents[column];
        }
        result.Extents[row] = extent;
    }
    return result;
}

InventoryDisplayGroup::InventoryDisplayGroup(Engine::Transform& root) : _root(root.Object()) {}

void InventoryDisplayGroup::AddLanes(const std::vector<ISceneShelfLane*>& lanes) {
    for (auto* lane : lanes) {
        // The lane is kept even if it has no bounds yet, so it still receives visibility changes.
        _lanes.push_back(lane);
        Engine::Transform* displayRoot = nullptr;
        Engine::Bounds bounds;
        if (lane->TryGetDisplayBounds(displayRoot, bounds) && displayRoot != nullptr) {
            AddBounds(*displayRoot, bounds);
        }
    }
}

void InventoryDisplayGroup::AddSlots(const std::vector<Features::Inventory::Client::BoxStorageSlotTarget*>& slots) {
    for (auto* slot : slots) {
        if (slot == nullptr) {
            continue;
        }
        _slots.emplace_back(slot);
        if (auto* anchor = slot->Anchor(); anchor != nullptr) {
            AddBounds(*anchor, Engine::Bounds{Engine::Vec3(0.0f), Engine::Vec3(RackSlotEdgeMeters / 2.0f)});
        }
    }
}

void InventoryDisplayGroup::AddBounds(const Engine::Transform& source, const Engine::Bounds& bounds) {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    auto matrix = root->GetTransform().WorldToLocalMatrix() * source.LocalToWorldMatrix();
    _local.Encapsulate(TransformBounds(matrix, bounds));
}

void InventoryDisplayGroup::Refresh(const IInventoryScenePlayers& players, float nearMeters, float standardMeters) {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    auto matrix = root->GetTransform().LocalToWorldMatrix();
    bool moved = false;
    for (int column = 0; column < 4 && !moved; ++column) {
        auto difference = matrix[column] - _lastMatrix[column];
        // The limit is on a squared length, so a column must differ by about 0.00001. The
        // comparison is with the matrix last used, so slow drift adds up until it counts. The
        // stored matrix starts as zero, which makes the first call compute the bounds.
        moved = glm::dot(difference, difference) >= 1e-10f;
    }
    if (moved) {
        _lastMatrix = matrix;
        _world = TransformBounds(matrix, _local);
        // Extents are half sizes, so 0.4 on each side makes the box 0.8 larger along each axis,
        // whatever the root's scale.
        _world.Extents += Engine::Vec3(WorldPaddingMeters / 2.0f);
    }
    bool nearNow = players.WithinDisplayDistance(_world, nearMeters, standardMeters, _near);
    bool inView = players.IntersectsDisplayView(_world);
    // A sample needs lanes, so racks never show one, and it excludes the near state, so detail and
    // sample are not requested together.
    bool sample = !_lanes.empty() && players.DisplayDistanceTier() == 1 && !nearNow && inView;
    if (nearNow == _near && inView == _inView && sample == _showSample) {
        return;
    }
    _near = nearNow;
    _inView = inView;
    _showSample = sample;
    for (const auto& slot : _slots) {
        if (auto* live = slot.Get(); live != nullptr) {
            live->SetRackVisible(inView && nearNow);
        }
    }
    for (auto* lane : _lanes) {
        lane->SetDisplayVisibility(nearNow && inView, sample);
    }
}

// The remembered flags are not changed, so a later Refresh with the same answer would not hide the
// lanes again. Call it when the group is about to be dropped.
void InventoryDisplayGroup::ShowAll() {
    for (auto* lane : _lanes) {
        lane->SetDisplayVisibility(true, false);
    }
}

}  // namespace Quorvane::Pellowick::Session::Inventory
