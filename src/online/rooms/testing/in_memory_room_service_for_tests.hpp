/*
 * An operation on a facade becomes a closure paired with a completion source, which runs at once
 * or waits in the facade's held list. When it runs, it changes the shared directory, and the
 * directory places notifications in the queues of the connected facades, where tests dequeue them.
 * A facade receives notifications only after its ConnectAsync has completed. The queues lock, but
 * the directory and the held lists do not, so facades sharing a directory must not be used from
 * several threads at once.
 */
#pragma once

// A room service in memory for tests: several facades over one shared room
// directory, which relays every custom message as a MessageReceived
// notification to its receivers, the way a platform does. Operations complete
// at once unless the facade holds them (HoldOperations / HoldSends), so tests
// can release, fail or never finish a platform task.

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/rooms/contract/room_facade.hpp"
#include "online/rooms/queue/bounded_concurrent_queue.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::ZadEzi::Testing {

// A failure of the in-memory service, mapped to its kind by MapException.
class InMemoryRoomError : public std::runtime_error {
public:
    InMemoryRoomError(ZadEziFailureKind kind, const std::string& message, bool retryable = false)
        : std::runtime_error(message), Kind(kind), Retryable(retryable) {}
    ZadEziFailureKind Kind;
    // Passed through unchanged by MapException, so a test decides whether its failure looks worth
    // a retry.
    bool Retryable;
};

// Declared early because the directory stores pointers to facades, while the facade in turn needs
// the full directory type.
class InMemoryRoomFacade;

// The state shared by all facades of one test. A room is stored with its creator as owner and
// first member, and is erased when its last member goes.
class InMemoryRoomDirectory final {
public:
    struct Room {
        std::string RoomId;
        std::string RoomType;
        std::string RoomName;
        std::string Properties;
        std::int32_t MaxPlayerCount = 0;
        std::string OwnerPlayerId;
        std::vector<ZadEziPlayerInfo> Players;
    };

    // Keyed by room id and ordered as text, so "room-10" comes before "room-2"; room listings
    // follow this order.
    std::map<std::string, Room> Rooms;
    // Keyed by player id and not owning. A facade's Dispose, which its destructor also runs,
    // removes its own entry so that the pointer does not dangle.
    std::map<std::string, InMemoryRoomFacade*> Connected;
    // Only counts up, so the id of a closed room is not given out again.
    std::int32_t NextRoomNumber = 1;
    // Counts deliveries, not messages: a broadcast in a room of three adds 2. A receiver that is
    // not connected or has a full queue is counted too.
    std::int32_t MessagesRelayed = 0;

    ZadEziRoomInfo Snapshot(const Room& room) const {
        return ZadEziRoomInfo(room.RoomId, room.OwnerPlayerId, room.RoomType, room.RoomName, 0, room.Properties,
                              room.MaxPlayerCount, room.Players, "");
    }

    // Taken by value because the notification is moved into the receiver's queue. The body follows
    // the facade class, whose full type it needs.
    inline void Notify(const std::string& playerId, ZadEziSdkNotification notification);
    void NotifyMembers(const Room& room, const std::string& except, const ZadEziSdkNotification& notification) {
        for (const auto& member : room.Players) {
            if (member.PlayerId != except) {
                Notify(member.PlayerId, notification);
            }
        }
    }

    // Removes a member; the owner passes to the first remaining member; an empty room closes.
    void RemoveMember(const std::string& roomId, const std::string& playerId, ZadEziSdkNotificationKind kind) {
        auto found = Rooms.find(roomId);
        if (found == Rooms.end()) {
            return;
        }
        Room& room = found->second;
        const auto before = room.Players.size();
        std::erase_if(room.Players, [&](const ZadEziPlayerInfo& player) { return player.PlayerId == playerId; });
        // An unchanged size means the player was not a member, so nobody is notified.
        if (before == room.Players.size()) {
            return;
        }
        // Settled before the notification is filled in, so members learn the new owner from it.
        // With members A, B and C and owner A, A's departure makes B the owner.
        if (room.OwnerPlayerId == playerId) {
            room.OwnerPlayerId = room.Players.empty() ? std::string() : room.Players.front().PlayerId;
        }
        ZadEziSdkNotification notification;
        notification.Kind = kind;
        notification.RoomId = roomId;
        notification.PlayerId = playerId;
        notification.OwnerPlayerId = room.OwnerPlayerId;
        NotifyMembers(room, "", notification);
        // The kicked player has already left the member list and would miss the message above, so
        // it is told separately. A player who leaves by choice gets no notification.
        if (kind == ZadEziSdkNotificationKind::PlayerKicked) {
            Notify(playerId, notification);
        }
        // Comes last because the room reference used above points into this map entry.
        if (room.Players.empty()) {
            Rooms.erase(found);
        }
    }
};

// One player's connection to the directory. Apart from Initialize, operations report their
// failures through the returned task; a disposed facade throws at the call itself.
class InMemoryRoomFacade : public IOnlineRoomFacade,
                                 public IZadEziRoomDirectoryFacade,
                                 public IZadEziPlayerStatusFacade,
                                 public IZadEziRoomModerationFacade,
                                 public IPrioritizedMessageFacade {
public:
    using Directory = std::shared_ptr<InMemoryRoomDirectory>;

    // The capacity goes to the notification queue, which raises ArgumentOutOfRangeError for a
    // value below 1.
    InMemoryRoomFacade(Directory directory, std::string playerId, std::int32_t notificationCapacity = 1024)
        : _directory(std::move(directory)), _playerId(std::move(playerId)), _notifications(notificationCapacity) {}
    ~InMemoryRoomFacade() override { Dispose(); }

    // Test controls.
    bool FailInitialize = false;
    bool HoldOperations = false;  // lifecycle tasks stay pending until ReleaseHeld
    bool HoldSends = false;       // send tasks stay pending until ReleaseHeld
    // Raised before the refusal check, so refused attempts count as well.
    std::int32_t InitializeCalls = 0;
    // Holds one entry per SendMessageAsync call, in call order; direct calls to
    // SendCustomMessageAsync leave no entry.
    std::vector<Transport::TransportPriority> SentPriorities;
    bool Disposed() const noexcept { return _disposed; }
    const std::string& PlayerId() const noexcept { return _playerId; }
    std::size_t HeldCount() const noexcept { return _held.size(); }

    // Runs the held completions, oldest first.
    void ReleaseHeld() {
        // The list is moved out first, so an operation started by a completion lands in a fresh
        // list and waits for the next ReleaseHeld.
        auto held = std::move(_held);
        _held.clear();
        for (auto& complete : held) {
            complete();
        }
    }

    // Queues a notification as if the platform had produced it.
    bool Push(ZadEziSdkNotification notification) { return _notifications.TryEnqueue(std::move(notification)); }

    std::int32_t DroppedNotificationCount() const override { return _notifications.DroppedCount(); }

    // The options are ignored; the outcome depends on the test control alone.
    void Initialize(const ZadEziRuntimeOptions&) override {
        ThrowIfDisposed();
        ++InitializeCalls;
        if (FailInitialize) {
            throw InMemoryRoomError(ZadEziFailureKind::InvalidConfiguration, "initialize refused");
        }
    }

    // The account is derived from the player id: "p1" yields "p1", "union-p1" and "p1". The
    // directory is not touched.
    RoomTask<ZadEziAccountInfo> LoginAsync() override {
        ThrowIfDisposed();
        return Complete<ZadEziAccountInfo>(
            [id = _playerId] { return ZadEziAccountInfo(id, "union-" + id, id, {}, ""); });
    }

    RoomTask<std::string> ConnectAsync() override {
        ThrowIfDisposed();
        return Complete<std::string>([this] {
            // Registration is part of the held work, so a held connect receives nothing until it
            // is released.
            _directory->Connected[_playerId] = this;
            return _playerId;
        });
    }

    RoomTask<ZadEziRoomInfo> CreateRoomAsync(const ZadEziCreateRoomRequest& request) override {
        ThrowIfDisposed();
        // The request is copied because held work may run after the caller's object is gone.
        return Complete<ZadEziRoomInfo>([this, request] {
            InMemoryRoomDirectory::Room room;
            // The number is drawn when the work runs, so held creations are numbered in the order
            // of their release.
            room.RoomId = "room-" + std::to_string(_directory->NextRoomNumber++);
            room.RoomType = request.RoomType();
            room.RoomName = request.RoomName();
            room.Properties = request.RoomProperties();
            room.MaxPlayerCount = request.MaxPlayerCount();
            room.OwnerPlayerId = _playerId;
            room.Players.push_back(ZadEziPlayerInfo{_playerId, true, request.PlayerStatus(), request.PlayerProperties()});
            _roomId = room.RoomId;
            _directory->Rooms[room.RoomId] = room;
            return _directory->Snapshot(room);
        });
    }

    RoomTask<ZadEziRoomInfo> JoinRoomAsync(const ZadEziJoinRoomRequest& request) override {
        ThrowIfDisposed();
        // Existence and capacity are checked when the work runs, so a held join sees the room as
        // it is at release.
        return Complete<ZadEziRoomInfo>([this, request] {
            auto found = _directory->Rooms.find(request.RoomId);
            if (found == _directory->Rooms.end()) {
                throw InMemoryRoomError(ZadEziFailureKind::RoomNotFound, "no such room");
            }
            auto& room = found->second;
            // With a limit of 2 and two members present, the join is refused.
            if (static_cast<std::int32_t>(room.Players.size()) >= room.MaxPlayerCount) {
                throw InMemoryRoomError(ZadEziFailureKind::RoomFull, "room full");
            }
            ZadEziPlayerInfo self{_playerId, true, request.PlayerStatus, request.PlayerProperties};
            room.Players.push_back(self);
            _roomId = room.RoomId;
            ZadEziSdkNotification entered;
            entered.Kind = ZadEziSdkNotificationKind::PlayerEntered;
            entered.RoomId = room.RoomId;
            entered.PlayerId = _playerId;
            entered.Player = self;
            // The joining player is left out; it gets the member list from the returned snapshot
            // instead.
            _directory->NotifyMembers(room, _playerId, entered);
            return _directory->Snapshot(room);
        });
    }

    // Succeeds without effect when the player is in no room.
    RoomTask<> LeaveRoomAsync() override {
        ThrowIfDisposed();
        return CompleteVoid([this] { LeaveCurrentRoom(); });
    }

    // Leaves the room as well, so the other members see PlayerLeft. The facade is not disposed and
    // can connect again.
    RoomTask<> DisconnectAsync() override {
        ThrowIfDisposed();
        return CompleteVoid([this] {
            LeaveCurrentRoom();
            _directory->Connected.erase(_playerId);
        });
    }

    RoomTask<> SendCustomMessageAsync(const std::string& message, ZadEziRecipientMode recipientMode,
                                      const std::vector<std::string>& receiverPlayerIds) override {
        ThrowIfDisposed();
        // The closure captures a copy of the source that settles the same task, which lets the
        // task be returned while the send is still held.
        Foundation::Threading::TaskCompletionSource<> source;
        auto relay = [this, message, recipientMode, receiverPlayerIds, source]() mutable {
            Relay(message, recipientMode, receiverPlayerIds);
            source.TrySetResult();
        };
        // Sends obey their own switch but share the held list with lifecycle operations, so
        // ReleaseHeld runs both kinds in call order.
        if (HoldSends) {
            _held.push_back(std::move(relay));
        } else {
            relay();
        }
        return source.GetTask();
    }

    RoomTask<> SendMessageAsync(const std::string& message, ZadEziRecipientMode mode,
                                const std::vector<std::string>& receivers,
                                Transport::TransportPriority priority) override {
        // Recorded before the disposed check in the shared send path, so a call that then throws
        // still leaves an entry.
        SentPriorities.push_back(priority);
        return SendCustomMessageAsync(message, mode, receivers);
    }

    // Has no disposed check, so tests can read what was queued before Dispose.
    bool TryDequeueNotification(ZadEziSdkNotification& notification) override {
        return _notifications.TryDequeue(notification);
    }

    ZadEziTransportError MapException(std::exception_ptr error, ZadEziTransportOperation) const override {
        // Rethrowing recovers the concrete type. The specific handlers must stand before
        // std::exception, which would otherwise catch the service's own error and lose its kind. A
        // null pointer or a foreign exception type ends at the last return.
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const InMemoryRoomError& failure) {
            return ZadEziTransportError{failure.Kind, failure.what(), failure.Retryable, std::nullopt};
        } catch (const Foundation::OperationCanceledError& failure) {
            return ZadEziTransportError{ZadEziFailureKind::Canceled, failure.what(), false, std::nullopt};
        } catch (const std::exception& failure) {
            return ZadEziTransportError{ZadEziFailureKind::Unknown, failure.what(), false, std::nullopt};
        } catch (...) {
        }
        return ZadEziTransportError{ZadEziFailureKind::Unknown, "unknown failure", false, std::nullopt};
    }

    // Reports any code as a retryable network failure and keeps the raw code for the test to
    // check.
    ZadEziTransportError MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                     ZadEziTransportOperation) const override {
        return ZadEziTransportError{ZadEziFailureKind::Network, rawMessage, true, rawCode};
    }

    void Dispose() override {
        if (_disposed) {
            return;
        }
        _disposed = true;
        // Held operations are dropped without running, so they no longer change the directory.
        _held.clear();
        // Another facade with the same player id may have taken over the entry; comparing the
        // pointer keeps this one from disconnecting it.
        if (_directory->Connected.count(_playerId) != 0 && _directory->Connected[_playerId] == this) {
            LeaveCurrentRoom();
            _directory->Connected.erase(_playerId);
        }
    }

    RoomTask<ZadEziRoomPage> GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                           std::int32_t limit) override {
        ThrowIfDisposed();
        return Complete<ZadEziRoomPage>([this, roomType, offset, limit] {
            ZadEziRoomPage page;
            std::int32_t index = 0;
            for (const auto& [id, room] : _directory->Rooms) {
                if (room.RoomType != roomType) {
                    continue;
                }
                // The index counts rooms of the requested type only, so the offset refers to the
                // filtered list.
                if (index++ < offset) {
                    continue;
                }
                // Tested before adding, so HasMore is set only when a further match exists. With
                // three matches, offset 1 and limit 1, the page holds the second room, the third
                // sets HasMore, and NextOffset becomes 2.
                if (static_cast<std::int32_t>(page.Rooms.size()) == limit) {
                    page.HasMore = true;
                    break;
                }
                page.Rooms.push_back(ZadEziRoomListing{id, room.RoomName, room.Properties,
                                                       static_cast<std::int32_t>(room.Players.size()),
                                                       room.MaxPlayerCount, "", ""});
            }
            page.NextOffset = offset + static_cast<std::int32_t>(page.Rooms.size());
            return page;
        });
    }

    RoomTask<> UpdatePlayerStatusAsync(std::int32_t status) override {
        ThrowIfDisposed();
        return CompleteVoid([this, status] {
            auto* room = CurrentRoom();
            if (room == nullptr) {
                throw InMemoryRoomError(ZadEziFailureKind::InvalidState, "not in a room");
            }
            for (auto& member : room->Players) {
                if (member.PlayerId == _playerId) {
                    member.CustomStatus = status;
                }
            }
            ZadEziSdkNotification changed;
            changed.Kind = ZadEziSdkNotificationKind::PlayerStatusChanged;
            changed.RoomId = room->RoomId;
            changed.PlayerId = _playerId;
            changed.Status = status;
            // The player who changed the status is not notified; its confirmation is the completed
            // task.
            _directory->NotifyMembers(*room, _playerId, changed);
        });
    }

    RoomTask<> KickPlayerAsync(const std::string& playerId) override {
        ThrowIfDisposed();
        return CompleteVoid([this, playerId] {
            auto* room = CurrentRoom();
            // A caller outside any room gets the same error as a member who is not the owner.
            if (room == nullptr || room->OwnerPlayerId != _playerId) {
                throw InMemoryRoomError(ZadEziFailureKind::PermissionDenied, "only the owner may kick");
            }
            // Copied because the id must outlive the room, which RemoveMember erases once it is
            // empty.
            const std::string roomId = room->RoomId;
            if (auto target = _directory->Connected.find(playerId); target != _directory->Connected.end()) {
                // Clears the room id held by the target's facade, so its later LeaveRoomAsync
                // finds nothing to leave.
                target->second->_roomId.clear();
            }
            _directory->RemoveMember(roomId, playerId, ZadEziSdkNotificationKind::PlayerKicked);
        });
    }

private:
    friend class InMemoryRoomDirectory;

    void ThrowIfDisposed() const {
        if (_disposed) {
            throw Foundation::ObjectDisposedError("InMemoryRoomFacade");
        }
    }

    // Null when the player is in no room or the room has closed. The pointer stays valid while
    // other rooms come and go, as map entries do not move.
    InMemoryRoomDirectory::Room* CurrentRoom() {
        auto found = _directory->Rooms.find(_roomId);
        return found == _directory->Rooms.end() ? nullptr : &found->second;
    }

    void LeaveCurrentRoom() {
        if (_roomId.empty()) {
            return;
        }
        const std::string roomId = std::move(_roomId);
        // A moved-from string has no guaranteed content, so it is cleared explicitly; the empty id
        // marks the player as outside a room.
        _roomId.clear();
        _directory->RemoveMember(roomId, _playerId, ZadEziSdkNotificationKind::PlayerLeft);
    }

    void Relay(const std::string& message, ZadEziRecipientMode mode, const std::vector<std::string>& receivers) {
        auto* room = CurrentRoom();
        // Sending outside a room delivers nothing, and the task still completes successfully.
        if (room == nullptr) {
            return;
        }
        ZadEziSdkNotification received;
        received.Kind = ZadEziSdkNotificationKind::MessageReceived;
        received.RoomId = room->RoomId;
        received.PlayerId = _playerId;
        received.Message = message;
        for (const auto& member : room->Players) {
            // A broadcast skips the sender; in the other mode the sender receives its message if
            // listed. Since the loop runs over members, listed strangers are ignored and an id
            // listed twice gets one delivery.
            const bool selected = mode == ZadEziRecipientMode::BroadcastToOthers
                                      ? member.PlayerId != _playerId
                                      : std::find(receivers.begin(), receivers.end(), member.PlayerId) != receivers.end();
            if (selected) {
                ++_directory->MessagesRelayed;
                _directory->Notify(member.PlayerId, received);
            }
        }
    }

    // Turns work into a task: its return value becomes the result and anything it throws becomes
    // the task's failure, so the operations can simply throw.
    template <class T>
    RoomTask<T> Complete(std::function<T()> work) {
        Foundation::Threading::TaskCompletionSource<T> source;
        auto run = [work = std::move(work), source]() mutable {
            try {
                source.TrySetResult(work());
            } catch (...) {
                source.TrySetException(std::current_exception());
            }
        };
        Start(std::move(run));
        return source.GetTask();
    }

    // The variant for work without a value, which must run before the source is completed.
    RoomTask<> CompleteVoid(std::function<void()> work) {
        Foundation::Threading::TaskCompletionSource<> source;
        auto run = [work = std::move(work), source]() mutable {
            try {
                work();
                source.TrySetResult();
            } catch (...) {
                source.TrySetException(std::current_exception());
            }
        };
        Start(std::move(run));
        return source.GetTask();
    }

    // Holding defers the work itself, not just its completion, so the directory stays unchanged
    // until ReleaseHeld.
    void Start(std::function<void()> run) {
        if (HoldOperations) {
            _held.push_back(std::move(run));
        } else {
            run();
        }
    }

    // Shared ownership keeps the directory alive until the last facade is gone, which Dispose
    // relies on.
    Directory _directory;
    std::string _playerId;
    // Set by creating or joining; besides the facade itself, a kick through another facade can
    // clear it.
    std::string _roomId;
    Internal::BoundedConcurrentQueue<ZadEziSdkNotification> _notifications;
    // The closures capture a raw pointer to this facade, so they are stored in the facade and
    // cleared by Dispose.
    std::vector<std::function<void()>> _held;
    bool _disposed = false;
};

inline void InMemoryRoomDirectory::Notify(const std::string& playerId, ZadEziSdkNotification notification) {
    auto found = Connected.find(playerId);
    if (found != Connected.end()) {
        // The result of Push is ignored: a full queue loses the notification and shows it only in
        // the receiver's drop count. Unknown players are skipped silently.
        found->second->Push(std::move(notification));
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi::Testing
