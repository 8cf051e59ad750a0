/*
 * Tests the controllers and the channel together, over an in-memory room service. The adapter's
 * side is played by the tests themselves, which set the availability by hand and take commands out
 * directly. Nothing here runs the queued commands, so the results speak only of queueing and
 * refusal.
 */
#include "online/rooms/control/room_control_channel.hpp"
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace Quorvane::Pellowick::Networking::ZadEzi;
using CE = ZadEziControlEnqueueError;

// Member order matters: the callback reads Availability, and the controllers keep the addresses of
// Control and Transport, so those must be declared earlier. The callback also captures this, which
// ties it to one object; the atomic member already prevents copying.
struct Channel {
    std::atomic<std::int32_t> Availability{0};
    ZadEziMessageTransport Transport{
        std::make_unique<Testing::InMemoryRoomFacade>(std::make_shared<Testing::InMemoryRoomDirectory>(), "a")};
    ZadEziControlChannel Control{16, 256, [this] { return Availability.load(); }};
    ZadEziSessionController Session{&Control, &Transport};
    ZadEziRoomController Rooms{&Control, &Transport};
};

TEST(ZadEziControlChannel, AvailabilityGatesCommands) {
    Channel channel;
    CE error = CE::None;
    // One channel is walked through not started, accepting and disposed, and the error must follow
    // at each step. The callback is read again on every call, so changing the number takes effect
    // at once.
    EXPECT_FALSE(channel.Session.TryLogin(error));
    EXPECT_EQ(error, CE::NotStarted);
    channel.Availability = 1;
    EXPECT_TRUE(channel.Session.TryLogin(error));
    EXPECT_EQ(error, CE::None);
    channel.Availability = -1;
    EXPECT_FALSE(channel.Session.TryConnect(error));
    EXPECT_EQ(error, CE::Disposed);
    EXPECT_THROW(ZadEziControlChannel(1, 1, nullptr), Quorvane::Pellowick::Foundation::ArgumentNullError);
    EXPECT_THROW(ZadEziSessionController(nullptr, &channel.Transport), Quorvane::Pellowick::Foundation::ArgumentNullError);
}

TEST(ZadEziControlChannel, SeventeenthCommandIsRefusedAsFull) {
    Channel channel;
    channel.Availability = 1;
    CE error = CE::None;
    // The statuses 0 to 15 fill the 16 places and also number the commands, so the 0 found below
    // proves that the oldest one comes out first and that the refused leave displaced nothing.
    for (int index = 0; index < 16; ++index) {
        ASSERT_TRUE(channel.Rooms.TryUpdatePlayerStatus(index, error));
    }
    EXPECT_FALSE(channel.Rooms.TryLeave(error));
    EXPECT_EQ(error, CE::QueueFull);
    ZadEziControlCommand command;
    ASSERT_TRUE(channel.Control.TryDequeueCommand(command));
    EXPECT_EQ(command.Kind, ZadEziControlCommandKind::UpdatePlayerStatus);
    EXPECT_EQ(command.Operation(), ZadEziTransportOperation::UpdatePlayerStatus);
    EXPECT_EQ(command.PlayerStatus, 0);
}

TEST(ZadEziControlChannel, ControllerArgumentChecksComeFirst) {
    // Each character is three bytes in UTF-8, so the text is 96 bytes long but 32 units by the
    // controller's count, exactly at the limit.
    std::string chinese32;
    for (int index = 0; index < 32; ++index) {
        chinese32 += "\xE4\xB8\xAD";
    }
    const ZadEziJoinRoomRequest blankJoin{"  ", 0, ""};
    const ZadEziJoinRoomRequest join{"room-1", 0, ""};
    struct Case {
        const char* Name;
        std::function<bool(ZadEziRoomController&, CE&)> Call;
        bool Queued;
    };
    const std::vector<Case> cases{
        {"33-character type", [](auto& rooms, CE& e) { return rooms.TryList(std::string(33, 't'), 0, e); }, false},
        {"32 wide characters", [&](auto& rooms, CE& e) { return rooms.TryList(chinese32, 0, e); }, true},
        {"negative offset", [](auto& rooms, CE& e) { return rooms.TryList("store", -1, e); }, false},
        {"129-character id", [](auto& rooms, CE& e) { return rooms.TryKickPlayer(std::string(129, 'p'), e); }, false},
        {"128-character id", [](auto& rooms, CE& e) { return rooms.TryKickPlayer(std::string(128, 'p'), e); }, true},
        {"blank kick", [](auto& rooms, CE& e) { return rooms.TryKickPlayer(" ", e); }, false},
        {"blank join", [&](auto& rooms, CE& e) { return rooms.TryJoin(&blankJoin, e); }, false},
        {"join", [&](auto& rooms, CE& e) { return rooms.TryJoin(&join, e); }, true},
        {"no create request", [](auto& rooms, CE& e) { return rooms.TryCreate(nullptr, e); }, false},
    };
    for (const auto& entry : cases) {
        // Each call runs both before and after the start. A bad argument must give InvalidRequest
        // in both runs, which shows that arguments are checked before availability; a good one
        // gives NotStarted in the first run and is queued in the second.
        for (const std::int32_t availability : {0, 1}) {
            // A new channel for each run keeps its queue empty, so QueueFull cannot blur the
            // result.
            Channel channel;
            channel.Availability = availability;
            CE error = CE::None;
            const bool queued = entry.Call(channel.Rooms, error);
            EXPECT_EQ(queued, entry.Queued && availability == 1) << entry.Name;
            if (!entry.Queued) {
                EXPECT_EQ(error, CE::InvalidRequest) << entry.Name;
            } else if (availability == 0) {
                EXPECT_EQ(error, CE::NotStarted) << entry.Name;
            }
        }
    }
}

}  // namespace
