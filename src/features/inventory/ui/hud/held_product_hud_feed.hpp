#pragma once

// Shows and hides the held-product HUD once per presentation tick from what the
// local player holds: flyers first, then a held product box of the mirrored
// inventory; anything else, and any tick while the client is not ready, gameplay
// input is blocked or an exclusive view is showing, closes it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

struct HeldProductHudInput {
    bool ClientReady = false;
    std::string LocalPlayerId;
    // The local player's flyer count while a flyer is held or being handed out.
    std::optional<std::int32_t> FlyersInHand;
    // The mirrored inventory; null before the first snapshot.
    const Shared::InventorySnapshotDto* Inventory = nullptr;
};

class HeldProductHudFeed final {
public:
    static constexpr std::string_view FlyerName = "传单";

    // Raises ArgumentNullError naming "root". A null catalog shows product ids as names.
    HeldProductHudFeed(Ui::InGameUiRoot* root, std::shared_ptr<Shared::ProductCatalog> catalog);

    void Tick(const HeldProductHudInput& input);

private:
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    std::shared_ptr<Shared::ProductCatalog> _catalog;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
