/*
 * Builds the scene the storage fixtures share: SetUp registers shaders, creates the world and
 * player objects, and keeps the player's carry slot for later steps. Tests then place the player,
 * make boxes and put items straight into the hand, without a host round trip. Networked boxes send
 * to one recorder, _carryRequests, so a test can read back what was asked for.
 */
#pragma once

// An engine scene for storage tests: a highlight world (with or without the
// interior shader), a target registry, and the local player with a carry slot.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "features/interaction/targets/interaction_target_registry.hpp"
#include "features/inventory/storage/storage_fakes_for_tests.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Testing {

class StorageSceneTest : public Engine::Testing::EngineTest {
protected:
    Engine::ShaderLibrary _shaders;
    std::shared_ptr<FakeStorageRuntime> _runtime = std::make_shared<FakeStorageRuntime>();
    Engine::SceneObject* _player = nullptr;
    Interaction::PlayerCarrySlot* _hand = nullptr;
    FakeCarryRequests _carryRequests;

    // The base set-up comes first because the objects below are created in its engine, and the
    // shader names are registered before the highlight world is bound to the library.
    void SetUp() override {
        EngineTest::SetUp();
        for (auto name : {Interaction::Highlight::MaskShaderName, Interaction::Highlight::FillShaderName,
                          Interaction::Highlight::InteriorShaderName}) {
            _shaders.Register(name);
        }
        auto& world = _engine.CreateObject("World");
        world.AddComponent<Interaction::HighlightWorld>().BindShaders(&_shaders);
        world.AddComponent<Interaction::InteractionTargetRegistry>();
        _player = &_engine.CreateObject("Player");
        _hand = &_player->AddComponent<Interaction::PlayerCarrySlot>();
        _hand->BindViewHoldSocket(&_player->CreateChild("Socket").GetTransform());
    }

    void PlacePlayer(Engine::Vec3 position) { _player->GetTransform().SetPosition(position); }

    // A configured product box lying in the world; it uses the host when `networked`.
    ProductBoxEntity& MakeBox(const std::string& id, bool networked = false,
                              Interaction::CarryableKind kind = Interaction::CarryableKind::ProductBox) {
        auto& object = _engine.CreateObject("Box " + id);
        // Kept inactive until the ids, counts and runtime are set, so the box never becomes active
        // half configured.
        object.SetActive(false);
        object.AddComponent<Interaction::CarryableEntity>().SetSceneValues(id, kind, "product.cola", "可乐箱");
        auto& box = object.AddComponent<ProductBoxEntity>();
        box.SetSceneValues(4, 12);
        box.SetNetworkRuntime(networked ? &_carryRequests : nullptr);
        object.SetActive(true);
        return box;
    }

    // Into the hand at once, as the host's carry would put it.
    Interaction::CarryableEntity& Hold(Engine::Component& item) {
        // Looks on the item's own object, so a box or a tool component will do. That object must
        // carry a CarryableEntity, since the result is returned as a reference.
        auto* carryable = item.Object().GetComponent<Interaction::CarryableEntity>();
        EXPECT_TRUE(_hand->ApplyAuthoritativeCarry(carryable));
        return *carryable;
    }
};

// 32 lower-case hexadecimal digits.
inline bool IsRequestId(const std::string& id) {
    // The length test also rejects an empty id, which the character search alone would accept.
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Testing
