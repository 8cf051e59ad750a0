// The join page of the lobby view: the public and friends directories four rows a page, the only-available
// filter, refresh with its spinner, paging and quick match, the room code entry with paste and join, the
// local-network layout and the multiplayer selection group.

#include <algorithm>

#include "app/controller/lobby_room_code.hpp"
#include "app/lobby_view/lobby_texts.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using namespace Parts;
using Networking::ZadEzi::ZadEziRoomListing;
using Runtime::ZadEziLobbyFlowState;

constexpr Engine::Vec4 TabGold{246 / 255.0f, 204 / 255.0f, 87 / 255.0f, 1.0f};
constexpr Engine::Vec4 TabPale{255 / 255.0f, 245 / 255.0f, 215 / 255.0f, 1.0f};

}  // namespace

// Most buttons just raise an event and leave the work to its subscribers; paging, pasting, going
// back and the room rows go through methods of the view first. For the mode event true means
// friends. For the refresh event false asks for a fresh list and true, raised by
// NextDirectoryPage, for the next batch.
void ZadEziLobbyView::WireDirectoryButtons() {
    BindButton(_parts.PublicDirectoryButton, [this] { DirectoryModeRequested.Raise(false); });
    BindButton(_parts.FriendsDirectoryButton, [this] { DirectoryModeRequested.Raise(true); });
    BindButton(_parts.QuickMatchButton, [this] { QuickMatchRequested.Raise(); });
    BindButton(_parts.RefreshRoomsButton, [this] { RefreshRequested.Raise(false); });
    BindButton(_parts.NextRoomsButton, [this] { NextDirectoryPage(); });
    BindButton(_parts.CancelMatchButton, [this] { CancelMatchRequested.Raise(); });
    BindButton(_parts.PasteRoomButton, [this] { PasteRoomCode(); });
    BindButton(_parts.JoinButton, [this] {
        JoinRequested.Raise(std::string(Foundation::Text::Trim(_parts.RoomIdInput->Text())));
    });
    BindButton(_parts.JoinBackButton, [this] { PressJoinBack(); });
    for (std::size_t i = 0; i < _parts.RoomRows.size(); ++i) {
        // A button is bound to its slot and not to a room. The room is looked up when it is
        // pressed, so rows can be redrawn without binding again.
        BindButton(_parts.RoomRows[i].Button, [this, i] { JoinDirectorySlot(i); });
    }
    _listeners.push_back(_parts.OnlyAvailableToggle->OnValueChanged().Subscribe([this](bool on) {
        OnAvailabilityChanged(on);
    }));
}

// With the filter on, a room with 4 of 4 players is left out, and so is one with free places but a
// reason against joining. Page numbers and row indices refer to this list and not to `_rooms`, so
// code that turns a slot into a room must start from here.
std::vector<ZadEziRoomListing> ZadEziLobbyView::VisibleRooms() const {
    if (!_parts.OnlyAvailableToggle || !_parts.OnlyAvailableToggle->IsOn()) return _rooms;
    std::vector<ZadEziRoomListing> visible;
    for (const auto& room : _rooms) {
        if (room.Players < room.Capacity && room.JoinDisabledReason.empty()) visible.push_back(room);
    }
    return visible;
}

void ZadEziLobbyView::ShowRoomBrowser() {
    // Without a snapshot PressJoinBack returns to the home page itself instead of raising its
    // event.
    _snapshot.reset();
    _busy = false;
    _page = MenuPage::Join;
    RefreshGroups();
    RefreshInteractable();
}

// Takes a new list for the directory on show; a missing list counts as empty. The player stays on
// the same page as long as that page still exists.
void ZadEziLobbyView::RenderDirectory(const std::optional<std::vector<ZadEziRoomListing>>& rooms, bool hasMore) {
    _rooms = rooms.value_or(std::vector<ZadEziRoomListing>{});
    _hasMore = hasMore;
    const auto visible = static_cast<std::int32_t>(VisibleRooms().size());
    // With four rows a page, nine visible rooms give (9 - 1) / 4 = 2 as the last page index, so
    // page 3 becomes 2. An empty list gives page 0.
    _listPage = std::clamp(_listPage, 0, std::max(0, (visible - 1) / static_cast<std::int32_t>(PageSize)));
    const auto at = DirectoryIndex();
    // Stored under the current mode, so SetDirectoryMode can bring this list back without a new
    // load.
    _cachedRooms[at] = _rooms;
    _cachedMore[at] = hasMore;
    _cachedPage[at] = _listPage;
    RefreshDirectoryRows();
}

void ZadEziLobbyView::SetDirectoryMode(bool friends) {
    // The page is saved before the flag changes, because the index is that of the directory being
    // left; it is read again afterwards for the one being entered.
    _cachedPage[DirectoryIndex()] = _listPage;
    _friendsDirectory = friends;
    const auto at = DirectoryIndex();
    // A directory that has no cached list starts out empty.
    _rooms = _cachedRooms[at].value_or(std::vector<ZadEziRoomListing>{});
    _hasMore = _cachedMore[at];
    _listPage = _cachedPage[at];
    RefreshDirectoryRows();
    RefreshInteractable();
}

void ZadEziLobbyView::SetDirectoryRefreshing(bool value) {
    // Starting a refresh forgets the last error, but ending one does not. An error reported during
    // the refresh therefore shows as soon as the refresh is over.
    if (value) _directoryRefreshError.reset();
    _directoryRefreshing = value;
    RefreshDirectoryRows();
    RefreshInteractable();
}

void ZadEziLobbyView::SetDirectoryRefreshError(const std::optional<std::string>& error) {
    _directoryRefreshError = error;
    RefreshDirectoryRows();
}

// The same account again changes nothing, so the cached lists survive. Another account, or none,
// empties both directories, so that rooms listed for one account are not shown to the next.
void ZadEziLobbyView::SetDirectoryAccount(const std::optional<std::string>& account) {
    if (account == _directoryAccount) return;
    CloseWarning();
    _directoryAccount = account;
    for (std::size_t i = 0; i < 2; ++i) {
        _cachedRooms[i].reset();
        _cachedPage[i] = 0;
        _cachedMore[i] = false;
    }
    _rooms.clear();
    _listPage = 0;
    _hasMore = false;
    RefreshDirectoryRows();
}

// Redraws the slots, the status line and the paging button from the current state, so it has to
// run after each change to the list, page, filter or error.
void ZadEziLobbyView::RefreshDirectoryRows() {
    if (_parts.RoomRows.empty() || _parts.DirectoryStatus == nullptr) return;
    const auto visible = VisibleRooms();
    const bool ready = BrowsingReady();
    for (std::size_t i = 0; i < _parts.RoomRows.size(); ++i) {
        const auto& row = _parts.RoomRows[i];
        // With four rows a page, slot 1 on page 2 is index 9, the tenth visible room. Slots past
        // the end of the list are hidden.
        const auto index = static_cast<std::size_t>(_listPage) * PageSize + i;
        if (index >= visible.size()) {
            Show(row.Button, false);
            continue;
        }
        const auto text = DescribeRoom(visible[index]);
        Show(row.Button, true);
        Write(row.Label, text.Label);
        Write(row.Count, text.Count);
        Write(row.Action, text.Action);
        Usable(row.Button, ready && text.Joinable);
    }
    const bool loading = _snapshot && _snapshot->FlowState() == ZadEziLobbyFlowState::LoadingRooms;
    std::string status;
    // The order sets the priority: a running load blanks the line, then come the reported error,
    // the snapshot's own listing error, and last the texts for an empty list. Errors thus show
    // even above listed rooms.
    if (_directoryRefreshing || loading) {
        status = "";
    } else if (_directoryRefreshError) {
        status = *_directoryRefreshError;
    } else if (_snapshot && _snapshot->Error() &&
               _snapshot->Error()->Operation() == Networking::ZadEzi::ZadEziTransportOperation::ListRooms) {
        status = "刷新失败，请重试。";
    } else if (!visible.empty()) {
        status = "";
    } else if (_friendsDirectory) {
        status = _hasMore ? "本批暂无好友房间，可继续下一页" : _emptyFriendsMessage;
    } else {
        status = "暂无可加入的房间";
    }
    Write(_parts.DirectoryStatus, status);
    // Four visible rooms and no further batch fit on one page and hide the button; a fifth room
    // brings it up.
    Show(_parts.NextRoomsButton, _hasMore || visible.size() > PageSize);
    Usable(_parts.NextRoomsButton, ready);
    // Same test as in NextDirectoryPage, so the caption tells what a press will do. For nine rooms
    // on page 2, 12 < 9 fails, and without another batch the button offers the first page.
    const bool further = _hasMore || (static_cast<std::size_t>(_listPage) + 1) * PageSize < visible.size();
    Caption(_parts.NextRoomsButton, further ? "下一页" : "第一页");
}

// Works out which directory controls can be used, and their captions, from the current state. The
// tab of the directory on show is disabled, since pressing it would change nothing.
void ZadEziLobbyView::RefreshDirectoryInteractable() {
    const bool ready = BrowsingReady();
    const auto& p = _parts;
    Usable(p.PublicDirectoryButton, ready && _friendsDirectory);
    Usable(p.FriendsDirectoryButton, ready && !_friendsDirectory);
    Caption(p.PublicDirectoryButton, _friendsDirectory ? "公开房间" : "● 公开房间");
    Caption(p.FriendsDirectoryButton, _friendsDirectory ? "● 好友房间" : "好友房间");
    // Both tabs take the public tab's colours with an opaque white for "disabled", so the shown tab keeps its
    // gold while it cannot be pressed.
    auto colors = p.PublicDirectoryButton->Colors();
    colors.DisabledColor = Engine::Vec4(1.0f);
    for (auto* tab : {p.PublicDirectoryButton, p.FriendsDirectoryButton}) {
        tab->SetColors(colors);
        const bool shown = (tab == p.FriendsDirectoryButton) == _friendsDirectory;
        if (auto* graphic = tab->TargetGraphic()) graphic->SetColor(shown ? TabGold : TabPale);
    }
    Usable(p.QuickMatchButton, ready && !_friendsDirectory);
    Caption(p.QuickMatchButton, _friendsDirectory ? "仅匹配公开房间" : "快速匹配");
    const bool loading = _snapshot && _snapshot->FlowState() == ZadEziLobbyFlowState::LoadingRooms;
    const bool spinning = _directoryRefreshing || loading;
    UpdateSpinner(spinning);
    Caption(p.RefreshRoomsButton, spinning ? "刷新中" : "刷新");
    Usable(p.RefreshRoomsButton, ready);
    Usable(p.BrowserCreateButton, ready);
    const bool browsing = _snapshot && _snapshot->FlowState() == ZadEziLobbyFlowState::Browsing;
    // Shown during a room load, or in the browser while it is busy or refreshing.
    Show(p.CancelMatchButton, loading || (browsing && (_busy || _directoryRefreshing)));
    Usable(p.PasteRoomButton, ready);
    Usable(p.NextRoomsButton, ready);
    for (std::size_t i = 0; i < p.RoomRows.size(); ++i) {
        const auto visible = VisibleRooms();
        const auto index = static_cast<std::size_t>(_listPage) * PageSize + i;
        // Repeated from RefreshDirectoryRows, because readiness can change without the rows being
        // redrawn.
        if (index < visible.size()) Usable(p.RoomRows[i].Button, ready && DescribeRoom(visible[index]).Joinable);
    }
}

void ZadEziLobbyView::UpdateSpinner(bool spinning) {
    Show(_parts.DirectoryRefreshIcon, !spinning);
    Show(_parts.DirectorySpinner, spinning);
    if (!spinning) {
        _directorySpin.Kill();
        return;
    }
    // This runs on every refresh of the controls, so a spin already under way is left alone
    // instead of starting over.
    if (_directorySpin.IsActive() || _parts.DirectorySpinner == nullptr) return;
    auto* spinner = &_parts.DirectorySpinner->Object().GetTransform();
    const auto start = spinner->LocalRotation();
    // One turn a second, applied on top of the rotation found at the start. As -360 degrees ends
    // where 0 began, the endless loop shows no jump.
    _directorySpin = GetEngine()
                         .Tweens()
                         .FromTo(0.0f, -360.0f, 1.0,
                                 [spinner, start](float degrees) {
                                     spinner->SetLocalRotation(start * Engine::AngleAxis(degrees, Engine::Vec3(0, 0, 1)));
                                 })
                         .SetUnscaled()
                         .SetLoops(-1)
                         .SetLink(*this);
}

// Goes through the pages already loaded first, then asks for another batch, and returns to the
// first page when there is neither.
void ZadEziLobbyView::NextDirectoryPage() {
    const auto visible = VisibleRooms().size();
    if (PageSize * (static_cast<std::size_t>(_listPage) + 1) < visible) {
        ++_listPage;
        RefreshDirectoryRows();
        RefreshInteractable();
    } else if (_hasMore) {
        RefreshRequested.Raise(true);
    } else {
        _listPage = 0;
        RefreshDirectoryRows();
        RefreshInteractable();
    }
}

void ZadEziLobbyView::JoinDirectorySlot(std::size_t row) {
    // The state is checked again at the press, since it may have changed after the row was drawn.
    if (_busy || _directoryRefreshing || !_snapshot || _snapshot->FlowState() != ZadEziLobbyFlowState::Browsing) return;
    const auto visible = VisibleRooms();
    const auto index = static_cast<std::size_t>(_listPage) * PageSize + row;
    if (index >= visible.size() || !DescribeRoom(visible[index]).Joinable) return;
    // The room's id is sent and not its index, which would point elsewhere once the list changes.
    JoinListedRequested.Raise(visible[index].Id);
}

void ZadEziLobbyView::OnAvailabilityChanged(bool on) {
    if (auto* knob = _parts.AvailabilityKnob) {
        // Both anchors share one point given as a fraction of the parent, so the knob sits 0.26 to
        // either side of the centre at any size.
        const Engine::Vec2 anchor = on ? Engine::Vec2(0.76f, 0.5f) : Engine::Vec2(0.24f, 0.5f);
        knob->SetAnchors(anchor, anchor);
        knob->SetAnchoredPosition(Engine::Vec2(0.0f));
    }
    if (auto* graphic = _parts.OnlyAvailableToggle->TargetGraphic()) {
        graphic->SetColor(on ? Engine::Vec4(0.21f, 0.37f, 0.28f, 1.0f) : Engine::Vec4(0.76f, 0.80f, 0.73f, 1.0f));
    }
    // The filter changes the length and order of positions in the list, so the old page number
    // would show unrelated rooms.
    _listPage = 0;
    RefreshDirectoryRows();
    RefreshInteractable();
}

void ZadEziLobbyView::PasteRoomCode() {
    if (!BrowsingReady()) return;
    const auto text = GetEngine().Device().ClipboardText();
    const std::string trimmed(Foundation::Text::Trim(text));
    std::string roomId;
    // A check supplied in `_roomCodes` replaces the built-in decoding entirely. Either way the
    // field receives the trimmed text and not the decoded `roomId`, and invalid text leaves the
    // field as it was.
    const bool valid =
        _roomCodes.Accepts ? _roomCodes.Accepts(trimmed) : Controller::LobbyRoomCode::TryDecode(trimmed, roomId);
    if (valid) {
        _parts.RoomIdInput->SetText(trimmed);
    } else {
        SetMessage("剪贴板里没有有效的房间码。");
    }
}

void ZadEziLobbyView::PressJoinBack() {
    // While a snapshot exists, leaving is up to the event's subscribers; the view changes page by
    // itself only without one.
    if (_snapshot) {
        BrowserBackRequested.Raise();
        return;
    }
    _page = MenuPage::Home;
    SetMessage("");
    RefreshGroups();
}

// Switches the page between online and local play and drops the rooms, address and typed text of
// the previous mode. The mode flag is set early, and the two refreshes come last so that they draw
// the cleared state.
void ZadEziLobbyView::SetLocalMultiplayer(bool local) {
    _localRoomAddress.reset();
    _localMultiplayer = local;
    Write(_parts.MultiplayerBrowserTitle, local ? "本地多人" : "在线多人");
    for (const auto& layout : _parts.MultiplayerLayouts) {
        if (layout.Target == nullptr) continue;
        layout.Target->SetAnchoredPosition(local ? layout.LocalPosition : layout.OnlinePosition);
        layout.Target->SetSizeDelta(local ? layout.LocalSize : layout.OnlineSize);
    }
    _cachedRooms[0].reset();
    _cachedRooms[1].reset();
    _rooms.clear();
    _friendsDirectory = false;
    _hasMore = false;
    _listPage = 0;
    // A room code means nothing as an IP address, nor the reverse, so the text is not carried
    // over.
    _parts.RoomIdInput->SetText("");
    Write(_parts.RoomIdInput->Placeholder(), local ? "输入房主 IP 地址" : "输入房间码");
    _parts.RoomIdInput->SetCharacterLimit(local ? 160 : 128);
    Caption(_parts.CopyRoomButton, local ? "复制 IP" : "复制房间码");
    // Buttons and toggles differ in type, so the list names their common base. These controls
    // belong to online play and are hidden together in local mode.
    for (auto* control : std::initializer_list<Engine::Component*>{
             _parts.PublicDirectoryButton, _parts.FriendsDirectoryButton, _parts.QuickMatchButton,
             _parts.PasteRoomButton, _parts.PublicRoomToggle, _parts.FriendsRoomToggle, _parts.PrivateRoomToggle}) {
        Show(control, !local);
    }
    Show(_parts.InviteButton, !local && _supportsInvitations);
    RefreshDirectoryRows();
    RefreshInteractable();
}

void ZadEziLobbyView::SetLocalRoomAddress(const std::optional<std::string>& address) {
    _localRoomAddress = address;
    // The address is stored in either mode, but the label is written only in local mode; an absent
    // or empty address leaves it alone.
    if (_localMultiplayer && address && !address->empty()) Write(_parts.RoomText, "房主 IP  " + *address);
}

bool ZadEziLobbyView::IsEditingRoomAddress() const {
    // A view without the input field counts as not editing.
    return _parts.RoomIdInput != nullptr && _parts.RoomIdInput->IsFocused();
}

}  // namespace Quorvane::Pellowick::App::LobbyView
