/*
 * Checks the rack and its slots in a test scene against a fake runtime that records requests and
 * lets the tests raise commits and snapshots by hand. The fixture builds a rack with its ids
 * configured but leaves the slots unbound. A test typically binds slot 0, places the player and
 * calls Refresh, because neither binding nor a raised event updates occupant or availability by
 * itself. It then reads the slot's state, its collider and outline, and the requests that reached
 * the fake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/box_storage_rack.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"
#include "features/inventory/storage/storage_test_scene_for_tests.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Testing::IsRequestId;

// Tests that need another state, such as a box carried by an employee, change a field of the
// result.
Shared::ProductBoxStateDto StoredBox(const std::string& id, const std::string& slotId) {
    Shared::ProductBoxStateDto box;
    box.BoxEntityId = id;
    box.ProductId = "product.cola";
    box.BoxStorageSlotId = slotId;
    box.RemainingQuantity = 4;
    box.Capacity = 12;
    return box;
}

class BoxStorageTest : public Testing::StorageSceneTest {
protected:
    BoxStorageRack* _rack = nullptr;

    void SetUp() override {
        // The base set-up has to run first, as the rack is created in its engine.
        StorageSceneTest::SetUp();
        _rack = &BuildBoxStorageRack(_engine.CreateObject("Rack"));
        _rack->ConfigureInstance("rack.a");
    }

    // Slots() returns a new vector on each call, but the reference is to the component itself, so
    // it outlives that temporary.
    BoxStorageSlotTarget& Slot(int index) { return *_rack->Slots().at(static_cast<std::size_t>(index)); }

    // Binds the first slot and puts the player `distance` metres in front of its anchor.
    BoxStorageSlotTarget& BoundSlot(float distance = 1.0f) {
        // Slot 0 is in column 0 on level 0 and its anchor is not shifted, so the player's offset
        // along z is the whole distance to the anchor.
        auto& slot = Slot(0);
        slot.Bind(_runtime);
        PlacePlayer({0.0f, 0.0f, -distance});
        return slot;
    }

    // Stands in for the call made on each presentation frame; nothing in these tests refreshes a
    // slot unless they ask for it.
    void Refresh(BoxStorageSlotTarget& slot) { slot.RefreshAvailability(_hand, &_player->GetTransform()); }
};

TEST_F(BoxStorageTest, CapacityShowsUsableSlotsAndGrowthVisuals) {
    struct Case {
        int Capacity;
        int ActiveSlots;
        bool FirstVisual;
        bool SecondVisual;
    };
    // 9 comes last on purpose of order: after 18 it proves that slots and visuals are hidden
    // again, and it is the capacity the rejected values below must leave in place.
    for (const Case& c : {Case{12, 12, true, false}, Case{18, 18, true, true}, Case{9, 9, false, false}}) {
        _rack->SetCapacity(c.Capacity);
        EXPECT_EQ(_rack->Capacity(), c.Capacity);
        for (int i = 0; i < BoxStorageRack::SlotCount; ++i) {
            EXPECT_EQ(Slot(i).Object().ActiveSelf(), i < c.ActiveSlots) << c.Capacity << " slot " << i;
        }
        EXPECT_EQ(_rack->GrowthVisuals().at(0)->ActiveSelf(), c.FirstVisual) << c.Capacity;
        EXPECT_EQ(_rack->GrowthVisuals().at(1)->ActiveSelf(), c.SecondVisual) << c.Capacity;
    }
    // 10 lies between two allowed sizes, 17 and 19 sit on either side of the largest, and 0 would
    // hide the whole rack.
    for (int bad : {10, 0, 17, 19}) {
        try {
            _rack->SetCapacity(bad);
            // ADD_FAILURE records the miss without leaving the test, so the remaining values are
            // still tried.
            ADD_FAILURE() << bad;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "capacity");
        }
    }
    EXPECT_EQ(_rack->Capacity(), 9);
}

TEST_F(BoxStorageTest, ConfigureInstanceNamesSlotsAndSetsUpTheirVolumesAndTargets) {
    // Indexes count from 0 and ids from 1, so index 8 is slot 9 and index 17 the last, slot 18.
    auto& slot = Slot(8);
    EXPECT_EQ(slot.SlotId(), "rack.a.slot.9");
    EXPECT_EQ(Slot(17).SlotId(), "rack.a.slot.18");
    EXPECT_EQ(slot.Anchor(), slot.SceneAnchor());
    EXPECT_EQ(slot.Access(), slot.SceneAccess());
    auto* volume = slot.Object().GetComponent<Engine::Physics::BoxCollider>();
    EXPECT_TRUE(volume->IsTrigger());
    EXPECT_FALSE(volume->Enabled());
    EXPECT_EQ(volume->Center(), BoxStorageSlotTarget::VolumeCenter());
    EXPECT_EQ(volume->Size(), BoxStorageSlotTarget::VolumeSize());
    auto* target = slot.Object().GetComponent<Interaction::InteractionTarget>();
    EXPECT_EQ(target->TargetId(), "rack.a.slot.9");
    EXPECT_EQ(target->DisplayName(), "货箱架");
    EXPECT_FLOAT_EQ(target->MaxDistance(), 3.25f);
    EXPECT_EQ(&target->Anchor(), &slot.GetTransform());
    // The target has to find the slot as its action, or the player's interaction would never reach
    // it.
    EXPECT_EQ(target->Action(), &slot);

    auto& other = BuildBoxStorageRack(_engine.CreateObject("Short Rack"));
    auto slots = other.Slots();
    // Seventeen live slots remain, so it is the count that fails here and not a dead reference.
    slots.pop_back();
    other.SetSceneValues(slots, {});
    try {
        other.ConfigureInstance("rack.b");
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Rack requires eighteen explicit slot bindings.");
    }
}

TEST_F(BoxStorageTest, BindNeedsIdAnchorAccessAndRuntime) {
    auto& loose = _engine.CreateObject("Loose Slot");
    loose.AddComponent<Engine::Physics::BoxCollider>();
    auto& unconfigured = loose.AddComponent<BoxStorageSlotTarget>();
    // Nothing is configured yet, so the id and both points are missing.
    EXPECT_THROW(unconfigured.Bind(_runtime), Foundation::InvalidOperationError);
    auto& anchor = loose.CreateChild("Anchor");
    // One anchor serves as both points, which leaves the quote in the id as the sole reason for
    // the refusal.
    unconfigured.Configure("bad\"id", &anchor.GetTransform(), &anchor.GetTransform());
    EXPECT_THROW(unconfigured.Bind(_runtime), Foundation::InvalidOperationError);
    // Now the id is valid and the anchor set, so the missing access point alone must be enough to
    // throw.
    unconfigured.Configure("loose.slot.1", &anchor.GetTransform(), nullptr);
    try {
        unconfigured.Bind(_runtime);
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Box storage slot requires explicit ID, anchor and access bindings.");
    }
    try {
        // The fixture has configured slot 0, so the binding check passes and the null runtime is
        // what gets reported.
        Slot(0).Bind(nullptr);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "runtime");
    }
    EXPECT_FALSE(Slot(0).IsBound());
}

TEST_F(BoxStorageTest, ReachDecidesAvailabilityAndTheVolume) {
    auto& box = MakeBox("box.held");
    Hold(box);
    // The limit is 3.25 m: 3.3 lies just outside it and 3.2, used further down, just inside.
    auto& slot = BoundSlot(3.3f);
    auto* volume = slot.Object().GetComponent<Engine::Physics::BoxCollider>();
    Refresh(slot);
    EXPECT_FALSE(slot.IsAvailable());
    EXPECT_FALSE(volume->Enabled());
    // The held box could be stored, so it is the missing availability that stops the request.
    EXPECT_FALSE(slot.TryInteract(_hand));

    PlacePlayer({0.0f, 0.0f, -3.2f});
    Refresh(slot);
    EXPECT_TRUE(slot.IsAvailable());
    EXPECT_TRUE(volume->Enabled());
    EXPECT_TRUE(slot.OwnsInteractionCollider(*volume));
    EXPECT_EQ(slot.ActionText(), "存箱");
    EXPECT_EQ(slot.ActionIconKey(), "insert");
    auto* target = slot.Object().GetComponent<Interaction::InteractionTarget>();
    EXPECT_EQ(target->ActionText(), "存箱");
    EXPECT_TRUE(target->CanInteract(_hand)) << "the interaction target asks the slot";

    // From here one condition at a time is taken away. A refresh works availability out from
    // scratch, so the false result of one step does not carry over into the next.
    slot.RefreshAvailability(_hand, nullptr);
    EXPECT_FALSE(slot.IsAvailable()) << "no player transform";
    slot.RefreshAvailability(nullptr, &_player->GetTransform());
    EXPECT_FALSE(slot.IsAvailable()) << "no carry slot";
    _hand->SetEnabled(false);
    Refresh(slot);
    EXPECT_FALSE(slot.IsAvailable()) << "carry slot disabled";
}

TEST_F(BoxStorageTest, StoreOrTakeSendsTheRightRequest) {
    struct Case {
        const char* Name;
        bool HoldBox;
        bool Occupied;
        bool CartBox;
        bool Usable;
        const char* Kind;
        const char* Entity;
    };
    // The held box wins over the cart's box, and an occupied slot is emptied even though the cart
    // has a box to offer. With a box in hand and a box in the slot nothing can happen.
    const std::vector<Case> cases{
        {"held box into empty slot", true, false, false, true, "store", "box.held"},
        {"held box, cart box too", true, false, true, true, "store", "box.held"},
        {"empty hands, cart box into empty slot", false, false, true, true, "store", "box.cart"},
        {"empty hands, occupied slot", false, true, true, true, "pickup", "box.stored"},
        {"held box, occupied slot", true, true, false, false, "", ""},
        {"empty hands, nothing to store", false, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new runtime for each case starts the request list empty, so the expected size is 1 and
        // not a running total.
        auto runtime = std::make_shared<Testing::FakeStorageRuntime>();
        runtime->CartBox = c.CartBox ? std::optional<std::string>("box.cart") : std::nullopt;
        auto& slot = Slot(0);
        if (c.Occupied) {
            // The box is there before Bind and no event announces it; the slot finds it because
            // binding marks the occupant for reading.
            runtime->BoxesBySlot["rack.a.slot.1"] = StoredBox("box.stored", "rack.a.slot.1");
        }
        slot.Bind(runtime);
        PlacePlayer({0.0f, 0.0f, -1.0f});
        Interaction::CarryableEntity* held = nullptr;
        if (c.HoldBox) {
            held = &Hold(MakeBox("box.held"));
        }
        Refresh(slot);
        EXPECT_EQ(slot.CanInteract(_hand), c.Usable);
        // Text and icon follow the occupant, not whether the slot is usable: with a box in hand
        // and the slot full the text is still the one for taking.
        EXPECT_EQ(slot.ActionText(), c.Occupied ? "取箱" : "存箱");
        EXPECT_EQ(slot.ActionIconKey(), c.Occupied ? "interact" : "insert");
        EXPECT_EQ(slot.TryInteract(_hand), c.Usable);
        if (c.Usable) {
            ASSERT_EQ(runtime->Requests.size(), 1u);
            const auto& request = runtime->Requests[0];
            EXPECT_EQ(request.Kind, c.Kind);
            EXPECT_EQ(request.EntityId, c.Entity);
            // A pickup names the box alone; a store also has to say which slot it goes to.
            EXPECT_EQ(request.Place, std::string(c.Kind) == "store" ? "rack.a.slot.1" : "");
            EXPECT_TRUE(IsRequestId(request.RequestId)) << request.RequestId;
        } else {
            EXPECT_TRUE(runtime->Requests.empty());
        }
        if (held != nullptr) {
            // The hand lets go before the box is destroyed, so the next case starts with empty
            // hands.
            _hand->ApplyAuthoritativeRelease(held);
            held->Object().DestroyImmediate();
        }
        // The same slot serves the next case and Unbind does not reset its request gap, so time
        // has to pass as well.
        slot.Unbind();
        StepFrames(1, 1.0);  // past the request gap
    }
}

// A window's hand holds a stand-in for the carried carton (no box of the scene), named as the host's carry
// record names it: the slot stores that box; a tool's stand-in is nothing to store.
TEST_F(BoxStorageTest, AHandsStandInIsStoredUnderTheCartonsName) {
    for (const auto kind : {Interaction::CarryableKind::ProductBox, Interaction::CarryableKind::Tool}) {
        const bool carton = kind == Interaction::CarryableKind::ProductBox;
        SCOPED_TRACE(carton ? "carton" : "tool");
        auto runtime = std::make_shared<Testing::FakeStorageRuntime>();
        auto& slot = Slot(0);
        slot.Bind(runtime);
        PlacePlayer({0.0f, 0.0f, -1.0f});
        auto& standIn = _engine.CreateObject("LocalHeldBox").AddComponent<Interaction::CarryableEntity>();
        standIn.ConfigureIdentity(carton ? "box.carried" : "tool.broom", kind, carton ? "product.cola" : "tool.broom");
        ASSERT_TRUE(_hand->ApplyAuthoritativeCarry(&standIn));
        Refresh(slot);
        EXPECT_EQ(slot.CanInteract(_hand), carton);
        EXPECT_EQ(slot.TryInteract(_hand), carton);
        if (carton) {
            ASSERT_EQ(runtime->Requests.size(), 1u);
            EXPECT_EQ(runtime->Requests[0].Kind, "store");
            EXPECT_EQ(runtime->Requests[0].EntityId, "box.carried");
            EXPECT_EQ(runtime->Requests[0].Place, "rack.a.slot.1");
        } else {
            EXPECT_TRUE(runtime->Requests.empty());
        }
        _hand->ApplyAuthoritativeRelease(&standIn);
        standIn.Object().DestroyImmediate();
        slot.Unbind();
        StepFrames(1, 1.0);
    }
}

TEST_F(BoxStorageTest, RequestsAreSpacedAndRefusalsCostNothing) {
    // With empty hands the cart's box is what there is to store, and it keeps the slot usable
    // throughout the test.
    _runtime->CartBox = "box.cart";
    auto& slot = BoundSlot();
    Refresh(slot);
    _runtime->Accept = false;
    EXPECT_FALSE(slot.TryInteract(_hand)) << "runtime refused";
    _runtime->Accept = true;
    EXPECT_TRUE(slot.TryInteract(_hand)) << "a refusal starts no gap";
    StepFrames(1, 0.1);
    EXPECT_FALSE(slot.TryInteract(_hand)) << "0.1 s later";
    // 0.1 + 0.16 = 0.26 s since the accepted request, just past the 0.25 s gap.
    StepFrames(1, 0.16);
    EXPECT_TRUE(slot.TryInteract(_hand)) << "0.26 s later";
    // Of the four attempts, the refused one and the one inside the gap leave no entry.
    EXPECT_EQ(_runtime->Requests.size(), 2u);
    EXPECT_NE(_runtime->Requests[0].RequestId, _runtime->Requests[1].RequestId);
}

TEST_F(BoxStorageTest, FollowsTheReplicaOnlyForCommitsThatTouchTheSlot) {
    auto& slot = BoundSlot();
    Refresh(slot);
    EXPECT_FALSE(slot.Occupant().has_value());
    // The first refresh after Bind had to read the runtime; the count is taken after it, so any
    // further read shows up.
    const int reads = _runtime->SlotReads;
    Refresh(slot);
    EXPECT_EQ(_runtime->SlotReads, reads) << "clean slots read nothing";

    // Another box moves into this slot.
    _runtime->BoxesBySlot["rack.a.slot.1"] = StoredBox("box.other", "rack.a.slot.1");
    Shared::InventoryCommitDto commit;
    commit.Box = _runtime->BoxesBySlot["rack.a.slot.1"];
    // The commit only marks the slot; the occupant itself is read from the fake's map, which is
    // why the map was filled first.
    _runtime->Commits.Raise(commit);
    Refresh(slot);
    ASSERT_TRUE(slot.Occupant().has_value());
    EXPECT_EQ(slot.StoredBoxEntityId(), "box.other");
    EXPECT_EQ(slot.ActionText(), "取箱");

    // A commit about an unrelated box in another slot.
    Shared::InventoryCommitDto unrelated;
    unrelated.Box = StoredBox("box.far", "rack.a.slot.2");
    unrelated.RemovedBoxEntityId = "box.gone";
    // This commit names another slot, another box and another removed id, so none of the slot's
    // comparisons match.
    _runtime->Commits.Raise(unrelated);
    const int before = _runtime->SlotReads;
    Refresh(slot);
    EXPECT_EQ(_runtime->SlotReads, before);

    // The occupant is removed: singly, in a list, or taken by an employee.
    struct Removal {
        const char* Name;
        Shared::InventoryCommitDto Commit;
    };
    Shared::InventoryCommitDto single;
    single.RemovedBoxEntityId = "box.other";
    Shared::InventoryCommitDto listed;
    listed.RemovedBoxEntityIds = std::vector<std::string>{"box.x", "box.other"};
    Shared::InventoryCommitDto moved;
    // The box has left the slot, so the commit can be recognised only by the occupant's id.
    moved.Box = StoredBox("box.other", "");
    for (const auto& removal :
         {Removal{"removed", single}, Removal{"removed in a list", listed}, Removal{"moved out", moved}}) {
        SCOPED_TRACE(removal.Name);
        _runtime->BoxesBySlot["rack.a.slot.1"] = StoredBox("box.other", "rack.a.slot.1");
        // The snapshot brings the occupant back for this pass, since the previous one ended with
        // the slot empty.
        _runtime->Snapshots.Raise();
        Refresh(slot);
        ASSERT_TRUE(slot.Occupant().has_value());
        // The map is emptied before the commit is raised: a slot that ignored the commit would
        // keep showing its old occupant and fail below.
        _runtime->BoxesBySlot.clear();
        _runtime->Commits.Raise(removal.Commit);
        Refresh(slot);
        EXPECT_FALSE(slot.Occupant().has_value());
        EXPECT_EQ(slot.ActionText(), "存箱");
    }

    auto held = StoredBox("box.employee", "rack.a.slot.1");
    // The fake still lists the box under the slot while the employee holds it, so the slot has an
    // occupant but no stored box.
    held.HeldByEmployeeId = "employee.1";
    _runtime->BoxesBySlot["rack.a.slot.1"] = held;
    _runtime->Snapshots.Raise();
    Refresh(slot);
    EXPECT_TRUE(slot.Occupant().has_value());
    EXPECT_FALSE(slot.StoredBoxEntityId().has_value()) << "not in box storage while an employee carries it";
    // The hand is empty, so it is the carried occupant that blocks the slot.
    EXPECT_FALSE(slot.CanInteract(_hand));
}

TEST_F(BoxStorageTest, OutlineShowsWhileHighlightedAndAvailable) {
    _runtime->CartBox = "box.cart";
    auto& slot = BoundSlot();
    Refresh(slot);
    auto* target = slot.Object().GetComponent<Interaction::InteractionTarget>();
    // The highlight is set on the target, which passes it on to the slot, and that first highlight
    // builds the outline.
    target->SetHighlighted(true);
    auto* renderer = slot.Outline().Renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->Enabled());
    EXPECT_EQ(renderer->Shadows(), Engine::ShadowMode::Off);
    EXPECT_EQ(renderer->SharedMaterials().at(0)->GetShader()->Name(), "Quorvane/Pellowick/Highlight/Interior");
    EXPECT_EQ(renderer->SharedMaterials().at(0)->GetColor("_InteriorColor"), StorageOutline::Color());
    const auto bounds = renderer->SharedMesh()->Bounds();
    EXPECT_NEAR(bounds.Center.y, 0.29f, 1e-5f);
    // The bars are centred on the edges and stick out by half their thickness on both sides, which
    // adds one full thickness to the width.
    EXPECT_NEAR(bounds.Size().x, 0.94f + StorageOutline::BarThickness, 1e-5f) << "bars along the volume's edges";
    // A box has twelve edges, and each bar along them has eight corners.
    EXPECT_EQ(renderer->SharedMesh()->Vertices().size(), 12u * 8u);

    // With the cart empty and nothing in hand there is nothing to store, so the slot becomes
    // unusable although the player has not moved.
    _runtime->CartBox.reset();
    Refresh(slot);
    EXPECT_FALSE(slot.IsAvailable());
    EXPECT_FALSE(target->IsHighlighted()) << "an unavailable slot drops the highlight";
    EXPECT_FALSE(renderer->Enabled());

    _runtime->CartBox = "box.cart";
    Refresh(slot);
    target->SetHighlighted(true);
    EXPECT_TRUE(renderer->Enabled());
    // No refresh follows before the checks: Unbind itself has to drop the highlight and switch off
    // the collider.
    slot.Unbind();
    EXPECT_FALSE(target->IsHighlighted());
    EXPECT_FALSE(renderer->Enabled());
    EXPECT_FALSE(slot.Object().GetComponent<Engine::Physics::BoxCollider>()->Enabled());
    Refresh(slot);
    EXPECT_FALSE(slot.IsAvailable()) << "unbound";

    slot.Bind(_runtime);
    Refresh(slot);
    target->SetHighlighted(true);
    // Disabling the component must likewise take effect at once, without a refresh.
    slot.SetEnabled(false);
    EXPECT_FALSE(slot.IsAvailable());
    EXPECT_FALSE(renderer->Enabled());
    EXPECT_FALSE(slot.Object().GetComponent<Engine::Physics::BoxCollider>()->Enabled());
}

TEST_F(BoxStorageTest, NoOutlineWithoutTheShader) {
    // The outline is built at the first highlight, so the shaders have to be gone before that.
    _shaders = Engine::ShaderLibrary{};
    _runtime->CartBox = "box.cart";
    auto& slot = BoundSlot();
    Refresh(slot);
    slot.Object().GetComponent<Interaction::InteractionTarget>()->SetHighlighted(true);
    EXPECT_FALSE(slot.Outline().Exists());
    // The outline is for show only; a slot that cannot draw it still takes requests.
    EXPECT_TRUE(slot.TryInteract(_hand));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
