/*
 * Builds the stockroom drone and its charging pad out of plain boxes, as two object templates
 * whose callbacks fill in a root object. Each callback creates the children, audio sources and
 * clips, then hands pointers to them to a DroneVisual or DronePadView on the same root. Those
 * components move, tint and sound the parts from then on, so the rotor order, lamp order and
 * starting contact height here have to agree with what they expect.
 */
#include "features/staff/drones/view/drone_art.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/staff/drones/view/drone_pad_view.hpp"
#include "features/staff/drones/view/drone_visual.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

using Engine::Vec3;

namespace {

std::shared_ptr<Engine::AudioClip> Clip(std::string_view name, double seconds) {
    return std::make_shared<Engine::AudioClip>(std::string(name), seconds);
}

// A looping source and a one-shot source have to be separate components, so the drone calls this
// twice on one root. Nothing sounds until a view plays it.
Engine::AudioSource& Audio(Engine::SceneObject& object, bool loop) {
    auto& source = object.AddComponent<Engine::AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetLoop(loop);
    source.SetSpatialBlend(1.0f);
    return source;
}

}  // namespace

// The materials are made once and captured by value, because the callback outlives this call;
// drones built from one template therefore share them.
std::shared_ptr<const Engine::ObjectTemplate> DroneArt::CreateDrone(const std::shared_ptr<Engine::Shader>& shader) {
    const auto shell = Engine::FlatMaterial(shader, "Drone Shell", Shell);
    const auto dark = Engine::FlatMaterial(shader, "Drone Frame", {0.16f, 0.18f, 0.2f, 1.0f});
    const auto blade = Engine::FlatMaterial(shader, "Drone Rotor", {0.3f, 0.75f, 0.95f, 1.0f});
    const auto lamp = Engine::FlatMaterial(shader, "Drone Lamp", {0.035f, 0.08f, 0.09f, 1.0f});
    return std::make_shared<Engine::ObjectTemplate>("Stockroom Drone", [=](Engine::SceneObject& root) {
        auto& body = root.CreateChild("Body");
        Engine::AddBoxPart(body, "Hull", Vec3(0.0f), Vec3(0.5f, 0.16f, 0.5f), shell, false);
        DroneVisual::Parts parts;
        parts.Body = &body;
        // The corners run round the body rather than row by row. DroneVisual reverses the spin of
        // odd indexes, so in this order neighbouring rotors turn opposite ways and diagonal ones
        // the same way.
        for (const auto& [x, z] :
             {std::pair{-0.42f, 0.42f}, std::pair{0.42f, 0.42f}, std::pair{0.42f, -0.42f}, std::pair{-0.42f, -0.42f}}) {
            // For x = 0.42 the arm is centred at 0.231 and is 0.08 + 0.42 * 0.6 = 0.332 wide;
            // std::abs keeps the width positive for the left arms.
            Engine::AddBoxPart(body, "Arm", Vec3(x * 0.55f, 0.0f, z * 0.55f),
                               Vec3(0.08f, 0.05f, 0.08f) + Vec3(std::abs(x), 0.0f, 0.0f) * 0.6f, dark, false);
            auto& rotor = body.CreateChild("Rotor");
            rotor.GetTransform().SetLocalPosition(Vec3(x, 0.1f, z));
            Engine::AddBoxPart(rotor, "Blade", Vec3(0.0f), Vec3(0.5f, 0.015f, 0.06f), blade, false);
            Engine::AddBoxPart(rotor, "Blade", Vec3(0.0f), Vec3(0.06f, 0.015f, 0.5f), blade, false);
            parts.Rotors.push_back(&rotor);
        }
        for (int i = 0; i < 3; ++i) {
            auto& part = Engine::AddBoxPart(body, "BatteryLamp" + std::to_string(i),
                                            Vec3(-0.1f + 0.1f * static_cast<float>(i), 0.02f, 0.26f),
                                            Vec3(0.07f, 0.05f, 0.02f), lamp, false);
            parts.BatteryLamps[static_cast<std::size_t>(i)] = part.GetComponent<Engine::MeshRenderer>();
        }
        // Gets no position here, since DroneVisual::PresentCargo places it and switches it on
        // while the drone carries something.
        auto& cargo = root.CreateChild("CargoAnchor");
        cargo.SetActive(false);
        parts.CargoAnchor = &cargo;
        parts.Motor = &Audio(root, true);
        parts.Motor->SetClip(Clip(MotorSound, 1.0));
        parts.Effect = &Audio(root, false);
        parts.GripSound = Clip(GripSound, 0.3);
        parts.PlaceSound = Clip(PlaceSound, 0.3);
        // Comes after the rotors are built, because SetParts records each rotor's current rotation
        // as its rest pose.
        root.AddComponent<DroneVisual>().SetParts(parts);
    });
}

std::shared_ptr<const Engine::ObjectTemplate> DroneArt::CreatePad(const std::shared_ptr<Engine::Shader>& shader) {
    const auto plate = Engine::FlatMaterial(shader, "Pad Plate", {0.3f, 0.33f, 0.36f, 1.0f});
    const auto metal = Engine::FlatMaterial(shader, "Pad Contact", {0.7f, 0.62f, 0.3f, 1.0f});
    const auto lamp = Engine::FlatMaterial(shader, "Pad Lamp", {0.12f, 0.16f, 0.17f, 1.0f});
    return std::make_shared<Engine::ObjectTemplate>("Drone Pad", [=](Engine::SceneObject& root) {
        Engine::AddBoxPart(root, "Plate", Vec3(0.0f, 0.02f, 0.0f), Vec3(1.1f, 0.04f, 1.1f), plate, false);
        auto& home = root.CreateChild("Home");
        home.GetTransform().SetLocalPosition(Vec3(0.0f, 0.2f, 0.0f));
        auto& contact = root.CreateChild("ChargeContact");
        contact.GetTransform().SetLocalPosition(Vec3(0.0f, DronePadView::ContactRestY, 0.0f));
        Engine::AddBoxPart(contact, "Pin", Vec3(0.0f), Vec3(0.12f, 0.06f, 0.12f), metal, false);
        auto& indicator =
            Engine::AddBoxPart(root, "Indicator", Vec3(0.5f, 0.06f, 0.5f), Vec3(0.08f, 0.06f, 0.08f), lamp, false);
        // Hangs on the contact, not the root, so it rides along: 0.035 + 0.04 = 0.075 above the
        // pad at rest and 0.158 when raised.
        auto& light = Engine::AddBoxPart(contact, "ContactLight", Vec3(0.0f, 0.04f, 0.0f), Vec3(0.06f, 0.02f, 0.06f),
                                         lamp, false);
        auto& view = root.AddComponent<DronePadView>();
        // SetParts overwrites all three parts, so a later call that supplies a collider has to
        // pass the contact again.
        view.SetParts(nullptr, &contact, nullptr);
        view.SetHome(&home);
        // Positional, in the field order of Lamps; the two renderers have the same type, so
        // swapping them would still compile.
        view.SetLamps({indicator.GetComponent<Engine::MeshRenderer>(), light.GetComponent<Engine::MeshRenderer>(),
                       &Audio(root, false), Clip(ChargeStartSound, 0.52), Clip(ChargeReadySound, 0.3)});
    });
}

}  // namespace Quorvane::Pellowick::Features::Drones::View
