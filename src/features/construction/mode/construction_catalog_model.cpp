/*
 * Builds the text and state that the catalog and placement views show, without touching a scene.
 * The catalog model turns usable definitions into entries once; RefreshLocks then rewrites their
 * lock, offer and order in place, restoring the sizes kept beside them. The placement model holds
 * what the last Render gave it plus an armed flag for the two-tap sale, and rebuilds its whole
 * view through Relabel after a change. Both models format money through Yuan.
 */
#include "features/construction/mode/construction_catalog_model.hpp"

#include <algorithm>
#include <cstdlib>

#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Mode {
namespace {

// Division truncates toward zero, so 3 gives 1 with a remainder and reads "1.5", while -3 reads
// "-1.5". For -1 the whole part is 0 and would lose its sign, hence the explicit "-0", which ".5"
// then completes.
std::string HalfCells(std::int32_t cells) {
    const std::int64_t halves = cells;
    const std::int64_t whole = halves / 2;
    const bool half = halves % 2 != 0;
    std::string text = (halves < 0 && whole == 0) ? "-0" : std::to_string(whole);
    return half ? text + ".5" : text;
}

std::string FallbackLabel(Shared::BuildableCategory category) {
    switch (category) {
        case Shared::BuildableCategory::Shelf:
            return "货架";
        case Shared::BuildableCategory::Checkout:
            return "收银";
        case Shared::BuildableCategory::Decoration:
            return "装饰";
        default:
            return "设备";
    }
}

}  // namespace

std::string ConstructionCatalogModel::SizeText(std::int32_t widthCells, std::int32_t depthCells) {
    return HalfCells(widthCells) + " × " + HalfCells(depthCells) + " 米";
}

// Negating in unsigned arithmetic keeps the lowest 64-bit value defined, where a signed negation
// would overflow. The sign is written separately, so -5 becomes "-0.05".
std::string ConstructionCatalogModel::Yuan(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 100);
    const std::uint64_t fraction = magnitude % 100;
    if (fraction != 0) {
        text += '.';
        // The tens digit is written even when it is 0, otherwise 5 cents would read as 0.5. The
        // last digit is dropped when it is 0: 10050 leaves a fraction of 50 and ends as "100.5".
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text;
}

std::string ConstructionCatalogModel::PriceText(std::int64_t cents) { return "¥ " + Yuan(cents); }

// Entries are fixed here for the model's lifetime; later refreshes only edit them. Null, unbound,
// retired and prefab-less definitions get no entry at all, so they cannot reappear through
// RefreshLocks.
ConstructionCatalogModel::ConstructionCatalogModel(Shared::BuildableCatalog& catalog) {
    for (const auto& definition : catalog.Definitions()) {
        if (!definition || !definition->IsBound() || definition->Data().Retired || definition->Prefab().empty()) {
            continue;
        }
        ConstructionCatalogEntry entry;
        entry.Definition = definition;
        entry.Name = definition->DisplayName();
        if (Shared::OutdoorConstruction::IsStall(definition->DefinitionId())) {
            entry.SizeText = "室外 · 最多" + std::to_string(definition->Data().MaximumInstances) + "个";
            entry.PriceText = "免费放置";
        } else {
            entry.SizeText = SizeText(definition->FootprintWidthCells(), definition->FootprintDepthCells());
            entry.PriceText = PriceText(definition->PurchasePriceCents());
        }
        entry.FallbackLabel = definition->Icon().empty() ? FallbackLabel(definition->Category()) : "";
        // Kept at the same index as the entry, because a lock reason overwrites SizeText and the
        // original has to come back on unlock.
        _sizeTexts.push_back(entry.SizeText);
        _entries.push_back(std::move(entry));
    }
    // Pointers are taken only once _entries has stopped growing; a push_back that reallocates
    // would leave earlier ones dangling. Adding or removing entries later would need _ordered
    // rebuilt.
    for (auto& entry : _entries) {
        _ordered.push_back(&entry);
    }
}

// The result compares the sequence of entry pointers only. A new reason, price or visibility that
// leaves the order alone returns false, so a caller must still refresh the entries' contents.
bool ConstructionCatalogModel::RefreshLocks(
    const std::function<std::string(const Shared::BuildableDefinition&)>& lockReason,
    const std::optional<DroneOffer>& droneOffer) {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        auto& entry = _entries[i];
        // A null callback counts as no reason, which unlocks every entry apart from the drone's
        // own offer check below.
        const std::string reason = lockReason ? lockReason(*entry.Definition) : std::string();
        entry.Interactable = reason.empty();
        entry.SizeText = reason.empty() ? _sizeTexts[i] : reason;
        if (entry.Definition->DefinitionId() == Shared::StockroomConstruction::DroneDefinition) {
            // A hidden entry still takes its place in _ordered, so views have to check Visible
            // themselves.
            entry.Visible = droneOffer.has_value();
            if (droneOffer) {
                entry.Name = "第二架无人机";
                entry.PriceText = droneOffer->Label;
                // Both conditions must hold: an enabled offer does not lift a lock reason, and an
                // unlocked pad stays inactive while its offer is disabled.
                entry.Interactable = droneOffer->Enabled && reason.empty();
            }
        }
    }
    std::vector<ConstructionCatalogEntry*> ordered;
    for (auto& entry : _entries) {
        if (entry.Interactable) {
            ordered.push_back(&entry);
        }
    }
    for (auto& entry : _entries) {
        if (!entry.Interactable) {
            ordered.push_back(&entry);
        }
    }
    const bool changed = ordered != _ordered;
    _ordered = std::move(ordered);
    return changed;
}

std::string ConstructionPlacementModel::SelectionText(const Shared::BuildableDefinition* definition, bool moving) {
    if (!definition) {
        return "建筑摆放";
    }
    return definition->DisplayName() +
           (moving ? std::string(" · 免费移动")
                   : " · ¥" + ConstructionCatalogModel::Yuan(definition->PurchasePriceCents()));
}

// Non-positive prices or percentages refund nothing. The division test runs before the
// multiplication so the product cannot overflow; a price above that bound gets the fixed ceiling
// INT64_MAX / 100. Otherwise 333 cents at 50 percent gives 16650 / 100 = 166.
std::int64_t ConstructionPlacementModel::RefundCents(const Shared::BuildableDefinition& definition) {
    const std::int64_t price = definition.PurchasePriceCents();
    const std::int64_t percent = definition.RefundPercent();
    if (price <= 0 || percent <= 0) {
        return 0;
    }
    return price > INT64_MAX / percent ? INT64_MAX / 100 : price * percent / 100;
}

void ConstructionPlacementModel::Render(bool moving, bool busy, std::string selection, std::int64_t refundCents,
                                        bool canSell, const std::string& sellBlockedReason) {
    // Only a block reason disarms here. Without one the armed flag survives, so a render between
    // the two taps does not lose the pending confirmation.
    if (!sellBlockedReason.empty()) {
        _armed = false;
    }
    _moving = moving;
    _busy = busy;
    _refundCents = refundCents;
    _canSell = canSell;
    _selection = std::move(selection);
    Relabel();
}

// Derives every view field from the stored state, so each change of _armed has to be followed by
// this call. Busy switches off all buttons, while armed switches off only turning and placing,
// leaving a choice between confirming and backing out.
void ConstructionPlacementModel::Relabel() {
    _view.SelectionText = _selection;
    _view.TurnAndPlaceEnabled = !_busy && !_armed;
    _view.CancelEnabled = !_busy;
    _view.SellShown = _moving && _canSell;
    _view.SellEnabled = !_busy;
    _view.PlaceLabel = _busy ? "提交中" : "放置";
    _view.CancelLabel = _armed ? "保留建筑" : _moving ? "取消移动" : "取消建造";
    _view.SellLabel = _armed ? "确认出售" : "出售";
}

// While busy or not moving, a tap changes nothing and returns an empty outcome. The block reason
// is passed afresh on each tap, so a sale that became blocked after arming is stopped at the
// second tap.
ConstructionPlacementModel::SellOutcome ConstructionPlacementModel::TapSell(const std::string& sellBlockedReason) {
    SellOutcome outcome;
    if (_busy || !_moving) {
        return outcome;
    }
    if (!sellBlockedReason.empty()) {
        _armed = false;
        outcome.Tip = sellBlockedReason;
    } else if (_armed) {
        // Disarming together with Send means a third tap arms again instead of sending a second
        // sale.
        _armed = false;
        outcome.Send = true;
    } else {
        _armed = true;
        outcome.Tip = "出售返还 ¥" + ConstructionCatalogModel::Yuan(_refundCents) +
                      "；货架商品将销毁，不返库存。再次点击确认出售";
    }
    Relabel();
    return outcome;
}

bool ConstructionPlacementModel::TapCancelDisarms() {
    if (_busy || !_armed) {
        return false;
    }
    _armed = false;
    Relabel();
    return true;
}

ScreenPoint ConstructionPlacementModel::ControlsPosition(ScreenPoint preview, float controlsWidth, float rangeLeft,
                                                         float rangeRight) {
    // Half the width plus the margin bounds the centre: width 200 in 0..1000 gives 116..884, so a
    // point at 10 moves to 116. std::clamp needs low <= high, which is why controls too wide for
    // the range take the centre branch.
    const float low = rangeLeft + controlsWidth * 0.5f + 16.0f;
    const float high = rangeRight - controlsWidth * 0.5f - 16.0f;
    const float x = low <= high ? std::clamp(preview.X, low, high) : (rangeLeft + rangeRight) * 0.5f;
    return ScreenPoint{x, preview.Y - 20.0f};
}

}  // namespace Quorvane::Pellowick::Construction::Mode
