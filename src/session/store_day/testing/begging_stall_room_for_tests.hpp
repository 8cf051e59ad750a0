#pragma once

// A store with a host and the guest "guest1", two begging stalls handed over by a scripted construction (a third
// id, "stall.moving", is being moved) with a view on every device, and the guest's poses sent as the game sends
// them.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_options_for_tests.hpp"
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
    static constexpr Engine::Vec3 FirstAt{2.0f, 0.0f, -4.0f};
    static constexpr Engine::Vec3 SecondAt{8.0f, 0.0f, -4.0f};

    BeggingStallRoom() {
        room.emplace();
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        GiveAScene(room->Guest());
        for (auto* device : {&room->Host(), &room->Guest()}) {
            device->Store->Begging().ConfigureBeggingConstruction(
                [] {
                    return std::vector<BeggingWiring::Site>{{First, {FirstAt.x, FirstAt.y, FirstAt.z}, 0, true},
                                                            {Second, {SecondAt.x, SecondAt.y, SecondAt.z}, 0, true}};
                },
                [](std::string_view id) { return id == First || id == Second; });
            RegisterStalls(*device);
        }
    }

    // A guest has no scene of its own in the store room: an empty one, bound to its store.
    static void GiveAScene(StoreDevice& device) {
        device.Engine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        device.Engine->Scenes().Register("Street", [](Engine::Scene) {});
        device.Engine->Start("Street");
        device.Store->BindScene(*device.Engine, device.Engine->Scenes().ActiveScene());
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

    std::optional<StoreRoom> room;

private:
    std::uint64_t _poses = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
