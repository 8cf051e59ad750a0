// The room pilot's chat keys (PELLOWICK_ROOM_PILOT_CHAT_KEYS=1): in the store the player frees the mouse, clicks
// the chat's icon and then its input, as a player does, and types "bqe b" with the window's own key events (each
// key down with its text, then up): B is construction mode's key, Q and E the hands'. What the field holds, whether
// construction mode opened and whether the chat stayed open and typing are said:
//   "room pilot: chat keys: the field holds 'bqe b'; construction mode closed; the chat open and typing; the
//    lobby's screens put away"
// Then the typing ends (Escape), the chat folds (收起) and B is pressed with nothing focused:
//   "room pilot: chat keys: with the chat folded B opens construction mode: yes|no"
// (the keys are the game's again), and construction mode is left with Escape.

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/desktop/desktop_backend.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/input_field.hpp"
#include "features/social/chat_ui/chat_panel_view.hpp"
#include "lobby/game_lobby.hpp"
#include "pilots/game_lobby_room_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Chat::Client::UI::ChatPanelView;

constexpr const char* TypedText = "bqe b";
constexpr std::int32_t ChatKeysDone = 9;

void ChatSay(const std::string& line) {
    std::printf("pellowick-game: room pilot: chat keys: %s\n", line.c_str());
    std::fflush(stdout);
}

double SecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <typename T>
T* NamedIn(Ui::UiView& view, std::string_view name) {
    for (T* part : view.Object().GetComponentsInChildren<T>(true)) {
        if (part->Object().Name() == name) return part;
    }
    return nullptr;
}

}  // namespace

bool GameLobby::ChatKeysStep(GameLobbyRoomPilot& pilot, GameRoomComposition& room) {
    if (pilot.ChatStep >= ChatKeysDone) return true;
    auto* backend = _engine != nullptr ? dynamic_cast<Engine::Desktop::DesktopBackend*>(&_engine->Backend()) : nullptr;
    auto* store = room.Store();
    auto* ui = room.Ui();
    if (!_pilotHands || backend == nullptr || store == nullptr || store->UiRoot == nullptr || ui == nullptr) {
        ChatSay("no window or store to type in");
        pilot.ChatStep = ChatKeysDone;
        return true;
    }
    auto& hands = *_pilotHands;
    ChatPanelView* chat = nullptr;
    store->UiRoot->TryGet(chat);
    const auto next = [&pilot] {
        ++pilot.ChatStep;
        pilot.ChatAt = std::chrono::steady_clock::now();
    };
    // One try a second at most; a step that gets nowhere in 30 s ends the pilot with what it saw.
    const bool tryNow = SecondsSince(pilot.ChatTried) >= 1.0 && hands.Idle();
    const auto tried = [&pilot] { pilot.ChatTried = std::chrono::steady_clock::now(); };
    if (pilot.ChatStep > 0 && SecondsSince(pilot.ChatAt) > 30.0) {
        ChatSay("stuck at step " + std::to_string(pilot.ChatStep) + (chat == nullptr ? " (no chat)" : ""));
        pilot.ChatStep = ChatKeysDone;
        return true;
    }
    auto& construction = ui->Construction();
    switch (pilot.ChatStep) {
        case 0:  // the mouse freed for the UI
            if (pilot.ChatAt == std::chrono::steady_clock::time_point{}) pilot.ChatAt = std::chrono::steady_clock::now();
            if (!backend->MouseCaptured()) {
                next();
            } else if (tryNow && hands.Tap(Engine::Key::Escape)) {
                tried();
            }
            break;
        case 1: {  // the chat's icon clicked: the panel opens
            if (chat == nullptr || !chat->IsOpen()) break;
            if (chat->IsExpanded()) {
                next();
                break;
            }
            auto* open = NamedIn<Engine::Button>(*chat, "Open");
            const auto at = open != nullptr ? hands.ScreenPointOf(*open, nullptr) : std::nullopt;
            if (tryNow && at && hands.Click(*at)) {
                ChatSay("clicked the chat's icon");
                tried();
            }
            break;
        }
        case 2: {  // a click into its input: the cursor there, the panel still open
            if (chat == nullptr) break;
            if (chat->IsTyping()) {
                ChatSay("clicked into the chat's input");
                next();
                break;
            }
            auto* field = NamedIn<Engine::InputField>(*chat, "Input");
            const auto at = field != nullptr ? hands.ScreenPointOf(*field, nullptr) : std::nullopt;
            if (tryNow && at && hands.Click(*at)) tried();
            break;
        }
        case 3:  // the letters typed, key by key
            if (hands.TypeKeys(TypedText)) {
                ChatSay(std::string("typing '") + TypedText + "'");
                next();
            }
            break;
        case 4:  // said once every key is up and a moment has passed
            if (!hands.Idle() || SecondsSince(pilot.ChatAt) < 1.0 || chat == nullptr) break;
            ChatSay("the field holds '" + chat->Draft() + "'; construction mode " +
                    (construction.IsActive() ? "open" : "closed") + "; the chat " +
                    (chat->IsOpen() && chat->IsExpanded() ? "open" : "folded") + " and " +
                    (chat->IsTyping() ? "typing" : "not typing") + "; the lobby's screens " +
                    (_screens != nullptr && _screens->IsOpen() ? "shown" : "put away"));
            next();
            break;
        case 5:  // Escape ends the typing
            if (chat == nullptr || !chat->IsTyping()) {
                next();
            } else if (tryNow && hands.Tap(Engine::Key::Escape)) {
                tried();
            }
            break;
        case 6: {  // 收起 folds the chat
            if (chat == nullptr || !chat->IsExpanded()) {
                next();
                break;
            }
            auto* fold = NamedIn<Engine::Button>(*chat, "Collapse");
            const auto at = fold != nullptr ? hands.ScreenPointOf(*fold, nullptr) : std::nullopt;
            if (tryNow && at && hands.Click(*at)) tried();
            break;
        }
        case 7:  // B, with nothing focused, is construction mode's again
            if (construction.IsActive()) {
                ChatSay("with the chat folded B opens construction mode: yes");
                next();
            } else if (SecondsSince(pilot.ChatAt) > 10.0) {
                ChatSay("with the chat folded B opens construction mode: no");
                pilot.ChatStep = ChatKeysDone;
            } else if (tryNow && hands.Tap(Engine::Key::B)) {
                tried();
            }
            break;
        case 8:  // Escape leaves it
            if (!construction.IsActive()) {
                next();
            } else if (tryNow && hands.Tap(Engine::Key::Escape)) {
                tried();
            }
            break;
        default:
            break;
    }
    return pilot.ChatStep >= ChatKeysDone;
}

}  // namespace Quorvane::Pellowick::Apps::Game
