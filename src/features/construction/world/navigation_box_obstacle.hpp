#pragma once

// A box that carves the scene's navigation mesh: the box (centre and size in its object's frame, scaled and
// turned with it about the vertical axis) is an obstacle of the scene's navigation world while the component is
// active and enabled. Refresh follows the object when it moved or turned by more than the move threshold. The
// world is the one given, else the scene's NavigationSurface when the component is enabled; without either the
// box carves nothing.

#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/navigation/navigation_world.hpp"

namespace Quorvane::Pellowick::Construction::World {

class NavigationBoxObstacle final : public Engine::Component {
public:
    static constexpr float DefaultMoveThreshold = 0.01F;

    NavigationBoxObstacle(Engine::Vec3 center = Engine::Vec3(0.0F), Engine::Vec3 size = Engine::Vec3(1.0F));

    Engine::Vec3 Center() const noexcept { return _center; }
    Engine::Vec3 Size() const noexcept { return _size; }
    void SetShape(Engine::Vec3 center, Engine::Vec3 size);
    float MoveThreshold() const noexcept { return _moveThreshold; }
    void SetMoveThreshold(float metres) noexcept { _moveThreshold = metres; }
    // Null: the scene's surface, looked up when enabled. A world given here must outlive the component.
    void SetWorld(Engine::Navigation::NavigationWorld* world);

    bool IsCarving() const noexcept { return _obstacle.has_value(); }
    // The world-space box it carves now: centre, half extents, yaw in degrees.
    Engine::Vec3 WorldCenter() const;
    Engine::Vec3 WorldHalfExtents() const;
    float WorldYaw() const;

    // Moves the obstacle when the object moved or turned past the threshold (or the shape changed).
    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Navigation::NavigationWorld* ResolveWorld();
    Engine::Navigation::NavigationWorld* LiveWorld() const;
    void Add();
    void Remove();

    Engine::Vec3 _center;
    Engine::Vec3 _size;
    float _moveThreshold = DefaultMoveThreshold;
    Engine::Navigation::NavigationWorld* _explicitWorld = nullptr;
    Engine::Navigation::NavigationWorld* _world = nullptr;
    Engine::ObjectRef<Engine::Navigation::NavigationSurface> _surface;  // when the world is the surface's
    std::optional<Engine::Navigation::ObstacleId> _obstacle;
    Engine::Vec3 _carvedCenter{0.0F};
    Engine::Vec3 _carvedHalfExtents{0.0F};
    float _carvedYaw = 0.0F;
};

}  // namespace Quorvane::Pellowick::Construction::World
