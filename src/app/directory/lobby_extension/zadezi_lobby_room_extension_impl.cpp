/*
 * Joins room browsing and room recovery behind the one extension interface that the lobby module
 * uses. Calls are passed straight to one of two members, which work on the same flow host and do
 * not call each other here. The two factories at the end differ only in where the seed for the
 * directory comes from.
 */
#include "app/directory/lobby_extension/zadezi_lobby_room_extension_impl.hpp"

#include <random>

#include "app/directory/zadezi_lobby_directory.hpp"
#include "app/directory/zadezi_lobby_room_recovery.hpp"

namespace Quorvane::Pellowick::App::Directory {

namespace {

namespace Z = Networking::ZadEzi;

// Holds no state beyond its two members, so a change in behaviour belongs in the directory or the
// recovery class, not here.
class ZadEziLobbyRoomExtension final : public Lobby::IZadEziLobbyRoomExtension {
public:
    // Only the directory takes the seed; the recovery needs nothing but the host.
    ZadEziLobbyRoomExtension(Runtime::IZadEziLobbyFlowHost& host, std::uint64_t seed)
        : _directory(host, seed), _recovery(host) {}

    // Overwrites all five settings on every call, so a caller must pass the complete set and not
    // just the value that changed.
    void Apply(const Lobby::ZadEziLobbyRoomSettings& settings) override {
        _directory.FriendsDirectory = settings.FriendsDirectory;
        _directory.DirectoryReady = settings.DirectoryReady;
        _directory.DirectoryCacheSeconds = settings.DirectoryCacheSeconds;
        _recovery.AllowRoomReconnect = settings.AllowRoomReconnect;
        _recovery.IsPresentingRewardedAd = settings.IsPresentingRewardedAd;
    }

    bool BeginBrowse(const std::string& roomType, std::string& reason) override {
        return _directory.BeginBrowse(roomType, reason);
    }
    bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) override {
        return _directory.RefreshDirectory(nextPage, quickMatch, reason);
    }
    bool JoinFromDirectory(const std::string& roomId, std::string& reason) override {
        return _directory.JoinFromDirectory(roomId, reason);
    }
    void CancelQuickMatch() override { _directory.CancelQuickMatch(); }
    bool RestoreDirectoryCache() override { return _directory.RestoreDirectoryCache(); }
    void InvalidateFriendsDirectoryCache() override { _directory.InvalidateFriendsDirectoryCache(); }

    // Returns a reference into the directory member, so it must not be kept beyond this
    // extension's life.
    const std::vector<Z::ZadEziRoomListing>& Directory() const override { return _directory.Directory(); }
    bool DirectoryHasMore() const override { return _directory.DirectoryHasMore(); }
    bool IsQuickMatching() const override { return _directory.IsQuickMatching(); }
    bool IsBrowseFlow() const override { return _directory.IsBrowseFlow(); }
    std::int32_t Offset() const override { return _directory.Offset(); }
    // Subscribers attach to the directory's own event, which is why DropSubscribers also goes to
    // the directory.
    Foundation::Event<>& DirectoryChanged() override { return _directory.DirectoryChanged(); }
    void DropSubscribers() override { _directory.DropSubscribers(); }

    void OnConnected() override { _directory.OnConnected(); }
    void CompletePage() override { _directory.CompletePage(); }
    bool HandleListRoomsFailure(const Z::ZadEziTransportEvent& event) override {
        return _directory.HandleListRoomsFailure(event);
    }
    bool HandleFailureDuringQuickMatch(const Z::ZadEziTransportEvent& event) override {
        return _directory.HandleFailureDuringQuickMatch(event);
    }
    void StopQuickMatch() override { _directory.StopQuickMatch(); }

    // The result tells the caller whether recovery took the event on; later steps and events reach
    // it through the methods below.
    bool TryStartRecovery(const Z::ZadEziTransportEvent& event) override { return _recovery.TryStart(event); }
    void RecoveryStep() override { _recovery.Step(); }
    void HandleRecoveryEvent(const Z::ZadEziTransportEvent& event) override { _recovery.HandleEvent(event); }
    void ChooseRoomReopen(bool reopen) override { _recovery.ChooseRoomReopen(reopen); }
    bool DeclinedRoomReopen() const override { return _recovery.DeclinedRoomReopen(); }

private:
    ZadEziLobbyDirectory _directory;
    ZadEziLobbyRoomRecovery _recovery;
};

}  // namespace

// Draws a new seed for each extension, so choices among equal rooms can differ between sessions.
std::unique_ptr<Lobby::IZadEziLobbyRoomExtension> MakeZadEziLobbyRoomExtension(Runtime::IZadEziLobbyFlowHost& host) {
    return std::make_unique<ZadEziLobbyRoomExtension>(host, std::random_device{}());
}

Lobby::ZadEziLobbyRoomExtensionFactory SeededZadEziLobbyRoomExtensions(std::uint64_t seed) {
    // The seed is captured by value, so the factory may outlive this call. Each extension it makes
    // starts from the same seed, which keeps tests repeatable.
    return [seed](Runtime::IZadEziLobbyFlowHost& host) -> std::unique_ptr<Lobby::IZadEziLobbyRoomExtension> {
        return std::make_unique<ZadEziLobbyRoomExtension>(host, seed);
    };
}

}  // namespace Quorvane::Pellowick::App::Directory
