/*
 * Draws a fixed set of player rows from the data given to Present and turns clicks into events; it
 * changes no permission and removes no player itself. OnInitialized checks the parts, builds the
 * rows and binds the buttons, and Present returns early until that is done. Row handlers act on
 * the id and state that the last Present stored in their row. One confirmation box serves both
 * kicking and leaving, told apart by _kickTarget and _leaving, and CancelKick resets all three
 * together. Avatar loaders are created by Present while the panel is open and dropped when it
 * closes.
 */
#include "features/social/room_players/room_players_panel_view.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

// Accepts null, so an optional part can be passed without a check.
void SetShown(Engine::SceneObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

// Present and the click handlers use these parts without null checks, so a row missing even one of
// them is rejected at initialization.
bool Complete(const RoomPlayerRowParts& p) {
    return p.Root && p.Name && p.Network && p.HostBadge && p.HostBadgeBackground && p.Background && p.Signal &&
           p.Selling && p.SellingTrack && p.SellingKnob && p.SellingLabel && p.Kick && p.Avatar && p.Portrait &&
           p.Placeholder && p.ProfileBorder && p.ProfileFace && p.ProfileArrow;
}

}  // namespace

// Offline is tested first, so a player with an old time of 40 ms still reads as offline. A missing
// or negative time counts as unknown and shows no bars.
RoomPlayersPanelView::NetworkView RoomPlayersPanelView::Network(const Shared::RoomPlayerInfo& player) {
    if (!player.IsOnline) {
        return {std::string(OfflineText), UnknownColor(), 0};
    }
    if (!player.ResponseMilliseconds || *player.ResponseMilliseconds < 0) {
        return {"响应\n—", UnknownColor(), 0};
    }
    const std::int32_t ms = *player.ResponseMilliseconds;
    const Engine::Vec4 color = ms < 120 ? FastColor() : ms < 250 ? MediumColor() : SlowColor();
    // Bars have one step more than colours: 300 ms and 600 ms are both slow, with two bars and
    // one.
    const std::int32_t bars = ms < 120 ? 4 : ms < 250 ? 3 : ms < 500 ? 2 : 1;
    return {"响应\n" + std::to_string(ms) + " ms", color, bars};
}

// The room buttons are optional but count as one set: if one is missing, none is bound or updated.
bool RoomPlayersPanelView::HasRoomButtons() const {
    return _parts.InviteFriends && _parts.CopyRoomCode && _parts.CopyRoomCodeLabel && _parts.ReturnHome;
}

void RoomPlayersPanelView::OnInitialized() {
    if (!_parts.Count || !_parts.Confirmation || !_parts.ConfirmationText || !_parts.Confirm || !_parts.ConfirmLabel ||
        !_parts.Cancel || !std::all_of(_parts.Rows.begin(), _parts.Rows.end(), Complete)) {
        throw Foundation::InvalidOperationError("Room players panel parts are missing.");
    }
    // Rows start without a player id, which makes their handlers return until Present fills them.
    _rows.clear();
    _rows.reserve(_parts.Rows.size());
    for (const RoomPlayerRowParts& parts : _parts.Rows) {
        _rows.push_back(Row{parts, std::nullopt, false, nullptr});
    }
    // Handlers capture the index and look the row up when clicked, so they act on the player shown
    // at that moment, not the one shown when they were bound.
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        // The toggle keeps showing the replica's state; the request says what the player asked for.
        BindButton(_rows[i].Parts.Selling, [this, i] {
            Row& row = _rows[i];
            if (!row.PlayerId || !row.Parts.Selling->Interactable()) return;
            const bool wanted = !row.CanSell;
            ShowToggle(row, row.CanSell, true);
            _permission.Raise(*row.PlayerId, wanted);
        });
        BindButton(_rows[i].Parts.Kick, [this, i] {
            Row& row = _rows[i];
            // A second kick is ignored while a box is open, so the text and the target keep naming
            // the same player.
            if (IsConfirmationShowing() || !row.PlayerId) return;
            _kickTarget = row.PlayerId;
            _leaving = false;
            // The name is read from the label, so a blank name appears in the question as the
            // default name shown in the row.
            ShowConfirmation("将「" + std::string(row.Parts.Name->Text()) + "」移出房间？", KickConfirmLabel);
        });
        BindButton(_rows[i].Parts.Avatar, [this, i] {
            Row& row = _rows[i];
            if (IsOpen() && row.PlayerId && row.Parts.Avatar->Interactable()) _profile.Raise(*row.PlayerId);
        });
    }
    BindButton(_parts.Cancel, [this] { CancelKick(); });
    BindButton(_parts.Confirm, [this] { OnConfirm(); });
    if (HasRoomButtons()) {
        // The room buttons do nothing while a confirmation is open, even if they are still
        // interactable.
        const auto usable = [this](Engine::Button* button) {
            return IsOpen() && !IsConfirmationShowing() && button->Interactable();
        };
        BindButton(_parts.InviteFriends, [this, usable] {
            if (usable(_parts.InviteFriends)) _inviteFriends.Raise();
        });
        BindButton(_parts.CopyRoomCode, [this, usable] {
            if (usable(_parts.CopyRoomCode)) _copyRoomCode.Raise();
        });
        BindButton(_parts.ReturnHome, [this, usable] {
            if (!usable(_parts.ReturnHome)) return;
            _kickTarget.reset();
            _leaving = true;
            _parts.Confirm->SetInteractable(true);
            ShowConfirmation(LeaveText, LeaveConfirmLabel);
        });
    }
    // The box starts hidden and the room buttons unavailable until SetRoomActions is called with
    // other values.
    SetShown(_parts.Confirmation, false);
    SetRoomActions(false, false, false, false);
}

// Target and mode are copied first because CancelKick clears both. The events are raised after it,
// so listeners find the box already closed.
void RoomPlayersPanelView::OnConfirm() {
    if (!IsOpen() || !IsConfirmationShowing()) return;
    const std::optional<std::string> target = _kickTarget;
    const bool leaving = _leaving;
    CancelKick();
    if (leaving) {
        _returnHome.Raise();
    } else if (target) {
        _kick.Raise(*target);
    }
}

void RoomPlayersPanelView::OnOpened() {
    // Clears the box before listeners hear of the opening, so the panel opens without an earlier
    // question.
    CancelKick();
    _opened.Raise();
}

void RoomPlayersPanelView::OnClosing() {
    CancelKick();
    ReleaseAvatars();
}

void RoomPlayersPanelView::OnDestroyed() {
    // The parts may be gone already: only the loaders are let go.
    for (Row& row : _rows) row.Avatar.reset();
}

void RoomPlayersPanelView::ShowConfirmation(std::string_view text, std::string_view confirmLabel) {
    _parts.ConfirmationText->SetText(text);
    _parts.ConfirmLabel->SetText(confirmLabel);
    SetShown(_parts.Confirmation, true);
}

// The object's active state is the only record of the box being open; there is no separate flag to
// keep in step.
bool RoomPlayersPanelView::IsConfirmationShowing() const {
    return _parts.Confirmation != nullptr && _parts.Confirmation->ActiveSelf();
}

// The common reset for the box, for kicking and leaving alike. It raises no event, so it can be
// called when nothing is showing.
void RoomPlayersPanelView::CancelKick() {
    SetShown(_parts.Confirmation, false);
    _kickTarget.reset();
    _leaving = false;
}

bool RoomPlayersPanelView::CancelConfirmation() {
    // Read before the reset, since CancelKick hides the box. The result tells a caller such as an
    // Escape handler whether there was a box to close.
    const bool showing = IsConfirmationShowing();
    CancelKick();
    return showing;
}

void RoomPlayersPanelView::SetRoomActions(bool available, bool canInvite, bool busy, bool localMultiplayer) {
    if (!HasRoomButtons()) return;
    SetShown(&_parts.InviteFriends->Object(), available && !localMultiplayer);
    SetShown(&_parts.CopyRoomCode->Object(), available);
    _parts.CopyRoomCodeLabel->SetText(localMultiplayer ? CopyAddressText : CopyRoomCodeText);
    SetShown(&_parts.ReturnHome->Object(), false);
    _parts.ReturnHome->SetInteractable(false);
    _parts.InviteFriends->SetInteractable(available && canInvite && !busy);
    _parts.CopyRoomCode->SetInteractable(available && !busy);
    // A busy or unavailable room also closes an open kick question, not just one about leaving.
    if (!available || busy) CancelKick();
}

// On and interactable are independent and give four track colours. The host's row is on but not
// interactable: knob on, disabled track, dimmed label.
void RoomPlayersPanelView::ShowToggle(Row& row, bool on, bool interactable) {
    row.Parts.Selling->SetInteractable(interactable);
    row.Parts.SellingTrack->SetColor(interactable ? (on ? TrackOn() : TrackOff())
                                                  : (on ? DisabledTrackOn() : DisabledTrackOff()));
    row.Parts.SellingKnob->SetAnchoredPosition(on ? KnobOn : KnobOff);
    row.Parts.SellingLabel->SetColor(interactable ? ToggleLabel() : DisabledToggleLabel());
}

// Can be called repeatedly with the current state: it overwrites what each row shows and keeps
// existing loaders. Players fill the rows in list order.
void RoomPlayersPanelView::Present(const std::vector<Shared::RoomPlayerInfo>& players, std::string_view localId,
                                   std::string_view hostId, const RoomPlayerReplica* permissions, bool ready,
                                   bool pending) {
    if (!IsInitialized()) return;
    // A capacity of zero means unset. With five rows, 4 gives 4 seats, while 0 and 8 both give 5.
    const std::size_t seats = _capacity > 0 ? std::min(_capacity, _rows.size()) : _rows.size();
    _parts.Count->SetText(std::to_string(players.size()) + " / " + std::to_string(seats));
    // The empty check matters when neither id is known yet: two empty ids would otherwise match
    // and make this device the host.
    const bool localIsHost = !localId.empty() && localId == hostId;
    const bool mayManage = localIsHost && ready && !pending;
    bool targetPresent = false;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        Row& row = _rows[i];
        const bool shown = i < players.size();
        SetShown(row.Parts.Root, shown);
        if (!shown) {
            // Without an id the row's handlers return early, so an emptied row cannot raise an
            // event for the player who left it.
            row.PlayerId.reset();
            row.CanSell = false;
            row.Avatar.reset();
            ClearPortrait(row);
            continue;
        }
        const Shared::RoomPlayerInfo& p = players[i];
        const bool isHost = p.PlayerId == hostId;
        const bool isLocal = p.PlayerId == localId;
        row.PlayerId = p.PlayerId;
        // Without a replica only the host's row is drawn as on.
        row.CanSell = permissions != nullptr ? permissions->CanManage(p.PlayerId, hostId) : isHost;
        // An empty name also counts as blank, since all_of is true for an empty range.
        const bool blank = std::all_of(p.DisplayName.begin(), p.DisplayName.end(),
                                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        row.Parts.Name->SetText(blank ? DefaultName : std::string_view(p.DisplayName));
        row.Parts.Background->SetColor(isLocal ? LocalRowColor() : OtherRowColor());
        SetShown(row.Parts.HostBadge, isHost);
        SetShown(row.Parts.HostBadgeBackground, isHost);

        const NetworkView network = Network(p);
        row.Parts.Network->SetText(network.Text);
        row.Parts.Network->SetColor(network.Color);
        row.Parts.Signal->SetColor(network.Color);
        row.Parts.Signal->SetBars(network.Bars);

        ShowToggle(row, row.CanSell, !isHost && mayManage);
        // The host keeps seeing the kick buttons while an action is pending; only their
        // interactable state follows mayManage.
        SetShown(&row.Parts.Kick->Object(), !isHost && localIsHost);
        row.Parts.Kick->SetInteractable(mayManage);

        const bool avatarUsable = !isLocal && ready && p.HasSocialProfile && !p.SocialBusy;
        row.Parts.Avatar->SetInteractable(avatarUsable);
        // The profile face stays visible while the player is busy or the client is not ready; then
        // only the arrow colour and the button change.
        const bool profile = !isLocal && p.HasSocialProfile;
        SetShown(row.Parts.ProfileBorder, profile);
        SetShown(row.Parts.ProfileFace, profile);
        SetShown(&row.Parts.ProfileArrow->Object(), profile);
        row.Parts.ProfileArrow->SetColor(avatarUsable ? ArrowColor() : DisabledArrowColor());

        // A closed panel skips this, so presenting to it starts no download.
        if (IsOpen()) ShowAvatar(row, p);
        targetPresent = targetPresent || (_kickTarget && *_kickTarget == p.PlayerId);
    }
    // The box closes when its target is in none of the drawn rows, or when this device is not the
    // host.
    if ((_kickTarget && !targetPresent) || !localIsHost) {
        CancelKick();
    }
    _parts.Confirm->SetInteractable(_leaving && HasRoomButtons() ? _parts.ReturnHome->Interactable() : mayManage);
}

void RoomPlayersPanelView::ShowAvatar(Row& row, const Shared::RoomPlayerInfo& player) {
    // The loader is made on first use and kept with the row. It is given the id and address each
    // time, as another player may have moved into the row.
    if (!row.Avatar) row.Avatar = std::make_unique<RoomPlayerAvatarImage>(_source, false);
    const auto texture = row.Avatar->Present(player.PlayerId, player.AvatarUrl);
    Engine::RawImage& portrait = *row.Parts.Portrait;
    portrait.SetTexture(texture);
    SetShown(&portrait.Object(), texture != nullptr);
    SetShown(&row.Parts.Placeholder->Object(), texture == nullptr);
    if (texture) {
        // The centred square of the picture.
        const float width = static_cast<float>(texture->Width());
        const float height = static_cast<float>(texture->Height());
        // For a picture of 100 by 80 the side is 80, so the area is 0.8 wide from 0.1 and the full
        // height from 0.
        const float side = std::min(width, height);
        portrait.SetUvRect({(1.0f - side / width) * 0.5f, (1.0f - side / height) * 0.5f, side / width,
                            side / height});
    }
}

void RoomPlayersPanelView::ClearPortrait(Row& row) {
    row.Parts.Portrait->SetTexture(nullptr);
    SetShown(&row.Parts.Portrait->Object(), false);
    SetShown(&row.Parts.Placeholder->Object(), true);
}

void RoomPlayersPanelView::ReleaseAvatars() {
    for (Row& row : _rows) {
        // The portrait drops its texture before the loader that supplied it is destroyed.
        ClearPortrait(row);
        row.Avatar.reset();
    }
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
