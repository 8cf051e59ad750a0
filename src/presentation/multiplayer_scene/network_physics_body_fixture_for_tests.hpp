/*
 * Builds the scene objects and wire messages that the body tests share, on top of the engine
 * started by EngineTest. A body from MakeBody has no role until a test passes it a state, and that
 * state must carry the same entity id and simulation mode. Frames are accepted after that if they
 * carry the state's epoch and a newer, nonzero sequence. Time moves when a test calls Simulate or
 * ticks a body itself.
 */
#pragma once

// A started engine with builders of static boxes, replicated bodies, states and frames.

#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics::Testing {

// Rotation and velocities stay at the DTO's defaults. An empty owner gives an ownerless state,
// marked as sleeping.
inline NetworkPhysicsStateDto StateOf(
    std::string id, std::string owner, std::uint32_t epoch, Engine::Vec3 position,
    NetworkPhysicsSimulationMode mode = NetworkPhysicsSimulationMode::OwnerSimulated) {
    NetworkPhysicsStateDto state;
    state.EntityId = std::move(id);
    state.SimulationMode = mode;
    state.SimulationOwnerPeerId = std::move(owner);
    state.AuthorityEpoch = epoch;
    state.Position = NetworkPhysicsPositionDto{position.x, position.y, position.z};
    // Reads the member, because the owner parameter was moved from above.
    state.Sleeping = state.SimulationOwnerPeerId.empty();
    return state;
}

// Leaves rotation, velocities and the sleeping flag at the DTO's defaults; tests set what they
// need on the result.
inline NetworkPhysicsFrameDto ObserverFrame(std::string id, std::uint32_t epoch, std::uint64_t sequence,
                                            Engine::Vec3 position) {
    NetworkPhysicsFrameDto frame;
    frame.EntityId = std::move(id);
    frame.AuthorityEpoch = epoch;
    frame.Sequence = sequence;
    frame.Position = NetworkPhysicsPositionDto{position.x, position.y, position.z};
    return frame;
}

class NetworkPhysicsBodyTest : public Engine::Testing::EngineTest {
protected:
    // One metre thick and centred at y = -0.5, so its top is at y = 0 and a resting unit box has
    // its centre at 0.5.
    void AddFloor() { StaticBox("floor", {0, -0.5f, 0}, {40, 1, 40}); }

    Engine::Physics::BoxCollider& StaticBox(const char* name, Engine::Vec3 position, Engine::Vec3 size) {
        Engine::SceneObject& object = _engine.CreateObject(name);
        object.GetTransform().SetPosition(position);
        return object.AddComponent<Engine::Physics::BoxCollider>(size);
    }

    // A unit box with a rigid body, a box collider and a network entity of the same id.
    NetworkPhysicsBody& MakeBody(const std::string& id,
                                 NetworkPhysicsSimulationMode mode = NetworkPhysicsSimulationMode::OwnerSimulated,
                                 Engine::Vec3 position = {0, 5, 0}) {
        Engine::SceneObject& object = _engine.CreateObject(id);
        object.GetTransform().SetPosition(position);
        // The rigid body and entity go on before NetworkPhysicsBody, which reports an error at
        // creation when one of them is absent.
        object.AddComponent<Engine::Physics::RigidBody>();
        object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0f));
        object.AddComponent<Scene::NetworkEntity>(id);
        return object.AddComponent<NetworkPhysicsBody>(mode);
    }

    // Takes whole steps, so the simulated time can run past the request by part of a step.
    void Simulate(double seconds, double step = 1.0 / 60.0) {
        for (double t = 0.0; t < seconds; t += step) {
            _engine.Step(step);
        }
    }
};

}  // namespace Quorvane::Pellowick::Multiplayer::Physics::Testing
