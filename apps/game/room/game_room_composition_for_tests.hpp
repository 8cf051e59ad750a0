#pragma once

// The lobby's room composition for a guest of an in-process store room: composed with the guest role as the
// controller composes it, its device joined to the bench's host under Testing::Guest (an id the room gives it with
// the handshake, as a lobby's room does), and a room handle to pass to the scene load (which reads nothing of it).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/runtime/zadezi_runtime_factory.hpp"
#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "room/game_room_composition.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game::RoomTesting {

struct RoomGuest {
    std::unique_ptr<GameRoomComposition> Composition;
    App::Runtime::ZadEziRuntimeFactory::HandlePointer Handle;
};

// The guest's device is in the room (its construction replica has the host's snapshot) when this returns.
// `capture` is the window's mouse capture and `leaveRoom` the settings panel's 返回大厅 (either may be empty); the
// account's personal files are sealed with the tests' save protection.
inline void ComposeRoomGuest(Engine::EngineInstance& engine, Session::StoreRoom::Testing::Room& room, RoomGuest& guest,
                             std::function<void(bool)> capture = {}, std::function<void()> leaveRoom = {}) {
    using Pellowick::Runtime::Testing::BenchRoom;
    const std::string id = Session::StoreRoom::Testing::Guest;
    GameRoomSettings settings;
    settings.DataDirectory = PWK_SOURCE_DATA_DIR;
    settings.DaySeconds = 60;
    settings.PlayerId = [id] { return id; };
    settings.CaptureMouse = std::move(capture);
    settings.LeaveRoom = std::move(leaveRoom);
    settings.PersonalProtection = Session::StoreRoom::Testing::TestSaveProtection();
    guest.Composition = std::make_unique<GameRoomComposition>(engine, std::move(settings));
    App::Runtime::ZadEziRuntimeFactory::ModuleList modules;
    guest.Composition->CollectRuntimeModules(modules, App::Runtime::ZadEziLobbyRole::Guest);
    auto* device = guest.Composition->Device();
    ASSERT_NE(device, nullptr);
    // As the lobby's runtime factory composes it: the room gives the guest its player id with the handshake.
    auto runtime = device->ComposeThrough([&](Session::StoreRoom::StoreRoomDevice::CompositionParts parts) {
        parts.Options->LocalPlayerId.clear();
        return std::make_shared<Pellowick::Runtime::RuntimeComposition>(
            Pellowick::Runtime::RuntimeCompositionFactory::CreateGuest(std::move(parts.Options),
                                                                      BenchRoom::Endpoint(room.Bench, id),
                                                                      parts.ConfigureReplica, room.Bench.Clock(),
                                                                      nullptr, parts.Modules));
    });
    room.Bench.AddKernel(id, runtime->Kernel());
    room.Bench.StartAll();
    BenchRoom::BeginHandshake(*runtime);
    ASSERT_TRUE(room.StepUntil([&] {
        return device->Construction().Client()->IsReady() && runtime->Router()->ClientGameplayStarted() &&
               device->Construction().Replica()->HasSnapshot();
    }));
    guest.Handle = App::Runtime::ZadEziRuntimeFactory::CreateGuestLobby(
        Pellowick::Runtime::Online::Testing::RoomPlatformOptions(), BenchRoom::GuestOptions("lobby"), {}, {}, {},
        std::make_unique<Networking::ZadEzi::Testing::InMemoryRoomFacade>(
            std::make_shared<Networking::ZadEzi::Testing::InMemoryRoomDirectory>(), "lobby"),
        nullptr, nullptr, room.Bench.Clock());
    ASSERT_NE(guest.Handle, nullptr);
}

// An engine with the gameplay scene registered beside an in-process room whose host keeps its files in
// `directory / "host"`; the test composes its guest with ComposeRoomGuest and steps both through Until.
class RoomGuestTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _engine.Scenes().Register(GameRoomComposition::GameplaySceneId, [](Engine::Scene) {});
        room = std::make_unique<Session::StoreRoom::Testing::Room>(directory / "host");
    }

    void TearDown() override {
        room->Bench.ShutdownAll();
        guest = {};
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Steps the room and the engine a frame at a time until `condition` holds (false when the room gives up).
    bool Until(const std::function<bool()>& condition) {
        return room->StepUntil([&] {
            _engine.Step(Session::StoreRoom::Testing::FrameSeconds);
            return condition();
        });
    }

    // Steps the room and the engine `count` frames (the room checks its condition before it steps, so a condition
    // that always holds would step neither).
    void Frames(int count) {
        int stepped = 0;
        Until([&] { return ++stepped > count; });
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-room-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Session::StoreRoom::Testing::Room> room;
    RoomGuest guest;
};

}  // namespace Quorvane::Pellowick::Apps::Game::RoomTesting
