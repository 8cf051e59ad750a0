#pragma once

// What the application shell keeps while the player is in a platform room: the
// runtime composition, its room transport and the room's metadata rules. It
// creates or joins the room, publishes and checks the room's properties,
// filters room directories, activates the game session once the room exists,
// resumes a recovered room and leaves the room before the runtime shuts down.
// It does not own the runtime's lifetime: the shell disposes the composition.
//
// Every operation that changes the room runs on the thread that built the handle.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/runtime/online/online_game_room_properties.hpp"
#include "online/rooms/platform/online_platform.hpp"
#include "online/rooms/wire/room_wire_transport_adapter.hpp"

namespace Quorvane::Pellowick::Runtime::Online {

// A room whose protocol, build or content identity differs from this build's.
class OnlineCompatibilityException : public Foundation::InvalidOperationError {
public:
    explicit OnlineCompatibilityException(RoomCompatibility difference = RoomCompatibility::Build)
        : InvalidOperationError(std::string(OnlineCompatibilityMessage)), _difference(difference) {}

    // What differs (never Compatible).
    RoomCompatibility Difference() const noexcept { return _difference; }

private:
    RoomCompatibility _difference;
};

class OnlineRuntimeHandle final {
public:
    // The local player's room-player properties from the signed-in account (null when none).
    using PlayerPropertiesEncoder = std::function<std::string(const Networking::ZadEzi::ZadEziAccountInfo*)>;
    using TransportPointer = std::shared_ptr<Networking::ZadEzi::RoomWireTransportAdapter>;
    using ClockPointer = std::shared_ptr<Foundation::Scheduling::IMonotonicClock>;
    using CodecPointer = std::shared_ptr<const Networking::Protocol::IWireCodec>;
    using PreparingHostSessionEvent = Foundation::Event<const std::string&>;

    static constexpr double LeavePollSeconds = 0.025;

    // ArgumentNullError naming "composition", "transport", "clock" or "codec", in
    // that order; a missing encoder gives "{}".
    OnlineRuntimeHandle(std::shared_ptr<RuntimeComposition> composition, TransportPointer transport, ClockPointer clock,
                        CodecPointer codec, PlayerPropertiesEncoder encodePlayerProperties = {},
                        std::optional<Networking::Platform::OnlineRuntimeProfile> profile = std::nullopt);

    const std::shared_ptr<RuntimeComposition>& Composition() const noexcept { return _composition; }
    const TransportPointer& Transport() const noexcept { return _transport; }
    Networking::ZadEzi::ZadEziSessionController& Session() const noexcept { return _transport->Session(); }
    Networking::ZadEzi::ZadEziRoomController& Rooms() const noexcept { return _transport->Rooms(); }
    const std::optional<Networking::Platform::OnlineRuntimeProfile>& Profile() const noexcept { return _profile; }
    // Raised with the local player id just before the host session begins.
    PreparingHostSessionEvent& PreparingHostSession() noexcept { return _preparingHostSession; }

    // Visibility of a room this host creates.
    bool PublicRoom = false;
    bool FriendsRoom = false;
    // The directory being browsed is the friends list (else the public list).
    bool FriendsDirectory = false;
    // The account whose friends decide friends-room visibility.
    std::optional<Networking::ZadEzi::ZadEziAccountInfo> DirectoryAccount;

    // The room's owner is a member and online.
    bool IsAuthorityPeerOnline() const;
    // Friends listing: a friends room whose host is among the account's friends; public listing: a public room.
    static bool IsVisibleToDirectory(const OnlineGameRoomProperties* properties, bool friends,
                                     const Networking::ZadEzi::ZadEziAccountInfo* account);
    // A listed room this runtime may offer for joining.
    bool IsDiscoverable(const Networking::ZadEzi::ZadEziRoomListing* listing) const;

    // Host only (InvalidOperationError otherwise); false with InvalidRequest before the platform supplied a player id.
    bool TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                           Networking::ZadEzi::ZadEziControlEnqueueError& error);
    // Guest only (InvalidOperationError otherwise).
    bool TryJoinGameRoom(const std::string& roomId, Networking::ZadEzi::ZadEziControlEnqueueError& error);
    bool TryRejoinRoom(const std::string& originalRoomId);
    // Begins the host session, or the guest's handshake with the room's declared authority; raises
    // InvalidOperationError (OnlineCompatibilityException for an incompatible room) when the room does not allow it.
    void ActivateGameSessionFromCurrentRoom();
    // After a reconnection: resumes the game session in the current room; false, changing nothing, unless
    // the room is still the same game.
    bool ResumeRecoveredRoom(const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& originalRoom,
                             const std::string& originalPlayerId, bool replacement);
    // Leaves the room, then disconnects, polling every 25 ms on the current dispatcher; ends with TimeoutError
    // when either does not finish before the timeout. A timeout not above zero raises ArgumentOutOfRangeError and a
    // call without a current dispatcher InvalidOperationError. The handle must outlive the task.
    Foundation::Threading::Task<void> LeaveRoomAsync(double timeoutSeconds,
                                                     Foundation::Threading::CancellationToken token = {});

private:
    RuntimeLaunchOptions& Options() const { return *_composition->Options(); }
    std::string EncodePlayerProperties() const;
    std::optional<OnlineGameRoomProperties> DecodeProperties(const std::string& text) const;
    Foundation::Threading::Task<void> RunLeave(double deadline, Foundation::Threading::CancellationToken token);

    std::shared_ptr<RuntimeComposition> _composition;
    TransportPointer _transport;
    std::optional<Networking::Platform::OnlineRuntimeProfile> _profile;
    ClockPointer _clock;
    CodecPointer _codec;
    Foundation::Threading::MainThreadGuard _thread;
    PlayerPropertiesEncoder _encodePlayerProperties;
    PreparingHostSessionEvent _preparingHostSession;
};

}  // namespace Quorvane::Pellowick::Runtime::Online
