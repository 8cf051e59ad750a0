/*
 * Assembles the radio from flat-coloured boxes in the given scene and wires its components
 * together. Heights are derived from TableHeight, so table, set, anchor and trigger volume shift
 * together when it changes. The bars go to the playback visual, the visual and the clips go to the
 * device, and the device's texts go to the interaction target. The returned struct holds plain
 * pointers to objects made in the scene and owns none of them.
 */
#include "session/store_scene/store_scene_radio.hpp"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "features/events/shared/radio_rules.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "presentation/audio/game_sounds.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

// Nothing here looks for an earlier radio, so a second call puts another one at the same Position.
StoreSceneRadio StoreSceneRadio::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto wood = Engine::FlatMaterial(lit, "RadioTable", {0.45F, 0.32F, 0.22F, 1.0F});
    const auto cabinet = Engine::FlatMaterial(lit, "RadioCabinet", {0.62F, 0.2F, 0.16F, 1.0F});
    const auto grille = Engine::FlatMaterial(lit, "RadioGrille", {0.16F, 0.15F, 0.14F, 1.0F});
    const auto dial = Engine::FlatMaterial(lit, "RadioDial", {0.95F, 0.86F, 0.55F, 1.0F});
    const auto level = Engine::FlatMaterial(lit, "RadioLevel", {0.4F, 0.9F, 0.5F, 1.0F});

    StoreSceneRadio built;
    auto& root = scene.CreateObject("[Radio]");
    root.GetTransform().SetPosition(Position);
    // The centre lies half the 0.04 thickness below TableHeight, which puts the upper face exactly
    // at 0.75.
    Engine::AddBoxPart(root, "TableTop", {0.0F, TableHeight - 0.02F, 0.0F}, {0.7F, 0.04F, 0.45F}, wood, false);
    for (const float x : {-0.3F, 0.3F}) {
        for (const float z : {-0.18F, 0.18F}) {
            // Each leg is 0.71 high and centred at 0.355, so it runs from the floor to the
            // underside of the top.
            Engine::AddBoxPart(root, "Leg", {x, (TableHeight - 0.04F) * 0.5F, z},
                               {0.05F, TableHeight - 0.04F, 0.05F}, wood, false);
        }
    }
    // The radio faces into the store (+z).
    auto& radio = root.CreateChild("Set");
    radio.GetTransform().SetLocalPosition({0.0F, TableHeight, 0.0F});
    Engine::AddBoxPart(radio, "Cabinet", {0.0F, 0.15F, 0.0F}, {0.5F, 0.3F, 0.22F}, cabinet, false);
    // The cabinet's front face is at z 0.11 and this plate spans 0.107 to 0.117, so the two faces
    // never coincide and flicker.
    Engine::AddBoxPart(radio, "Grille", {-0.1F, 0.15F, 0.112F}, {0.22F, 0.22F, 0.01F}, grille, false);
    Engine::AddBoxPart(radio, "Dial", {0.15F, 0.2F, 0.112F}, {0.12F, 0.06F, 0.01F}, dial, false);
    std::vector<Engine::Transform*> bars;
    for (int index = 0; index < 4; ++index) {
        auto& bar = radio.CreateChild("Bar" + std::to_string(index + 1));
        // The bars stand at x 0.09, 0.13, 0.17 and 0.21; at 0.025 wide they keep 0.015 between
        // them.
        bar.GetTransform().SetLocalPosition({0.09F + 0.04F * static_cast<float>(index), 0.06F, 0.115F});
        // Raising the box by half its height puts its foot on the bar's origin, so scaling y
        // stretches it upwards only. At full scale it ends at 0.16, below the dial's edge at 0.17.
        Engine::AddBoxPart(bar, "Level", {0.0F, 0.05F, 0.0F}, {0.025F, 0.1F, 0.01F}, level, false);
        bar.GetTransform().SetLocalScale(Engine::Vec3(1.0F, 0.12F, 1.0F));
        bars.push_back(&bar.GetTransform());
    }
    auto& anchor = root.CreateChild("InteractionAnchor");
    anchor.GetTransform().SetLocalPosition({0.0F, TableHeight + 0.15F, 0.12F});
    auto& volume = root.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.7F, 0.5F, 0.45F),
                                                                    Engine::Vec3(0.0F, TableHeight + 0.15F, 0.0F));
    volume.SetIsTrigger(true);
    root.AddComponent<StoreSceneTriggerVolume>().SetVolume(&volume);

    built.Visual = &radio.AddComponent<Features::Radio::Client::RadioPlaybackVisual>();
    built.Visual->SetBars(bars);
    built.Device = &root.AddComponent<Features::Radio::Client::RadioDevice>();
    built.Device->Visual = built.Visual;
    // The game's own rendering of each track, by its sound id (the window's mixer holds its samples by the id).
    const auto sounds = Audio::GameSounds::CreateCatalog();
    for (const auto track : Features::Radio::Shared::RadioWire::Tracks) {
        built.Device->Tracks.push_back({std::string(track), Audio::GameSounds::FindClip(*sounds, track)});
    }
    // After the device, so the target takes the device as its action.
    root.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        TargetId, built.Device->DisplayName(), built.Device->ActionText(), &anchor.GetTransform(), ReachMeters);
    built.Root = &root;
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
