#pragma once

// The local player in the game window: a figure standing at its spawn point
// with the camera over its shoulder, walked by the keyboard (W/S or the up and
// down arrows forward and back, A/D strafe, the left and right arrows or the
// mouse turn) and kept on the store's walkable mesh (its buttons are
// GameControls'). It is also the customers' scene player: it raises the
// per-frame presentation tick and lends its camera for the customers' display
// distance.

#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/render/camera.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePlayer final : public Features::Customers::Client::ICustomerScenePlayer {
public:
    static constexpr float WalkSpeed = 2.6F;    // metres per second
    static constexpr float TurnSpeed = 110.0F;  // degrees per second
    static constexpr float MeshSnapRadius = 0.4F;
    static constexpr float MouseDegreesPerPixel = 0.12F;

    // The figure at `spawn`, facing into the store (+z).
    GamePlayer(Engine::EngineInstance& engine, Engine::Navigation::NavigationSurface& navigation, Engine::Vec3 spawn);
    GamePlayer(const GamePlayer&) = delete;
    GamePlayer& operator=(const GamePlayer&) = delete;
    ~GamePlayer() override;

    Engine::SceneObject& Body() const { return *_body; }
    Engine::Camera& Camera() const { return *_camera; }
    // Degrees about y; 0 faces +z.
    float Heading() const noexcept { return _heading; }
    // What the figure holds in front of it: a carton for a product, a small tool for a "tool." id, nothing when
    // empty.
    void ShowHeld(const std::string& contentId);

    // ICustomerScenePlayer
    Foundation::Event<float>& PresentationTicked() override { return _ticked; }
    Foundation::Event<>& LocalPlayerInitialized() override { return _initialized; }
    Engine::Camera* LocalPlayerCamera() const override { return _camera.Get(); }
    bool IntersectsDisplayView(const Engine::Bounds&) const override { return true; }
    bool WithinDisplayDistance(const Engine::Bounds&, float, float, bool) const override { return true; }

private:
    void Tick();

    Engine::EngineInstance& _engine;
    Engine::ObjectRef<Engine::Navigation::NavigationSurface> _navigation;
    Engine::ObjectRef<Engine::SceneObject> _body;
    Engine::ObjectRef<Engine::Camera> _camera;
    Engine::ObjectRef<Engine::SceneObject> _heldBox;
    Engine::ObjectRef<Engine::SceneObject> _heldTool;
    float _heading = 0.0F;
    Foundation::Event<float> _ticked;
    Foundation::Event<> _initialized;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
