#pragma once

// The lobby's room directory: the public or the friends' directory listed page
// by page through the binding's directory interface, filtered and without
// duplicate ids; one cached page per directory; joining a listed room; and
// quick match, which joins one of the emptiest open rooms on its own. One scan
// lists at most ten pages (the first and nine more) and tries at most three
// rooms. The lobby runtime module owns one directory, forwards its requests to
// it after its own running and thread checks, and calls the completion and
// failure hooks from its event handling.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/runtime/zadezi_lobby_flow_host.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::App::Directory {

class ZadEziLobbyDirectory final {
public:
    static constexpr std::int32_t MaximumFurtherPages = 9;
    static constexpr std::int32_t MaximumJoinAttempts = 3;
    static constexpr double DefaultCacheSeconds = 15.0;

    static constexpr const char* UnavailableMessage = "房间列表不可用。";
    static constexpr const char* WaitMessage = "请稍候。";
    static constexpr const char* NotLoadedMessage = "请等待房间列表加载完成。";
    static constexpr const char* RefreshFailedMessage = "刷新失败，请重试。";
    static constexpr const char* NoRoomLeftMessage = "房间已满或已关闭，请刷新后重试。";
    // A quick match whose scan found no room with a free seat.
    static constexpr const char* NoFreeRoomMessage = "暂时没有可加入的房间，请稍后再试或创建房间。";

    // The last page of one directory.
    struct DirectoryCache {
        std::vector<Networking::ZadEzi::ZadEziRoomListing> Rooms;
        bool More = false;
        std::int32_t Offset = 0;
        double At = 0.0;  // the runtime's elapsed seconds when stored
    };

    // The host must outlive the directory.
    explicit ZadEziLobbyDirectory(Runtime::IZadEziLobbyFlowHost& host, std::uint64_t seed = std::random_device{}());

    // The friends' directory is shown (cache slot 1, no quick match, empty pages scanned on), else the public one.
    bool FriendsDirectory = false;
    // List the first page right after connecting; when false the flow enters Browsing and waits.
    bool DirectoryReady = true;
    // How long a cached page counts as fresh.
    double DirectoryCacheSeconds = DefaultCacheSeconds;

    // The rooms shown: the last page, filtered.
    const std::vector<Networking::ZadEzi::ZadEziRoomListing>& Directory() const noexcept { return _directory; }
    bool DirectoryHasMore() const noexcept { return _hasMore; }
    bool IsQuickMatching() const noexcept { return _quickMatch; }
    // This flow is a browse flow.
    bool IsBrowseFlow() const noexcept { return _discovery; }
    // The offset of the page ListRooms lists next.
    std::int32_t Offset() const noexcept { return _directoryOffset; }
    // The cached page of a directory (false: public, true: friends), or none.
    const std::optional<DirectoryCache>& Cache(bool friends) const noexcept { return _directoryCache[friends ? 1 : 0]; }
    // Raised after the shown list or its has-more flag was replaced, and when quick match ends on a failed join.
    Foundation::Event<>& DirectoryChanged() noexcept { return *_directoryChanged; }
    // Drops every subscriber of DirectoryChanged (the module's disposal).
    void DropSubscribers() { _directoryChanged = std::make_unique<Foundation::Event<>>(); }

    // The new-flow check, then "房间列表不可用。" without a directory binding or for a blank room type; then a
    // guest browse flow for the room type as given, queueing Login.
    bool BeginBrowse(const std::string& roomType, std::string& reason);
    // The first page (offset 0) or the next one, with or without quick match. "请稍候。" outside a browse flow in
    // Browsing, for quick match on the friends' directory and for a next page when there is none.
    bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason);
    // "请等待房间列表加载完成。" outside a browse flow in Browsing or for a blank id; stops quick match and joins.
    bool JoinFromDirectory(const std::string& roomId, std::string& reason);
    // Stops quick match and cancels the scan; a page already asked for still completes.
    void CancelQuickMatch() noexcept;
    // Shows the current directory's cached page and answers whether it is fresh; without one empties the list.
    bool RestoreDirectoryCache();
    // Drops the friends' cached page; empties the list when the friends' directory is shown.
    void InvalidateFriendsDirectoryCache();

    // Module hooks.
    // A browse flow's Connect success: lists the first page when DirectoryReady, else enters Browsing.
    void OnConnected();
    // A ListRooms success: shows the page, caches it and goes on with quick match or the friends' scan.
    void CompletePage();
    // A ListRooms failure in a browse flow: stops quick match; back to Browsing with "刷新失败，请重试。" and true,
    // or false for an Authentication failure, which the module records as a flow failure.
    bool HandleListRoomsFailure(const Networking::ZadEzi::ZadEziTransportEvent& event);
    // Any other operation failure reaching the module's quick-match step: a JoinRoom failure with RoomFull or
    // RoomNotFound during quick match tries the next room (true: handled); every other failure stops quick match
    // and answers false.
    bool HandleFailureDuringQuickMatch(const Networking::ZadEzi::ZadEziTransportEvent& event);
    // A room was created or joined.
    void StopQuickMatch() noexcept { _quickMatch = false; }

private:
    enum class MatchResult { None, Queued, Refused };

    Runtime::IZadEziLobbyDirectoryBinding* DirectoryBinding() const;
    bool InBrowsing() const;
    MatchResult TryNextMatch();
    bool ListNextPage();
    void ShowRooms(std::vector<Networking::ZadEzi::ZadEziRoomListing> rooms, bool more);

    Runtime::IZadEziLobbyFlowHost& _host;
    std::vector<Networking::ZadEzi::ZadEziRoomListing> _directory;
    bool _hasMore = false;
    bool _discovery = false;
    bool _quickMatch = false;
    bool _directoryScanCanceled = false;
    std::int32_t _directoryOffset = 0;
    std::int32_t _quickPages = 0;
    std::int32_t _joinAttempts = 0;
    std::mt19937_64 _random;
    std::array<std::optional<DirectoryCache>, 2> _directoryCache;
    std::unique_ptr<Foundation::Event<>> _directoryChanged = std::make_unique<Foundation::Event<>>();
};

}  // namespace Quorvane::Pellowick::App::Directory
