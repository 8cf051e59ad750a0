/*
 * Turns a wardrobe state and a catalogue of outfits into one presentation value: the cards, their
 * order and the details of the selected entry. Present does the main work: it asks Item, Visible,
 * Concealed and Status about each catalogue entry, sorts the visible ones, then fills the detail,
 * career and action parts. Rarity is reduced to a table column that gives name, colours and sort
 * rank alike. State, selection and busy flag are passed in on each call. Present uses the
 * selection as given, so ValidSelection is there to replace an unusable one beforehand.
 */
#include "features/personal/ui/wardrobe_panel_model.hpp"

#include <algorithm>
#include <tuple>

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

// Rarities 1 to 4 use columns 0 to 3 and every other value, 0 and negatives included, uses column
// 4. The tables below therefore need five entries each.
std::size_t RarityColumn(std::int32_t rarity) noexcept {
    return rarity >= 1 && rarity <= 4 ? static_cast<std::size_t>(rarity - 1) : 4;
}

// The five tables share one column order, so an entry must be moved in all of them together.
// Rarity 3 reads column 2: the name "精良", its three colours and sort rank 1.
constexpr const char* Names[] = {"稀有", "史诗", "精良", "传说", "普通"};
constexpr std::uint32_t Quality[] = {0x3875A2, 0x7E4DA2, 0x2D844C, 0xC1313E, 0x6E7D66};
constexpr std::uint32_t Badge[] = {0xD1E9FF, 0xE8D2FF, 0xD3F1D6, 0xFFDADC, 0xE0E2DB};
constexpr std::uint32_t Background[] = {0xF2F8FF, 0xF7EFFF, 0xF0FAEF, 0xFFEFF0, 0xFAFAF4};
// Cards are not ordered by the rarity number: "普通" ranks 0, then "精良" 1, "稀有" 2, "史诗" 3 and "传说"
// 4.
constexpr std::int32_t Sort[] = {2, 3, 1, 4, 0};

}  // namespace

WardrobeCareerDisplayState WardrobeCareerDisplayState::From(const Shared::CareerResolvedEffects& effects, bool canTrain,
                                                            std::int32_t trainingExperience, std::string blockReason) {
    WardrobeCareerDisplayState state;
    state.Enabled = effects.Enabled;
    state.GrantedMaxTier = effects.GrantedMaxTier;
    state.Tier = effects.Tier;
    state.TotalExperience = effects.TotalExperience;
    state.TierExperience = effects.TierExperience;
    state.NextTierExperience = effects.NextTierExperience;
    state.MaximumExperience = effects.MaximumExperience;
    state.CurrentDescription = effects.CurrentDescription;
    state.NextDescription = effects.NextDescription;
    // A granted top tier rules out training, whatever the caller passed.
    state.CanTrain = canTrain && !effects.GrantedMaxTier;
    state.TrainingExperience = trainingExperience;
    state.TrainingBlockReason = std::move(blockReason);
    return state;
}

namespace WardrobeColors {
const char* RarityName(std::int32_t rarity) noexcept { return Names[RarityColumn(rarity)]; }
// Takes 0xRRGGBB and returns an opaque colour. 0x26674C splits into 38, 103 and 76, which become
// about 0.15, 0.40 and 0.30.
Engine::Vec4 Hex(std::uint32_t rgb) noexcept {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}
Engine::Vec4 QualityColor(std::int32_t rarity) noexcept { return Hex(Quality[RarityColumn(rarity)]); }
Engine::Vec4 BadgeColor(std::int32_t rarity) noexcept { return Hex(Badge[RarityColumn(rarity)]); }
Engine::Vec4 CardBackground(std::int32_t rarity) noexcept { return Hex(Background[RarityColumn(rarity)]); }
std::int32_t SortOrder(std::int32_t rarity) noexcept { return Sort[RarityColumn(rarity)]; }
// Moves each channel towards white by the share p and keeps alpha: 0.2 with p 0.5 becomes 0.6. p
// is not clamped, so it belongs between 0 and 1.
Engine::Vec4 Lighten(Engine::Vec4 color, float p) noexcept {
    return {color.x + (1.0f - color.x) * p, color.y + (1.0f - color.y) * p, color.z + (1.0f - color.z) * p, color.w};
}
Engine::Vec4 StatusBadge(WardrobeCollectionStatus status) noexcept {
    switch (status) {
        case WardrobeCollectionStatus::Equipped:
            return Hex(0x26674C);
        case WardrobeCollectionStatus::Owned:
            return Hex(0xDFEDDC);
        case WardrobeCollectionStatus::Catchable:
            return Hex(0xF8E09B);
        case WardrobeCollectionStatus::Locked:
            // Leaves the switch for the return below, which then also covers a value outside the
            // enumeration.
            break;
    }
    return Hex(0xE0E3DB);
}
}  // namespace WardrobeColors

WardrobePanelModel::WardrobePanelModel(std::vector<WardrobeVisualEntry> catalog) : _catalog(std::move(catalog)) {}

// Returns the first entry with this id, or null. The pointer leads into the catalogue and is valid
// only while that is unchanged.
const WardrobeVisualEntry* WardrobePanelModel::Find(const std::string& id) const {
    const auto it = std::find_if(_catalog.begin(), _catalog.end(), [&](const auto& e) { return e.Id == id; });
    return it == _catalog.end() ? nullptr : &*it;
}

// Works for an id the state does not list: the caller then gets a default item, in which only the
// two starting ids count as owned.
WardrobeItemState WardrobePanelModel::Item(const WardrobeDisplayState& state, const std::string& id) {
    for (const auto& item : state.Items) {
        if (item.Id == id) return item;
    }
    WardrobeItemState item;
    item.Id = id;
    item.Owned = id == "player-beggar" || id == "headwear-none";
    return item;
}

bool WardrobePanelModel::Visible(const WardrobeDisplayState& state, const WardrobeVisualEntry& entry) {
    // These exclusions come first, so a hidden starting outfit is not shown either.
    if (entry.Category == WardrobeCategory::Headwear || entry.LegacyMaleOnly || Item(state, entry.Id).Hidden)
        return false;
    // The starting outfit needs no item in the state; every other entry is shown only if the state
    // lists it.
    if (entry.Id == "player-beggar") return true;
    return std::any_of(state.Items.begin(), state.Items.end(), [&](const auto& item) { return item.Id == entry.Id; });
}

bool WardrobePanelModel::Concealed(const WardrobeDisplayState& state, const WardrobeVisualEntry& entry) {
    // An id missing from the state counts as not owned, so such an entry stays concealed.
    return entry.ConcealUntilOwned && !Item(state, entry.Id).Owned;
}

WardrobeCollectionStatus WardrobePanelModel::Status(const WardrobeDisplayState& state,
                                                    const WardrobeVisualEntry& entry) {
    // Checked before ownership, so the worn outfit reads as Equipped even if its item is not
    // marked as owned.
    if (entry.Id == state.OutfitId) return WardrobeCollectionStatus::Equipped;
    const auto item = Item(state, entry.Id);
    if (item.Owned) return WardrobeCollectionStatus::Owned;
    if (item.Available && !item.BetaUnlockLocked) return WardrobeCollectionStatus::Catchable;
    return WardrobeCollectionStatus::Locked;
}

std::string WardrobePanelModel::ValidSelection(const WardrobeDisplayState& state, const std::string& selected) const {
    const auto* entry = Find(selected);
    // An entry without a model cannot be selected either. The fallback id is returned without
    // being looked up.
    return entry != nullptr && Visible(state, *entry) && entry->Model != nullptr ? selected : "player-beggar";
}

WardrobePanelPresentation WardrobePanelModel::Present(const WardrobeDisplayState& state, const std::string& selected,
                                                      bool busy, bool equipSubscribed, bool trainSubscribed) const {
    WardrobePanelPresentation out;
    std::size_t owned = 0;
    // A card is made for every entry, visible or not, so that Cards[i] always belongs to
    // _catalog[i]. The sort below relies on this.
    for (std::size_t i = 0; i < _catalog.size(); ++i) {
        const auto& entry = _catalog[i];
        const auto item = Item(state, entry.Id);
        WardrobeCardPresentation card;
        card.CatalogIndex = i;
        card.Visible = Visible(state, entry);
        card.Concealed = Concealed(state, entry);
        card.Selected = entry.Id == selected;
        card.Status = Status(state, entry);
        // A concealed card gets rarity 0, which falls into the common column and so does not give
        // away the real one.
        card.Rarity = card.Concealed ? 0 : item.Rarity;
        card.Title = card.Concealed ? "???" : entry.Title;
        if (!card.Concealed && item.Career) {
            card.StarsShown = item.Career->Enabled;
            card.Stars = item.Career->Tier;
        } else if (card.Concealed) {
            // The tier is filled in, but StarsShown is left at its default for a concealed card.
            card.Stars = item.Career ? item.Career->Tier : 0;
        }
        card.Interactable = !busy;
        if (card.Visible) {
            ++out.VisibleCards;
            // Only visible entries count on either side: 10 visible cards with 4 owned read
            // "4/10", however long the catalogue is.
            owned += item.Owned ? 1 : 0;
            out.Order.push_back(i);
        }
        out.Cards.push_back(std::move(card));
    }
    std::stable_sort(out.Order.begin(), out.Order.end(), [&](std::size_t a, std::size_t b) {
        const auto key = [&](std::size_t i) {
            const auto item = Item(state, _catalog[i].Id);
            const bool concealed = out.Cards[i].Concealed;
            // Concealed cards go last, then sort rank, required level and catalogue position
            // decide. Rank 1 at level 10 comes before rank 2 at level 2. Concealed cards use
            // zeros, so their order reveals neither rarity nor level.
            return std::tuple(concealed, concealed ? 0 : WardrobeColors::SortOrder(item.Rarity),
                              concealed ? 0 : item.RequiredLevel, i);
        };
        return key(a) < key(b);
    });
    out.Collection = "已收集 " + std::to_string(owned) + "/" + std::to_string(out.VisibleCards);
    out.EmptyShown = out.VisibleCards == 0;
    const auto* worn = Find(state.OutfitId);
    // Covers both an outfit id that is not in the catalogue and an entry without a title.
    out.OutfitValue = worn != nullptr && !worn->Title.empty() ? worn->Title : "乞丐装";

    const auto* entry = Find(selected);
    // With an unknown selection the cards and the collection text are complete, while the detail
    // fields keep their defaults.
    if (entry == nullptr) return out;
    const auto item = Item(state, entry->Id);
    const bool concealed = Concealed(state, *entry);
    out.Title = entry->Title.empty() ? "衣柜" : entry->Title;
    const std::string source = item.SourceDescription.empty() ? "娃娃机抓取" : item.SourceDescription;
    // The first match wins: an owned legacy outfit still reads as legacy, and the beta lock shows
    // only for something not owned.
    out.StateLabel = entry->LegacyMaleOnly   ? "旧版服装"
                     : item.Owned            ? "已拥有"
                     : item.BetaUnlockLocked ? "二测暂未开放"
                                             : source;
    out.QualityRarity = item.Rarity;
    // The first line break separates title from text: "A\nB" gives title A and text B, and further
    // breaks stay in the text. Without a break all of it is text under a general title.
    const auto lineBreak = entry->EffectPreviewText.find('\n');
    out.AbilityTitle = lineBreak == std::string::npos ? "专属技能" : entry->EffectPreviewText.substr(0, lineBreak);
    out.AbilityText =
        lineBreak == std::string::npos ? entry->EffectPreviewText : entry->EffectPreviewText.substr(lineBreak + 1);

    // The career block, for none when concealed.
    const auto* career = !concealed && item.Career && item.Career->Enabled ? &*item.Career : nullptr;
    if (career != nullptr) {
        auto& block = out.Career;
        block.Shown = true;
        block.Granted = career->GrantedMaxTier;
        // Full is reached by a grant or by experience. It clears the next-tier texts and closes
        // training below.
        block.Full = career->GrantedMaxTier || career->TotalExperience >= career->MaximumExperience;
        // Replaces the title and text taken from the catalogue, so this must come after them.
        out.AbilityTitle = "当前能力";
        out.AbilityText = career->CurrentDescription;
        block.Stars = career->Tier;
        block.NextTitle = block.Full ? "" : "下一级";
        block.NextDescription = block.Full ? "" : career->NextDescription;
        block.Progress = block.Full ? "经验已满"
                                    : "经验  " + std::to_string(career->TierExperience) + " / " +
                                          std::to_string(career->NextTierExperience);
        // The second case keeps the division away from zero. Otherwise 30 of 120 gives 0.25, and
        // the clamp holds values beyond the tier within the bar.
        block.Fill = block.Full                       ? 1.0f
                     : career->NextTierExperience < 1 ? 0.0f
                                                      : std::clamp(static_cast<float>(career->TierExperience) /
                                                                       static_cast<float>(career->NextTierExperience),
                                                                   0.0f, 1.0f);
        // The order sets what the player reads first: busy, full, not owned, then the training
        // gain or the reason against it. If training is blocked without a reason, the gain is
        // still shown, but the button stays off.
        block.TrainLabel = busy          ? "处理中…"
                           : block.Full  ? "已满星"
                           : !item.Owned ? "未拥有"
                           : career->CanTrain || career->TrainingBlockReason.empty()
                               ? "+" + std::to_string(career->TrainingExperience) + "经验"
                               : career->TrainingBlockReason;
        block.CostShown = !block.Full && !busy && item.Owned && career->CanTrain;
        // Asks for more than the cost display does: a gain of at least 1 and someone subscribed to
        // the training event.
        block.TrainInteractable = !busy && !block.Full && item.Owned && career->CanTrain &&
                                  career->TrainingExperience >= 1 && trainSubscribed;
    }

    out.MysteryShown = concealed;
    out.QualityShown = !concealed;
    // Runs after the general fields were filled from the real entry, so that their title, label
    // and ability texts are overwritten here. The model is set only in the other branch.
    if (concealed) {
        out.Title = "隐藏职业";
        out.StateLabel = "待解锁";
        out.AbilityTitle.clear();
        out.AbilityText.clear();
    } else {
        out.PreviewModel = entry->Model;
    }
    const bool equipped = entry->Id == state.OutfitId;
    out.ActionShown = !concealed;
    out.ActionLabel = busy                    ? "处理中…"
                      : equipped              ? "已穿戴"
                      : item.Owned            ? "穿上"
                      : item.BetaUnlockLocked ? "二测锁定"
                                              : source;
    // Beyond ownership this needs a model to wear and a subscriber to handle the click, so the
    // label can say "穿上" while the button is off.
    out.ActionInteractable =
        !concealed && !busy && !equipped && item.Owned && entry->Model != nullptr && equipSubscribed;
    return out;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
