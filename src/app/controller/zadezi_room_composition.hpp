#pragma once

// What the game composes into every room the controller enters: the store's modules, authorities and replicas,
// the gameplay scene and the local save before leaving. The controller owns the room's runtime and its lobby
// module and decides when each step runs; the game implements this once and hands it to the controller with its
// options. Main thread only. Every member but the scene load and unload has a "nothing to add" default.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/task.hpp"
#include "features/personal/shared/profile.hpp"

namespace Quorvane::Pellowick::Server::Entry {
class AuthorityServerEntry;
}
namespace Quorvane::Pellowick::Client::Replication {
class ClientReplicaRegistry;
}
namespace Quorvane::Pellowick::Features::Personal::Storage {
class PersonalProgressStore;
}
namespace Quorvane::Pellowick::Features::Personal::Sync {
class PersonalProgressService;
}

namespace Quorvane::Pellowick::App::Controller {

// Why the room is left: with either member set the leave is forced (the game's save asks the player nothing and
// cannot keep the room; what failed is reported in its result and notice).
struct ZadEziLeaveReason {
    bool Closing = false;  // the application closes (its shutdown, the window's close)
    std::string Notice;    // the caller's closing notice (a play-time restriction, a lost room); empty: none
    bool Forced() const noexcept { return Closing || !Notice.empty(); }
};

// The room's own copy of a player's personal progress, which the personal gate reconciles with the account's
// before the store opens.
struct ZadEziRoomPersonalCopy {
    // The profile the running store holds for the player; none while it holds none.
    std::optional<Features::Personal::Shared::PersonalProgressProfile> Profile;
    // The running store's key.
    std::string StoreKey;
    // The room's personal session has imported the player's progress: the room's copy is the live one.
    bool Imported = false;
};

class IZadEziRoomComposition {
public:
    virtual ~IZadEziRoomComposition() = default;

    // The title of the store chosen for hosting (it names the room); none while no store is chosen.
    virtual std::optional<std::string> SelectedStoreTitle() const { return std::nullopt; }
    // Adds the room's own modules, after the lobby module, for a runtime of `role`.
    virtual void CollectRuntimeModules(App::Runtime::ZadEziRuntimeFactory::ModuleList& /*modules*/,
                                       App::Runtime::ZadEziLobbyRole /*role*/) {}
    // A host composition's authorities (called before the replicas), then every composition's replicas.
    virtual void ConfigureAuthority(Server::Entry::AuthorityServerEntry& /*server*/) {}
    virtual void ConfigureReplica(Client::Replication::ClientReplicaRegistry& /*registry*/) {}
    // The composed runtime and its lobby module, before the runtime is installed. Both outlive the binding
    // until ReleaseRuntime.
    virtual void BindRuntime(App::Runtime::ZadEziRuntimeHandle& /*handle*/,
                             Lobby::ZadEziLobbyRuntimeModule& /*lobby*/) {}

    // Loads, activates and binds the gameplay scene `sceneId` for the room of `handle`; completes once the store
    // is on screen, faults when the scene cannot be shown. The controller checks afterwards whether the room is
    // still the current one and unloads the scene again when it is not.
    virtual Foundation::Threading::Task<void> LoadGameplaySceneAsync(const std::string& sceneId,
                                                                     App::Runtime::ZadEziRuntimeHandle& handle) = 0;
    // Takes the loaded gameplay scene down again; completes at once when none is loaded.
    virtual Foundation::Threading::Task<void> UnloadGameplaySceneAsync() = 0;

    // Before the room is left: makes the player's progress and the store safe. False: the player chose to stay
    // in the room (the room keeps running; never for a forced `reason`). A fault is logged and the room is left.
    virtual Foundation::Threading::Task<bool> PrepareToLeaveAsync(const ZadEziLeaveReason& /*reason*/) {
        return Foundation::Threading::FromResult(true);
    }
    // The room's copy of the personal progress of `playerId`; none: the room keeps no personal progress.
    virtual std::optional<ZadEziRoomPersonalCopy> RoomPersonalCopy(const std::string& /*playerId*/) const {
        return std::nullopt;
    }
    // Whether the room's store takes part in personal progress: then no store opens without the signed-in
    // player's personal account. False: the store has no personal gate.
    virtual bool TakesPersonalProgress() const { return false; }
    // The personal file of `playerId` signed in as `owner` in `directory`, with the store's wardrobe and career
    // rules; null when the store keeps no personal progress. Raises with the file's error.
    virtual std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> CreatePersonalStore(
        const std::filesystem::path& /*directory*/, const std::string& /*owner*/, const std::string& /*playerId*/) {
        return nullptr;
    }
    // Keeps the signed-in player's personal progress and hands it to the room's store, now and in every room
    // composed later: the store's personal session reads and writes through it (one file, one record).
    // ArgumentNullError "service" for none.
    virtual void BindPersonalStore(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service) {
        if (!service) throw Foundation::ArgumentNullError("service");
    }
    // Forgets the personal progress bound last (the player signed out); rooms composed later keep none.
    virtual void ReleasePersonalStore() {}
    // Hands the personal progress bound last to the room's store once the room has given this device its player
    // (a host's as its session activates, a guest's with its handshake); nothing while it has not. The personal
    // gate calls it before every RoomPersonalCopy, so it reconciles with the copy the room really holds (a rejoin,
    // a resumed store) rather than with a store that has no file yet.
    virtual void BindRoomPersonal() {}
    // Forgets the runtime bound by BindRuntime; called once it has stopped or never started.
    virtual void ReleaseRuntime() {}

protected:
    IZadEziRoomComposition() = default;
    IZadEziRoomComposition(const IZadEziRoomComposition&) = default;
    IZadEziRoomComposition& operator=(const IZadEziRoomComposition&) = default;
};

}  // namespace Quorvane::Pellowick::App::Controller
