/*
 * Turns short style records into playable burst effects. Create makes one box mesh and one shader
 * and passes them to Burst with each style; Burst adds two materials and wraps everything in a
 * template. The template's callback fills the root it is given with a particle system, a view and
 * a fixed number of child boxes. SceneCatalog then lists two of the finished definitions under
 * their ids.
 */
#include "presentation/visual_effects/game_effects.hpp"

#include <array>
#include <string>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "presentation/visual_effects/particle_burst_view.hpp"

namespace Quorvane::Pellowick::VisualEffects {
namespace {

constexpr std::string_view UnlitShader = "Pellowick/Unlit";

// Create fills this by position, so a change in the order of the fields changes what its lists
// mean.
struct BurstStyle {
    std::string Name;
    float Seconds = 0.8F;
    ParticleBurstShape Shape;
    std::array<Engine::Vec4, 2> Colors;
};

std::shared_ptr<const VisualEffectDefinition> Burst(const BurstStyle& style, const std::shared_ptr<Engine::Mesh>& mesh,
                                                    const std::shared_ptr<Engine::Shader>& shader) {
    // Made once per effect, outside the callback, so that the copies built from one template share
    // these two materials.
    const std::array<std::shared_ptr<Engine::Material>, 2> materials{
        Engine::FlatMaterial(shader, style.Name + " A", style.Colors[0]),
        Engine::FlatMaterial(shader, style.Name + " B", style.Colors[1])};
    // The captures are by value because the style is a temporary in Create and the callback
    // outlives this call; a reference would dangle.
    auto effectTemplate = std::make_shared<Engine::ObjectTemplate>(
        style.Name, [style, mesh, materials](Engine::SceneObject& root) {
            auto& system = root.AddComponent<Engine::ParticleSystem>();
            system.SetDuration(style.Seconds);
            system.SetLoop(false);
            // A built copy stays still until it is played, and then runs once.
            system.SetPlayOnAwake(false);
            root.AddComponent<ParticleBurstView>().SetShape(style.Shape);
            for (int i = 0; i < GameEffects::ParticlesPerBurst; ++i) {
                auto& particle = root.CreateChild(ParticleBurstView::ParticlePrefix + std::to_string(i));
                auto& renderer = particle.AddComponent<Engine::MeshRenderer>();
                renderer.SetSharedMesh(mesh);
                // Even boxes get colour A and odd ones colour B, which is 9 of each among 18.
                renderer.SetSharedMaterial(materials[static_cast<std::size_t>(i % 2)]);
                renderer.SetShadows(Engine::ShadowMode::Off);
                // Boxes start hidden, so a copy that has not been played does not show a clump at
                // its origin.
                particle.SetActive(false);
            }
        });
    // The player keeps each copy a little past the burst, then recycles its slot.
    return std::make_shared<const VisualEffectDefinition>(std::move(effectTemplate), style.Seconds + 0.2F, 1.0F);
}

}  // namespace

GameEffects GameEffects::Create() {
    const auto mesh = Engine::Mesh::Box(Engine::Vec3(1.0F));
    const auto shader = std::make_shared<Engine::Shader>(std::string(UnlitShader));
    GameEffects effects;
    // With 0.9 s of burst, the definition's lifetime comes to 0.9 + 0.2 = 1.1 s.
    effects.TrashDisposal = Burst({"Trash Disposal Effect",
                                   0.9F,
                                   {1.6F, 1.1F, 2.5F, 2.0F, 0.11F, 0.35F},
                                   {Engine::Vec4(0.62F, 0.68F, 0.58F, 1.0F), Engine::Vec4(0.95F, 0.93F, 0.85F, 1.0F)}},
                                  mesh, shader);
    effects.LitterCleaned = Burst({"Litter Cleaned Effect",
                                   0.7F,
                                   {1.1F, 0.8F, 0.5F, 2.5F, 0.05F, 0.8F},
                                   {Engine::Vec4(1.0F, 1.0F, 1.0F, 1.0F), Engine::Vec4(0.6F, 0.85F, 1.0F, 1.0F)}},
                                  mesh, shader);
    effects.CombatHit = Burst({"Combat Hit Effect",
                               0.5F,
                               {2.6F, 2.0F, 1.0F, 4.0F, 0.07F, 0.0F},
                               {Engine::Vec4(1.0F, 0.85F, 0.15F, 1.0F), Engine::Vec4(1.0F, 0.45F, 0.1F, 1.0F)}},
                              mesh, shader);
    return effects;
}

// Call this on a set that came from Create: in a default-constructed one the definitions are null,
// and the entries would carry those nulls.
std::shared_ptr<const VisualEffectCatalog> GameEffects::SceneCatalog() const {
    return std::make_shared<const VisualEffectCatalog>(std::vector<VisualEffectCatalog::Entry>{
        {std::string(LitterCleanedId), LitterCleaned}, {std::string(CombatHitId), CombatHit}});
}

}  // namespace Quorvane::Pellowick::VisualEffects
