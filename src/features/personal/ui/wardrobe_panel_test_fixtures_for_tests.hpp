/*
 * Supplies a four-outfit catalog and a matching display state, so panel tests can cover owned,
 * unowned and concealed outfits and one with career progress. Both functions list the same ids in
 * the same order, and the state reaches the chef outfit by its index. Adding or reordering outfits
 * therefore means changing both lists together.
 */
#pragma once

// A small wardrobe catalog and display state for the panel's tests.

#include <functional>
#include <memory>

#include "engine/core/scene_object.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {

// `chefBody` builds the chef outfit's model (by default an empty "Body" child).
inline std::shared_ptr<const Client::WardrobePanelModel> PanelCatalog(
    std::function<void(Engine::SceneObject&)> chefBody = {}) {
    auto entry = [&](std::string id, std::string title, std::string effect, bool conceal = false) {
        Client::WardrobeVisualEntry e;
        e.Id = std::move(id);
        e.Title = std::move(title);
        e.EffectPreviewText = std::move(effect);
        // The id is read from the entry because the parameter was moved into it above. An empty
        // `chefBody` makes the chef fall back to the plain body as well.
        auto body =
            e.Id == "outfit-chef" && chefBody ? chefBody : [](Engine::SceneObject& root) { root.CreateChild("Body"); };
        e.Model = std::make_shared<Engine::ObjectTemplate>(e.Id, std::move(body));
        e.ConcealUntilOwned = conceal;
        return e;
    };
    return std::make_shared<const Client::WardrobePanelModel>(std::vector<Client::WardrobeVisualEntry>{
        entry("player-beggar", "乞丐装", "乞丐本色\n什么也不加"), entry("outfit-chef", "厨师装", "厨艺精湛\n补货更快"),
        entry("outfit-clown", "小丑装", "逗笑顾客\n顾客更开心"), entry("outfit-secret", "神秘装", "", true)});
}

inline Client::WardrobeDisplayState PanelState() {
    Client::WardrobeDisplayState state;
    auto item = [](std::string id, std::int32_t rarity, bool owned) {
        Client::WardrobeItemState i;
        i.Id = std::move(id);
        i.Rarity = rarity;
        i.Owned = owned;
        i.Available = true;
        return i;
    };
    // Two of the four are owned, which gives the collection count 2/4. The secret outfit is
    // unowned, so its catalog flag keeps it concealed.
    state.Items = {item("player-beggar", 0, true), item("outfit-chef", 3, true), item("outfit-clown", 2, false),
                   item("outfit-secret", 4, false)};
    Client::WardrobeCareerDisplayState career;
    career.Enabled = true;
    career.CanTrain = true;
    career.Tier = 1;
    career.TotalExperience = 150;
    career.TierExperience = 50;
    career.NextTierExperience = 200;
    career.MaximumExperience = 600;
    career.TrainingExperience = 20;
    career.CurrentDescription = "补货速度提升百分之十";
    career.NextDescription = "补货速度提升百分之二十";
    // Index 1 is the chef outfit; the other items carry no career.
    state.Items[1].Career = career;
    return state;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Testing
