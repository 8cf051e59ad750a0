// The room social plan: in the lobby's room store the player frees the mouse, clicks the room players launcher,
// finds the other player's row with its profile button, clicks it until the platform's card is drawn, closes the
// card with its 关闭 (the row's button is free again once the close reached the room), and clicks 邀请好友, then says
// the tip the window shows for it. Every click is aimed at the button's rectangle on the screen.

#include <algorithm>
#include <string>
#include <vector>

#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "pilots/game_input_pilot.hpp"
#include "pilots/game_pilot_buttons.hpp"
#include "room/game_room_composition.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::RoomPlayers::Client::UI::RoomPlayersLauncherView;
using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;

RoomPlayersPanelView* OpenPanel(const Session::StoreScene::StoreScene& scene) {
    RoomPlayersPanelView* panel = nullptr;
    return scene.UiRoot != nullptr && scene.UiRoot->TryGet(panel) && panel->IsOpen() ? panel : nullptr;
}

// The row of `playerId` in the open panel, else null.
const Features::RoomPlayers::Client::UI::RoomPlayerRowParts* RowOf(const RoomPlayersPanelView& panel,
                                                                   const std::string& playerId) {
    const auto& rows = panel.Parts().Rows;
    for (std::size_t i = 0; i < rows.size() && i < panel.RowCount(); ++i) {
        if (panel.RowPlayer(i) == playerId) return &rows[i];
    }
    return nullptr;
}

// The tips drawn now: every UI root's queue that shows on the screen.
std::vector<std::string> ShownTips(Engine::EngineInstance& engine) {
    std::vector<std::string> shown;
    for (auto* queue : engine.FindComponents<Ui::UiTipQueueView>()) {
        if (!queue->IsOpen() || !queue->Object().ActiveInHierarchy()) continue;
        for (auto& text : queue->VisibleTexts()) shown.push_back(std::move(text));
    }
    return shown;
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::RoomSocialSteps() {
    // The window need not have the focus: nothing here needs the mouse captured.
    return {{"in-the-room", 90.0,
             [this] {
                 const auto* device = _store.Device();
                 const bool ready = _store.Players() != nullptr && _store.Players()->LocalPlayer() != nullptr &&
                                    _store.Pointer() != nullptr && device != nullptr && device->Store() != nullptr &&
                                    device->Store()->Client()->IsReady() && _store.Scene().UiRoot != nullptr;
                 return ready ? Status::Done : Status::Running;
             }},
            {"open-the-roster", 30.0, [this] { return OpenTheRoster(); }},
            {"see-the-other", 30.0, [this] { return SeeTheOther(); }},
            {"open-the-card", 30.0, [this] { return OpenTheCard(); }},
            {"close-the-card", 30.0, [this] { return CloseTheCard(); }},
            {"invite-friends", 20.0, [this] { return InviteFriends(); }},
            {"hear-the-invite", 20.0, [this] { return HearTheInvite(); }},
            {"say-the-social", 10.0, [this] {
                 Say("finished: room social: " + _social);
                 return Status::Done;
             }}};
}

GameInputPilot::Status GameInputPilot::OpenTheRoster() {
    if (_store.Room() == nullptr) {
        Say("the room social plan needs the lobby's room");
        return Status::Failed;
    }
    auto& scene = _store.Scene();
    if (OpenPanel(scene) != nullptr) {
        Say("the room players panel is open");
        return Status::Done;
    }
    RoomPlayersLauncherView* launcher = nullptr;
    if (scene.UiRoot != nullptr && scene.UiRoot->TryGet(launcher) && launcher->IsOpen()) {
        ClickWhenFree(NamedButton(*launcher, "Open"));
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::SeeTheOther() {
    auto* panel = OpenPanel(_store.Scene());
    if (panel == nullptr) return Status::Running;
    std::string listed;
    std::string other;
    const auto local = _store.PlayerId();
    for (std::size_t i = 0; i < panel->RowCount(); ++i) {
        const auto& id = panel->RowPlayer(i);
        if (!id) continue;
        listed += (listed.empty() ? "" : ",") + *id;
        const auto* row = RowOf(*panel, *id);
        if (*id != local && row != nullptr && row->Avatar->Interactable()) other = *id;
    }
    if (other.empty()) return Status::Running;
    _socialTarget = other;
    _social = "the roster lists " + listed;
    Say("the roster lists " + listed + "; " + other + " has a profile button");
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::OpenTheCard() {
    if (const auto* card = _store.Room()->RoomSocial().DrawnCard()) {
        const auto shown = card->Parts().Name->Text() + " (" + card->Parts().Presence->Text() + ")";
        _social += "; the card of " + _socialTarget + " shows " + shown;
        Say("the profile card of " + _socialTarget + " is on screen: " + shown);
        Shoot("profile-card");
        return Status::Done;
    }
    auto* panel = OpenPanel(_store.Scene());
    const auto* row = panel != nullptr ? RowOf(*panel, _socialTarget) : nullptr;
    if (row == nullptr) {
        Say(_socialTarget + " is no longer in the room players panel");
        return Status::Failed;
    }
    ClickWhenFree(row->Avatar);
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::CloseTheCard() {
    if (const auto* card = _store.Room()->RoomSocial().DrawnCard()) {
        ClickWhenFree(card->Parts().Close);
        return Status::Running;
    }
    // The close reaches the room's binding through the platform: the row's button is free again.
    auto* panel = OpenPanel(_store.Scene());
    const auto* row = panel != nullptr ? RowOf(*panel, _socialTarget) : nullptr;
    if (row == nullptr || !row->Avatar->Interactable()) return Status::Running;
    _social += "; the card closed";
    Say("closed the profile card; the profile button is free again");
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::InviteFriends() {
    auto* panel = OpenPanel(_store.Scene());
    auto* invite = panel != nullptr ? panel->Parts().InviteFriends : nullptr;
    if (invite == nullptr || !invite->Interactable()) return Status::Running;
    if (_invited && _input.Idle()) {
        _social += "; pressed 邀请好友";
        Say("pressed 邀请好友");
        _invitedAt = Now();
        return Status::Done;
    }
    if (_store.Pointer()->Captured()) {
        if (Every("free", 1.0)) _input.Tap(Engine::Key::Escape);
        return Status::Running;
    }
    if (!_invited) {
        // The answer may come with the click's own frame: the tips shown before it are not the answer.
        _tipsAtInvite = ShownTips(_engine);
        if (const auto at = _input.ScreenPointOf(*invite, nullptr)) _invited = _input.Click(*at);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::HearTheInvite() {
    // A refused invitation is answered with a tip once the platform has read the player's friends; one that went
    // out shows none.
    constexpr double QuietSeconds = 8.0;
    std::string answer;
    for (const auto& tip : ShownTips(_engine)) {
        if (std::find(_tipsAtInvite.begin(), _tipsAtInvite.end(), tip) != _tipsAtInvite.end()) continue;
        answer += (answer.empty() ? "" : " | ") + tip;
    }
    if (!answer.empty()) {
        _social += "; 邀请好友 answered: " + answer;
        Say("邀请好友 answered: " + answer);
        return Status::Done;
    }
    if (Now() - _invitedAt < QuietSeconds) return Status::Running;
    _social += "; 邀请好友 answered with no tip";
    Say("邀请好友 answered with no tip");
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
