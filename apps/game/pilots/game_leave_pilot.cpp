/*
 * Leaves the store through the settings panel by running a state machine once per rendered frame.
 * Frame reads which question the panel has pending, and either moves on with Next because the last
 * press took effect, or repeats the press. Next also resets the press clock and the phase's start
 * time, on which the repeat intervals and time limits rest. Once the departure has begun, Answer
 * handles its questions. A phase that takes too long ends in GaveUp, which nothing leaves.
 */
#include "pilots/game_leave_pilot.hpp"

#include <cstdio>

#include "app/lobby_view/lobby_transition_view.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/settings/gift_list.hpp"
#include "presentation/settings/settings_panel_view.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GameLeavePilot::GameLeavePilot(Engine::EngineInstance& engine, SDL_Window* window, GamePilotStore store,
                               GameSettings& settings, double afterSeconds, std::function<bool()> ready)
    : _engine(engine), _ready(std::move(ready)), _store(store), _settings(settings), _input(engine, window) {
    // The subscription comes last, so the start time and all members are set before Frame can run.
    // The callback holds this, which is why the object must not be copied.
    _startAt = Now() + afterSeconds;
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { Frame(); });
}

double GameLeavePilot::Now() const { return _engine.Time().RealtimeSinceStartup(); }

bool GameLeavePilot::Every(double seconds) {
    const double now = Now();
    if (_lastPress >= 0.0 && now - _lastPress < seconds) {
        return false;
    }
    _lastPress = now;
    return true;
}

// Phases change only through here, so none inherits the press time or the sent Escape of the one
// before. The text is printed with an explicit length because a string_view need not end in a null
// character.
void GameLeavePilot::Next(Phase phase, std::string_view said) {
    std::printf("pellowick-game: leave pilot: %.*s\n", static_cast<int>(said.size()), said.data());
    std::fflush(stdout);
    _phase = phase;
    _phaseStartedAt = Now();
    _lastPress = -1.0;
    _escapeSent = false;
}

// A closed panel and an unknown name both give null, which Press ignores. A button that never
// shows thus ends in the phase's time limit rather than a crash.
const Engine::Selectable* GameLeavePilot::PanelButton(std::string_view name) const {
    auto* panel = _settings.Presenter().Panel();
    if (panel == nullptr || !panel->IsOpen()) {
        return nullptr;
    }
    for (auto* button : panel->Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == name) {
            return button;
        }
    }
    return nullptr;
}

void GameLeavePilot::Press(const Engine::Selectable* button) {
    if (button == nullptr) {
        return;
    }
    // A captured mouse cannot click, so this turn goes to Escape. Both share one clock: after
    // Escape at 10.0, the click comes at 11.5 at the earliest.
    if (_store.Pointer() != nullptr && _store.Pointer()->Captured()) {
        if (Every(1.0)) {
            _input.Tap(Engine::Key::Escape);
        }
        return;
    }
    if (Every(1.5)) {
        // If the button has no point on the screen, the turn is spent all the same and the next
        // try comes 1.5 seconds later.
        if (const auto at = _input.ScreenPointOf(*button, nullptr)) {
            _input.Click(*at);
        }
    }
}

std::string GameLeavePilot::GiftTabSeen() const {
    // What the 礼物 tab showed: its tab button, the gift rows and those that could be claimed, the store's word.
    std::string seen = std::string("tab ") + (PanelButton("Tab 3") != nullptr ? "shown" : "missing");
    std::int32_t rows = 0;
    std::int32_t claimable = 0;
    if (auto* panel = _settings.Presenter().Panel(); panel != nullptr && panel->IsOpen()) {
        for (auto* row : panel->Object().GetComponentsInChildren<Settings::GiftRewardRowView>(false)) {
            ++rows;
            if (auto* claim = row->ClaimButton(); claim != nullptr && claim->CanBeUsed()) ++claimable;
        }
    }
    // Reads like "tab shown, rows 3, claimable 0". The store's part is added only when there is a
    // store.
    seen += ", rows " + std::to_string(rows) + ", claimable " + std::to_string(claimable);
    auto* store = _store.Device() != nullptr ? _store.Device()->Store() : nullptr;
    if (store != nullptr) {
        seen += std::string(", the store ") + (store->Gifts().CanClaim() ? "can" : "cannot") + " claim: " +
                store->Gifts().Status();
    }
    return seen;
}

void GameLeavePilot::Answer() {
    const auto* departure = _store.Departure();
    App::LobbyView::LobbyTransitionView* view = nullptr;
    // The order matters: Present is asked before the scene is used, and TryGet fills view before
    // IsOpen is called on it.
    if (departure == nullptr || departure->Result().State != SessionDepartureState::WaitingForChoice ||
        !_store.Present() || !_store.Scene().UiRoot->TryGet(view) || !view->IsOpen()) {
        return;
    }
    const auto* secondary = view->Parts().Secondary;
    if (secondary == nullptr || !secondary->Object().ActiveInHierarchy()) {
        return;  // a notice or the recovery screen: not the pilot's to answer
    }
    // The generation tells the pilot's own departure from later ones. If its confirm began
    // generation 4, a question in 4 gets the secondary button and one in 5 the primary.
    const bool stay = departure->Generation() == _leftGeneration;
    // Answer runs on every frame in Done, so the line is printed once per generation while the
    // press may repeat.
    if (_answeredGeneration != departure->Generation()) {
        _answeredGeneration = departure->Generation();
        std::printf("pellowick-game: leave pilot: the departure asks; pressing %s\n", stay ? "留在房间" : "重试");
        std::fflush(stdout);
    }
    Press(stay ? secondary : view->Parts().Primary);
}

void GameLeavePilot::Frame() {
    using Pending = Settings::SettingsPanelView::PendingAction;
    const auto* panel = _settings.Presenter().Panel();
    const bool open = panel != nullptr && panel->IsOpen();
    // A closed panel also reads as None, so TakeBack has to look at open as well to tell the two
    // apart.
    const Pending pending = open ? panel->Pending() : Pending::None;
    switch (_phase) {
        case Phase::Waiting:
            // An empty _ready counts as yes. A departure already under way or a requested close
            // keeps the pilot waiting, so it does not press into a store that is leaving.
            if (Now() >= _startAt && (!_ready || _ready()) && _store.Departure() == nullptr &&
                !_engine.App().IsCloseRequested()) {
                Next(Phase::OpenPanel, "opening the settings panel from 设置");
            }
            break;
        case Phase::OpenPanel:
            if (open) {
                if (_claimGift) {
                    Next(Phase::GiftTab, "the settings panel is open; pressing 礼物");
                } else {
                    Next(Phase::Ask, "the settings panel is open; pressing 返回大厅");
                }
            } else if (auto* launcher = _settings.Presenter().Launcher()) {
                Press(launcher->Object().GetComponentInChildren<Engine::Button>(true));
            }
            break;
        case Phase::GiftTab:
            // Cleared and searched again on each frame of this phase, so a row seen earlier is not
            // used after the list has changed.
            _claimButton = nullptr;
            if (open) {
                auto& object = _settings.Presenter().Panel()->Object();
                for (auto* row : object.GetComponentsInChildren<Settings::GiftRewardRowView>(false)) {
                    auto* claim = row->ClaimButton();
                    if (claim != nullptr && claim->Object().ActiveInHierarchy() && claim->CanBeUsed()) {
                        _claimButton = claim;
                        break;
                    }
                }
            }
            if (_claimButton != nullptr) {
                auto* store = _store.Device() != nullptr ? _store.Device()->Store() : nullptr;
                if (store != nullptr) {
                    // Subscribed before the claim is pressed, so a quick answer is not missed. The
                    // tip is copied into a string because a string_view does not own its text.
                    _succeeded = store->Gifts().SucceededTip().Subscribe(
                        [this](std::string_view tip) { _paid = std::string(tip); });
                }
                Next(Phase::Claim, "the gift tab lists a gift to claim; pressing 领取");
            } else {
                Press(PanelButton("Tab 3"));
            }
            break;
        case Phase::Claim:
            if (pending == Pending::Gift) {
                Next(Phase::ClaimConfirm, "asked to claim the gift; pressing 领取 to confirm");
            } else {
                Press(_claimButton);
            }
            break;
        case Phase::ClaimConfirm:
            if (pending == Pending::None) {
                Next(Phase::Claimed, "confirmed the claim; waiting for the store's word");
            } else {
                Press(PanelButton("Confirm"));
            }
            break;
        case Phase::Claimed:
            if (!_paid.empty()) {
                // Drops the subscription once the tip is in, so later tips no longer overwrite
                // _paid.
                _succeeded = {};
                Next(Phase::Ask, "the store said: " + _paid + "; pressing 返回大厅");
            } else if (Now() - _phaseStartedAt > PaidSeconds) {
                Next(Phase::GaveUp, "the claimed gift was not paid in time; giving up");
            }
            break;
        case Phase::Ask:
        case Phase::AskAgain:
            if (pending == Pending::ReturnHome) {
                // Both rounds share this code. The first question leads to Escape, the second to
                // the confirm button.
                const bool first = _phase == Phase::Ask;
                Next(first ? Phase::TakeBack : Phase::Confirm,
                     first ? "asked 返回大厅？; pressing Escape" : "asked 返回大厅？ again; pressing 返回大厅 to confirm");
            } else {
                Press(PanelButton("ReturnHome"));
            }
            break;
        case Phase::TakeBack:
            if (!_escapeSent) {
                // The result of Tap is stored, so a refused tap is tried again on the next frame.
                // Once one is accepted no second Escape follows, as that could close the panel
                // itself.
                _escapeSent = _input.Tap(Engine::Key::Escape);
            } else if (pending == Pending::None && _input.Idle()) {
                if (open) {
                    Next(Phase::AskAgain, "Escape took the question back; the panel stays open");
                } else {
                    Next(Phase::GaveUp, "Escape closed the panel with the question pending");
                }
            }
            break;
        case Phase::Confirm:
            if (_store.Departure() != nullptr) {
                // Recorded as soon as the departure exists, since Answer compares against it from
                // the next frame on.
                _leftGeneration = _store.Departure()->Generation();
                Next(Phase::Done, "confirmed 返回大厅: the store leaves");
            } else {
                Press(PanelButton("Confirm"));
            }
            break;
        case Phase::Done:
            Answer();
            break;
        case Phase::GaveUp:
            break;
    }
    // Comes before the general limit so that the richer line is printed. Next has then already
    // moved to GaveUp, and the check below no longer applies.
    if (_phase == Phase::GiftTab && Now() - _phaseStartedAt > PressSeconds) {
        Next(Phase::GaveUp, "no gift to claim on the 礼物 tab (" + GiftTabSeen() + "); giving up");
    }
    // Waiting has its own start time and Claimed its longer limit, while Done and GaveUp are end
    // states. Any other phase entered at 40.0 gives up once 60.0 has passed.
    if (_phase != Phase::Waiting && _phase != Phase::Done && _phase != Phase::GaveUp && _phase != Phase::Claimed &&
        Now() - _phaseStartedAt > PressSeconds) {
        Next(Phase::GaveUp, "a press did not come about in time; giving up");
    }
    // Runs at the end of every frame in every phase, GaveUp included, after the phase has asked
    // for its input.
    _input.Flush();
}

}  // namespace Quorvane::Pellowick::Apps::Game
