/*
 * Scripted values pass straight through: the getters return the public fields, and an accepted
 * request is journaled without changing any of them. A test therefore plays the platform's side
 * itself, setting the state and room it wants and queueing the matching event, which the module
 * then takes out through TryDequeueEvent. The fixture at the end binds, subscribes to, initializes
 * and starts a module over such a binding. From there a test alternates between changing the
 * script and ticking, and reads the flow state, the published snapshots and the journal.
 */
#pragma once

// A lobby binding for tests whose platform and router a test scripts: the
// values it reports are public fields, every queued request is journaled, a
// request can be refused with a queueing error, and events are queued by hand.
// ScriptedLobby drives a running ZadEziLobbyRuntimeModule over it.

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "core/foundation/lifecycle/runtime_tick_context.hpp"

namespace Quorvane::Pellowick::App::Lobby::Testing {

namespace ZadEzi = Networking::ZadEzi;

class ScriptedLobbyBinding final : public Runtime::IZadEziLobbyRuntimeBinding,
                                   public Runtime::IZadEziLobbyReadyBinding,
                                   public Runtime::IZadEziLobbySynchronizationBinding,
                                   public Runtime::ILobbyCompatibilityBinding {
public:
    // The fields are independent of each other. Setting Room alone leaves State as it was, so a
    // half-finished platform state can be scripted; SetRoom changes the two together.
    ZadEzi::ZadEziTransportState State = ZadEzi::ZadEziTransportState::Initialized;
    std::optional<ZadEzi::ZadEziAccountInfo> SignedIn;
    std::string LocalId;
    std::optional<ZadEzi::ZadEziRoomInfo> Room;
    bool AuthorityOnline = false;
    Networking::Multiplayer::NetworkSessionState Router = Networking::Multiplayer::NetworkSessionState::Lobby;
    bool Started = false;
    std::string Scene;
    std::int32_t Received = 0;
    std::int32_t Total = 0;
    bool CatchingUp = false;
    bool Incompatible = false;

    // Requests by name ("Login", "Connect", "CreateRoom", "JoinRoom", "Ready") refused with this error.
    std::map<std::string, ZadEzi::ZadEziControlEnqueueError> Refuse;
    // What ActivateGameSessionFromCurrentRoom raises, or none.
    std::exception_ptr ActivateError;
    // The router's refusal of a start, or "" to accept it.
    std::string StartRefusal;
    // "Login", "Connect", "CreateRoom <type> <name>", "JoinRoom <id>", "Ready <0|1>", "Activate", "Start <scene>".
    std::vector<std::string> Calls;
    // Oldest first: the helpers below append at the back and TryDequeueEvent takes from the front,
    // one event a call.
    std::deque<ZadEzi::ZadEziTransportEvent> Events;

    // Queues the event and nothing more. A test that wants a login to look complete also sets
    // SignedIn, and State where it matters, before the next tick.
    void Succeed(ZadEzi::ZadEziTransportOperation operation) {
        ZadEzi::ZadEziTransportEvent event;
        event.Kind = ZadEzi::ZadEziTransportEventKind::OperationSucceeded;
        event.Operation = operation;
        Events.push_back(event);
    }
    // With `error` empty the event still reports a failure, but carries no details.
    void Fail(ZadEzi::ZadEziTransportOperation operation, std::optional<ZadEzi::ZadEziTransportError> error) {
        ZadEzi::ZadEziTransportEvent event;
        event.Kind = ZadEzi::ZadEziTransportEventKind::OperationFailed;
        event.Operation = operation;
        event.Error = std::move(error);
        Events.push_back(event);
    }
    // For events that are not the outcome of a request: Operation keeps the event type's default
    // value.
    void Push(ZadEzi::ZadEziTransportEventKind kind, std::optional<ZadEzi::ZadEziTransportError> error = {},
              std::string playerId = {}) {
        ZadEzi::ZadEziTransportEvent event;
        event.Kind = kind;
        event.Error = std::move(error);
        event.PlayerId = std::move(playerId);
        Events.push_back(event);
    }
    // The session in a room "room-a" of capacity 4 owned by `owner` holding `players` in order.
    void SetRoom(const std::string& owner, const std::vector<ZadEzi::ZadEziPlayerInfo>& players) {
        // No event is queued, and LocalId is left alone, so whether the local player is the owner
        // depends on the id the test has set. Calling it again replaces the whole room.
        State = ZadEzi::ZadEziTransportState::InRoom;
        Room = ZadEzi::ZadEziRoomInfo("room-a", owner, "store", "Store", 0, "{}", 4, players, "");
    }
    // Room must hold a value, so SetRoom comes first. An unknown id changes no player.
    void SetStatus(const std::string& playerId, std::int32_t status) {
        // A copy of the list is edited and handed back through WithRoomData. With players a and b,
        // a call for b replaces the second entry and keeps the order.
        auto players = Room->Players();
        for (auto& player : players) {
            if (player.PlayerId == playerId) {
                player = player.WithStatus(status);
            }
        }
        Room = Room->WithRoomData(Room->OwnerPlayerId(), Room->RoomName(), Room->CustomProperties(), players);
    }

    ZadEzi::ZadEziTransportState SessionState() const override { return State; }
    // Account and CurrentRoom return references to the fields themselves, so a caller that keeps
    // one sees later changes to the script.
    const std::optional<ZadEzi::ZadEziAccountInfo>& Account() const override { return SignedIn; }
    std::string LocalPlayerId() const override { return LocalId; }
    const std::optional<ZadEzi::ZadEziRoomInfo>& CurrentRoom() const override { return Room; }
    bool IsAuthorityPeerOnline() const override { return AuthorityOnline; }
    Networking::Multiplayer::NetworkSessionState RouterState() const override { return Router; }
    bool ClientGameplayStarted() const override { return Started; }
    std::string GameplaySceneId() const override { return Scene; }
    bool TryLogin(ZadEzi::ZadEziControlEnqueueError& error) override { return Request("Login", "Login", error); }
    bool TryConnect(ZadEzi::ZadEziControlEnqueueError& error) override { return Request("Connect", "Connect", error); }
    bool TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                           ZadEzi::ZadEziControlEnqueueError& error) override {
        // The refusal key is the bare name while the journal line includes the arguments: type
        // "store" and name "Store" give "CreateRoom store Store", yet an entry for "CreateRoom" in
        // Refuse turns down any type and name.
        return Request("CreateRoom", "CreateRoom " + roomType + " " + roomName, error);
    }
    bool TryJoinGameRoom(const std::string& roomId, ZadEzi::ZadEziControlEnqueueError& error) override {
        return Request("JoinRoom", "JoinRoom " + roomId, error);
    }
    bool TryDequeueEvent(ZadEzi::ZadEziTransportEvent& event) override {
        // On an empty queue `event` keeps whatever the caller had in it.
        if (Events.empty()) {
            return false;
        }
        event = Events.front();
        Events.pop_front();
        return true;
    }
    void ActivateGameSessionFromCurrentRoom() override {
        // Journaled before the throw, so a test sees the attempt even when it fails. ActivateError
        // is not cleared, and later calls raise it again.
        Calls.push_back("Activate");
        if (ActivateError) {
            std::rethrow_exception(ActivateError);
        }
    }
    bool TryStartGameplay(const std::string& sceneId, std::string& reason) override {
        // Unlike the requests that go through Request, a refused start is journaled too. `reason`
        // is overwritten either way, and an accepted start leaves it empty.
        Calls.push_back("Start " + sceneId);
        reason = StartRefusal;
        return StartRefusal.empty();
    }
    bool TrySetReady(bool ready, ZadEzi::ZadEziControlEnqueueError& error) override {
        return Request("Ready", ready ? "Ready 1" : "Ready 0", error);
    }
    std::int32_t SnapshotReceivedBytes() const override { return Received; }
    std::int32_t SnapshotTotalBytes() const override { return Total; }
    bool IsCatchingUp() const override { return CatchingUp; }
    bool HasCompatibilityFailure() const override { return Incompatible; }

private:
    // A refused request returns before the journal line, so Calls holds accepted requests of this
    // kind only. The entry in Refuse stays in force until the test erases it.
    bool Request(const std::string& name, std::string call, ZadEzi::ZadEziControlEnqueueError& error) {
        const auto refused = Refuse.find(name);
        if (refused != Refuse.end()) {
            error = refused->second;
            return false;
        }
        // Clears an error left in the caller's variable by an earlier refusal.
        error = ZadEzi::ZadEziControlEnqueueError::None;
        Calls.push_back(std::move(call));
        return true;
    }
};

// A running module over a scripted binding; Tick advances the runtime clock by `seconds`.
struct ScriptedLobby {
    std::shared_ptr<ScriptedLobbyBinding> Binding = std::make_shared<ScriptedLobbyBinding>();
    std::unique_ptr<ZadEziLobbyRuntimeModule> Module;
    std::vector<ZadEziLobbyRuntimeModule::SnapshotPointer> Published;
    // Declared last of the objects so that it is destroyed first, ahead of the Published list its
    // callback writes to and the module it listens to.
    Foundation::Subscription Changes;
    double Elapsed = 0.0;
    std::int64_t Frame = 0;

    // Subscribing before InitializeAsync and StartAsync puts snapshots published during startup
    // into Published as well. The callback holds `this`, so the fixture must stay where it was
    // constructed.
    explicit ScriptedLobby(ZadEziLobbyRoomExtensionFactory extension = {})
        : Module(std::make_unique<ZadEziLobbyRuntimeModule>(std::move(extension))) {
        Module->Bind(Binding);
        Changes = Module->Changed().Subscribe([this](const auto& snapshot) { Published.push_back(snapshot); });
        (void)Module->InitializeAsync({});
        (void)Module->StartAsync({});
    }

    void Tick(double seconds = 0.1) {
        // The clock moves before the module sees it, so the context carries the time at the end of
        // the step. Two default calls pass frame 0 with elapsed 0.1, then frame 1 with elapsed
        // 0.2.
        Elapsed += seconds;
        Module->Tick(Foundation::Lifecycle::RuntimePhase::Diagnostics,
                     Foundation::Lifecycle::RuntimeTickContext(Frame++, 0, seconds, Elapsed, false, 0.0));
    }
    Runtime::ZadEziLobbyFlowState Flow() const { return Module->Snapshot()->FlowState(); }
    std::string ErrorMessage() const {
        const auto& error = Module->Snapshot()->Error();
        // No error and an error with an empty message both read as "".
        return error ? error->Message() : "";
    }
    // The calls journaled since the last look.
    std::vector<std::string> TakeCalls() { return std::exchange(Binding->Calls, {}); }
};

}  // namespace Quorvane::Pellowick::App::Lobby::Testing
