// The two windows' social plans in a room's store, played with the window's own keys and clicks. The striker (the
// room's host) takes the broom off its hook with E, walks up to the other player's figure, aims at it and swings
// with E until its own scene shows the figure knocked down (its head near the floor); it then waits for the other
// player's chat line (and for PELLOWICK_ROOM_PILOT_KICK_WHEN's file, where one is named) and says how many chat
// sends of that player reached its judgement, opens the room players panel from its launcher and, once the other
// player's row shows its avatar picture from the platform's image host, kicks the player from that row (移出房间,
// then the confirmation's button) until the roster no longer lists it. The struck player (a guest) waits until its
// own window presents its knock-down (its input blocked) and it stands again, then opens the chat with Enter,
// types a line and sends it with Enter; once its own history shows the line it types a second one and presses
// Enter again within 1.5 s of the first send: the client's own pause text must show on its screen while the line
// stays in the input unsent. Escape stops the typing and a second Escape folds the chat up.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/raw_image.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/social/chat_ui/chat_panel_view.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "pilots/game_input_pilot.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Chat::Client::UI::ChatPanelView;
using Features::Interaction::InteractionTarget;
using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;

constexpr const char* BroomContent = "tool.broom";
constexpr const char* FirstLine = "你好，房主";
constexpr const char* SecondLine = "再来一句";
constexpr const char* PauseText = "发送太快，请稍后再试";
// The client's own pause between two sends; the second Enter comes well inside it.
constexpr double SendPauseSeconds = 1.5;
// How near the striker comes to the figure before it aims (the swing's reach is 2.2 m), and where it aims.
constexpr float SwingMetres = 1.3F;
constexpr float FigureChest = 1.1F;
// A figure whose head came this much lower than it stood lies on the floor.
constexpr float FallenHeadMetres = 0.6F;
// The striker's wait after the other player's first line, for any further send to reach it.
constexpr double ChatQuietSeconds = 4.0;

const InteractionTarget* TargetOf(const Engine::SceneObject* object) {
    return object != nullptr ? object->GetComponent<InteractionTarget>() : nullptr;
}

// The other player's figure in the local scene, else null.
const Features::Player::Client::RemotePlayerPresenter* OtherFigure(const GamePilotStore& store,
                                                                   const std::string& id) {
    const auto* players = store.Players();
    if (players == nullptr) return nullptr;
    const auto& root = players->Root();
    for (const auto* body :
         root.Object().GetComponentsInChildren<Features::Player::Client::RemotePlayerPresenter>(false)) {
        if (!body->PlayerId().empty() && body->PlayerId() != root.LocalPlayerId() &&
            (id.empty() || body->PlayerId() == id)) {
            return body;
        }
    }
    return nullptr;
}

// Where a figure's head is (its animator's head bone), else its root raised to a standing head.
Vec3 HeadOf(const Engine::SceneObject& figure) {
    if (const auto* animator = figure.GetComponentInChildren<Engine::Animation::Animator>(true)) {
        if (const auto* head = animator->GetBoneTransform(Engine::Animation::HumanBone::Head)) {
            return head->Position();
        }
    }
    return figure.GetTransform().Position() + Vec3(0.0F, 1.6F, 0.0F);
}

std::string Metres(float value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

RoomPlayersPanelView* OpenRoster(const Session::StoreScene::StoreScene& scene) {
    RoomPlayersPanelView* panel = nullptr;
    return scene.UiRoot != nullptr && scene.UiRoot->TryGet(panel) && panel->IsOpen() ? panel : nullptr;
}

const Features::RoomPlayers::Client::UI::RoomPlayerRowParts* RosterRow(const RoomPlayersPanelView& panel,
                                                                       const std::string& playerId) {
    const auto& rows = panel.Parts().Rows;
    for (std::size_t i = 0; i < rows.size() && i < panel.RowCount(); ++i) {
        if (panel.RowPlayer(i) == playerId) return &rows[i];
    }
    return nullptr;
}

ChatPanelView* ChatOf(const Session::StoreScene::StoreScene& scene) {
    ChatPanelView* panel = nullptr;
    return scene.UiRoot != nullptr && scene.UiRoot->TryGet(panel) ? panel : nullptr;
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::FightHostSteps() {
    return {{"in-the-room", 120.0, [this] { return InTheRoom(); }},
            {"find-the-other", 60.0, [this] { return FindTheOther(); }},
            {"take-the-broom", 60.0, [this] { return TakeTheBroom(); }},
            {"knock-the-other-down", 90.0, [this] { return KnockTheOtherDown(); }},
            {"hear-the-chat", 120.0, [this] { return HearTheChat(); }},
            {"open-the-roster", 30.0, [this] { return OpenTheRoster(); }},
            {"kick-the-other", 60.0, [this] { return KickTheOther(); }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::FightGuestSteps() {
    return {{"in-the-room", 120.0, [this] { return InTheRoom(); }},
            {"knocked-down", 240.0, [this] { return LieKnockedDown(); }},
            {"stand-up", 60.0, [this] { return StandUpAgain(); }},
            {"chat-once", 30.0, [this] { return ChatOnce(); }},
            {"chat-again", 20.0, [this] { return ChatAgainTooSoon(); }},
            {"fold-the-chat", 20.0, [this] { return FoldTheChat(); }}};
}

GameInputPilot::Status GameInputPilot::FindTheOther() {
    const auto* other = OtherFigure(_store, {});
    const auto& combat = _store.Device()->Store()->Combat();
    if (other == nullptr || !combat.HasAttackTarget("p:" + other->PlayerId())) return Status::Running;
    _socialTarget = other->PlayerId();
    Say("the other player " + _socialTarget + " stands in the store with a swing target");
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::TakeTheBroom() {
    const auto carry = _store.Device()->Inventory()->Replica()->GetCarry(_store.PlayerId());
    if (carry.HeldContentId == BroomContent) {
        Say("holds the broom " + carry.HeldEntityId);
        return Status::Done;
    }
    auto* interaction = _store.Interaction();
    Engine::SceneObject* broom = nullptr;
    for (const auto& tool : _store.Device()->Inventory()->Replica()->Capture().WorldCarryables) {
        if (tool.ContentId == BroomContent && tool.HeldByPlayerId.empty()) {
            broom = interaction->FindTarget(tool.EntityId);
        }
    }
    if (broom == nullptr) return Status::Running;
    const Vec3 at = broom->GetTransform().Position();
    if (!_stand) _stand = StandBy(at, 1.1F);
    if (Reach(*_stand, at, TargetOf(broom)) && Every("press", 1.0)) _input.Tap(Engine::Key::E);
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::KnockTheOtherDown() {
    const auto* other = OtherFigure(_store, _socialTarget);
    if (other == nullptr) {
        Say(_socialTarget + " left the store");
        return Status::Failed;
    }
    const auto key = "p:" + _socialTarget;
    const auto& combat = _store.Device()->Store()->Combat();
    if (const auto* knockdown = combat.KnockdownOf(key); knockdown != nullptr && knockdown->Active()) {
        _input.Hold(Engine::Key::W, false);
        // The fall takes a moment: the pose is read once the head is down.
        const float head = HeadOf(other->Object()).y - other->GetTransform().Position().y;
        if (head > _standingHead - FallenHeadMetres) return Status::Running;
        if (_phase < 3) {
            _phase = 3;
            Shoot("other-knocked-down");
            Say("sees " + _socialTarget + " knocked down: its figure lies with its head " + Metres(head) +
                " m above its feet (" + Metres(_standingHead) + " m standing)");
        }
        return _pendingShots.empty() ? Status::Done : Status::Running;
    }
    const Vec3 at = other->GetTransform().Position();
    const Vec3 from = PlayerPosition();
    if (glm::length(Vec3(at.x - from.x, 0.0F, at.z - from.z)) > SwingMetres + 0.4F) {
        _phase = 0;
        WalkTo(StandBy(at, SwingMetres));
        return Status::Running;
    }
    _input.Hold(Engine::Key::W, false);
    _standingHead = HeadOf(other->Object()).y - at.y;
    const InteractionTarget* target = nullptr;
    for (const auto* found : other->Object().GetComponentsInChildren<InteractionTarget>(false)) {
        if (found->Object().Name() == "BroomInteraction") target = found;
    }
    if (AimAt(at + Vec3(0.0F, FigureChest, 0.0F), 2.0F) && target != nullptr &&
        _store.Interaction()->Aimed() == target && combat.CanAttack(false, _socialTarget) && Every("swing", 1.0)) {
        Say("swings at " + _socialTarget + " with E");
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::HearTheChat() {
    auto& social = _store.Device()->Store()->Social();
    std::int32_t lines = 0;
    for (const auto& line : social.Chat()->Capture()) lines += line.PlayerId == _socialTarget ? 1 : 0;
    if (lines == 0) return Status::Running;
    const double since = _timers.try_emplace("heard", Now()).first->second;
    if (Now() - since < ChatQuietSeconds) return Status::Running;
    // A test's word that the other window has done its chatting (PELLOWICK_ROOM_PILOT_KICK_WHEN=FILE).
    if (const char* when = std::getenv("PELLOWICK_ROOM_PILOT_KICK_WHEN"); when != nullptr && *when != '\0') {
        std::error_code error;
        if (!std::filesystem::exists(when, error)) return Status::Running;
    }
    const auto* judge = social.ChatHost();
    const auto sends = judge != nullptr ? judge->SendsFrom(_socialTarget) : -1;
    Say("the chat holds " + std::to_string(lines) + " line(s) of " + _socialTarget + "; " + std::to_string(sends) +
        " chat send(s) of it reached the host");
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::KickTheOther() {
    auto* panel = OpenRoster(_store.Scene());
    if (panel == nullptr) return Status::Running;
    const auto* row = RosterRow(*panel, _socialTarget);
    if (row == nullptr) {
        if (!_kickAsked) return Status::Running;  // not listed yet: the roster fills in
        std::string listed;
        for (std::size_t i = 0; i < panel->RowCount(); ++i) {
            if (const auto& id = panel->RowPlayer(i)) listed += (listed.empty() ? "" : ",") + *id;
        }
        Shoot("other-kicked");
        Say("kicked " + _socialTarget + ": the roster lists " + listed);
        return Status::Done;
    }
    if (_phase == 0) {
        // The row's picture first: the other player's avatar downloaded from the platform's image host, the
        // placeholder until it came.
        const auto& texture = row->Portrait->Texture();
        if (texture == nullptr || !row->Portrait->Object().ActiveInHierarchy()) return Status::Running;
        Shoot("roster-avatars");
        Say("the roster's row of " + _socialTarget + " shows its avatar picture " + std::to_string(texture->Width()) +
            "x" + std::to_string(texture->Height()) + " (the placeholder " +
            (row->Placeholder->Object().ActiveInHierarchy() ? "still shown" : "hidden") + ")");
        _phase = 1;
    }
    if (panel->IsConfirmationShowing()) {
        if (!_kickAsked) Say("the kick asks: " + panel->Parts().ConfirmationText->Text());
        _kickAsked = true;  // the kick was asked for: the row going means it was carried out
        ClickWhenFree(panel->Parts().Confirm);
    } else if (row->Kick->Interactable()) {
        ClickWhenFree(row->Kick);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::LieKnockedDown() {
    const auto& combat = _store.Device()->Store()->Combat();
    if (!combat.PresentingLocalKnockdown() || !_store.Players()->Root().IsKnockedDown()) return Status::Running;
    if (_phase == 0) {
        _phase = 1;
        Shoot("knocked-down");
        Say("its own window presents its knock-down: input blocked, the held item hidden");
    }
    return _pendingShots.empty() ? Status::Done : Status::Running;
}

GameInputPilot::Status GameInputPilot::StandUpAgain() {
    const auto& combat = _store.Device()->Store()->Combat();
    if (combat.PresentingLocalKnockdown() || _store.Players()->Root().IsKnockedDown()) return Status::Running;
    Say("stands again with its input back");
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::ChatOnce() {
    auto* chat = ChatOf(_store.Scene());
    if (chat == nullptr) return Status::Running;
    const auto local = _store.PlayerId();
    for (const auto& line : chat->Messages()) {
        if (line.PlayerId == local && line.Text == FirstLine && _phase >= 2) {
            Say("its line is in its chat history: \"" + line.Text + "\"");
            return Status::Done;
        }
    }
    if (_phase == 0) {
        // Enter opens the chat and puts the cursor in its input.
        if (chat->IsTyping()) {
            _input.Type(FirstLine);
            _phase = 1;
        } else if (Every("enter", 1.0)) {
            _input.Tap(Engine::Key::Enter);
        }
    } else if (_phase == 1 && chat->Draft() == FirstLine && _input.Idle()) {
        if (_input.Tap(Engine::Key::Enter)) {
            _chatSentAt = Now();
            _phase = 2;
            Say("typed \"" + std::string(FirstLine) + "\" and pressed Enter");
        }
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::ChatAgainTooSoon() {
    auto* chat = ChatOf(_store.Scene());
    if (chat == nullptr) return Status::Failed;
    if (_phase == 0) {
        if (chat->IsPending()) return Status::Running;  // the first line's answer first: the input is read-only
        if (!chat->IsTyping()) {
            if (Every("enter", 0.3)) _input.Tap(Engine::Key::Enter);  // the cursor back in the input
            return Status::Running;
        }
        _input.Type(SecondLine);
        _phase = 1;
        return Status::Running;
    }
    if (_phase == 1) {
        if (chat->Draft() != SecondLine || !_input.Idle() || !_input.Tap(Engine::Key::Enter)) return Status::Running;
        const double after = Now() - _chatSentAt;
        if (after >= SendPauseSeconds) {
            Say("the second Enter came " + Metres(static_cast<float>(after)) +
                " s after the first: too late to test the pause");
            return Status::Failed;
        }
        Say("typed \"" + std::string(SecondLine) + "\" and pressed Enter " + Metres(static_cast<float>(after)) +
            " s after the first send");
        _phase = 2;
        return Status::Running;
    }
    // The tip rows on screen.
    Ui::UiTipQueueView* tips = nullptr;
    if (_store.Scene().UiRoot == nullptr || !_store.Scene().UiRoot->TryGet(tips)) return Status::Running;
    for (const auto& text : tips->VisibleTexts()) {
        if (text.find(PauseText) == std::string::npos) continue;
        if (_phase == 2) {
            _phase = 3;
            Shoot("chat-paused");
        }
        if (!_pendingShots.empty()) return Status::Running;
        const bool kept = chat->Draft() == SecondLine && !chat->IsPending();
        Say("the screen shows \"" + std::string(PauseText) + "\"; the second line " +
            (kept ? "stays in the input, not sent" : "left the input"));
        return kept ? Status::Done : Status::Failed;
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::FoldTheChat() {
    auto* chat = ChatOf(_store.Scene());
    if (chat == nullptr) return Status::Failed;
    if (!chat->IsExpanded()) {
        Say("Escape stopped the typing and folded the chat up");
        return Status::Done;
    }
    if (Every("escape", 0.5)) _input.Tap(Engine::Key::Escape);
    return Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
