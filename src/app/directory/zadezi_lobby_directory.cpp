/*
 * Turns each page of rooms from the binding into the shown list, a cache entry and, during quick
 * match, a join. Requests only queue an operation on the host; its outcome comes back through
 * CompletePage or a failure hook, which may queue the next one. BeginBrowse comes first, then
 * OnConnected, and RefreshDirectory and JoinFromDirectory are accepted only while the flow is in
 * Browsing. The offset is shared by paging and the cache, while the page and join counters span
 * one scan and are reset by RefreshDirectory.
 */
#include "app/directory/zadezi_lobby_directory.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::App::Directory {

using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziRoomListing;
using Networking::ZadEzi::ZadEziTransportEvent;
using Networking::ZadEzi::ZadEziTransportOperation;
using Runtime::ZadEziLobbyErrorSnapshot;
using Runtime::ZadEziLobbyFlowState;

ZadEziLobbyDirectory::ZadEziLobbyDirectory(Runtime::IZadEziLobbyFlowHost& host, std::uint64_t seed)
    : _host(host), _random(seed) {}

// The cast yields null both for no binding and for one without the directory interface, so callers
// need a single null check.
Runtime::IZadEziLobbyDirectoryBinding* ZadEziLobbyDirectory::DirectoryBinding() const {
    return dynamic_cast<Runtime::IZadEziLobbyDirectoryBinding*>(_host.Binding());
}

bool ZadEziLobbyDirectory::InBrowsing() const {
    return _discovery && _host.FlowState() == ZadEziLobbyFlowState::Browsing;
}

bool ZadEziLobbyDirectory::BeginBrowse(const std::string& roomType, std::string& reason) {
    if (!_host.CheckNewFlow(reason)) {
        return false;
    }
    if (DirectoryBinding() == nullptr || Foundation::Text::IsNullOrWhiteSpace(roomType)) {
        reason = UnavailableMessage;
        return false;
    }
    // Set only after both checks, so a refusal there leaves the directory as it was.
    _discovery = true;
    _directoryOffset = 0;
    return _host.BeginBrowseFlow(roomType, reason);
}

bool ZadEziLobbyDirectory::RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) {
    if (!InBrowsing() || (quickMatch && FriendsDirectory) || (nextPage && !_hasMore)) {
        reason = WaitMessage;
        return false;
    }
    // For a next page the offset is left alone, as CompletePage has already moved it on: after a
    // first page with NextOffset 20 the next list starts at 20.
    if (!nextPage) {
        _directoryOffset = 0;
    }
    _directoryScanCanceled = false;
    _quickMatch = quickMatch;
    _quickPages = 0;
    _joinAttempts = 0;
    return _host.QueueOperation(ZadEziTransportOperation::ListRooms, reason);
}

bool ZadEziLobbyDirectory::JoinFromDirectory(const std::string& roomId, std::string& reason) {
    if (!InBrowsing() || Foundation::Text::IsNullOrWhiteSpace(roomId)) {
        reason = NotLoadedMessage;
        return false;
    }
    _host.SetRoomId(roomId);
    // With quick match off, a failure of this join is not answered by trying some other room.
    _quickMatch = false;
    return _host.QueueOperation(ZadEziTransportOperation::JoinRoom, reason);
}

void ZadEziLobbyDirectory::CancelQuickMatch() noexcept {
    _quickMatch = false;
    _directoryScanCanceled = true;
}

void ZadEziLobbyDirectory::ShowRooms(std::vector<ZadEziRoomListing> rooms, bool more) {
    // List and flag are both replaced before the event is raised, so a subscriber never reads a
    // new list with an old flag.
    _directory = std::move(rooms);
    _hasMore = more;
    _directoryChanged->Raise();
}

bool ZadEziLobbyDirectory::RestoreDirectoryCache() {
    const auto& cached = _directoryCache[FriendsDirectory ? 1 : 0];
    if (!cached) {
        _directoryOffset = 0;
        ShowRooms({}, false);
        return false;
    }
    // Copies first: a subscriber may invalidate the slot while the list is shown.
    const DirectoryCache page = *cached;
    // The offset comes back with the page, so asking for the next page continues where this
    // directory stopped and not where the other one did.
    _directoryOffset = page.Offset;
    ShowRooms(page.Rooms, page.More);
    // A stale page is shown all the same; only the answer differs. The limit itself is already
    // stale: with 15 seconds, an age of 14.9 is fresh and 15.0 is not.
    return _host.ElapsedSeconds() - page.At < DirectoryCacheSeconds;
}

void ZadEziLobbyDirectory::InvalidateFriendsDirectoryCache() {
    _directoryCache[1].reset();
    if (FriendsDirectory) {
        ShowRooms({}, false);
    }
}

void ZadEziLobbyDirectory::OnConnected() {
    if (DirectoryReady) {
        std::string reason;
        _host.QueueOperation(ZadEziTransportOperation::ListRooms, reason);
    } else {
        _host.EnterFlowState(ZadEziLobbyFlowState::Browsing);
    }
}

void ZadEziLobbyDirectory::CompletePage() {
    const auto* binding = DirectoryBinding();
    const auto* page = binding != nullptr && binding->DirectoryPage() ? &*binding->DirectoryPage() : nullptr;
    std::vector<ZadEziRoomListing> kept;
    if (page != nullptr) {
        for (const auto& listing : page->Rooms) {
            // The first listing of an id wins, so a repeated id later on the page cannot change
            // its player count.
            const bool duplicate =
                std::any_of(kept.begin(), kept.end(), [&](const ZadEziRoomListing& other) { return other.Id == listing.Id; });
            if (!duplicate && binding->IsDiscoverable(&listing)) {
                kept.push_back(listing);
            }
        }
    }
    bool more = false;
    // The offset must grow for the page to count as having more. Otherwise a page that keeps
    // naming the same NextOffset would be listed again and again.
    if (page != nullptr && page->HasMore && page->NextOffset > _directoryOffset) {
        more = true;
        _directoryOffset = page->NextOffset;
    }
    _host.EnterFlowState(ZadEziLobbyFlowState::Browsing);
    // Stores a copy of the filtered page before quick match starts to erase rooms from the shown
    // list, so the cache keeps the rooms that were tried.
    _directoryCache[FriendsDirectory ? 1 : 0] = DirectoryCache{kept, more, _directoryOffset, _host.ElapsedSeconds()};
    // Read before the move below, after which the content of kept can no longer be relied on.
    const bool keptNone = kept.empty();
    ShowRooms(std::move(kept), more);

    // _quickPages counts pages after the first: at 8 a ninth further page is still allowed, at 9
    // the scan stops, which makes ten pages in all.
    const bool furtherPageAllowed = _hasMore && _quickPages + 1 <= MaximumFurtherPages;
    if (_quickMatch) {
        switch (TryNextMatch()) {
            case MatchResult::Queued:
                return;
            case MatchResult::Refused:
                // The refused join is recorded as the flow's failure; the scan ends with it.
                _quickMatch = false;
                return;
            case MatchResult::None:
                break;
        }
        if (!furtherPageAllowed) {
            // The scan is over without a free seat: the player is told so (the list stays shown).
            _host.SetError(ZadEziLobbyErrorSnapshot(ZadEziFailureKind::RoomNotFound, NoFreeRoomMessage, false,
                                                    std::nullopt, ZadEziTransportOperation::ListRooms));
            _quickMatch = false;
            _directoryChanged->Raise();
            return;
        }
        ListNextPage();
        return;
    }
    // The friends' scan goes on only past pages that kept no room; the first page with one ends
    // it.
    if (FriendsDirectory && !_directoryScanCanceled && keptNone && furtherPageAllowed) {
        ListNextPage();
    }
}

bool ZadEziLobbyDirectory::ListNextPage() {
    ++_quickPages;
    std::string reason;
    return _host.QueueOperation(ZadEziTransportOperation::ListRooms, reason);
}

// Finds the open rooms with the fewest players in one pass and picks one of them at random. With
// player counts 2, 1, 1 the candidates go from the first room to the second alone, then to the
// second and third.
ZadEziLobbyDirectory::MatchResult ZadEziLobbyDirectory::TryNextMatch() {
    if (_joinAttempts >= MaximumJoinAttempts) {
        return MatchResult::None;
    }
    std::vector<std::size_t> candidates;
    std::int32_t fewest = 0;
    for (std::size_t index = 0; index < _directory.size(); ++index) {
        const auto& listing = _directory[index];
        if (listing.Players >= listing.Capacity || !listing.JoinDisabledReason.empty()) {
            continue;
        }
        if (candidates.empty() || listing.Players < fewest) {
            candidates.clear();
            fewest = listing.Players;
        }
        if (listing.Players == fewest) {
            candidates.push_back(index);
        }
    }
    if (candidates.empty()) {
        return MatchResult::None;
    }
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    const auto chosen = _directory.begin() + static_cast<std::ptrdiff_t>(candidates[pick(_random)]);
    // The id is copied first because erase invalidates the iterator. Erasing the room keeps a
    // later try from picking it again.
    const std::string roomId = chosen->Id;
    _directory.erase(chosen);
    _host.SetRoomId(roomId);
    ++_joinAttempts;
    std::string reason;
    return _host.QueueOperation(ZadEziTransportOperation::JoinRoom, reason) ? MatchResult::Queued : MatchResult::Refused;
}

bool ZadEziLobbyDirectory::HandleListRoomsFailure(const ZadEziTransportEvent& event) {
    _quickMatch = false;
    // An event without an error counts as Unknown and so returns to Browsing like a network
    // failure.
    const auto kind = event.Error ? event.Error->Kind : ZadEziFailureKind::Unknown;
    if (kind == ZadEziFailureKind::Authentication) {
        return false;
    }
    _host.SetError(ZadEziLobbyErrorSnapshot(kind, RefreshFailedMessage, false,
                                            event.Error ? event.Error->RawCode : std::nullopt,
                                            ZadEziTransportOperation::ListRooms));
    _host.EnterFlowState(ZadEziLobbyFlowState::Browsing);
    return true;
}

bool ZadEziLobbyDirectory::HandleFailureDuringQuickMatch(const ZadEziTransportEvent& event) {
    const auto kind = event.Error ? event.Error->Kind : ZadEziFailureKind::Unknown;
    const bool roomGone = kind == ZadEziFailureKind::RoomFull || kind == ZadEziFailureKind::RoomNotFound;
    if (!_quickMatch || event.Operation != ZadEziTransportOperation::JoinRoom || !roomGone) {
        // Cleared for each failure that is not a full or vanished room, so no further room is
        // tried after it.
        _quickMatch = false;
        return false;
    }
    switch (TryNextMatch()) {
        case MatchResult::Queued:
            return true;
        case MatchResult::Refused:
            _quickMatch = false;
            return true;
        case MatchResult::None:
            break;
    }
    _quickMatch = false;
    // event.Error can be dereferenced here: without an error the kind would be Unknown and the
    // method would have returned above.
    _host.SetError(ZadEziLobbyErrorSnapshot(kind, NoRoomLeftMessage, false, event.Error->RawCode, event.Operation));
    _host.EnterFlowState(ZadEziLobbyFlowState::Browsing);
    // TryNextMatch erased the tried rooms without raising the event, so subscribers learn of the
    // shorter list here.
    _directoryChanged->Raise();
    return true;
}

}  // namespace Quorvane::Pellowick::App::Directory
