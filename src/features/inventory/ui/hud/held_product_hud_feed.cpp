/*
 * Turns one tick's input into either a Show followed by Present, or a Close, of the HUD view. Tick
 * keeps no state between calls: HeldBox joins the player's carry slot to its box by entity id, and
 * the catalog only supplies the display name. Since the view ignores a repeated name and quantity,
 * ticking with unchanged input leaves the text as it is.
 */
#include "features/inventory/ui/hud/held_product_hud_feed.hpp"

#include "core/foundation/errors.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

namespace {

// The result points into the snapshot's own box list, so it must not outlive that snapshot. A slot
// whose box is missing from the list does not end the search; later slots are still tried.
const Shared::ProductBoxStateDto* HeldBox(const Shared::InventorySnapshotDto& inventory, const std::string& playerId) {
    if (playerId.empty()) {
        return nullptr;
    }
    for (const auto& slot : inventory.CarrySlots) {
        if (slot.PlayerId != playerId || slot.HeldEntityId.empty() ||
            slot.HeldKind != Shared::NetworkCarryableKind::ProductBox) {
            continue;
        }
        for (const auto& box : inventory.Boxes) {
            if (box.BoxEntityId == slot.HeldEntityId) {
                return &box;
            }
        }
    }
    return nullptr;
}

}  // namespace

HeldProductHudFeed::HeldProductHudFeed(Ui::InGameUiRoot* root, std::shared_ptr<Shared::ProductCatalog> catalog)
    : _root(root), _catalog(std::move(catalog)) {
    if (root == nullptr) {
        throw Foundation::ArgumentNullError("root");
    }
}

void HeldProductHudFeed::Tick(const HeldProductHudInput& input) {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    const bool canShow = input.ClientReady && !root->IsGameplayInputBlocked() && !root->HasExclusiveVisibility();
    // The test is for a value, not a positive one, so a count of 0 still shows the flyer line.
    if (canShow && input.FlyersInHand.has_value()) {
        root->Show<HeldProductHudView>().Present(FlyerName, *input.FlyersInHand, false);
        return;
    }
    // A blocked tick leaves this null even while a box is held, and so closes the view the same
    // way empty hands do.
    const auto* box = canShow && input.Inventory != nullptr ? HeldBox(*input.Inventory, input.LocalPlayerId) : nullptr;
    if (box == nullptr) {
        root->Close<HeldProductHudView>();
        return;
    }
    std::string name = box->ProductId;
    std::shared_ptr<const Shared::ProductDefinition> product;
    if (_catalog != nullptr && _catalog->TryGet(box->ProductId, product) && product != nullptr) {
        name = product->DisplayName();
    }
    root->Show<HeldProductHudView>().Present(name, box->RemainingQuantity, true);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
