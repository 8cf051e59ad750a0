// The lobby runtime module with this extension browses and quick-matches over a guest's handle on the in-memory
// room service.

#include "app/directory/lobby_extension/zadezi_lobby_room_extension_impl.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/online/online_game_room_properties.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::App::Directory {
namespace {

namespace Z = Networking::ZadEzi;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;
using Runtime::ZadEziLobbyFlowState;

TEST(ZadEziLobbyRoomExtension, TheLobbyModuleQuickMatchesIntoTheEmptiestPublicRoom) {
    Pellowick::Runtime::Online::Testing::OnlineRoomBench bench;
    const Networking::Protocol::JsonWireCodec codec;
    // Adds a room whose first player is the owner and whose others are named after the room:
    // "b-two" with 2 players holds "owner-b-two" and "b-two1".
    const auto put = [&](const std::string& id, std::int32_t players, bool publicRoom) {
        InMemoryRoomDirectory::Room room;
        room.RoomId = id;
        room.RoomType = "store";
        room.RoomName = "店 " + id;
        room.OwnerPlayerId = "owner-" + id;
        // Whether a room is public is carried in its encoded properties, in the form a real host
        // would publish.
        room.Properties = codec.EncodePayload(Pellowick::Runtime::Online::HostRoomProperties(
            *Pellowick::Runtime::Testing::BenchRoom::HostOptions(), room.OwnerPlayerId, publicRoom, false, ""));
        room.MaxPlayerCount = 4;
        for (std::int32_t index = 0; index < players; ++index) {
            room.Players.push_back(Z::ZadEziPlayerInfo{index == 0 ? room.OwnerPlayerId : id + std::to_string(index),
                                                       true, 0, "{}"});
        }
        bench.Directory->Rooms[id] = room;
    };
    // The private room has one player, as few as "c-one", so it would be an equal candidate if it
    // were not filtered out.
    put("a-private", 1, false);
    put("b-two", 2, true);
    put("c-one", 1, true);

    // Declared before the module that is bound to it, so it is destroyed after the module.
    Runtime::ZadEziRuntimeHandle handle{bench.AddGuest("guest")};
    Lobby::ZadEziLobbyRuntimeModule lobby(SeededZadEziLobbyRoomExtensions(5));
    lobby.Bind(&handle);
    bench.Bench.StartAll();
    ASSERT_TRUE(lobby.InitializeAsync({}).IsCompletedSuccessfully());
    ASSERT_TRUE(lobby.StartAsync({}).IsCompletedSuccessfully());
    std::int64_t frame = 0;
    // The module is ticked inside the condition, once per evaluation, so bench and lobby advance
    // together. Frame numbers rise from 1 and time follows at 0.02 s a frame; the wait gives up
    // after the limit of 300.
    const auto stepUntil = [&](const std::function<bool()>& done) {
        return bench.Bench.StepUntil(
            [&] {
                ++frame;
                lobby.Tick(Foundation::Lifecycle::RuntimePhase::Diagnostics,
                           Foundation::Lifecycle::RuntimeTickContext(frame, 0, 0.02, 0.02 * static_cast<double>(frame),
                                                                     false, 0.0));
                return done();
            },
            300);
    };

    std::string reason;
    ASSERT_TRUE(lobby.BeginBrowse("store", reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return lobby.Snapshot()->FlowState() == ZadEziLobbyFlowState::Browsing; }));
    // Two of the three rooms remain, as the private one is left out.
    ASSERT_EQ(lobby.Directory().size(), 2u);
    // The fuller room is listed first, so a quick match that simply took the first entry would end
    // in the wrong room.
    EXPECT_EQ(lobby.Directory()[0].Id, "b-two");

    // The flags ask for the first page again, not the next one, with quick matching on.
    ASSERT_TRUE(lobby.RefreshDirectory(false, true, reason)) << reason;
    // Joined: the guest goes on to wait for (or meet) the room's authority.
    ASSERT_TRUE(stepUntil([&] { return lobby.HasJoinedRoom(); }))
        << static_cast<int>(lobby.Snapshot()->FlowState()) << " "
        << (lobby.Snapshot()->Error() ? lobby.Snapshot()->Error()->DisplayMessage() : std::string());
    // Checks the guest's own handle as well, so the join is confirmed outside the lobby module's
    // state.
    ASSERT_TRUE(handle.Rooms().Current().has_value());
    EXPECT_EQ(handle.Rooms().Current()->RoomId(), "c-one");
    EXPECT_FALSE(lobby.IsQuickMatching());
    lobby.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    lobby.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Directory
