// Every device's side of the begging stalls: requests, tips, the stall views and the local seat.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "content/text_moderation/local_text_moderation.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/physics/character_controller.hpp"
#include "features/customers/scene/customer_bubble_presenter.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"
#include "features/events/shared/begging_signs.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Begging::Shared::BeggingRequest;
using Features::Begging::Shared::BeggingWire;
using Features::Customers::Client::IsRenderingForcedOff;
using Features::Customers::Client::SetRenderingForcedOff;
using Pellowick::Client::Commands::ClientCommandCompletion;

namespace {

// Turns cents into yuan with two decimals, so 1250 gives "12.50". Even the widest 64-bit amount
// needs fewer than the 32 bytes of the buffer.
std::string Yuan(std::int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(cents) / 100.0);
    return text;
}

// A stall without an operator anchor falls back to its own transform, so callers get a usable
// position without a null check.
Engine::Transform& Anchor(Features::Begging::Client::BeggingStallView& view) {
    auto* anchor = view.Parts().OperatorAnchor;
    return anchor != nullptr ? *anchor : view.GetTransform();
}

}  // namespace

// Ends an earlier binding first, so its seats and callbacks are gone before the references are
// replaced. On the first bind that call returns at once and keeps the stalls registered so far; on
// a rebind it also empties the stall map, so stalls have to be registered again.
void BeggingWiring::BindScene(StoreDaySceneContext& context) {
    UnbindBegging();
    auto scene = context.GameplayScene();
    auto* player = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _player = player != nullptr ? Engine::ObjectRef(player) : Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot>();
    if (auto* carry = scene.FindLastComponent<Features::Interaction::PlayerCarrySlot>()) {
        _carry = Engine::ObjectRef(carry);
    }
    if (auto* ui = scene.FindLastComponent<Ui::InGameUiRoot>()) {
        _uiRoot = Engine::ObjectRef(ui);
    }
    // Watching passers-by turn their heads to the stall's operator.
    auto look = [this](std::string_view id) -> std::optional<Engine::Vec3> {
        // Searches the stalls for a performance that this very actor is watching and has not
        // ignored. The first one with a live view wins; no match gives no look target.
        for (const auto& stall : _replica->Capture().Stalls) {
            const auto performance = _replica->CapturePerformance(stall.StallId, std::string(id));
            const auto found = _stalls.find(stall.StallId);
            if (performance && !performance->Ignored && performance->ActorId == id && found != _stalls.end() &&
                found->second.View.Get() != nullptr) {
                return Anchor(*found->second.View.Get()).Position();
            }
        }
        return std::nullopt;
    };
    // The street and the customers share one lookup, because it goes by actor id alone. It
    // captures this wiring, which is why UnbindBegging has to empty both slots again.
    if (auto* street = _session.Services().StreetScene) {
        street->ConversationLookTarget = look;
    }
    if (auto* customers = _session.CustomerPresentation()) {
        customers->ConversationLookTarget = look;
    }
    // With no shown owner, the first frame after binding just records a stall the player already
    // holds; no tip appears, since that needs a change from an owner to none.
    _shownOwner.clear();
    _presentation.Present(player, context.EngineInstance(), [this](float seconds) { TickBeggingPresentation(seconds); });
    _bound = true;
}

void BeggingWiring::UnbindScene() { UnbindBegging(); }

// The bound flag makes a second call harmless, so BindScene and UnbindScene can both come here
// without checking.
void BeggingWiring::UnbindBegging() {
    if (!_bound) {
        return;
    }
    _bound = false;
    if (auto* street = _session.Services().StreetScene) {
        street->ConversationLookTarget = {};
    }
    if (auto* customers = _session.CustomerPresentation()) {
        customers->ConversationLookTarget = {};
    }
    // Seats end while the player, the carry slot and the stall views are still referenced; the
    // lines below drop all of them.
    EndBeggingSeat(true);
    // Takes the first entry each time instead of iterating, because ending a seat changes the map.
    // The loop relies on each call removing its entry.
    while (!_remoteSeats.empty()) {
        EndRemoteBeggingSeat(_remoteSeats.begin()->first);
    }
    _presentation.Reset();
    // The views hold callbacks that capture this wiring, so they are unbound before the map lets
    // go of them.
    for (auto& [id, entry] : _stalls) {
        if (auto* view = entry.View.Get()) {
            view->Unbind();
        }
    }
    _stalls.clear();
    // Reactions still queued belong to the scene being left and must not appear as tips in the
    // next one.
    _replica->ClearFeedback();
    _intentCooldown = 0.0;
    _player = {};
    _carry = {};
    _uiRoot = {};
}

bool BeggingWiring::IsClownPerformer(std::string_view playerId) const {
    // An empty id is never a clown, so a free stall, whose owner is empty, shows the begging
    // variant.
    return !playerId.empty() && _session.Services().Outfit(playerId) == ClownOutfit;
}

bool BeggingWiring::ClientReady() const {
    auto* client = _session.Client();
    return client != nullptr && client->IsReady();
}

bool BeggingWiring::Available(std::string_view stallId) const {
    // Until a predicate has been set every stall counts as unavailable; calling an empty
    // std::function would throw.
    return _replicaAvailable && _replicaAvailable(stallId);
}

std::string BeggingWiring::OwnedStall(std::string_view playerId) const {
    // Free stalls have an empty owner, so without this check an unknown player would appear to own
    // the first free stall.
    if (playerId.empty()) {
        return {};
    }
    for (const auto& stall : _replica->Capture().Stalls) {
        if (stall.Owner == playerId) {
            return stall.StallId;
        }
    }
    return {};
}

bool BeggingWiring::LocalKnockedDown() const { return _session.Services().LocalDown(); }

void BeggingWiring::Tip(std::string_view text, Ui::UiTipKind kind) {
    // Recorded before the UI is looked up, so LastTip is right even when no UI root is bound.
    _lastTip = std::string(text);
    if (auto* ui = _uiRoot.Get()) {
        ui->Notify(text, kind);
    }
}

void BeggingWiring::RegisterBeggingStall(const std::string& stallId, StallView* view,
                                         std::int32_t prayerMilliseconds) {
    if (view == nullptr || !BeggingWire::Id(stallId)) {
        return;
    }
    // The clip is capped at 60 s and its milliseconds rounded up: 2.5 s gives 2500 and 1.2345 s
    // gives 1235. The small subtraction keeps float noise just above a whole number from adding a
    // millisecond. A length passed in by the caller is not capped.
    if (prayerMilliseconds <= 0) {
        const auto& praying = view->AnimationFor(false);
        prayerMilliseconds =
            praying != nullptr && praying->Length() > 0.0f
                ? static_cast<std::int32_t>(std::ceil(std::min(praying->Length(), 60.0f) * 1000.0f - 0.0001f))
                : 0;
    }
    _stalls[stallId] = {Engine::ObjectRef(view), prayerMilliseconds};
    // The interaction target finds the stall view as its action when it is made, so it comes after the view.
    auto* target = view->Object().GetComponent<Features::Interaction::InteractionTarget>();
    // An existing target is reused, so registering the same object again does not add a second
    // one.
    if (target == nullptr) {
        target = &view->Object().AddComponent<Features::Interaction::InteractionTarget>();
    }
    auto* anchor = view->Parts().OperatorAnchor != nullptr ? view->Parts().OperatorAnchor : &view->GetTransform();
    target->ConfigureMetadata(stallId, StallView::Name, StallView::SitText, anchor,
                              static_cast<float>(_session.StoreBalance().Begging.InteractionMeters));
    // The view keeps these callbacks beyond this call, so the id is captured by value. They read
    // the replica when asked, so a new owner changes the prompt without binding again.
    view->Bind(
        [this, stallId]() -> std::optional<std::string> {
            const auto owner = _replica->CaptureStall(stallId).Owner;
            const auto& local = _session.LocalPlayerId();
            // Tested before the comparison with the local player: while the local id is still
            // empty, a free stall would otherwise offer the leave text.
            if (owner.empty()) {
                return std::string(IsClownPerformer(local) ? "表演" : "摆摊");
            }
            if (owner == local) {
                return std::string(StallView::LeaveText);
            }
            return std::string(IsClownPerformer(owner) ? "队友表演中" : "队友摆摊中");
        },
        [this, stallId] {
            return ClientReady() && _player.Get() != nullptr && !LocalKnockedDown() && Available(stallId);
        },
        [this, stallId] { return SubmitBegging(stallId); });
}

void BeggingWiring::UnregisterBeggingStall(StallView* view) {
    // Entries are found by view, not by id. A null argument matches the first entry whose view is
    // gone, hence the null check before Unbind.
    for (auto it = _stalls.begin(); it != _stalls.end(); ++it) {
        if (it->second.View.Get() != view) {
            continue;
        }
        // Both the local seat and team-mates' seats end before the entry is erased, so the stall
        // can still be looked up while they stand up.
        if (_localStallId == it->first) {
            EndBeggingSeat(true);
        }
        for (auto seat = _remoteSeats.begin(); seat != _remoteSeats.end();) {
            // The next iterator is taken first, because ending the seat may erase the current
            // element; std::map keeps the other iterators valid.
            const auto next = std::next(seat);
            if (seat->second.StallId == it->first) {
                EndRemoteBeggingSeat(seat->first);
            }
            seat = next;
        }
        if (view != nullptr) {
            view->Unbind();
        }
        _stalls.erase(it);
        return;
    }
}

// True means only that the request was handed to the client. The host's answer comes later through
// HandleBeggingResult.
bool BeggingWiring::Send(const BeggingRequest& request) {
    const auto* composition = _session.Composition();
    if (!ClientReady() || composition == nullptr || !composition->Client()) {
        return false;
    }
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = BeggingWire::Command;
    intent.SchemaVersion = BeggingWire::Schema;
    intent.Payload = Networking::Protocol::Mapping::RecordJson::Write(request);
    if (!composition->Client()->TrySubmitIntent(intent)) {
        return false;
    }
    // The cooldown starts only after a successful submit, so a request that could not be sent may
    // be tried again at once.
    _intentCooldown = IntentSeconds;
    return true;
}

// One action both sits down and stands up: a free stall is occupied, an own stall is left.
// Refusals are checked against the replica, so they show without waiting for the host.
bool BeggingWiring::SubmitBegging(std::string_view stallId) {
    const auto& local = _session.LocalPlayerId();
    const auto stall = _replica->CaptureStall(stallId);
    if (!Available(stallId)) {
        Tip(StallMoving, Ui::UiTipKind::Warning);
        return false;
    }
    if (!stall.Owner.empty() && stall.Owner != local) {
        Tip(TeamMateSeated, Ui::UiTipKind::Warning);
        return false;
    }
    const bool free = stall.Owner.empty();
    // The opening and one-stall rules apply only to sitting down. A seated player can therefore
    // still leave after the store closes or admissions pause.
    if (free) {
        const auto day = _session.Replica()->Capture();
        if (day.Phase != Features::StoreDay::Shared::StoreDayPhase::Open || day.AdmissionsPaused) {
            Tip(OpenFirst, Ui::UiTipKind::Warning);
            return false;
        }
        if (!OwnedStall(local).empty()) {
            Tip(LeaveFirst, Ui::UiTipKind::Warning);
            return false;
        }
    }
    // Comes after the checks with a tip, so a refusal with a reason is still explained during the
    // cooldown, while a mere repeat is dropped silently.
    if (_intentCooldown > 0.0) {
        return false;
    }
    BeggingRequest request;
    request.StallId = std::string(stallId);
    request.Occupy = free;
    // The revision comes from the same capture as the owner, so the request names the state this
    // decision was based on.
    request.Revision = stall.Revision;
    return Send(request);
}

bool BeggingWiring::SubmitBeggingSign(const std::optional<std::string>& text, bool random) {
    const auto stallId = OwnedStall(_session.LocalPlayerId());
    if (!ClientReady() || stallId.empty() || _intentCooldown > 0.0) {
        return false;
    }
    std::optional<std::string> sign;
    // A random request ignores any text passed along and leaves the sign empty.
    if (!random && text) {
        if (!Features::Begging::Shared::BeggingSignText::Valid(*text)) {
            Tip(BadSign, Ui::UiTipKind::Warning);
            return false;
        }
        // Only the masked text is sent. If masking gives no result the request is dropped without
        // a tip.
        sign = Features::TextModeration::LocalTextModeration::TryMask(*text);
        if (!sign) {
            return false;
        }
    }
    const auto stall = _replica->CaptureStall(stallId);
    // Ownership is checked again on the capture that supplies the revision, so both come from one
    // state.
    if (stall.Owner != _session.LocalPlayerId()) {
        return false;
    }
    BeggingRequest request;
    request.StallId = stallId;
    request.SignText = std::move(sign);
    // A sign change keeps the seat, so it is sent as occupying; false is what SubmitBegging sends
    // to leave.
    request.Occupy = true;
    request.Revision = stall.Revision;
    request.RandomSign = random;
    return Send(request);
}

void BeggingWiring::HandleBeggingResult(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (result.Command.CommandTypeId != BeggingWire::Command) {
        return;
    }
    // A sign request for the local stall ends the seat HUD's wait, accepted or not.
    BeggingRequest request;
    // The request is read back from the command's own payload to tell what was answered. Sitting
    // down or leaving carries neither a text nor the random flag, so such a result does not end
    // the wait for a sign.
    if (auto* hud = _seatHud.Get(); hud != nullptr && hud->IsPending() &&
        Networking::Protocol::Mapping::RecordJson::TryReadObject(result.Command.Payload, request) &&
        request.StallId == _localStallId && (request.SignText || request.RandomSign)) {
        hud->CompleteSignRequest(result.Completion != ClientCommandCompletion::Rejected);
    }
    if (result.Completion != ClientCommandCompletion::Rejected) {
        return;
    }
    const auto& reason = result.Result.Reason;
    // An empty reason counts as blank too, because the search then finds nothing; the general
    // failure text is shown instead.
    const bool blank = reason.find_first_not_of(" \t\r\n") == std::string::npos;
    Tip(blank ? RequestFailed : std::string_view(reason), Ui::UiTipKind::Error);
}

void BeggingWiring::TickBeggingPresentation(double deltaSeconds) {
    _replica->TickPresentation(deltaSeconds);
    // Clamped at zero: with frames of 0.25 s, 0.4 falls to 0.15 and then to 0, where requests pass
    // again.
    _intentCooldown = std::max(0.0, _intentCooldown - deltaSeconds);
    TickBeggingSeat(static_cast<float>(deltaSeconds));
    const auto& local = _session.LocalPlayerId();
    const std::string owner = !OwnedStall(local).empty() ? local : std::string();
    if (owner != _shownOwner) {
        // The tip follows the replica, not the request, so it also appears when the stall is lost
        // without the player asking to leave.
        if (!_shownOwner.empty() && owner.empty()) {
            Tip(StoodUp, Ui::UiTipKind::Success);
        }
        _shownOwner = owner;
    }
    // While the client is not ready the reactions are left undrained in the replica.
    if (ClientReady()) {
        ShowReactions();
    }
    PresentStalls();
}

void BeggingWiring::ShowReactions() {
    for (const auto& reaction : _replica->DrainFeedback()) {
        const auto stall = _replica->CaptureStall(reaction.StallId);
        const bool clown = IsClownPerformer(stall.Owner);
        Engine::SceneObject* character = nullptr;
        // Pedestrians and customers live in different scenes, so the id decides where to look. The
        // character may stay null: the bubble is then skipped, but income is still shown.
        if (Features::Customers::Shared::StreetPopulationWire::IsPedestrian(reaction.ActorId)) {
            if (auto* street = _session.Services().StreetScene) {
                street->TryGetCharacter(reaction.ActorId, character);
            }
        } else if (auto* customers = _session.CustomerPresentation()) {
            Engine::Animation::Animator* animator = nullptr;
            customers->TryGetCharacter(reaction.ActorId, character, animator);
        }
        auto* customers = _session.CustomerPresentation();
        if (character != nullptr && customers != nullptr && customers->Bubbles() != nullptr) {
            customers->Bubbles()->ShowExternal(reaction.ActorId,
                                               Features::Begging::Client::BeggingDialogue::Text(reaction, clown),
                                               character);
        }
        // A reaction without income ends with its bubble.
        if (reaction.AmountCents <= 0) {
            continue;
        }
        const auto found = _stalls.find(reaction.StallId);
        auto* view = found != _stalls.end() ? found->second.View.Get() : nullptr;
        if (view != nullptr && view->Parts().Money != nullptr) {
            // Money starts 1.1 above the giver's position, or 1.0 above the operator anchor when
            // the giver has no character here. The view gets the stall's running total, while the
            // tip below names this single amount.
            const Engine::Vec3 from = character != nullptr
                                          ? character->GetTransform().Position() + Engine::Vec3(0.0f, 1.1f, 0.0f)
                                          : Anchor(*view).Position() + Engine::Vec3(0.0f, 1.0f, 0.0f);
            view->Parts().Money->Receive(from, stall.ReceivedCents);
        }
        Tip((clown ? std::string("表演收入 +¥") : std::string("乞讨收入 +¥")) + Yuan(reaction.AmountCents),
            Ui::UiTipKind::Success);
    }
}

// Runs every frame after ShowReactions and sets each live view from the replica, so a stall
// registered late or changed by the host catches up without an event.
void BeggingWiring::PresentStalls() {
    for (auto& [id, entry] : _stalls) {
        auto* view = entry.View.Get();
        if (view == nullptr) {
            continue;
        }
        const auto stall = _replica->CaptureStall(id);
        view->PresentPerformance(IsClownPerformer(stall.Owner));
        if (auto* money = view->Parts().Money) {
            money->Synchronize(stall.ReceivedCents);
        }
        view->PresentSign(view->DisplaySignText(stall.SignText));
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
