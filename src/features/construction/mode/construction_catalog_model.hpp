#pragma once

// What the construction views show, without an engine: the catalog's entries in order with their size, price,
// lock reason and the second drone's offer (interactable entries first, each group in catalog order), and the
// placement controls' labels, two-tap sale and their position under the preview.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/construction/mode/construction_camera_rig.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

struct ConstructionCatalogEntry {
    std::shared_ptr<Shared::BuildableDefinition> Definition;
    std::string Name;
    std::string SizeText;       // "2 × 1 米"; the lock reason while locked
    std::string PriceText;      // "¥ 123.45"
    std::string FallbackLabel;  // "" with an icon, else "货架", "收银", "装饰" or "设备"
    bool Visible = true;
    bool Interactable = true;
};

class ConstructionCatalogModel {
public:
    // Every definition of the catalog in order, skipping retired ones and ones without a scene template.
    explicit ConstructionCatalogModel(Shared::BuildableCatalog& catalog);

    // Locks each entry with its reason ("" unlocks); the drone pad entry shows only with an offer. Whether the
    // order changed.
    bool RefreshLocks(const std::function<std::string(const Shared::BuildableDefinition&)>& lockReason,
                      const std::optional<DroneOffer>& droneOffer);
    // Interactable entries first, then the others, each group in catalog order.
    const std::vector<ConstructionCatalogEntry*>& Ordered() const noexcept { return _ordered; }
    const std::vector<ConstructionCatalogEntry>& Entries() const noexcept { return _entries; }

    // "0.#" metres per side: width × 0.5 and depth × 0.5, " × ", " 米".
    static std::string SizeText(std::int32_t widthCells, std::int32_t depthCells);
    // "¥ " + cents as yuan, "0.##".
    static std::string PriceText(std::int64_t cents);
    // "0.##" yuan without the sign.
    static std::string Yuan(std::int64_t cents);

private:
    std::vector<ConstructionCatalogEntry> _entries;
    std::vector<std::string> _sizeTexts;
    std::vector<ConstructionCatalogEntry*> _ordered;
};

// The placement controls under a preview: labels, enabled buttons, the two-tap sale.
class ConstructionPlacementModel {
public:
    struct View {
        std::string PlaceLabel;   // "提交中" while busy, else "放置"
        std::string CancelLabel;  // "保留建筑" armed, "取消移动" moving, "取消建造"
        std::string SellLabel;    // "确认出售" armed, else "出售"
        std::string SelectionText;
        bool TurnAndPlaceEnabled = false;
        bool CancelEnabled = false;
        bool SellShown = false;
        bool SellEnabled = false;
    };

    // The selection text: name + " · 免费移动" when moving, + " · ¥<price>" for a purchase, "建筑摆放" without one.
    static std::string SelectionText(const Shared::BuildableDefinition* definition, bool moving);
    // PurchasePriceCents × RefundPercent / 100 in 64 bits, truncated.
    static std::int64_t RefundCents(const Shared::BuildableDefinition& definition);

    void Render(bool moving, bool busy, std::string selection, std::int64_t refundCents, bool canSell,
                const std::string& sellBlockedReason);
    // The sell button: a block reason disarms and is the tip; the first tap arms with the refund notice, the
    // second sends. The tip to show ("" for none) and whether to send.
    struct SellOutcome {
        std::string Tip;
        bool Send = false;
    };
    SellOutcome TapSell(const std::string& sellBlockedReason);
    // Cancel while armed only disarms (true: the building stays); otherwise false (the preview is cancelled).
    bool TapCancelDisarms();
    bool Armed() const noexcept { return _armed; }
    const View& Current() const noexcept { return _view; }

    // The controls' centre x: the point clamped into the safe range 16 units inside each edge, or the range's
    // centre when the controls are wider; y 20 below the point.
    static ScreenPoint ControlsPosition(ScreenPoint preview, float controlsWidth, float rangeLeft, float rangeRight);

private:
    void Relabel();

    bool _moving = false;
    bool _busy = false;
    bool _armed = false;
    bool _canSell = true;
    std::int64_t _refundCents = 0;
    std::string _selection;
    View _view;
};

}  // namespace Quorvane::Pellowick::Construction::Mode
