// The store's activities on a guest through the interaction runtime, as a window's player plays them: the guest
// grabs the shared handcart (unlocked by the business tree) with E, the cart following it, and parks it with Q; it
// takes a pack of flyers from the rack with E once the store is open (the pack drawn in its hand); it walks up to
// the claw machine, aims at it and presses E, is seated at it once the host lets it operate the machine, steers the
// claw over the top prize, its grab opening a rewarded attempt journalled in its personal progress (a won prize is
// paid once: the guest's outfit or its cash, one fewer in stock on every device), and stands up again on leaving. Boxes go onto
// the cart from the hands and come off again; the outfit's reach grows the room's. The cleaning and wardrobe tables
// run on both devices; the claw machine is stocked with their outfits. The host's chosen slot names the store on
// every storefront; the radio opens at its table; a flyer goes to a passer-by.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "engine/ui/text_label.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "features/events/ui/radio_panel_view.hpp"
#include "features/progression/board/business_growth_board.hpp"
#include "features/customers/street/client/street_population_replica.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/claw/claw_aim.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"
#include "session/store_day/wiring/radio/radio_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_handcart.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Testing::BenchRoom;
using Testing::FrameSeconds;

// The packaged content with the claw machines and the business tree open from the first day.
const StoreRoomContent& ClawsFromDayOne() {
    static const StoreRoomContent content = [] {
        auto copy = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 60);
        copy.Balance.Claw.UnlockDay = 1;
        copy.Balance.BusinessGrowth.UnlockDay = 1;
        return copy;
    }();
    return content;
}

class StoreRoomActivitiesTest : public Engine::Testing::EngineTest {
protected:
    // The host's chosen store slot's name.
    static constexpr std::string_view SlotName = "晨光小店";

    void SetUp() override {
        EngineTest::SetUp();
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), ClawsFromDayOne());
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), ClawsFromDayOne());

        StoreRoomSettings settings;
        settings.SaveDirectory = directory;
        settings.SaveProtection = Testing::TestSaveProtection();
        settings.BossCalls = false;
        settings.SlotTitle = std::string(SlotName);
        host = std::make_unique<StoreRoomDevice>(ClawsFromDayOne(), settings);
        auto composition = host->Compose(BenchRoom::Endpoint(bench, BenchRoom::HostId), bench.Clock());
        // The tree's first cart node: a cart of two boxes.
        auto* tree = host->Store()->BusinessGrowth();
        ASSERT_TRUE(tree != nullptr && tree->Authority() != nullptr);
        Features::BusinessGrowth::Shared::BusinessGrowthState state;
        for (const char* node : {"tree.root", "tree.storage.1", "tree.cart.1"}) {
            Features::BusinessGrowth::Shared::BusinessProjectProgress project;
            project.Id = node;
            project.Completed = true;
            state.Projects.push_back(project);
        }
        tree->Authority()->RestoreBeforeActivation(Features::BusinessGrowth::Shared::BusinessGrowthSave{state}, 0, 0);
        bench.AddKernel(BenchRoom::HostId, composition->Kernel());
        bench.StartAll();
        BenchRoom::StartHostGameplay(
            *composition, [this] { return host->Construction().Client()->IsReady(); },
            [this](const std::function<bool()>& condition) { return Until(condition); });
        host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));

        StoreRoomSettings joining;
        joining.Host = false;
        joining.PlayerId = Testing::Guest;
        // As a window's player, the guest brings its personal progress (its wardrobe and claw chances).
        joining.Services.PersonalDirectory = directory / "guest-personal";
        joining.SaveProtection = Testing::TestSaveProtection();
        guest = std::make_unique<StoreRoomDevice>(ClawsFromDayOne(), joining);
        auto guestComposition = guest->Compose(BenchRoom::Endpoint(bench, Testing::Guest), bench.Clock());
        bench.AddKernel(Testing::Guest, guestComposition->Kernel());
        bench.StartAll();
        BenchRoom::BeginHandshake(*guestComposition);
        ASSERT_TRUE(Until([&] {
            return guest->Construction().Client()->IsReady() && guestComposition->Router()->ClientGameplayStarted();
        }));
        self = guestComposition->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        players = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                     guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                     &guestScene->Navigation());
        auto motion = MotionOf(*guestScene);
        motion.Players = players.get();
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), motion);
        ASSERT_NE(guest->Interaction(), nullptr);
        ASSERT_TRUE(Until([&] { return guest->Interaction()->Runtime() != nullptr && players->LocalPlayer(); }));
        avatar = players->LocalPlayer();
        refusals = guestComposition->Client()->CommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& notice) {
                if (notice.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
                    refused += std::to_string(notice.Command.CommandTypeId) + ": " + notice.Result.Reason + "; ";
                }
            });
    }
    void TearDown() override {
        refusals = {};
        if (guest) {
            guest->ReleasePlayers();
        }
        players.reset();
        // Stopped before the devices go, as the room's bench does when it goes first (and as there, the kernels'
        // own shutdown errors are not this test's).
        try {
            bench.ShutdownAll();
        } catch (const Foundation::AggregateError&) {
        }
        guest.reset();
        host.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return bench.StepUntil(
            [&] {
                _engine.Step(FrameSeconds);
                guestEngine.Step(FrameSeconds);
                // The guest's HUD work, as its window's HUD ticks it every frame (its personal progress).
                if (guest && avatar != nullptr) {
                    guest->Store()->TickPresentation(FrameSeconds);
                }
                return done();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }
    // The avatar walks there at 2 m/s (the host admits no pose faster than 3 m/s), then half a second for the last
    // poses.
    void WalkTo(Vec3 to) {
        const Vec3 from = avatar->GetTransform().Position();
        const Vec3 way = Vec3(to.x, from.y, to.z) - from;
        const int steps = std::max(30, static_cast<int>(glm::length(way) / 2.0f / FrameSeconds));
        for (int step = 1; step <= steps; ++step) {
            avatar->RestoreLocomotion(from + way * (static_cast<float>(step) / static_cast<float>(steps)));
            Until([] { return true; });
        }
        Until([] { return false; }, 0.5);
        // The host knows where the guest stands before the guest acts there.
        Until(
            [&] {
                float x = 0.0f, y = 0.0f, z = 0.0f;
                return host->Inventory()->Positions()->TryGetPlayerPosition(self, x, y, z) &&
                       glm::length(Vec3(x, y, z) - avatar->GetTransform().Position()) < 0.1f;
            },
            5.0);
    }
    // Turns the view onto `point` until `target` is the one under the aim, then presses `key`.
    ::testing::AssertionResult AimAndPress(Vec3 point, const Engine::SceneObject& object, Engine::Key key) {
        const auto* target = object.GetComponent<Features::Interaction::InteractionTarget>();
        auto& interaction = *guest->Interaction();
        if (!Until([&] { return interaction.AimAt(point) && interaction.Aimed() == target; }, 5.0)) {
            return ::testing::AssertionFailure()
                   << "aimed at " << (interaction.Aimed() ? interaction.Aimed()->TargetId() : "nothing");
        }
        interaction.Press(key);
        return ::testing::AssertionSuccess();
    }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-activities-" + Crypto::NewRandomHexId128());
    std::unique_ptr<StoreRoomDevice> host;
    std::unique_ptr<StoreRoomDevice> guest;
    Runtime::Testing::RuntimeTestBench bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
    std::string self;
    std::unique_ptr<StoreRoomPlayers> players;
    Features::Player::Client::LocalPlayerAvatar* avatar = nullptr;
    Foundation::Subscription refusals;
    std::string refused;
};

TEST_F(StoreRoomActivitiesTest, AGuestPlaysTheClawTakesTheCartAndAPackOfFlyers) {
    // Cleaning and the wardrobe run from the packaged tables on both devices.
    for (auto* device : {host.get(), guest.get()}) {
        EXPECT_TRUE(device->Store()->IsRunning(StoreDay::StoreDayFeature::Cleaning));
        EXPECT_TRUE(device->Store()->IsRunning(StoreDay::StoreDayFeature::Wardrobe));
    }
    EXPECT_NE(host->Store()->Cleaning().CleaningAuthority(), nullptr);

    // The handcart at its home: E grabs it, it follows the guest, Q parks it where the guest stands.
    auto& cart = *guestScene->Handcart;
    ASSERT_TRUE(Until([&] { return cart.Shown(); })) << "the tree's cart is shown";
    const Vec3 home = cart.GetTransform().Position();
    // Between the counter and the front wall, facing the cart's upper bar.
    WalkTo(home + Vec3(0.0f, 0.0f, -0.8f));
    ASSERT_TRUE(AimAndPress(home + Vec3(0.0f, 0.885f, 0.256f), cart.Object(), Engine::Key::E));
    ASSERT_TRUE(Until([&] { return guest->Store()->Handcart().LocalPushingCart(); })) << refused;
    // Along the front wall past the counter, still facing into the store: open floor ahead to park on.
    const Vec3 parking = home + Vec3(2.75f, 0.0f, -0.8f);
    WalkTo(parking);
    EXPECT_LT(glm::length(cart.GetTransform().Position() - avatar->GetTransform().Position()), 0.05f)
        << "the cart goes with its driver";
    guest->Interaction()->Press(Engine::Key::Q);
    ASSERT_TRUE(Until([&] {
        return host->Store()->BusinessGrowth()->Replica()->Cart().Driver.empty() &&
               !guest->Store()->Handcart().RequestPending();
    }))
        << refused;
    const auto parked = guest->Store()->BusinessGrowth()->Replica()->Cart();
    EXPECT_NEAR(static_cast<float>(parked.Xcm) / 100.0f, parking.x, 0.2f);
    EXPECT_NEAR(static_cast<float>(parked.Zcm) / 100.0f, parking.z, 0.2f);

    // The flyer rack, once the store is open: E takes a pack.
    ASSERT_TRUE(host->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
    ASSERT_TRUE(Until([&] { return guest->Store()->Flyers().Label().find("领取传单") == 0; }));
    auto& rack = *guestScene->FlyerRack;
    const Vec3 pickup = rack.PickupAnchor()->Position();
    WalkTo(pickup + Vec3(0.0f, 0.0f, 1.2f));
    ASSERT_TRUE(AimAndPress(pickup, rack.Object(), Engine::Key::E));
    ASSERT_TRUE(Until([&] { return guest->Store()->Flyers().LocalCount() > 0 && !guest->Store()->Flyers().Pending(); }))
        << refused;
    EXPECT_EQ(guest->Store()->Flyers().Label(), StoreDay::FlyersWiring::ReturnLabel);
    EXPECT_TRUE(host->Store()->Flyers().Authority()->IsCarriedBy(self));
    // The pack shows in the guest's hand, a sheet per flyer held.
    ASSERT_NE(guest->CarriedFlyers(), nullptr);
    ASSERT_TRUE(Until([&] {
        const auto* pack = guest->CarriedFlyers()->Pack(self);
        return pack != nullptr && pack->VisibleCount() == guest->Store()->Flyers().LocalCount();
    }));
    EXPECT_NE(guest->CarriedFlyers()->Pack(self)->Body(), nullptr) << "held on the guest's figure";
    // In the hand the flyers' stack is what the guest carries (hidden: the pack stands in for it).
    const auto* held = guest->Store()->Flyers().HeldView();
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->Carryable(), nullptr);
    EXPECT_EQ(held->Carryable()->ContentId(), Features::Flyers::Shared::FlyerWire::ContentId);
    ASSERT_NE(players->CarrySlot(), nullptr);
    EXPECT_EQ(players->CarrySlot()->HeldEntity(), held->Carryable());
    // Put down, the stack goes back to the rack: the hands are empty again for the claw.
    EXPECT_TRUE(players->CarrySlot()->TryDropHeld(pickup, Engine::IdentityRotation()));
    ASSERT_TRUE(Until([&] {
        return guest->Store()->Flyers().LocalCount() == 0 && players->CarrySlot()->HeldEntity() == nullptr &&
               guest->Store()->Flyers().HeldView() == nullptr;
    })) << refused;
    EXPECT_FALSE(host->Store()->Flyers().Authority()->IsCarriedBy(self));

    // The claw machine: E in front of the glass seats the guest at it; leaving stands it up and frees the machine.
    auto& claw = *guestScene->Claw;
    const Vec3 standing = claw.OperatorAnchor().Position();
    WalkTo({7.0f, 0.0f, -6.0f});  // round the shelves
    WalkTo(standing + Vec3(0.0f, 0.0f, -0.4f));
    ASSERT_TRUE(AimAndPress(claw.GetTransform().Position() + Vec3(0.0f, 1.0f, 0.0f), claw.Object(), Engine::Key::E));
    const auto operating = [this] { return host->Store()->Claw().Authority()->IsOperating(self); };
    ASSERT_TRUE(Until([&] { return guest->Store()->Claw().PlayLoop().Seated(); }))
        << refused << " warned: " << guest->Store()->Claw().LastWarning();
    EXPECT_TRUE(operating());
    const Vec3 seat = avatar->GetTransform().Position() - standing;
    EXPECT_LT(glm::length(Vec3(seat.x, 0.0f, seat.z)), 0.05f) << "seated at the operator anchor";
    // The guest steers the claw over the prize lying highest on the pile, as a player would with the stick.
    auto& play = guest->Store()->Claw();
    const auto machine = [](StoreRoomDevice& device) {
        return device.Store()->Claw().Replica()->Find(StoreScene::StoreSceneClaw::MachineId);
    };
    const auto stocked = machine(*host)->Stock.size();
    const auto top = StoreDay::ClawAim::TopPrize(*machine(*guest));
    ASSERT_TRUE(top) << "a prize lies on the pile";
    const auto axes = StoreDay::ClawAim::Axes(claw.Site());
    ASSERT_TRUE(Until(
        [&] {
            const auto* simulation = play.PlayLoop().Simulation();
            if (simulation == nullptr) {
                return false;
            }
            const auto stick =
                StoreDay::ClawAim::Stick({simulation->State().X, simulation->State().Z}, *top, axes);
            play.SteerClaw(stick);
            return stick == Engine::Vec2(0.0f);
        },
        10.0));
    // The grab starts a rewarded attempt: journalled in the guest's personal file, opened by the host for it.
    guest->Store()->Claw().GrabClaw();
    const auto attempt = [this] {
        const auto state = host->Store()->Claw().Replica()->Find(StoreScene::StoreSceneClaw::MachineId);
        return state ? state->AttemptActor : std::string();
    };
    EXPECT_TRUE(Until([&] { return attempt() == self; }, 5.0)) << refused;
    // The claw comes back and the host settles the attempt: a miss, or the outfit (or its cash) for the guest.
    const auto settled = [this] {
        return host->Store()->Claw().Replica()->Find(StoreScene::StoreSceneClaw::MachineId);
    };
    ASSERT_TRUE(Until([&] { return settled()->Phase == Features::Lottery::Shared::ClawPhase::Result; }, 30.0))
        << refused;
    const auto result = *settled();
    EXPECT_NE(result.Result, Features::Lottery::Shared::ClawResult::None);
    if (result.Result == Features::Lottery::Shared::ClawResult::Awarded) {
        // Paid once: the outfit (or its cash) is the guest's on the host, and the prize left the stock, one fewer
        // on every device.
        EXPECT_TRUE(result.ResultCashCents > 0 ||
                    host->Store()->Services().WardrobeAuthority->OwnsOutfit(self, result.ResultOutfit))
            << result.ResultOutfit;
        EXPECT_EQ(result.Stock.size(), stocked - 1);
        ASSERT_TRUE(Until([&] { return machine(*guest)->Phase == Features::Lottery::Shared::ClawPhase::Result; }));
        EXPECT_EQ(machine(*guest)->Stock, result.Stock);
    }
    play.SteerClaw(Engine::Vec2(0.0f));
    guest->Store()->Claw().LeaveClaw();
    ASSERT_TRUE(Until([&] { return !operating() && !guest->Store()->Claw().PlayLoop().Seated(); })) << refused;
}

// The cart from the hands: E on the parked cart with a box in hand stores the box in the cart's first free slot,
// drawn there on host and guest; a third box finds the cart of two full. The boxes ride with the cart when it is
// pushed and parked, and a player with empty hands takes one off again.
TEST_F(StoreRoomActivitiesTest, BoxesGoOntoTheCartFromTheHandsRideWithItAndComeOffAgain) {
    using Features::Inventory::Shared::InventoryWireContract;
    auto& cart = *guestScene->Handcart;
    ASSERT_TRUE(Until([&] { return cart.Shown(); }));
    const Vec3 home = cart.GetTransform().Position();
    const Vec3 bar = Vec3(0.0f, 0.885f, 0.256f);
    const auto held = [&] { return guest->Inventory()->Replica()->GetCarry(self).HeldEntityId; };
    const auto slotOf = [&](const std::string& box) {
        Features::Inventory::Shared::ProductBoxStateDto state;
        return host->Inventory()->Replica()->TryGetBox(box, state) ? state.BoxStorageSlotId : std::string("(none)");
    };
    const std::string boxes[] = {"box.starter.water", "box.starter.cola", "box.starter.juice"};
    for (int index = 0; index < 3; ++index) {
        const auto& box = boxes[index];
        Features::Inventory::Shared::ProductBoxStateDto state;
        ASSERT_TRUE(guest->Inventory()->Replica()->TryGetBox(box, state));
        const Vec3 at{state.Position().X, state.Position().Y, state.Position().Z};
        WalkTo(at + Vec3(0.7f, 0.0f, -0.8f));
        auto* target = guest->Interaction()->FindTarget(box);
        ASSERT_NE(target, nullptr) << box;
        ASSERT_TRUE(AimAndPress(at, *target, Engine::Key::E)) << box;
        ASSERT_TRUE(Until([&] { return held() == box; })) << box << ": " << refused;
        WalkTo(home + Vec3(0.0f, 0.0f, -0.8f));
        ASSERT_TRUE(AimAndPress(home + bar, cart.Object(), Engine::Key::E));
        EXPECT_EQ(guest->Interaction()->Prompt().Primary.find("装一箱") != std::string::npos, true)
            << guest->Interaction()->Prompt().Primary;
        if (index == 2) {
            ASSERT_TRUE(Until([&] { return !guest->Handcart()->LastRefusal().empty(); }));
            EXPECT_EQ(guest->Handcart()->LastRefusal(), "手推车已装满");
            EXPECT_EQ(held(), box) << "the third box stays in hand";
            break;
        }
        ASSERT_TRUE(Until([&] { return slotOf(box) == InventoryWireContract::CartSlot(index); })) << refused;
        ASSERT_TRUE(Until([&] {
            return guestScene->Handcart->CartBox(box) != nullptr && hostScene->Handcart->CartBox(box) != nullptr;
        })) << "drawn on both devices";
        const Vec3 drawn = hostScene->Handcart->CartBox(box)->GetTransform().Position();
        EXPECT_LT(glm::length(drawn - (home + StoreScene::StoreSceneHandcart::SlotOffset(index))), 0.01f);
    }
    EXPECT_EQ(guestScene->Handcart->ShownBoxes(), 2u);

    // Hands free again, the guest pushes the loaded cart along the front wall and parks it.
    guest->Interaction()->Press(Engine::Key::Q);
    ASSERT_TRUE(Until([&] { return held().empty(); })) << refused;
    WalkTo(home + Vec3(0.0f, 0.0f, -0.8f));
    ASSERT_TRUE(AimAndPress(home + bar, cart.Object(), Engine::Key::E));
    ASSERT_TRUE(Until([&] { return guest->Store()->Handcart().LocalPushingCart(); })) << refused;
    // The driver's hands on the cart's bar: the guest's own body grips it where the cart's grip says.
    Until([] { return false; }, 0.2);
    const auto* grip = cart.Grip();
    const auto* arms = avatar->Body()->BodyAnimator();
    ASSERT_TRUE(grip != nullptr && arms != nullptr);
    for (const auto& [bone, target] : {std::pair{Engine::Animation::HumanBone::LeftHand, grip->LeftHand()},
                                       std::pair{Engine::Animation::HumanBone::RightHand, grip->RightHand()}}) {
        const auto* hand = arms->GetBoneTransform(bone);
        ASSERT_TRUE(hand != nullptr && target != nullptr);
        EXPECT_LT(glm::distance(hand->Position(), target->GetTransform().Position()), 0.03f);
    }
    const Vec3 parking = home + Vec3(2.75f, 0.0f, -0.8f);
    WalkTo(parking);
    guest->Interaction()->Press(Engine::Key::Q);
    ASSERT_TRUE(Until([&] {
        return host->Store()->BusinessGrowth()->Replica()->Cart().Driver.empty() &&
               !guest->Store()->Handcart().RequestPending();
    })) << refused;
    // The stored boxes moved with the cart: their records and both devices' cartons at its new slots.
    Until([] { return false; }, 0.5);
    for (int index = 0; index < 2; ++index) {
        Features::Inventory::Shared::ProductBoxStateDto state;
        ASSERT_TRUE(host->Inventory()->Replica()->TryGetBox(boxes[index], state));
        const Vec3 stored{state.Position().X, state.Position().Y, state.Position().Z};
        EXPECT_LT(glm::length(stored - parking), 2.0f) << boxes[index];
        for (auto* scene : {hostScene.get(), guestScene.get()}) {
            auto* carton = scene->Handcart->CartBox(boxes[index]);
            ASSERT_NE(carton, nullptr);
            EXPECT_LT(glm::length(carton->GetTransform().Position() - stored), 0.05f) << boxes[index];
        }
    }

    // From behind the parked cart, E on a box takes it off into the empty hands.
    auto* water = guestScene->Handcart->CartBox(boxes[0]);
    ASSERT_NE(water, nullptr);
    const Vec3 waterAt = water->GetTransform().Position() + Vec3(0.0f, 0.1f, 0.0f);
    WalkTo(avatar->GetTransform().Position() - avatar->GetTransform().Forward() * 0.6f);
    ASSERT_TRUE(AimAndPress(waterAt, *water, Engine::Key::E));
    ASSERT_TRUE(Until([&] { return held() == boxes[0] && slotOf(boxes[0]).empty(); })) << refused;
    EXPECT_TRUE(Until([&] { return guestScene->Handcart->CartBox(boxes[0]) == nullptr; }));
}

// The outfit's reach in the room: wearing the astronaut (10 % more reach for boxes and lanes) a box is reached a
// tenth farther than the room's 2.5 m, a door button no farther; and the outfit's held action is on the runtime.
TEST_F(StoreRoomActivitiesTest, TheOutfitGrowsTheRoomsReachForBoxes) {
    auto& interaction = *guest->Interaction();
    auto* boxObject = interaction.FindTarget("box.starter.water");
    auto* button = guestScene->DoorPanelObject != nullptr ? guestScene->DoorPanelObject->FindChild("OpenButton")
                                                          : nullptr;
    ASSERT_TRUE(boxObject != nullptr && button != nullptr);
    const auto& box = *boxObject->GetComponent<Features::Interaction::InteractionTarget>();
    const auto& door = *button->GetComponent<Features::Interaction::InteractionTarget>();
    EXPECT_FLOAT_EQ(interaction.ReachOf(box), interaction.ReachOf(door));
    EXPECT_EQ(interaction.Runtime()->HeldActionText(), StoreDay::WardrobeWiring::HeldActionText);

    auto& wardrobe = guest->Store()->Wardrobe();
    auto profile = wardrobe.Rules()->NewProfile(self);
    profile.Revision = 1;
    profile.GenderSelected = true;
    profile.Owned.push_back("outfit-astronaut");
    profile.Look->OutfitId = "outfit-astronaut";
    // As the guest's personal progress brings it into the store's wardrobe.
    ASSERT_TRUE(Until([&] { return wardrobe.Replica()->IsReady(); }));
    wardrobe.Replica()->SynchronizePersonalProfiles({profile}, {self});
    ASSERT_TRUE(Until([&] {
        const auto* worn = wardrobe.LocalWardrobeEffects();
        return worn != nullptr && worn->Id == "outfit-astronaut";
    })) << refused;
    EXPECT_NEAR(interaction.ReachOf(box) - interaction.ReachOf(door), 0.25f, 1e-4f);
}

// The machine pays prizes from the packaged tables: the host stocks it with the balance's initial stock, each prize
// an outfit of the wardrobe's claw pool (never headwear), and every device sees the same stock.
TEST_F(StoreRoomActivitiesTest, TheClawMachineIsStockedWithOutfitsOfTheWardrobe) {
    const auto machine = [](StoreRoomDevice& device) {
        return device.Store()->Claw().Replica()->Find(StoreScene::StoreSceneClaw::MachineId);
    };
    const auto initial = static_cast<std::size_t>(ClawsFromDayOne().Balance.Claw.InitialStock);
    ASSERT_GT(initial, 0u);
    ASSERT_TRUE(Until([&] {
        const auto state = machine(*host);
        const auto seen = machine(*guest);
        return state && seen && state->Stock.size() == initial && seen->Stock == state->Stock;
    }));
    const auto state = machine(*host);
    EXPECT_TRUE(state->RewardsEnabled);
    EXPECT_TRUE(host->Store()->Claw().PaysPrizes());
    EXPECT_TRUE(host->Store()->Claw().Authority()->HasRewardStock());
    const auto save = host->Store()->Claw().Authority()->CaptureSave();
    ASSERT_EQ(save.Machines.size(), 1u);
    ASSERT_EQ(save.Machines[0].Prizes.size(), initial);
    const Features::Personal::Shared::WardrobeRules rules(*ClawsFromDayOne().Rules.WardrobeRows);
    for (const auto& prize : save.Machines[0].Prizes) {
        const auto* row = rules.Find(prize.OutfitId);
        ASSERT_NE(row, nullptr) << prize.OutfitId;
        EXPECT_NE(row->Category, Features::Personal::Shared::WardrobeRules::Headwear) << prize.OutfitId;
        EXPECT_EQ(row->Rarity, prize.Rarity) << prize.OutfitId;
        EXPECT_EQ(prize.AddedDay, 1);
    }
}

// The idle claw machine's prizes come to rest on the host, which simulates it: once settled, its state (and with
// it the store's commands) stops changing while nobody plays.
TEST_F(StoreRoomActivitiesTest, TheIdleClawMachineSettles) {
    const auto machine = [this] {
        const auto state = host->Store()->Claw().Replica()->Find(StoreScene::StoreSceneClaw::MachineId);
        return state ? Networking::Protocol::Mapping::RecordJson::Write(*state) : std::string("(no machine)");
    };
    Until([] { return false; }, 12.0);
    const auto settled = machine();
    Until([] { return false; }, 4.0);
    EXPECT_EQ(machine(), settled);
}

// The store's name is the host's chosen slot's, on every device's storefront sign, its fascia in the accent
// colour; the guest walks up to the radio on its table, presses E at it and the radio panel opens.
TEST_F(StoreRoomActivitiesTest, TheSlotsNameIsOnTheStorefrontAndTheRadioOpensAtItsTable) {
    const auto named = [](const StoreScene::StoreScene& scene) {
        return scene.Storefront.Sign != nullptr && scene.Storefront.Sign->Text() == SlotName;
    };
    // The host's HUD work too, as its window ticks it.
    ASSERT_TRUE(Until([&] {
        host->Store()->TickPresentation(FrameSeconds);
        return named(*hostScene) && named(*guestScene);
    }))
        << hostScene->Storefront.Sign->Text() << " / " << guestScene->Storefront.Sign->Text();
    EXPECT_EQ(host->Store()->Social().Appearance()->Capture().Title, SlotName);
    EXPECT_GT(guestScene->Storefront.View->ChangedRendererCount(), 0u);

    guestScene->UiRoot->Initialize({});
    EXPECT_EQ(guest->Store()->Radio().DeviceCount(), 1u);
    const auto& radio = guestScene->Radio;
    const Vec3 table = radio.Root->GetTransform().Position();
    WalkTo(table + Vec3(0.0f, 0.0f, 1.3f));
    ASSERT_TRUE(AimAndPress(table + Vec3(0.0f, StoreScene::StoreSceneRadio::TableHeight + 0.15f, 0.0f), *radio.Root,
                            Engine::Key::E))
        << "radio ready " << guest->Store()->Radio().Replica()->IsReady() << ", usable "
        << radio.Device->CanInteract(nullptr) << ", standing at " << avatar->GetTransform().Position().x << ", "
        << avatar->GetTransform().Position().z;
    Features::Radio::Client::RadioPanelView* panel = nullptr;
    ASSERT_TRUE(Until([&] { return guestScene->UiRoot->TryGet(panel) && panel->IsOpen(); }, 5.0));
    EXPECT_EQ(panel->Parts().Rows.size(), Features::Radio::Shared::RadioWire::Tracks.size());
}

// The business board on the west wall: E in front of it glides the guest's view camera onto the board with the
// tree's field of view, the tree page on the board shows the replicated tree (three nodes of the restored state
// unlocked) and the open panel holds gameplay input; its 离开 puts the camera back where it was.
TEST_F(StoreRoomActivitiesTest, TheBusinessBoardOpensTheTreeWhereItHangs) {
    using Features::BusinessGrowth::Client::BusinessGrowthPanelView;
    guestScene->UiRoot->Initialize({});
    auto* board = guestScene->BusinessBoard.Board;
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(hostScene->BusinessBoard.Board != nullptr, true) << "the same scene on every device";
    EXPECT_EQ(guest->Store()->BusinessGrowth()->BoardCount(), 1u);
    const Vec3 face = board->GetTransform().Position();
    const Vec3 forward = board->GetTransform().Forward();
    EXPECT_GT(forward.x, 0.99f) << "the board faces into the shop";
    WalkTo(Vec3(face.x, 0.0f, face.z) + forward * 2.0f);
    const auto* camera = avatar->ViewTransform()->Object().GetComponent<Engine::Camera>();
    ASSERT_NE(camera, nullptr);
    const float walkingFov = camera->FieldOfView();
    const Vec3 eyeBefore = avatar->ViewTransform()->LocalPosition();
    ASSERT_TRUE(Until([&] { return board->CanInteract(nullptr); })) << "the tree is ready on the guest";
    ASSERT_TRUE(AimAndPress(face, board->Object(), Engine::Key::E)) << refused;
    BusinessGrowthPanelView* panel = nullptr;
    ASSERT_TRUE(Until([&] { return guestScene->UiRoot->TryGet(panel) && panel->IsOpen(); }, 5.0));
    EXPECT_TRUE(board->IsEditing());
    EXPECT_EQ(panel->Board(), board);
    EXPECT_TRUE(guestScene->UiRoot->IsGameplayInputBlocked());
    ASSERT_TRUE(Until([&] { return camera->FieldOfView() == BusinessGrowthPanelView::FieldOfView; }, 2.0));
    const Vec3 eye = camera->GetTransform().Position();
    const float ahead = glm::dot(eye - face, forward);
    EXPECT_GE(ahead, BusinessGrowthPanelView::FocusDistance(16.0f / 9.0f) - 0.05f) << "in front of the board";
    EXPECT_LT(glm::length(eye - face - forward * ahead), 0.05f) << "square to its face";
    auto* progress = board->Object().FindChild("BoardCanvas/BusinessGrowthPage/Progress");
    ASSERT_NE(progress, nullptr);
    const auto total = std::to_string(guest->Store()->BusinessGrowth()->BusinessRules()->Data().Projects.size());
    EXPECT_TRUE(Until([&] { return progress->GetComponent<Engine::TextLabel>()->Text() == "3 / " + total; }, 2.0))
        << progress->GetComponent<Engine::TextLabel>()->Text();

    board->RequestExit();
    ASSERT_TRUE(Until([&] { return !panel->IsOpen(); }, 2.0));
    EXPECT_FALSE(board->IsEditing());
    EXPECT_FLOAT_EQ(camera->FieldOfView(), walkingFov);
    EXPECT_LT(glm::length(avatar->ViewTransform()->LocalPosition() - eyeBefore), 0.01f) << "the view is back";
}

// Holding a pack of flyers, the guest walks up to a passer-by on the street and hands one over through the
// passer-by's own action (offered over the swing while the guest holds flyers): the host counts it handed out, and
// a sheet flies from the guest's pack to the passer-by.
TEST_F(StoreRoomActivitiesTest, AGuestHandsAFlyerToAPasserBy) {
    ASSERT_TRUE(host->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
    ASSERT_TRUE(Until([&] { return guest->Store()->Flyers().Label().find("领取传单") == 0; }));
    auto& rack = *guestScene->FlyerRack;
    const Vec3 pickup = rack.PickupAnchor()->Position();
    WalkTo(pickup + Vec3(0.0f, 0.0f, 1.2f));
    ASSERT_TRUE(AimAndPress(pickup, rack.Object(), Engine::Key::E));
    ASSERT_TRUE(Until([&] { return guest->Store()->Flyers().LocalCount() > 0 && !guest->Store()->Flyers().Pending(); }))
        << refused;
    const auto held = guest->Store()->Flyers().LocalCount();

    // A passer-by the guest's street shows, with the flyer action on its interaction object.
    auto& services = guest->Store()->Services();
    StoreDay::FlyerNpcAction* action = nullptr;
    std::string pedestrian;
    const auto findWalker = [&] {
        if (services.StreetReplica == nullptr || services.StreetScene == nullptr) return false;
        for (const auto& walker : services.StreetReplica->Capture()) {
            Engine::SceneObject* figure = nullptr;
            if (walker.Interrupted || !services.StreetScene->TryGetCharacter(walker.Id, figure) || figure == nullptr) {
                continue;
            }
            for (auto* made : figure->GetComponentsInChildren<StoreDay::FlyerNpcAction>(true)) {
                action = made;
                pedestrian = walker.Id;
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(Until(findWalker, 30.0)) << "no passer-by offers the flyer action";
    EXPECT_EQ(action->ActionText(), "发传单（" + std::to_string(held) + "）");
    // Walkers come and go (into the store, off the street): the guest follows whichever it found last.
    const auto handed = [&] { return guest->Store()->Flyers().LocalCount() < held; };
    // Each frame: whether a sheet flies from the guest's pack, how near the passer-by it came, and whether the guest
    // could hand out another meanwhile.
    bool flew = false, anotherWhileFlying = false;
    float nearest = 1e9f;
    // The figure the sheet flies to: a passer-by the store takes in as a customer keeps its figure, off the street.
    Engine::ObjectRef<Engine::SceneObject> recipient;
    const auto watchTheSheet = [&] {
        const auto* pack = guest->CarriedFlyers()->Pack(self);
        if (const auto* sheet = pack != nullptr ? pack->Outgoing() : nullptr) {
            flew = true;
            Engine::SceneObject* figure = nullptr;
            if (services.StreetScene->TryGetCharacter(pedestrian, figure) && figure != nullptr) {
                recipient = figure;
            }
            if (const auto* to = recipient.Get()) {
                nearest = std::min(nearest, glm::length(sheet->GetTransform().Position() -
                                                        (to->GetTransform().Position() + Vec3(0.0f, 1.25f, 0.0f))));
            }
            anotherWhileFlying = anotherWhileFlying || guest->Store()->Flyers().CanGiveFlyer(pedestrian);
        }
    };
    for (int attempt = 0; attempt < 20 && !handed(); ++attempt) {
        Engine::SceneObject* figure = nullptr;
        if (!services.StreetScene->TryGetCharacter(pedestrian, figure) || figure == nullptr) {
            ASSERT_TRUE(Until([&] { return findWalker(); }, 30.0)) << "no passer-by offers the flyer action";
            continue;
        }
        const Vec3 at = figure->GetTransform().Position();
        WalkTo(at + Vec3(0.0f, 0.0f, -0.8f));
        // The passer-by walked on while the host learnt where the guest stands: the guest keeps beside it, as a
        // player does, until the hand-out is answered.
        const auto keepBeside = [&] {
            Engine::SceneObject* walking = nullptr;
            if (!services.StreetScene->TryGetCharacter(pedestrian, walking) || walking == nullptr) return;
            const Vec3 near = walking->GetTransform().Position() + Vec3(0.0f, 0.0f, -0.8f);
            avatar->RestoreLocomotion(Vec3(near.x, avatar->GetTransform().Position().y, near.z));
        };
        Until([&] {
            keepBeside();
            return false;
        }, 0.3);
        // The walk runs frames: the passer-by (and its action with it) may have left the street meanwhile.
        figure = nullptr;
        action = nullptr;
        if (services.StreetScene->TryGetCharacter(pedestrian, figure) && figure != nullptr) {
            for (auto* made : figure->GetComponentsInChildren<StoreDay::FlyerNpcAction>(true)) action = made;
        }
        if (action != nullptr && action->CanInteract(nullptr) && action->TryInteract(nullptr)) {
            Until([&] {
                keepBeside();
                watchTheSheet();
                return !guest->Store()->Flyers().Pending();
            }, 5.0);
        }
    }
    ASSERT_TRUE(handed()) << refused;
    EXPECT_TRUE(Until([&] {
        watchTheSheet();
        return host->Store()->Flyers().Replica()->Capture().Count(self) == held - 1;
    }, 5.0));
    // A sheet flies from the guest's hand to the passer-by and lands; meanwhile the guest hands out no other.
    EXPECT_TRUE(Until([&] {
        watchTheSheet();
        const auto* pack = guest->CarriedFlyers()->Pack(self);
        return flew && pack != nullptr && !pack->IsGiving();
    }, 3.0)) << "no sheet flew from the guest's pack";
    EXPECT_LT(nearest, 0.3f) << "the sheet reaches the passer-by";
    EXPECT_FALSE(anotherWhileFlying);
    EXPECT_EQ(guest->CarriedFlyers()->Pack(self)->Outgoing(), nullptr) << "the landed sheet is gone";
}

// The wardrobe against the east wall: E at it opens the wardrobe panel, which lists the guest's personal wardrobe
// once the host holds it; an outfit the host gives the guest shows as owned, 穿上 on its card puts it on (the
// replicated look wears it, the success tip shows) and the guest's own body takes the outfit's model. A legacy
// tycoon's look wears the beggar's model with the gold aura at the feet.
TEST_F(StoreRoomActivitiesTest, TheWardrobeOpensAtTheCabinetAndPutsAnOwnedOutfitOnTheBody) {
    using Features::Personal::Client::WardrobeCollectionStatus;
    using Features::Personal::Client::WardrobePanelScreen;
    guestScene->UiRoot->Initialize({});
    auto& wardrobe = guest->Store()->Wardrobe();
    const auto owns = [&](const char* outfit) {
        const auto* profile = wardrobe.Replica()->Snapshot().Profile(self);
        return profile != nullptr && profile->Owns(outfit);
    };
    ASSERT_TRUE(Until([&] { return wardrobe.Replica()->IsReady() && wardrobe.Replica()->Snapshot().Profile(self); }))
        << refused;
    host->Composition()->Server()->Commands().EnqueueSystemPlan(
        "test-outfit", host->Store()->Wardrobe().Authority()->PlanCouponOutfit(self, "outfit-chef"));
    ASSERT_TRUE(Until([&] { return owns("outfit-chef"); })) << refused;
    host->Composition()->Server()->Commands().EnqueueSystemPlan(
        "test-career", host->Store()->Wardrobe().Authority()->PlanCouponOutfit(self, "outfit-prehistoric"));
    ASSERT_TRUE(Until([&] { return owns("outfit-prehistoric"); })) << refused;

    const auto& cabinet = guestScene->Wardrobe;
    const Vec3 foot = cabinet.Root->GetTransform().Position();
    WalkTo({7.0f, 0.0f, -6.0f});  // round the shelves
    WalkTo(foot + Vec3(-1.3f, 0.0f, 0.0f));
    ASSERT_TRUE(AimAndPress(foot + Vec3(0.0f, 1.2f, 0.0f), *cabinet.Root, Engine::Key::E))
        << "usable " << cabinet.Cabinet->CanInteract(nullptr);
    WardrobePanelScreen* screen = nullptr;
    ASSERT_TRUE(Until([&] { return guestScene->UiRoot->TryGet(screen) && screen->IsOpen(); }, 5.0));
    auto& panel = *screen->Panel();
    ASSERT_TRUE(Until([&] {
        const auto& shown = panel.Shown();
        const auto& catalog = panel.Model().Catalog();
        for (std::size_t i = 0; i < catalog.size() && i < shown.Cards.size(); ++i) {
            if (catalog[i].Id == "outfit-chef") {
                return shown.Cards[i].Visible && shown.Cards[i].Status == WardrobeCollectionStatus::Owned;
            }
        }
        return false;
    })) << panel.Shown().Collection;

    // A career outfit shows its career block with the training's button (the guest has no coupon to train with).
    panel.SelectItem("outfit-prehistoric");
    EXPECT_TRUE(panel.Shown().Career.Shown);
    EXPECT_FALSE(panel.Shown().Career.TrainLabel.empty());
    EXPECT_FALSE(panel.Shown().Career.TrainInteractable);
    panel.SelectItem("outfit-chef");
    EXPECT_FALSE(panel.Shown().Career.Shown) << "the chef has no career";
    EXPECT_EQ(panel.Shown().ActionLabel, "穿上");
    panel.Submit();
    ASSERT_TRUE(Until([&] { return wardrobe.Replica()->Snapshot().Look(self).OutfitId == "outfit-chef"; })) << refused;
    EXPECT_TRUE(Until([&] { return wardrobe.LastTip() == StoreDay::WardrobeWiring::Changed; }, 5.0));
    const auto worn = [&] {
        auto* body = avatar->Body();
        const auto skins = body->Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true);
        return !skins.empty() && skins.front()->SharedMesh() != nullptr ? skins.front()->SharedMesh()->Name()
                                                                        : std::string();
    };
    EXPECT_TRUE(Until([&] { return worn() == "Outfit.outfit-chef"; }, 5.0)) << worn();
    EXPECT_EQ(wardrobe.ShownModel(self), "outfit-chef");

    auto profile = *wardrobe.Replica()->Snapshot().Profile(self);
    profile.Revision += 1;
    profile.Owned.push_back("player-tycoon");
    profile.Look->OutfitId = "player-tycoon";
    wardrobe.Replica()->SynchronizePersonalProfiles({profile}, {self});
    EXPECT_TRUE(Until([&] {
        return worn() == "Outfit.player-beggar" &&
               avatar->Body()->Object().FindChild(StoreDay::WardrobeWiring::AuraName) != nullptr;
    }, 5.0)) << worn();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
