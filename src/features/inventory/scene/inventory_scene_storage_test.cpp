/*
 * Checks how an InventorySceneBinding finds racks and bins in a scene, ties them to the storage
 * runtime and lets them go again. Each test builds its scene objects, calls Bind and then drives
 * the binding through published commits, runtime events or presentation ticks. The fixture shares
 * one fake source, whose storage is the base fixture's runtime, and one effect player. Visibility
 * and slot availability are read after ticks, because the binding works them out there.
 */
#include <gtest/gtest.h>

#include "engine/particles/particle_system.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"
#include "features/inventory/storage/storage_fakes_for_tests.hpp"
#include "features/inventory/storage/storage_test_scene_for_tests.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;
using Features::Inventory::Client::BoxStorageRack;
using Features::Inventory::Client::TrashBinEntity;

// Racks and bins of the scene bound to the storage runtime.
class InventorySceneStorageTest : public Features::Inventory::Client::Testing::StorageSceneTest {
protected:
    std::shared_ptr<FakeSceneSource> _source = std::make_shared<FakeSceneSource>();
    std::shared_ptr<FakeScenePlayers> _players = std::make_shared<FakeScenePlayers>();
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _catalog =
        Features::Inventory::Shared::Testing::DefaultProductCatalog();
    // Built in SetUp and lent to the binding as a plain pointer, so it must not be disposed before
    // a binding that uses it.
    std::unique_ptr<VisualEffects::VisualEffectPlayer> _effects;

    // The base SetUp runs first because the lines after it use the runtime and player of the base
    // fixture.
    void SetUp() override {
        StorageSceneTest::SetUp();
        _source->Storage = _runtime;
        _players->Local = &_player->GetTransform();
        _effects = std::make_unique<VisualEffects::VisualEffectPlayer>(_engine, _engine.Scenes().ActiveScene(), 8);
    }
    void TearDown() override { _effects->Dispose(); }

    // The object stays inactive until the bin and its target have their values, so neither
    // component becomes active half configured. The ID is given to the interaction target alone,
    // and it is the ID under which the binding later finds the bin.
    TrashBinEntity& MakeBin(const std::string& id) {
        auto& object = _engine.CreateObject("Bin " + id);
        object.SetActive(false);
        auto effect = std::make_shared<Engine::ObjectTemplate>(
            "Disposal", [](Engine::SceneObject& root) { root.AddComponent<Engine::ParticleSystem>(); });
        auto& bin = object.AddComponent<TrashBinEntity>();
        bin.SetSceneValues(std::make_shared<VisualEffects::VisualEffectDefinition>(effect, 1.0f),
                           &object.GetTransform());
        object.AddComponent<Features::Interaction::InteractionTarget>().SetSceneValues(id, "垃圾桶", "丢弃");
        object.SetActive(true);
        return bin;
    }

    // Racks and bins that a test wants found at construction must exist before this call. Errors
    // from the binding's constructor pass through to the test.
    std::unique_ptr<InventorySceneBinding> Bind() {
        InventorySceneBindingOptions options;
        options.Players = _players;
        options.Effects = _effects.get();
        return std::make_unique<InventorySceneBinding>(_engine, _engine.Scenes().ActiveScene(), _source, options);
    }
};

// Follows one stored box through binding, hiding, disposal, and the release of its rack.
TEST_F(InventorySceneStorageTest, RackSlotsAndBinsAreBoundAndReleased) {
    auto& rack = Features::Inventory::Client::BuildBoxStorageRack(_engine.CreateObject("Rack"));
    rack.ConfigureInstance("rack.1");
    auto& bin = MakeBin("bin.1");
    auto& boxObject = _engine.CreateObject("box.stored");
    auto product = _catalog->Products().front()->ProductId();
    BuildBox(boxObject, "box.stored", product, _catalog, ProxyTemplate(), false);
    auto stored = BoxRecord("box.stored", product);
    auto* slot = rack.Slots().front();
    // The link is recorded on both sides: the box record names the slot, and the runtime's map
    // finds the record by that slot.
    stored.BoxStorageSlotId = slot->SlotId();
    _source->World.Boxes = {stored};
    _runtime->BoxesBySlot[slot->SlotId()] = stored;

    auto binding = Bind();
    EXPECT_EQ(binding->BoundSlotTargetCount(), rack.Slots().size());
    EXPECT_TRUE(slot->IsBound());
    EXPECT_EQ(binding->TryGetTrashBin("bin.1"), &bin);
    // Raised after binding, so that the binding takes up the stored box from the runtime's map.
    _runtime->Snapshots.Raise();
    auto* visual = boxObject.FindChild("Visual");
    // The rack's visibility is changed first and a tick follows, since the box's visual is checked
    // only once the binding has had a tick to carry the change over.
    slot->SetRackVisible(false);
    binding->HandlePresentationTick(0.016f);
    EXPECT_FALSE(visual->ActiveSelf()) << "a stored box is drawn only while its rack is shown";
    slot->SetRackVisible(true);
    binding->HandlePresentationTick(0.016f);
    EXPECT_TRUE(visual->ActiveSelf());

    // One commit names both the box to remove and the bin that plays the effect, so a single
    // publish must do both.
    InventoryCommitDto disposal;
    disposal.Operation = InventoryOperationKind::BoxDisposed;
    disposal.RemovedBoxEntityId = "box.stored";
    disposal.DisposalBinEntityId = "bin.1";
    _source->Publish(disposal);
    EXPECT_EQ(binding->TryGetBox("box.stored"), nullptr);
    EXPECT_EQ(bin.RunningEffectCount(), 1u) << "the named bin plays its disposal effect";

    // This is the only rack, so the count falls to zero. It is registered again so that Dispose
    // has bound slots to release.
    binding->UnregisterRack(&rack);
    EXPECT_FALSE(slot->IsBound());
    EXPECT_EQ(binding->BoundSlotTargetCount(), 0u);
    binding->RegisterRack(&rack);
    EXPECT_TRUE(slot->IsBound());
    binding->Dispose();
    EXPECT_FALSE(slot->IsBound());
    EXPECT_EQ(binding->TryGetTrashBin("bin.1"), nullptr);
}

// A window's player (and with it the hand) joins the scene after the binding: once the hand is there, a held box
// makes the rack's slot usable, as with a hand that was there first.
TEST_F(InventorySceneStorageTest, AHandThatJoinsAfterTheBindingUsesTheRacks) {
    auto& rack = Features::Inventory::Client::BuildBoxStorageRack(_engine.CreateObject("Rack"));
    rack.ConfigureInstance("rack.1");
    auto* slot = rack.Slots().front();
    // The hand is destroyed at once, so the binding is built in a scene that has none.
    _hand->DestroyImmediate();
    auto binding = Bind();
    PlacePlayer({0.0f, 0.0f, -1.0f});
    _hand = &_player->AddComponent<Features::Interaction::PlayerCarrySlot>();
    _hand->BindViewHoldSocket(&_player->CreateChild("LateSocket").GetTransform());
    Hold(MakeBox("box.held"));
    // Allows up to 60 ticks of 0.016 seconds, about 0.96 seconds in all, and stops as soon as the
    // slot is available. The test thus does not depend on the exact tick at which the new hand is
    // noticed.
    for (int frame = 0; frame < 60 && !slot->IsAvailable(); ++frame) {
        binding->HandlePresentationTick(0.016f);
    }
    EXPECT_TRUE(slot->IsAvailable());
    EXPECT_TRUE(slot->CanInteract(_hand));
    binding->Dispose();
}

// The bins are looked up by ID, so a second bin with the same ID is refused while the binding is
// built.
TEST_F(InventorySceneStorageTest, TwoBinsWithOneIdAreRefused) {
    MakeBin("bin.1");
    MakeBin("bin.1");
    try {
        Bind();
        // FAIL records the failure and returns from the test, so it is not caught by the handler
        // below.
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Duplicate disposal bin ID: bin.1");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
