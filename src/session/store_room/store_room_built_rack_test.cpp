// A box rack built in construction mode holds boxes: a player with the management right builds one in the
// stockroom, carries a box there, puts it on one of the rack's usable slots and takes it off again; host and guest
// see the box resting where the guest's scene shows that slot, turned with the rack. A slot beyond the usable ones
// and a rack under a move lease take nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Construction::Client::ConstructionCommandResult;
using Construction::Shared::GridPoseDto;
using Construction::Shared::StockroomConstruction;

constexpr const char* ColaBox = "box.starter.cola";

std::optional<Features::Inventory::Shared::ProductBoxStateDto> Box(const StoreRoomDevice& device, std::string_view id) {
    for (const auto& box : device.Inventory()->Replica()->Capture().Boxes) {
        if (box.BoxEntityId == id) {
            return box;
        }
    }
    return std::nullopt;
}

// A host and a guest with the management right, each with the store scene bound.
class StoreRoomBuiltRackTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        directory = std::filesystem::temp_directory_path() / ("store-room-built-rack-" + Crypto::NewRandomHexId128());
        room = std::make_unique<Testing::Room>(directory);
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged(),
                                        room->Host->Construction().Replica());
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guestEngine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        guestEngine->Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine->Start("Main");
        guest = &room->Join();
        guestScene = BuildStoreRoomScene(guestEngine->Scenes().ActiveScene(), Testing::Packaged(),
                                         guest->Construction().Replica());
        room->GrantSelling();
        auto motion = MotionOf(*guestScene);
        motion.Surface = nullptr;
        guest->BindScene(*guestEngine, guestEngine->Scenes().ActiveScene(), motion);
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        results = guest->Construction().Client()->Completed().Subscribe(
            [this](const ConstructionCommandResult& result) { answers.push_back(result); });
    }

    void TearDown() override {
        results.Reset();
        room->Host->Shutdown();
        if (guest != nullptr) {
            guest->Shutdown();
        }
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    bool Step(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, *guestEngine, done, seconds);
    }

    // The guest stands at `at` as the host's reach checks read it.
    void StandAt(Engine::Vec3 at) {
        PublishPlayerPose(*guest->Composition()->Router(), ++poseSequence, at, 0.0F);
        Step([] { return false; }, 0.5);
    }

    // The guest's construction command `send` answered: whether it succeeded.
    bool Answered(const std::function<void()>& send) {
        const auto before = answers.size();
        send();
        return Step([&] { return answers.size() > before; }) && answers.back().Succeeded;
    }

    // A rack built by the guest at the first free spot of the stockroom, turned `turns`; its id once the guest's
    // scene stands it.
    std::string BuildARack(std::int32_t turns) {
        for (const auto& [x, z] : std::vector<std::pair<int, int>>{{28, 0}, {28, -4}, {24, 0}, {30, 4}}) {
            const auto before = guest->Construction().Replica()->Instances();
            if (!Answered([&] {
                    guest->Construction().Client()->Place(
                        {Crypto::NewRandomHexId128(), std::string(StockroomConstruction::RackDefinition),
                         GridPoseDto(std::string(StockroomConstruction::AreaId), x, z, turns)});
                })) {
                continue;
            }
            std::string built;
            Step([&] {
                for (const auto& [id, instance] : guest->Construction().Replica()->Instances()) {
                    if (!before.contains(id) && StockroomConstruction::IsRack(instance.DefinitionId)) {
                        built = id;
                    }
                }
                return !built.empty() && guestScene->BuiltRacks->Rack(built) != nullptr;
            });
            return built;
        }
        ADD_FAILURE() << "no spot for the rack: " << (answers.empty() ? "nothing answered" : answers.back().Detail);
        return {};
    }

    // The guest picks the cola box up where it stands.
    void HoldTheCola() {
        const auto at = Box(*room->Host, ColaBox)->Position();
        StandAt({at.X, 0.0F, at.Z});
        ASSERT_TRUE(Step([&] { return guest->Inventory()->Client()->TryPickup(Crypto::NewRandomHexId128(), ColaBox); }));
        ASSERT_TRUE(Step([&] {
            const auto box = Box(*guest, ColaBox);
            return box && box->HeldByPlayerId == self;
        }));
    }

    // The room ended and its host restored from the checkpoint alone, its scene built afresh in an empty scene
    // (the left store's unloaded); no guest from then on.
    void RestoreTheHost() {
        results.Reset();
        room->Host->Shutdown();
        guest->Shutdown();
        guest = nullptr;
        room.reset();
        guestScene.reset();
        guestEngine.reset();
        const Engine::Scene left = _engine.Scenes().ActiveScene();
        _engine.Scenes().Register("Restored", [](Engine::Scene) {});
        auto loading = _engine.Scenes().LoadAdditiveAsync("Restored");
        ASSERT_TRUE(loading.has_value());
        for (int frame = 0; frame < 60 && !loading->IsCompleted(); ++frame) {
            _engine.Step(Testing::FrameSeconds);
        }
        ASSERT_TRUE(loading->IsCompletedSuccessfully());
        ASSERT_TRUE(_engine.Scenes().SetActiveScene(loading->Result()));
        auto unloading = _engine.Scenes().UnloadAsync(left);
        ASSERT_TRUE(unloading.has_value());
        for (int frame = 0; frame < 60 && !unloading->IsCompleted(); ++frame) {
            _engine.Step(Testing::FrameSeconds);
        }
        hostScene.reset();
        room = std::make_unique<Testing::Room>(directory, true);
        ASSERT_TRUE(room->Host->Restored().has_value()) << "the store goes on from its checkpoint";
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged(),
                                        room->Host->Construction().Replica());
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
    }

    std::filesystem::path directory;
    std::unique_ptr<Testing::Room> room;
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<Engine::EngineInstance> guestEngine;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::uint64_t poseSequence = 0;
    std::vector<ConstructionCommandResult> answers;
    Foundation::Subscription results;
};

TEST_F(StoreRoomBuiltRackTest, ABoxGoesOnABuiltRacksSlotWhereTheSceneShowsItAndComesOffAgain) {
    for (const std::int32_t turns : {0, 2}) {
        SCOPED_TRACE("rack turned " + std::to_string(turns));
        const std::string rack = BuildARack(turns);
        ASSERT_FALSE(rack.empty());
        auto* shown = guestScene->BuiltRacks->Rack(rack);
        ASSERT_NE(shown, nullptr);
        const auto slots = shown->Slots();
        ASSERT_EQ(slots.size(), 18U);
        ASSERT_NO_FATAL_FAILURE(HoldTheCola());

        // The tenth slot is not usable without the store's growth; the second is.
        const auto* beyond = slots[9];
        StandAt(beyond->Access()->Position());
        ASSERT_TRUE(Step([&] {
            return guest->Inventory()->Client()->TryStoreBox(Crypto::NewRandomHexId128(), ColaBox, beyond->SlotId());
        }));
        Step([] { return false; }, 1.0);
        EXPECT_EQ(Box(*room->Host, ColaBox)->HeldByPlayerId, self) << "slot 10 takes nothing";

        const auto* slot = slots[1];
        ASSERT_EQ(slot->SlotId(), rack + ".slot.2");
        StandAt(slot->Access()->Position());
        ASSERT_TRUE(Step([&] {
            return guest->Inventory()->Client()->TryStoreBox(Crypto::NewRandomHexId128(), ColaBox, slot->SlotId());
        }));
        ASSERT_TRUE(Step([&] {
            const auto box = Box(*guest, ColaBox);
            const auto hosts = Box(*room->Host, ColaBox);
            return box && box->BoxStorageSlotId == slot->SlotId() && hosts &&
                   hosts->BoxStorageSlotId == slot->SlotId();
        })) << "the box rests on the built rack on both devices";
        const auto rests = Box(*guest, ColaBox)->Position();
        EXPECT_LT(glm::length(Engine::Vec3(rests.X, rests.Y, rests.Z) - slot->Anchor()->Position()), 1.0e-3F)
            << "where the guest's scene shows the slot";
        const auto turned = Box(*guest, ColaBox)->Rotation();
        const Engine::Quat expected = slot->Anchor()->Rotation();
        EXPECT_GT(std::abs(turned.X * expected.x + turned.Y * expected.y + turned.Z * expected.z +
                           turned.W * expected.w),
                  0.999F)
            << "turned with the rack";
        EXPECT_EQ(guest->Inventory()->Replica()->GetBoxInStorageSlot(slot->SlotId())->BoxEntityId, ColaBox);

        // Taken off by hand, back in the guest's hands.
        ASSERT_TRUE(Step([&] { return guest->Inventory()->Client()->TryPickup(Crypto::NewRandomHexId128(), ColaBox); }));
        ASSERT_TRUE(Step([&] {
            const auto box = Box(*room->Host, ColaBox);
            return box && box->HeldByPlayerId == self && box->BoxStorageSlotId.empty();
        })) << "the box comes off the rack";

        // A rack under a move lease takes nothing until the move ends.
        const std::string lease = Crypto::NewRandomHexId128();
        ASSERT_TRUE(Answered([&] {
            guest->Construction().Client()->MovePreview({Crypto::NewRandomHexId128(), rack, lease, true, false});
        }));
        ASSERT_TRUE(Step([&] {
            return guest->Inventory()->Client()->TryStoreBox(Crypto::NewRandomHexId128(), ColaBox, slot->SlotId());
        }));
        Step([] { return false; }, 1.0);
        EXPECT_EQ(Box(*room->Host, ColaBox)->HeldByPlayerId, self) << "a leased rack takes nothing";
        ASSERT_TRUE(Answered([&] {
            guest->Construction().Client()->MovePreview({Crypto::NewRandomHexId128(), rack, lease, false, false});
        }));
        // The box set down where the guest stands, for the next round.
        const auto at = Box(*room->Host, ColaBox)->Position();
        ASSERT_TRUE(Step([&] {
            return guest->Inventory()->Client()->TryDrop(Crypto::NewRandomHexId128(), ColaBox, {at.X, 0.3F, at.Z},
                                                         {0.0F, 0.0F, 0.0F, 1.0F}, false);
        }));
        ASSERT_TRUE(Step([&] { return Box(*room->Host, ColaBox)->HeldByPlayerId.empty(); }));
    }
}

// A box left on a built rack is on that slot after the store comes back from its checkpoint: resting where the
// restored scene shows the slot, the slot taken, and taken off by hand again.
TEST_F(StoreRoomBuiltRackTest, ABoxOnABuiltRackIsOnItsSlotAfterTheRestore) {
    const std::string rack = BuildARack(0);
    ASSERT_FALSE(rack.empty());
    ASSERT_NO_FATAL_FAILURE(HoldTheCola());
    const auto* slot = guestScene->BuiltRacks->Rack(rack)->Slots()[1];
    const std::string slotId = slot->SlotId();
    // The host takes a pose a while after the last one.
    Step([] { return false; }, 1.0);
    StandAt(slot->Access()->Position());
    std::string refusal;
    auto refused = guest->Inventory()->Client()->ReliableCommandCompleted().Subscribe(
        [&](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
            if (!result.Result.Reason.empty()) refusal = result.Result.Reason;
        });
    ASSERT_TRUE(Step([&] {
        return guest->Inventory()->Client()->TryStoreBox(Crypto::NewRandomHexId128(), ColaBox, slotId);
    }));
    ASSERT_TRUE(Step([&] {
        const auto box = Box(*room->Host, ColaBox);
        return box && box->BoxStorageSlotId == slotId;
    })) << "refused: " << refusal;
    refused.Reset();
    ASSERT_TRUE(room->SaveCheckpoint());

    ASSERT_NO_FATAL_FAILURE(RestoreTheHost());
    auto& host = *room->Host;
    ASSERT_TRUE(room->StepUntil([&] {
        _engine.Step(Testing::FrameSeconds);
        return hostScene->BuiltRacks->Rack(rack) != nullptr;
    })) << "the restored scene stands the rack";
    // A few seconds of play: a stored box stays put.
    room->StepUntil([&] {
        _engine.Step(Testing::FrameSeconds);
        return false;
    }, 3.0);
    const auto restored = Box(host, ColaBox);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->BoxStorageSlotId, slotId);
    const auto* shown = hostScene->BuiltRacks->Rack(rack)->Slots()[1];
    const auto rests = restored->Position();
    EXPECT_LT(glm::length(Engine::Vec3(rests.X, rests.Y, rests.Z) - shown->Anchor()->Position()), 1.0e-3F)
        << "where the restored scene shows the slot";
    ASSERT_TRUE(host.Inventory()->Replica()->GetBoxInStorageSlot(slotId).has_value());
    EXPECT_EQ(host.Inventory()->Replica()->GetBoxInStorageSlot(slotId)->BoxEntityId, ColaBox);
    EXPECT_TRUE(host.Inventory()->Authority()->TryStorageSlot(slotId, false).has_value())
        << "the restored host resolves the built rack's slot";

    // The host's player takes it off by hand where a worker stands at the slot.
    const auto hostPlayer = host.Composition()->Router()->LocalPlayerId();
    host.Inventory()->RefreshLocalPlayerId(hostPlayer);
    std::string takeRefusal;
    auto takeRefused = host.Inventory()->Client()->ReliableCommandCompleted().Subscribe(
        [&](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
            if (!result.Result.Reason.empty()) takeRefusal = result.Result.Reason;
        });
    PublishPlayerPose(*host.Composition()->Router(), 1, shown->Access()->Position(), 0.0F);
    room->StepUntil([&] {
        _engine.Step(Testing::FrameSeconds);
        return false;
    }, 0.5);
    ASSERT_TRUE(room->StepUntil([&] {
        _engine.Step(Testing::FrameSeconds);
        return host.Inventory()->Client()->TryPickup(Crypto::NewRandomHexId128(), ColaBox);
    }));
    EXPECT_TRUE(room->StepUntil([&] {
        _engine.Step(Testing::FrameSeconds);
        const auto box = Box(host, ColaBox);
        return box && box->HeldByPlayerId == hostPlayer && box->BoxStorageSlotId.empty();
    })) << "the restored box comes off the rack (refused: " << takeRefusal << ")";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
