/*
 * Turns one hit into a positional sound request and a posed spark effect. EffectPose computes
 * where the effect stands and which way it looks, and PlayEffect hands that pose to the effect
 * player together with the definition held by the settings, which may be the one Sparks builds.
 * The functions keep no state between calls; PlayEffect reports its failures as warnings and a
 * false result, while HitSound lets the catalog's exceptions through to its caller.
 */
#include "features/events/scene/combat_hit_feedback.hpp"

#include <cmath>
#include <exception>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/render/box_parts.hpp"
#include "features/events/scene/combat_scene_settings.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

namespace {
constexpr std::string_view LogArea = "Combat";
}

Audio::AudioPlaybackRequest CombatHitFeedback::HitSound(const Client::CombatHitAudioCatalog& catalog,
                                                        const Shared::KnockdownState& hit, bool female) {
    const auto sound = catalog.CreateRequest(hit, female);
    return Audio::AudioPlaybackRequest::Sfx3D(sound.Cue, sound.Position[0], sound.Position[1], sound.Position[2],
                                              sound.Volume, sound.MinDistance, sound.MaxDistance);
}

CombatHitEffectPose CombatHitFeedback::EffectPose(const Engine::Transform& root, const Engine::Transform* view) {
    const Engine::Vec3 origin = root.Position();
    Engine::Vec3 facing{0.0F};
    if (view) {
        facing = view->Position() - origin;
        facing.y = 0.0F;
    }
    // The limit is compared with the squared distance, so 0.0001 means 0.01 m. Height was removed
    // first, so a view straight above the target also counts as too near to give a direction.
    if (!view || glm::dot(facing, facing) < 0.0001F) {
        facing = -root.Forward();
    }
    const float length = glm::length(facing);
    facing = length > 0.00001F ? facing / length : Engine::Vec3(0.0F);
    CombatHitEffectPose pose;
    // For a root at (1, 0, 2) and a view at (1, 1.7, -2) the flattened offset is (0, 0, -4), which
    // becomes (0, 0, -1), and the effect stands at (1, 1.42, 1.78).
    pose.Position = origin + Engine::UpAxis() * 1.42F + facing * 0.22F;
    // Without a usable direction the pose keeps its identity rotation, as there is nothing to look
    // along.
    if (length > 0.00001F) {
        pose.Rotation = Engine::LookRotation(facing, Engine::UpAxis());
    }
    return pose;
}

std::shared_ptr<const VisualEffects::VisualEffectDefinition> CombatHitFeedback::Sparks() {
    const auto spark = Engine::FlatMaterial(std::make_shared<Engine::Shader>("Pellowick/Lit"), "CombatHitSpark",
                                            {1.0F, 0.95F, 0.2F, 1.0F});
    // The material is captured by value, so the builder does not depend on this function's local
    // variable after the return.
    auto effect = std::make_shared<Engine::ObjectTemplate>("Combat Hit Sparks", [spark](Engine::SceneObject& root) {
        auto& burst = root.AddComponent<Engine::ParticleSystem>();
        burst.SetLoop(false);
        burst.SetDuration(0.4);
        for (int i = 0; i < 5; ++i) {
            const float angle = 1.2566371F * static_cast<float>(i);  // a fifth of a turn apart, across the view
            // The sparks lie on a circle of 0.28 m in the root's own XY plane. EffectPose turns
            // the root's forward axis towards the view, so the ring is seen face on.
            Engine::AddBoxPart(root, "Spark", {0.28F * std::cos(angle), 0.28F * std::sin(angle), 0.0F},
                               Engine::Vec3(0.12F), spark, false);
        }
    });
    return std::make_shared<VisualEffects::VisualEffectDefinition>(std::move(effect), 0.6F);
}

bool CombatHitFeedback::PlayEffect(VisualEffects::VisualEffectPlayer& effects, const CombatSceneSettings& settings,
                                   const Engine::Transform& root, const Engine::Transform* view) {
    const auto& log = settings.GetEngine().Log();
    if (!settings.HitEffect || !settings.HitEffect->Template()) {
        log.Warning(LogArea,
                    "The combat hit effect is not configured: its visual effect definition or asset is missing.");
        return false;
    }
    // The pose and the play share one try block, so a standard exception from either becomes a
    // warning and the caller can go on with its next hit.
    try {
        const auto pose = EffectPose(root, view);
        if (!effects.Play(settings.HitEffect, pose.Position, pose.Rotation)) {
            log.Warning(LogArea, "Combat hit effect could not play: the effect player refused it.");
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        log.Warning(LogArea, std::string("Combat hit effect could not play: ") + error.what());
        return false;
    }
}

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
