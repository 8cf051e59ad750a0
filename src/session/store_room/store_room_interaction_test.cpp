// The interaction runtime composed in a store room: a guest in an engine and store scene of its own turns its view
// by mouse motion and presses E, R and Q on the engine's input, as a window's player does. It picks up the box it
// aims at (its prompt and its name naming the product), stocks a chosen lane of a shelf of two unit by unit (not
// the lane the box is labelled for), empties the box into the other lane by holding E, puts the empty box in the
// bin, takes the pricing gun (so named) off its stand and hangs it back; aiming at nothing, or with the runtime
// unbound from the players' root, no key sends anything. Before the claw machine's opening day its gate names the
// day and the machine offers no prompt.

#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_interaction_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/tool_storage_target.hpp"
#include "features/progression/guidance/client/boss_phone_speech.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::Inventory::Shared::ProductBoxStateDto;

constexpr const char* Juice = "box.starter.juice";
constexpr const char* Fridge = "shelf.fridge.1";
constexpr const char* Gun = "tool.pricing_gun.1";

class StoreRoomInteractionTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
        room = std::make_unique<Testing::Room>(directory);
        // The host's tool storage anchors are its scene's hooks.
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        room->GrantSelling();
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        players = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                     guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                     &guestScene->Navigation());
        // The guest's scene is bound to its inventory (the tools and their storage targets are the binding's).
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), MotionOf(*guestScene));
        interaction = std::make_unique<StoreRoomInteraction>(guestEngine, *guestScene, *guest, *players);
        ASSERT_TRUE(Until([&] {
            return interaction->Runtime() != nullptr && guest->Inventory()->Client()->IsReady() &&
                   interaction->FindLane(Fridge, "lane.2") != nullptr;
        }));
        avatar = players->LocalPlayer();
        // What the host refused, for the failure messages.
        refusals = guest->Composition()->Client()->CommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& notice) {
                if (notice.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
                    refused += std::to_string(notice.Command.CommandTypeId) + ": " + notice.Result.Reason + "; ";
                }
            });
    }
    void TearDown() override {
        refusals = {};
        interaction.reset();
        players.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, guestEngine, done, seconds);
    }

    void WalkTo(Vec3 to) { room->WalkOnTheFloor(*avatar, _engine, guestEngine, to); }

    // Turns the view onto `point` until `target` is the one under the aim.
    ::testing::AssertionResult AimAt(Vec3 point, const Features::Interaction::InteractionTarget* target) {
        if (Until([&] { return interaction->AimAt(point) && interaction->Aimed() == target; }, 5.0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "aimed at "
                                             << (interaction->Aimed() ? interaction->Aimed()->TargetId() : "nothing");
    }

    static Features::Interaction::InteractionTarget* TargetOn(const Engine::SceneObject* object) {
        return object != nullptr ? object->GetComponent<Features::Interaction::InteractionTarget>() : nullptr;
    }

    std::int32_t Units(const char* lane) const {
        Features::Inventory::Shared::ShelfLaneStateDto state;
        return guest->Inventory()->Replica()->TryGetLane(Fridge, lane, state) ? state.Quantity : -1;
    }
    std::int32_t Left() const {
        ProductBoxStateDto box;
        return guest->Inventory()->Replica()->TryGetBox(Juice, box) ? box.RemainingQuantity : -1;
    }
    std::string Held() const { return guest->Inventory()->Replica()->GetCarry(self).HeldEntityId; }

    // The commands the guest has sent so far.
    std::uint64_t Sent() const { return guest->Composition()->Client()->Commands().NextSequence(); }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-interaction-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::unique_ptr<StoreRoomPlayers> players;
    std::unique_ptr<StoreRoomInteraction> interaction;
    Features::Player::Client::LocalPlayerAvatar* avatar = nullptr;
    std::string refused;
    Foundation::Subscription refusals;
};

TEST_F(StoreRoomInteractionTest, TheAimedBoxIsStockedIntoTheChosenLaneUnitByUnitAndGoesEmptyInTheBin) {
    // The juice box stands with the water and the cola; the player comes at it from its own side.
    ProductBoxStateDto juice;
    ASSERT_TRUE(guest->Inventory()->Replica()->TryGetBox(Juice, juice));
    const auto at = juice.Position();
    const Vec3 box{at.X, at.Y, at.Z};
    WalkTo({box.x + 0.7f, 0.0f, box.z - 0.8f});
    auto* boxTarget = TargetOn(interaction->FindTarget(Juice));
    ASSERT_NE(boxTarget, nullptr);
    ASSERT_TRUE(AimAt(box, boxTarget));
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    ASSERT_TRUE(guest->Store()->Products()->TryGet("product.juice", product));
    EXPECT_EQ(interaction->Prompt().Primary, "按E拾取 · " + product->DisplayName());
    EXPECT_EQ(boxTarget->DisplayName(), product->DisplayName()) << "the prompt's name is the carton's product";
    EXPECT_EQ(interaction->Prompt().Drop, "");

    interaction->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] { return Held() == Juice && players->CarrySlot()->HasHeldEntity(); }));
    EXPECT_EQ(interaction->FindTarget(Juice), nullptr) << "a held box is no target";
    EXPECT_EQ(interaction->Prompt().Drop, "按Q放下");

    // The fridge's empty second lane, not the first one labelled for juice: three presses, three units.
    auto* second = interaction->FindLane(Fridge, "lane.2");
    auto* first = interaction->FindLane(Fridge, "lane.1");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, nullptr);
    const std::int32_t labelled = Units("lane.1");
    WalkTo(second->CustomerStandingPosition());
    const Vec3 secondAt = second->GetTransform().Position() + Vec3(0.0f, 0.3f, 0.0f);
    ASSERT_TRUE(AimAt(secondAt, TargetOn(&second->Object())));
    EXPECT_EQ(interaction->Prompt().Primary.rfind("按E", 0), 0u) << interaction->Prompt().Primary;
    for (int unit = 1; unit <= 3; ++unit) {
        ASSERT_TRUE(AimAt(secondAt, TargetOn(&second->Object())));
        interaction->Press(Engine::Key::E);
        ASSERT_TRUE(Until([&] { return Units("lane.2") == unit; })) << "unit " << unit << "; refused: " << refused;
        // A lane takes a click no sooner than its stocking interval after the last.
        Until([] { return false; }, second->RepeatIntervalSeconds() + 0.1);
    }
    EXPECT_EQ(Units("lane.1"), labelled);
    EXPECT_EQ(Left(), juice.RemainingQuantity - 3);

    // Held down on the first lane, E stocks on until the box is empty.
    const Vec3 firstAt = first->GetTransform().Position() + Vec3(0.0f, 0.3f, 0.0f);
    ASSERT_TRUE(AimAt(firstAt, TargetOn(&first->Object())));
    interaction->Hold(Engine::Key::E);
    ASSERT_TRUE(Until([&] {
        interaction->AimAt(firstAt);
        return Left() == 0;
    }));
    interaction->Release(Engine::Key::E);
    EXPECT_EQ(Units("lane.1"), labelled + juice.RemainingQuantity - 3);
    EXPECT_EQ(Units("lane.2"), 3);

    // The empty box goes in the bin.
    auto* bin = guestScene->TrashBin;
    const Vec3 binAt = bin->GetTransform().Position();
    WalkTo({binAt.x + 1.0f, 0.0f, binAt.z - 0.6f});
    ASSERT_TRUE(AimAt(binAt + Vec3(0.0f, 0.6f, 0.0f), TargetOn(&bin->Object())));
    interaction->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] { return Held().empty() && Left() < 0; }))
        << "the box is gone with the hand empty; refused: " << refused << " predicting: "
        << guest->Inventory()->Client()->PendingStockingPrediction().has_value();
    EXPECT_FALSE(players->CarrySlot()->HasHeldEntity());
}

TEST_F(StoreRoomInteractionTest, ThePricingGunComesOffItsStandAndBackAndNothingIsSentAimingAtNothing) {
    // Aiming up at the ceiling with empty hands: no prompt, and no key sends anything.
    WalkTo({-1.0f, 0.0f, 0.0f});
    const Vec3 eye = avatar->GetTransform().Position() + Vec3(0.0f, 1.6f, 0.0f);
    ASSERT_TRUE(AimAt(eye + Vec3(0.0f, 2.0f, 3.0f), nullptr));
    EXPECT_EQ(interaction->Prompt().Primary, "");
    EXPECT_EQ(interaction->Prompt().Secondary, "");
    const std::uint64_t before = Sent();
    for (const auto key : {Engine::Key::E, Engine::Key::R, Engine::Key::Q}) {
        interaction->Press(key);
        Until([] { return false; }, 0.5);
    }
    EXPECT_EQ(Sent(), before);

    // The pricing gun on its stand at the tool storage.
    auto* gunObject = interaction->FindTarget(Gun);
    ASSERT_NE(gunObject, nullptr);
    const Vec3 gunAt = gunObject->GetTransform().Position();
    WalkTo({gunAt.x, 0.0f, gunAt.z - 1.3f});
    ASSERT_TRUE(AimAt(gunAt, TargetOn(gunObject)));
    EXPECT_EQ(interaction->Prompt().Primary.rfind("按E拾取", 0), 0u) << interaction->Prompt().Primary;
    EXPECT_EQ(TargetOn(gunObject)->DisplayName(), "定价枪");
    // Taken off the players' root (as the window's scene scope does when the store goes), E reaches nothing;
    // bound again, the gun is the aimed target once more.
    interaction->UnbindRuntime();
    EXPECT_FALSE(interaction->IsRuntimeBound());
    const std::uint64_t unbound = Sent();
    interaction->Press(Engine::Key::E);
    Until([] { return false; }, 0.5);
    EXPECT_EQ(Sent(), unbound) << "an unbound runtime sends nothing";
    EXPECT_FALSE(interaction->IsRuntimeBound()) << "it stays unbound until bound again";
    interaction->BindRuntime();
    EXPECT_TRUE(interaction->IsRuntimeBound());
    ASSERT_TRUE(AimAt(gunAt, TargetOn(gunObject)));
    interaction->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] { return Held() == Gun; }));

    // The gun in hand is drawn in the first-person view, in its lower right, looking level and looking down alike.
    ASSERT_TRUE(Until([&] { return players->CarrySlot()->HasHeldEntity(); }));
    const auto* look = players->CarrySlot()->HeldEntity()->Object().FindChild("Look");
    ASSERT_NE(look, nullptr);
    const Vec3 feet = avatar->GetTransform().Position();
    for (const Vec3 point : {feet + Vec3(0.0f, 1.65f, 3.0f), feet + Vec3(0.0f, 0.3f, 1.2f)}) {
        ASSERT_TRUE(Until([&] { return interaction->AimAt(point); }, 5.0));
        Until([] { return false; }, 0.2);
        const auto shown =
            players->LocalCamera()->WorldToScreenPoint(look->GetTransform().Position(), 1280.0f, 720.0f);
        ASSERT_TRUE(shown.has_value()) << "behind the camera";
        EXPECT_GT(shown->x, 640.0f);
        EXPECT_LT(shown->x, 1280.0f);
        EXPECT_GT(shown->y, 0.0f);
        EXPECT_LT(shown->y, 360.0f);
    }

    // Back on its hook: the hook is the target now, and the host hangs the gun there again; from beyond 3.25 m of
    // the hook it cannot be used.
    auto* hook = interaction->FindHook("tool.pricing_gun");
    ASSERT_NE(hook, nullptr);
    auto* hookAction = hook->GetComponent<Features::Inventory::Client::ToolStorageTarget>();
    ASSERT_NE(hookAction, nullptr);
    const Vec3 hookAt = hook->GetTransform().Position();
    WalkTo({gunAt.x, 0.0f, gunAt.z - 3.6f});
    ASSERT_GT(glm::distance(avatar->GetTransform().Position(), hookAt), 3.25f);
    EXPECT_FALSE(hookAction->CanInteract(players->CarrySlot()));
    WalkTo({gunAt.x, 0.0f, gunAt.z - 1.3f});
    EXPECT_TRUE(hookAction->CanInteract(players->CarrySlot()));
    ASSERT_TRUE(AimAt(hook->GetTransform().Position(), TargetOn(hook)));
    EXPECT_EQ(interaction->Prompt().Primary, "按E归位");
    interaction->Press(Engine::Key::E);
    ASSERT_TRUE(Until([&] { return Held().empty() && interaction->FindTarget(Gun) != nullptr; }));
    for (auto* device : {room->Host.get(), guest}) {
        Features::Inventory::Shared::NetworkCarryableStateDto gun;
        ASSERT_TRUE(device->Inventory()->Replica()->TryGetWorldCarryable(Gun, gun));
        ASSERT_TRUE(gun.Physics && gun.Physics->Position);
        EXPECT_LT(glm::distance(Vec3(gun.Physics->Position->X, gun.Physics->Position->Y, gun.Physics->Position->Z),
                                guestScene->PricingGunHook->GetTransform().Position()),
                  0.05f)
            << "on its hook";
    }
}

TEST_F(StoreRoomInteractionTest, TheClawMachineOffersNothingBeforeItsOpeningDay) {
    // The packaged machines open on a later day than the store's first: the gate names the day, and in front of
    // the glass no prompt is offered and E sends nothing.
    const auto& gate = guestScene->Claw->Gate();
    ASSERT_TRUE(Until([&] { return gate.Notice.Get() != nullptr && !gate.Notice.Get()->Text().empty(); }));
    EXPECT_TRUE(gate.Barrier.Get()->ActiveInHierarchy());
    EXPECT_EQ(gate.Notice.Get()->Text(), Features::Tutorial::Client::ClawOpeningNotice(
                                             1, Testing::Packaged().Balance.Claw.UnlockDay));
    auto& claw = *guestScene->Claw;
    WalkTo({7.0f, 0.0f, -6.0f});  // round the shelves
    WalkTo(claw.OperatorAnchor().Position() + Vec3(0.0f, 0.0f, -0.4f));
    const Vec3 glass = claw.GetTransform().Position() + Vec3(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(Until([&] { return interaction->AimAt(glass); }, 5.0));
    const auto* machine = TargetOn(&claw.Object());
    ASSERT_NE(machine, nullptr);
    std::string offered;
    Until(
        [&] {
            interaction->AimAt(glass);
            if (interaction->Aimed() == machine || !interaction->Prompt().Primary.empty()) {
                offered = interaction->Prompt().Primary;
                return true;
            }
            return false;
        },
        1.0);
    EXPECT_EQ(offered, "") << "the machine is offered before its day";
    EXPECT_NE(interaction->Aimed(), machine);
    const std::uint64_t before = Sent();
    interaction->Press(Engine::Key::E);
    Until([] { return false; }, 0.5);
    EXPECT_EQ(Sent(), before);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
