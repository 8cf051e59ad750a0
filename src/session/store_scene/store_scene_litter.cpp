/*
 * Builds the scene object that maps each litter kind to a template for its view. The loop pairs a
 * kind with the shape at the same index and wraps the art, trigger and interaction parts in a
 * build callback, which the template keeps.
 */
#include "session/store_scene/store_scene_litter.hpp"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/staff/cleaning/view/litter_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Cleaning::View::CleaningSceneSettings;

struct LitterShape {
    Vec3 Size;
    Engine::Vec4 Color;
};

// Read by the index of Kinds, so both lists need the same order and length.
constexpr LitterShape Shapes[] = {
    {{0.14F, 0.01F, 0.09F}, {0.9F, 0.25F, 0.3F, 1.0F}},   // wrapper
    {{0.07F, 0.12F, 0.07F}, {0.75F, 0.78F, 0.8F, 1.0F}},  // can
    {{0.08F, 0.1F, 0.08F}, {0.95F, 0.95F, 0.92F, 1.0F}},  // cup
    {{0.16F, 0.02F, 0.05F}, {0.98F, 0.85F, 0.2F, 1.0F}},  // banana peel
};

}  // namespace

CleaningSceneSettings& StoreSceneLitter::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    std::vector<CleaningSceneSettings::Binding> bindings;
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        const auto shape = Shapes[i];
        const auto material = Engine::FlatMaterial(lit, "Litter " + std::string(Kinds[i]), shape.Color);
        // Captured by value because the template outlives this loop pass; the pieces built from
        // one template share its material.
        const auto build = [shape, material](Engine::SceneObject& litter) {
            // Raised by half its height so the base rests at y 0: the can, 0.12 high, is centred
            // at 0.06.
            Engine::AddBoxPart(litter, "Piece", {0.0F, shape.Size.y / 2.0F, 0.0F}, shape.Size, material, false);
            // One volume for all kinds, reaching from y 0 to 0.2 and wider than any piece, so even
            // the 0.01 high wrapper can be aimed at.
            litter.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.3F, 0.2F, 0.3F), Vec3(0.0F, 0.1F, 0.0F))
                .SetIsTrigger(true);
            litter.AddComponent<Features::Interaction::InteractionTarget>();
            // Added before the view, which is handed its address.
            auto& highlight = litter.AddComponent<Features::Interaction::Highlight>();
            litter.AddComponent<Features::Cleaning::View::LitterView>().SetParts(&highlight, nullptr);
        };
        const std::string kind(Kinds[i]);
        bindings.push_back({kind, std::make_shared<Engine::ObjectTemplate>(kind, build)});
    }
    auto& settings = scene.CreateObject("[Cleaning]").AddComponent<CleaningSceneSettings>();
    settings.SetBindings(std::move(bindings));
    return settings;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
