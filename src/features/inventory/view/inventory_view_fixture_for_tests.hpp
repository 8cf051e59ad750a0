#pragma once

// A started engine with display templates made of box meshes.

#include <memory>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Testing {

// The engine starts before the fixture's members are made.
class StartedEngineTest : public Engine::Testing::EngineTest {
protected:
    StartedEngineTest() { EngineTest::SetUp(); }
    void SetUp() override {}

    std::shared_ptr<Engine::Material> _material =
        std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "Unit");

    // A template whose one renderer is a cube of `edge` metres standing on the origin.
    std::shared_ptr<const Engine::ObjectTemplate> CubeTemplate(std::string name = "Cube", float edge = 0.1f) {
        auto material = _material;
        return std::make_shared<Engine::ObjectTemplate>(name, [edge, material](Engine::SceneObject& root) {
            auto& body = root.CreateChild("Body");
            body.GetTransform().SetLocalPosition({0.0f, edge / 2, 0.0f});
            auto& renderer = body.AddComponent<Engine::MeshRenderer>();
            renderer.SetSharedMesh(Engine::Mesh::Box(Engine::Vec3(edge)));
            renderer.SetSharedMaterial(material);
        });
    }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Testing
