#pragma once

// What the wardrobe panel shows, worked out from the visual catalog and the display state the session builds:
// which cards are visible, in which order, with which status and colours, and every text of the selection,
// its career block and its buttons. Pure; the view only copies the result into its widgets.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object_template.hpp"
#include "features/personal/shared/career_growth_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

enum class WardrobeCategory : std::int32_t { MainOutfit = 0, FunOutfit = 1, Headwear = 2 };
enum class WardrobeCollectionStatus : std::int32_t { Equipped = 0, Owned = 1, Catchable = 2, Locked = 3 };

struct WardrobeVisualEntry {
    std::string Id;
    std::string Title;
    std::string EffectPreviewText;  // first line the ability title, the rest its description
    WardrobeCategory Category = WardrobeCategory::MainOutfit;
    std::shared_ptr<const Engine::ObjectTemplate> Model;  // null: none
    std::string Thumbnail;                                // empty: none
    bool LegacyMaleOnly = false;
    bool ConcealUntilOwned = false;
};

struct WardrobeCareerDisplayState {
    bool Enabled = false;
    bool CanTrain = false;
    bool GrantedMaxTier = false;
    std::int32_t Tier = 0;
    std::int32_t TotalExperience = 0;
    std::int32_t TierExperience = 0;
    std::int32_t NextTierExperience = 0;
    std::int32_t MaximumExperience = 0;
    std::int32_t TrainingExperience = 0;
    std::string CurrentDescription;
    std::string NextDescription;
    std::string TrainingBlockReason;

    static WardrobeCareerDisplayState From(const Shared::CareerResolvedEffects& effects, bool canTrain,
                                           std::int32_t trainingExperience, std::string blockReason);
};

struct WardrobeItemState {
    std::string Id;
    bool Owned = false;
    bool Available = false;
    bool BetaUnlockLocked = false;
    bool Hidden = false;
    std::optional<std::int64_t> Price;
    std::string LockReason;
    std::int32_t Rarity = 0;
    std::int32_t RequiredLevel = 0;
    std::int32_t MoveSpeedBonusPercent = 0;
    std::int32_t CarrySpeedBonusPercent = 0;
    std::string SourceDescription;
    std::optional<WardrobeCareerDisplayState> Career;
};

struct WardrobeDisplayState {
    std::string OutfitId = "player-beggar";
    std::string HeadwearId = "headwear-none";
    bool Pending = false;
    std::vector<WardrobeItemState> Items;
};

namespace WardrobeColors {
const char* RarityName(std::int32_t rarity) noexcept;
Engine::Vec4 QualityColor(std::int32_t rarity) noexcept;
Engine::Vec4 BadgeColor(std::int32_t rarity) noexcept;
Engine::Vec4 CardBackground(std::int32_t rarity) noexcept;
std::int32_t SortOrder(std::int32_t rarity) noexcept;
// Each channel c becomes c + (1 - c) * p; alpha stays.
Engine::Vec4 Lighten(Engine::Vec4 color, float p) noexcept;
Engine::Vec4 Hex(std::uint32_t rgb) noexcept;
Engine::Vec4 StatusBadge(WardrobeCollectionStatus status) noexcept;
inline constexpr std::uint32_t FilledStar = 0xE0AA2F;
inline constexpr std::uint32_t EmptyStar = 0xBBC5B6;
}  // namespace WardrobeColors

struct WardrobeCardPresentation {
    std::size_t CatalogIndex = 0;
    bool Visible = false;
    bool Concealed = false;
    bool Selected = false;
    WardrobeCollectionStatus Status = WardrobeCollectionStatus::Locked;
    std::int32_t Rarity = 0;  // 0 when concealed
    std::string Title;        // "???" when concealed
    bool StarsShown = false;
    std::int32_t Stars = 0;
    bool Interactable = false;
};

struct WardrobeCareerPresentation {
    bool Shown = false;
    bool Granted = false;  // the larger ability card; no train button, progress label or bar
    bool Full = false;
    std::int32_t Stars = 0;
    std::string NextTitle;        // "下一级", hidden when full
    std::string NextDescription;  // empty when full
    std::string Progress;         // "经验已满" or "经验  a / b"
    float Fill = 0.0f;            // hidden at 0
    std::string TrainLabel;
    bool CostShown = false;
    bool TrainInteractable = false;
};

struct WardrobePanelPresentation {
    std::vector<WardrobeCardPresentation> Cards;  // catalog order
    std::vector<std::size_t> Order;               // catalog indices of the visible cards, in display order
    std::size_t VisibleCards = 0;
    std::string Collection;  // "已收集 n/m"
    bool EmptyShown = false;
    std::string OutfitValue;
    std::string HeadwearValue = "不佩戴";
    std::string Title = "衣柜";
    std::string StateLabel;
    std::int32_t QualityRarity = 0;
    bool QualityShown = false;  // hidden when concealed
    std::string AbilityTitle;
    std::string AbilityText;
    WardrobeCareerPresentation Career;
    bool MysteryShown = false;
    std::shared_ptr<const Engine::ObjectTemplate> PreviewModel;  // null: an empty preview
    bool ActionShown = false;
    std::string ActionLabel;
    bool ActionInteractable = false;
};

class WardrobePanelModel {
public:
    explicit WardrobePanelModel(std::vector<WardrobeVisualEntry> catalog);

    const std::vector<WardrobeVisualEntry>& Catalog() const noexcept { return _catalog; }
    const WardrobeVisualEntry* Find(const std::string& id) const;

    // The display state's item, else a stand-alone one owned only for the default outfit and no headwear.
    static WardrobeItemState Item(const WardrobeDisplayState& state, const std::string& id);
    static bool Visible(const WardrobeDisplayState& state, const WardrobeVisualEntry& entry);
    static bool Concealed(const WardrobeDisplayState& state, const WardrobeVisualEntry& entry);
    static WardrobeCollectionStatus Status(const WardrobeDisplayState& state, const WardrobeVisualEntry& entry);

    // The selection kept when it exists, is visible and has a model; otherwise "player-beggar".
    std::string ValidSelection(const WardrobeDisplayState& state, const std::string& selected) const;

    WardrobePanelPresentation Present(const WardrobeDisplayState& state, const std::string& selected, bool busy,
                                      bool equipSubscribed, bool trainSubscribed) const;

private:
    std::vector<WardrobeVisualEntry> _catalog;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Client
