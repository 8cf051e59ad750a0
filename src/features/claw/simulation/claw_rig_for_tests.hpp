/*
 * Assembles the whole scene in one constructor and then lets a test steer it: Travel nudges the
 * head, steps the physics and repeats, after which Local and HeadLocal tell where things ended up.
 * Positions go in and come out in machine space, while the objects are placed in world space
 * through the machine's transform. The members rely on their declaration order, since the engine
 * has to be started before objects are created in it and the view refers to the gripper.
 */
#pragma once

// A claw machine built from boxes on a headless engine for tests: a pile floor (top at machine-local Y 0.75)
// with the chute corner open above a chute floor (top at 0.45), a claw head with three hinged fingers, and
// round prizes (0.09 m across, 0.08 kg) at machine-local positions. The machine stands at (2, 0, 1).

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "features/claw/simulation/claw_machine_physics.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {

namespace Engine = ::Quorvane::Pellowick::Engine;
namespace Physics = ::Quorvane::Pellowick::Engine::Physics;
using Engine::Vec3;

class ClawRig {
public:
    // The head is placed before the gripper is built on its transform, and the prizes exist before
    // the view receives their bodies. `Prizes` keeps the order of the positions passed in, so
    // Local(0) is the first of them.
    explicit ClawRig(std::vector<Vec3> prizes, Client::ClawHingeSettings hinges = {}) {
        Machine.GetTransform().SetPosition({2.0f, 0.0f, 1.0f});
        // The two pile boxes leave the corner with x and z above -0.05 open. A top is the centre
        // plus half the height: 0.7 + 0.05 = 0.75.
        Box(Vec3(0.0f, 0.7f, -0.175f), Vec3(0.6f, 0.1f, 0.25f));   // pile, the far half
        Box(Vec3(-0.175f, 0.7f, 0.125f), Vec3(0.25f, 0.1f, 0.35f));  // pile, the near left quarter
        Box(Vec3(0.15f, 0.4f, 0.15f), Vec3(0.3f, 0.1f, 0.3f));       // chute floor
        Grip.GetTransform().SetParent(&Head.GetTransform(), false);
        Grip.GetTransform().SetLocalPosition({0.0f, -0.12f, 0.0f});
        MoveHead(0.0f, 1.4f, 0.0f);
        std::array<Client::ClawFingerPart, 3> parts;
        for (int i = 0; i < 3; ++i) {
            const float angle = 120.0f * static_cast<float>(i);
            auto& anchor = Engine.CreateObject("anchor").AddComponent<Physics::RigidBody>();
            // Kinematic, so the finger's weight and contacts can't push the anchor away.
            anchor.SetIsKinematic(true);
            auto& fingerObject = Engine.CreateObject("finger");
            auto& finger = fingerObject.AddComponent<Physics::RigidBody>();
            finger.SetMass(0.05f);
            // Shifted down by half its length, so the body's origin is the finger's upper end and
            // the box hangs from there to -0.18.
            fingerObject.AddComponent<Physics::BoxCollider>(Vec3(0.04f, 0.18f, 0.012f), Vec3(0.0f, -0.09f, 0.0f));
            const float radians = glm::radians(angle);
            // One angle sets both offset and rotation, which spaces the fingers evenly on a circle
            // of radius 0.06: finger 1, at 120 degrees, gets about (0.052, -0.02, -0.03).
            parts[static_cast<std::size_t>(i)] = {&anchor, &finger,
                                                  Vec3(0.06f * std::sin(radians), -0.02f, 0.06f * std::cos(radians)),
                                                  Engine::AngleAxis(angle, Engine::UpAxis())};
        }
        Gripper = std::make_unique<Client::ClawPhysicalGripper>(Head.GetTransform(), parts, hinges);
        std::vector<Physics::RigidBody*> bodies;
        for (const auto& local : prizes) {
            auto& object = Engine.CreateObject("prize");
            object.GetTransform().SetPosition(Machine.GetTransform().TransformPoint(local));
            auto& body = object.AddComponent<Physics::RigidBody>();
            body.SetMass(0.08f);
            object.AddComponent<Physics::SphereCollider>(0.045f);
            bodies.push_back(&body);
        }
        Prizes = bodies;
        View = std::make_unique<Client::ClawMachinePhysics>(Machine.GetTransform(), Grip.GetTransform(), bodies,
                                                            *Gripper);
    }

    void MoveHead(float x, float y, float z) {
        Head.GetTransform().SetPosition(Machine.GetTransform().TransformPoint({x, y, z}));
    }
    Vec3 HeadLocal() const { return Machine.GetTransform().InverseTransformPoint(Head.GetTransform().Position()); }
    Vec3 Local(std::size_t prize) const { return Machine.GetTransform().InverseTransformPoint(Prizes[prize]->Position()); }

    // Moves the head to (x, y, z) in a straight line over `seconds` of physics.
    void Travel(Vec3 to, double seconds) {
        const Vec3 from = HeadLocal();
        // Rounds to whole steps of 0.02 s: 1.0 s gives 50. Below 0.01 s there are none, and the
        // head stays where it is.
        const int steps = static_cast<int>(seconds / 0.02 + 0.5);
        for (int s = 1; s <= steps; ++s) {
            const Vec3 at = glm::mix(from, to, static_cast<float>(s) / static_cast<float>(steps));
            MoveHead(at.x, at.y, at.z);
            View->Step(0.02);
        }
    }

    Engine::EngineInstance Engine{Engine::Testing::TestOptions()};
    // Its initializer runs Start between the engine's construction and the first CreateObject
    // below, so it must stay between them.
    bool Started = Start(Engine);
    Engine::SceneObject& Machine = Engine.CreateObject("machine");
    Engine::SceneObject& Head = Engine.CreateObject("head");
    Engine::SceneObject& Grip = Engine.CreateObject("grip");
    std::unique_ptr<Client::ClawPhysicalGripper> Gripper;
    std::vector<Physics::RigidBody*> Prizes;
    std::unique_ptr<Client::ClawMachinePhysics> View;

private:
    static bool Start(Engine::EngineInstance& engine) {
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        return true;
    }
    void Box(Vec3 local, Vec3 size) {
        auto& object = Engine.CreateObject("static");
        object.GetTransform().SetPosition(Machine.GetTransform().TransformPoint(local));
        object.AddComponent<Physics::BoxCollider>(size);
    }
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
