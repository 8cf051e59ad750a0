#pragma once

// A store with a host and the guest "guest1" whose layout holds two begging stalls on the street (a store saved
// with them, restored; a third id, "stall.moving", stands nowhere, so its stall is not there to use) with a view on
// every device, and the guest's poses sent as the game sends them.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_options_for_tests.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/events/ui/begging_stall_view.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

class BeggingStallRoom {
public:
    static constexpr const char* First = "stall.1";
    static constexpr const char* Second = "stall.2";
    static constexpr const char* Moving = "stall.moving";
    // The street cells the stalls stand on (half a metre each) and where that is.
    static constexpr std::int32_t FirstCellX = -12;
    static constexpr std::int32_t SecondCellX = 12;
    static constexpr std::int32_t CellZ = -23;
    static constexpr Engine::Vec3 FirstAt{FirstCellX * 0.5f, 0.0f, CellZ * 0.5f};
    static constexpr Engine::Vec3 SecondAt{SecondCellX * 0.5f, 0.0f, CellZ * 0.5f};

    BeggingStallRoom() {
        SaveAStoreWithTheStalls(saves.Path());
        StoreRoomOptions options;
        options.SaveDirectory = saves.Path();
        options.Restore = true;
        room.emplace(options);
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        room->BindScene(room->Guest(), {});  // a guest has no scene of its own in the store room: an empty one
        for (auto* device : {&room->Host(), &room->Guest()}) {
            RegisterStalls(*device);
        }
    }

    // A new store saved into `folder` whose layout then gains the two stalls, as a store with them built is saved.
    static void SaveAStoreWithTheStalls(const std::filesystem::path& folder) {
        {
            StoreRoomOptions options;
            options.SaveDirectory = folder;
            options.BindScene = false;
            StoreRoom store(options);
            store.AddHost();
            store.StartHost(false);
            Require(store.SaveCheckpoint(), "The new store was not saved.");
        }
        const auto repository = RoomSaveRepository(folder);
        auto document = *repository->Load(SlotId).Document;
        for (auto& section : document.Sections) {
            if (section.TypeId != StoreCheckpointSections::Construction) {
                continue;
            }
            std::optional<Construction::Shared::ConstructionStoreSaveDto> layout;
            std::string error;
            Require(Construction::Shared::ConstructionJson::TryRead(section.Payload, layout, &error), error);
            for (const auto& [id, cellX] : {std::pair{First, FirstCellX}, std::pair{Second, SecondCellX}}) {
                Construction::Shared::BuildableInstanceDto stall;
                stall.InstanceId = id;
                stall.DefinitionId = std::string(Construction::Shared::OutdoorConstruction::StallDefinition);
                stall.Pose = Construction::Shared::GridPoseDto(
                    std::string(Construction::Shared::OutdoorConstruction::AreaId), cellX, CellZ, 0);
                layout->Instances.push_back(std::move(stall));
            }
            section.Payload = Construction::Shared::ConstructionJson::Write(*layout);
        }
        repository->Save(SlotId, document);
    }

    // A view of each stall in the device's scene (again after its scene was bound anew).
    static void RegisterStalls(StoreDevice& device) {
        for (const auto& [id, at] : {std::pair{First, FirstAt}, std::pair{Second, SecondAt}}) {
            auto& object = device.Engine->CreateObject(std::string("Stall ") + id);
            object.GetTransform().SetPosition(at);
            device.Store->Begging().RegisterBeggingStall(id, &object.AddComponent<BeggingWiring::StallView>(), 3000);
        }
    }

    // The guest stands at `at`; each pose a little later than the last.
    void StandAt(Engine::Vec3 at) {
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
        pose.Payload = payload;
        for (int i = 0; i < 3; ++i) {
            pose.Sequence = ++_poses;
            router.TrySetLatestClientEphemeral(pose);
            room->StepFor(0.25);
        }
    }

    void Open() {
        room->GrantSelling("guest1");
        room->PriceAndOpen(room->Guest());
    }

    BeggingWiring& Guest() { return room->Guest().Store->Begging(); }
    BeggingWiring& Host() { return room->Host().Store->Begging(); }
    std::string GuestOwner(const char* stall) { return Guest().Replica()->CaptureStall(stall).Owner; }

    // The guest sits at the first stall (standing there, the store open, the intent cooldown over).
    void Occupy() {
        StandAt(FirstAt);
        Guest().TickBeggingPresentation(1.0);
        ASSERT_TRUE(Guest().SubmitBegging(First));
        ASSERT_TRUE(room->StepUntil([&] { return GuestOwner(First) == "guest1"; }, 10.0)) << Guest().LastTip();
    }

    // The store's save folder (declared first: it outlives the room).
    Persistence::Testing::ScratchDirectory saves;
    std::optional<StoreRoom> room;

private:
    std::uint64_t _poses = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
