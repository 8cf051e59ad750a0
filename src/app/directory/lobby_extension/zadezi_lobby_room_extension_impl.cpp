#include "app/directory/lobby_extension/zadezi_lobby_room_extension_impl.hpp"

#include <random>

#include "app/directory/zadezi_lobby_directory.hpp"
#include "app/directory/zadezi_lobby_room_recovery.hpp"

namespace Quorvane::Pellowick::App::Directory {

namespace {

namespace Z = Networking::ZadEzi;

// The module's flow host seen as the directory's flow port: every member forwards.
class FlowHostPort final : public IZadEziLobbyFlowPort {
public:
    explicit FlowHostPort(Lobby::IZadEziLobbyFlowHost& host) : _host(host) {}

    Runtime::IZadEziLobbyRuntimeBinding* Binding() const override { return _host.Binding(); }
    Runtime::ZadEziLobbyFlowState FlowState() const override { return _host.FlowState(); }
    void EnterFlowState(Runtime::ZadEziLobbyFlowState state) override { _host.EnterFlowState(state); }
    Runtime::ZadEziLobbyRole Role() const override { return _host.Role(); }
    double ElapsedSeconds() const override { return _host.ElapsedSeconds(); }
    bool CheckNewFlow(std::string& reason) const override { return _host.CheckNewFlow(reason); }
    bool BeginBrowseFlow(const std::string& roomType, std::string& reason) override {
        return _host.BeginBrowseFlow(roomType, reason);
    }
    bool QueueOperation(Z::ZadEziTransportOperation operation, std::string& reason) override {
        return _host.QueueOperation(operation, reason);
    }
    void SetRoomId(const std::string& roomId) override { _host.SetRoomId(roomId); }
    void RecordFailure(Z::ZadEziTransportOperation operation, Z::ZadEziFailureKind kind, const std::string& message,
                       bool retryable, std::optional<std::int32_t> rawCode) override {
        _host.RecordFailure(operation, kind, message, retryable, rawCode);
    }
    void RecordFailureFromEvent(const Z::ZadEziTransportEvent* event, Z::ZadEziTransportOperation fallbackOperation,
                                const std::string& fallbackMessage) override {
        _host.RecordFailureFromEvent(event, fallbackOperation, fallbackMessage);
    }
    void SetError(std::optional<Runtime::ZadEziLobbyErrorSnapshot> error) override { _host.SetError(std::move(error)); }
    void Publish() override { _host.Publish(); }
    bool HasJoinedRoom() const override { return _host.HasJoinedRoom(); }
    const std::optional<Z::ZadEziRoomInfo>& JoinedRoom() const override { return _host.JoinedRoom(); }
    const std::string& JoinedPlayerId() const override { return _host.JoinedPlayerId(); }
    const std::string& JoinedRoomId() const override { return _host.JoinedRoomId(); }
    void ReplaceJoinedRoom(const std::optional<Z::ZadEziRoomInfo>& room) override { _host.ReplaceJoinedRoom(room); }
    bool RoomHadGuest() const override { return _host.RoomHadGuest(); }
    const Z::ZadEziRoomInfo* ObservedRoom() const override { return _host.ObservedRoom(); }
    bool WasKicked() const override { return _host.WasKicked(); }
    void MarkKicked() override { _host.MarkKicked(); }

private:
    Lobby::IZadEziLobbyFlowHost& _host;
};

class ZadEziLobbyRoomExtension final : public Lobby::IZadEziLobbyRoomExtension {
public:
    ZadEziLobbyRoomExtension(Lobby::IZadEziLobbyFlowHost& host, std::uint64_t seed)
        : _port(host), _directory(_port, seed), _recovery(_port) {}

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

    const std::vector<Z::ZadEziRoomListing>& Directory() const override { return _directory.Directory(); }
    bool DirectoryHasMore() const override { return _directory.DirectoryHasMore(); }
    bool IsQuickMatching() const override { return _directory.IsQuickMatching(); }
    bool IsBrowseFlow() const override { return _directory.IsBrowseFlow(); }
    std::int32_t Offset() const override { return _directory.Offset(); }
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

    bool TryStartRecovery(const Z::ZadEziTransportEvent& event) override { return _recovery.TryStart(event); }
    void RecoveryStep() override { _recovery.Step(); }
    void HandleRecoveryEvent(const Z::ZadEziTransportEvent& event) override { _recovery.HandleEvent(event); }
    void ChooseRoomReopen(bool reopen) override { _recovery.ChooseRoomReopen(reopen); }
    bool DeclinedRoomReopen() const override { return _recovery.DeclinedRoomReopen(); }

private:
    FlowHostPort _port;
    ZadEziLobbyDirectory _directory;
    ZadEziLobbyRoomRecovery _recovery;
};

}  // namespace

std::unique_ptr<Lobby::IZadEziLobbyRoomExtension> MakeZadEziLobbyRoomExtension(Lobby::IZadEziLobbyFlowHost& host) {
    return std::make_unique<ZadEziLobbyRoomExtension>(host, std::random_device{}());
}

Lobby::ZadEziLobbyRoomExtensionFactory SeededZadEziLobbyRoomExtensions(std::uint64_t seed) {
    return [seed](Lobby::IZadEziLobbyFlowHost& host) -> std::unique_ptr<Lobby::IZadEziLobbyRoomExtension> {
        return std::make_unique<ZadEziLobbyRoomExtension>(host, seed);
    };
}

}  // namespace Quorvane::Pellowick::App::Directory
