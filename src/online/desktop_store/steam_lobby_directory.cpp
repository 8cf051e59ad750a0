// The lobby directory: one page of joinable rooms of a room type, from the
// public lobbies the store finds for the product and the lobbies of friends.

#include <algorithm>
#include <limits>
#include <utility>

#include "online/desktop_store/steam_online_session.hpp"
#include "online/desktop_store/steam_session_text.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

using ZadEzi::ZadEziFailureKind;
using namespace Detail;

namespace {

// Caps on one query: listed lobbies past the first 100 and friends past the first 2000 are
// ignored, and no further lobby data is requested while 100 answers are outstanding.
constexpr std::int32_t MaxListedLobbies = 100;
constexpr std::size_t MaxFriends = 2000;
constexpr std::size_t MaxPendingLobbyData = 100;
constexpr std::size_t MaxNameBytes = 256;

}  // namespace

// Starts the session's single directory query. The returned task is settled later, by
// TryCompleteDirectory with a page or by DropDirectory with a failure or cancellation. Bad
// arguments and a second query during a pending one throw here, not through the task.
ZadEzi::RoomTask<ZadEzi::ZadEziRoomPage> SteamOnlineSession::GetRoomsAsync(const std::string& roomType,
                                                                           std::int32_t offset, std::int32_t limit) {
    RequireStarted();
    if (limit < 1 || limit > 100 || offset < 0 || roomType.empty()) {
        throw Foundation::ArgumentOutOfRangeError("limit", limit, "A page of 1 to 100 rooms from offset 0 or later.");
    }
    if (_directory) {
        throw Foundation::InvalidOperationError("Directory query already pending.");
    }
    DirectoryOperation query;
    query.Id = ++_nextRequestId;
    query.Started = Now();
    query.Type = roomType;
    query.Offset = offset;
    query.Limit = limit;
    SteamLobbyFilters filters{{"project", _options.ProductKey()}, {"type", roomType}, {"discovery", "public"}};
    for (const auto& [key, value] :
         {std::pair{"protocol", &_protocol}, std::pair{"build", &_build}, std::pair{"content", &_content}}) {
        // An unset compatibility value adds no filter, so it does not narrow the store's list.
        if (!value->empty()) {
            filters.emplace(key, *value);
        }
    }
    // Stored before the request goes out, because ApplyDirectoryList drops answers whose id
    // matches no stored query.
    _directory = std::move(query);
    auto task = _directory->Completion.GetTask();
    try {
        _api->RequestLobbyList(_directory->Id, filters);
    } catch (...) {
        // Without this, a request that failed to start would leave every later call refused as
        // already pending.
        _directory.reset();
        throw;
    }
    return task;
}

// Takes in the public list, then asks for the data of lobbies that friends are in. Answers to an
// earlier, already settled query are recognised by their id and ignored.
void SteamOnlineSession::ApplyDirectoryList(const SteamApiCompletion& completion) {
    if (!_directory || completion.RequestId != _directory->Id) {
        return;
    }
    if (completion.Failed || completion.ResultCode != 1) {
        // The store has already answered, so there is no request left to cancel.
        DropDirectory(std::make_exception_ptr(SteamOperationException(
                          ZadEziFailureKind::Network, "Steam directory failed.", true, completion.ResultCode)),
                      false);
        return;
    }
    const auto count = std::min(MaxListedLobbies, completion.LobbyCount);
    for (std::int32_t index = 0; index < count; ++index) {
        AddListedRoom(_api->GetLobbyByIndex(index), false);
    }
    auto friends = _api->GetFriends();
    if (friends.size() > MaxFriends) {
        friends.resize(MaxFriends);
    }
    auto& query = *_directory;
    query.Friends.insert(friends.begin(), friends.end());
    for (const auto friendId : friends) {
        if (query.Pending.size() >= MaxPendingLobbyData) {
            break;
        }
        try {
            const auto lobby = _api->GetFriendLobby(friendId, _appId);
            // Skips friends without a lobby, lobbies the public list already supplied, and a lobby
            // shared with an earlier friend, which is asked for only once.
            if (lobby == 0 || query.Rooms.contains(lobby) || query.Pending.contains(lobby)) {
                continue;
            }
            if (_api->RequestLobbyData(query.Id, lobby)) {
                query.Pending.insert(lobby);
            }
        } catch (...) {
            // One friend's failure leaves the others' lobbies to be found.
        }
    }
    // Set only after the friend requests are made, since TryCompleteDirectory does nothing before
    // it. With nothing pending, the next call but one completes the page at once.
    query.Listed = true;
    query.FriendDeadline = Now() + _options.FriendDataTimeoutSeconds();
    TryCompleteDirectory(false);
}

void SteamOnlineSession::ApplyDirectoryData(const SteamApiEvent& event) {
    if (!_directory || event.RequestId != _directory->Id || !_directory->Pending.contains(event.LobbyId)) {
        return;
    }
    // Erased on failure too, or the page would wait for this lobby until the friend deadline.
    _directory->Pending.erase(event.LobbyId);
    if (event.Success) {
        AddListedRoom(event.LobbyId, true);
    }
    TryCompleteDirectory(false);
}

// Adds a lobby if it passes every check, and otherwise leaves it out silently. Product, type and
// compatibility are tested here because friends' lobbies do not come through the list filters.
void SteamOnlineSession::AddListedRoom(std::uint64_t lobby, bool throughFriend) {
    auto& query = *_directory;
    if (lobby == 0 || LobbyText(lobby, "project") != _options.ProductKey() || LobbyText(lobby, "type") != query.Type ||
        !IsCompatible(lobby)) {
        return;
    }
    const auto discovery = LobbyText(lobby, "discovery");
    // A friends-only lobby needs a friend as its owner; having a friend among its members is not
    // enough.
    const bool visible = discovery == "public" || (throughFriend && discovery == "friends" &&
                                                   query.Friends.contains(_api->GetLobbyOwner(lobby)));
    if (!visible) {
        return;
    }
    auto metadata = LobbyText(lobby, "metadata");
    auto name = LobbyText(lobby, "name");
    if (metadata.size() > MaxPropertiesBytes || name.size() > MaxNameBytes) {
        return;
    }
    const auto capacity = _api->GetLobbyMemberLimit(lobby);
    const auto players = _api->GetLobbyMemberCount(lobby);
    if (capacity <= 0 || players >= capacity) {
        return;
    }
    query.Rooms[lobby] =
        ZadEzi::ZadEziRoomListing{Decimal(lobby), std::move(name), std::move(metadata), players, capacity, "", ""};
}

// Completes the page once the list is in and no lobby data is awaited. Forcing it gives up on
// outstanding friends, but never on the list itself.
void SteamOnlineSession::TryCompleteDirectory(bool force) {
    if (!_directory || !_directory->Listed || (!force && !_directory->Pending.empty())) {
        return;
    }
    // The slot is emptied before the result is set, so whoever resumes on the result can start
    // another query.
    auto query = std::move(*_directory);
    _directory.reset();
    ZadEzi::ZadEziRoomPage page;
    std::int64_t index = 0;
    for (auto& [lobby, row] : query.Rooms) {  // ordered by lobby id
        if (index >= query.Offset && page.Rooms.size() < static_cast<std::size_t>(query.Limit)) {
            page.Rooms.push_back(std::move(row));
        }
        ++index;
    }
    // Summed in 64 bits and then clamped: offset 2147483600 with limit 100 would overflow 32 bits
    // and becomes 2147483647.
    const auto next = std::min<std::int64_t>(static_cast<std::int64_t>(query.Offset) + query.Limit,
                                             std::numeric_limits<std::int32_t>::max());
    page.NextOffset = static_cast<std::int32_t>(next);
    // With 150 rooms, offset 0 and limit 100 give 100 < 150, so more remain; offset 100 gives 200,
    // so none do.
    page.HasMore = next < static_cast<std::int64_t>(query.Rooms.size());
    query.Completion.TrySetResult(std::move(page));
}

void SteamOnlineSession::DropDirectory(std::optional<std::exception_ptr> failure, bool cancelAtStore) {
    auto query = std::exchange(_directory, std::nullopt);
    if (!query) {
        return;
    }
    if (failure) {
        query->Completion.TrySetException(*failure);
    } else {
        query->Completion.TrySetCanceled();
    }
    if (cancelAtStore) {
        _api->CancelDirectoryRequest(query->Id);
    }
}

// Applies two time limits: the friend deadline, counted from the list's arrival, and the overall
// one, counted from the query's start. After the list is in, either yields the rooms found so far;
// before it, the overall limit fails the query and cancels it at the store.
void SteamOnlineSession::AdvanceDirectory() {
    if (!_directory) {
        return;
    }
    const auto now = Now();
    if (_directory->Listed && now >= _directory->FriendDeadline) {
        TryCompleteDirectory(true);
        return;
    }
    if (now - _directory->Started < _options.DirectoryTimeoutSeconds()) {
        return;
    }
    if (_directory->Listed) {
        TryCompleteDirectory(true);
    } else {
        DropDirectory(std::make_exception_ptr(Foundation::TimeoutError("Steam directory operation timed out.")), true);
    }
}

}  // namespace Quorvane::Pellowick::Networking::Steam
