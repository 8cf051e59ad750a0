#pragma once

// What a view of the mirrored inventory holds to follow it: `refresh` runs after every applied commit and
// snapshot until the follow is released or replaced.

#include <functional>

#include "core/foundation/event.hpp"
#include "features/inventory/client/inventory_replica.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class InventoryFollow {
public:
    InventoryFollow() = default;
    InventoryFollow(Features::Inventory::Client::InventoryReplica& replica, const std::function<void()>& refresh)
        : _commits(replica.CommitApplied().Subscribe(
              [refresh](const Features::Inventory::Shared::InventoryCommitDto&) { refresh(); })),
          _snapshots(replica.SnapshotApplied().Subscribe(refresh)) {}

private:
    Foundation::Subscription _commits;
    Foundation::Subscription _snapshots;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
