/*
 * Builds the player's figure from scaled boxes with a camera attached, then moves it once per
 * frame from keyboard and mouse input. The constructor assembles the objects and subscribes Tick,
 * which turns the body, tries a step against the navigation mesh and then raises the presentation
 * event. Heading is kept here as the source of the body's rotation, while position lives in the
 * body's transform.
 */
#include "game_player.hpp"

#include <cmath>

#include "engine/core/transform.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Key;
using Engine::Vec3;

// One unit box is scaled to `size`, so `center` and `size` are in the parent's space. Legs centred
// at 0.35 with height 0.7 reach from 0 to 0.7, where the torso begins.
Engine::SceneObject& Part(Engine::SceneObject& parent, const char* name, Vec3 center, Vec3 size,
                          const std::shared_ptr<Engine::Material>& material) {
    auto& part = parent.CreateChild(name);
    part.GetTransform().SetLocalPosition(center);
    part.GetTransform().SetLocalScale(size);
    auto& renderer = part.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(Engine::Mesh::Box(Vec3(1.0F)));
    renderer.SetSharedMaterial(material);
    return part;
}

// Gives -1, 0 or 1: two keys for the same direction count once, and opposite directions cancel.
// Callers without an alternative key pass the same key twice.
float Axis(const Engine::InputSystem& input, Key positive, Key positiveAlt, Key negative, Key negativeAlt) {
    float value = 0.0F;
    value += input.IsKeyDown(positive) || input.IsKeyDown(positiveAlt) ? 1.0F : 0.0F;
    value -= input.IsKeyDown(negative) || input.IsKeyDown(negativeAlt) ? 1.0F : 0.0F;
    return value;
}

}  // namespace

GamePlayer::GamePlayer(Engine::EngineInstance& engine, Engine::Navigation::NavigationSurface& navigation, Vec3 spawn)
    : _engine(engine), _navigation(&navigation) {
    auto& body = engine.CreateObject("LocalPlayer");
    body.GetTransform().SetPosition(spawn);
    const auto shader = std::make_shared<Engine::Shader>(std::string("Pellowick/Lit"));
    auto shirt = std::make_shared<Engine::Material>(shader, "PlayerShirt");
    shirt->SetColor(Engine::Material::ColorProperty, {0.95F, 0.55F, 0.15F, 1.0F});
    auto skin = std::make_shared<Engine::Material>(shader, "PlayerHead");
    skin->SetColor(Engine::Material::ColorProperty, {0.95F, 0.8F, 0.65F, 1.0F});
    Part(body, "Torso", {0.0F, 1.05F, 0.0F}, {0.45F, 0.7F, 0.28F}, shirt);
    Part(body, "Legs", {0.0F, 0.35F, 0.0F}, {0.36F, 0.7F, 0.24F}, shirt);
    Part(body, "Head", {0.0F, 1.6F, 0.0F}, {0.26F, 0.28F, 0.26F}, skin);
    auto cardboard = std::make_shared<Engine::Material>(shader, "HeldBox");
    cardboard->SetColor(Engine::Material::ColorProperty, {0.72F, 0.55F, 0.36F, 1.0F});
    auto metal = std::make_shared<Engine::Material>(shader, "HeldTool");
    metal->SetColor(Engine::Material::ColorProperty, {0.35F, 0.37F, 0.4F, 1.0F});
    _heldBox = &Part(body, "HeldBox", {0.0F, 1.0F, 0.42F}, {0.5F, 0.36F, 0.36F}, cardboard);
    _heldTool = &Part(body, "HeldTool", {0.22F, 1.05F, 0.35F}, {0.08F, 0.12F, 0.3F}, metal);
    // Both held objects exist from the start and are only switched on and off, beginning with
    // empty hands.
    _heldBox->SetActive(false);
    _heldTool->SetActive(false);
    auto& view = body.CreateChild("PlayerCamera");
    // Over the shoulder and high, inside the room even with the back to the storefront.
    view.GetTransform().SetLocalPosition({0.0F, 3.4F, -1.7F});
    // The camera is a child of the body, so it follows every turn and step without code in Tick.
    view.GetTransform().SetLocalEulerAngles({38.0F, 0.0F, 0.0F});
    auto& camera = view.AddComponent<Engine::Camera>();
    camera.SetFieldOfView(62.0F);
    camera.SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    _body = &body;
    _camera = &camera;
    // The callback captures `this`, which the deleted copy operations keep tied to one object. The
    // subscription is the last member declared, so it is destroyed before the events and
    // references Tick uses.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Tick(); });
    _initialized.Raise();
}

GamePlayer::~GamePlayer() = default;

// An empty id hides both objects, an id such as "tool.x" shows the tool, and any other id shows
// the box. SetActive is called only on a change, so repeating the same id costs little.
void GamePlayer::ShowHeld(const std::string& contentId) {
    const bool tool = contentId.starts_with("tool.");
    if (auto* box = _heldBox.Get(); box != nullptr && box->ActiveSelf() != (!contentId.empty() && !tool)) {
        box->SetActive(!contentId.empty() && !tool);
    }
    if (auto* held = _heldTool.Get(); held != nullptr && held->ActiveSelf() != tool) {
        held->SetActive(tool);
    }
}

void GamePlayer::Tick() {
    // Unscaled time keeps walking and turning independent of the engine's time scale.
    const float dt = static_cast<float>(_engine.Time().UnscaledDeltaTime());
    auto* body = _body.Get();
    if (body != nullptr && dt > 0.0F) {
        const auto& input = _engine.Input();
        // Keys give a rate and are multiplied by the frame time: 0.1 s turns 11 degrees. Mouse
        // movement is already a distance for the frame, so 50 pixels turn 6 degrees at any frame
        // rate.
        _heading += TurnSpeed * dt * Axis(input, Key::RightArrow, Key::RightArrow, Key::LeftArrow, Key::LeftArrow) +
                    MouseDegreesPerPixel * input.MouseDelta().x;
        const float forward = Axis(input, Key::W, Key::UpArrow, Key::S, Key::DownArrow);
        const float strafe = Axis(input, Key::D, Key::D, Key::A, Key::A);
        const float radians = _heading * 3.14159265F / 180.0F;
        // At heading 0, ahead is +z and right is +x; at 90 degrees, ahead is +x and right is -z.
        const Vec3 ahead{std::sin(radians), 0.0F, std::cos(radians)};
        const Vec3 right{std::cos(radians), 0.0F, -std::sin(radians)};
        auto& transform = body->GetTransform();
        transform.SetEulerAngles({0.0F, _heading, 0.0F});
        if (forward != 0.0F || strafe != 0.0F) {
            const Vec3 wanted = transform.Position() + (ahead * forward + right * strafe) * (WalkSpeed * dt);
            // Only onto the walkable mesh: walls, shelves and counters stop the player.
            auto* surface = _navigation.Get();
            if (surface != nullptr && surface->World().IsBuilt()) {
                if (const auto point =
                        surface->World().FindNearest(wanted, MeshSnapRadius, Engine::Navigation::AllAreas)) {
                    // The snapped point is accepted only within 0.05 horizontally, compared as a
                    // square. An offset of 0.03 on both axes gives 0.0018 and passes; 0.04 on both
                    // gives 0.0032 and the figure stays put. Height is left out, so the figure can
                    // follow the mesh up or down.
                    const Vec3 step = point->Position - wanted;
                    if (step.x * step.x + step.z * step.z < 0.0025F) {
                        transform.SetPosition(point->Position);
                    }
                }
            } else {
                // Without a built mesh there is nothing to test against, so the step is taken
                // unchecked.
                transform.SetPosition(wanted);
            }
        }
    }
    // Raised after the move, so listeners see this frame's body and camera position; it also fires
    // when the body is gone or no time has passed.
    _ticked.Raise(dt);
}

}  // namespace Quorvane::Pellowick::Apps::Game
