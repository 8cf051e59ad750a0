/*
 * Decides on the host who may answer, decline or accept the boss's calls, and what a loaded
 * store's phone looks like. A command passes from its handler to Plan, which parses it, and on to
 * PlanRequest, which checks it and branches to the answer, decline or rescue rules. An accepted
 * change is built on a copy of the state and handed to Change, so a refusal leaves the state
 * alone. SetCallsEnabled and Restore write the state directly instead. Checks run in a fixed
 * order, and the first that fails picks the text the player sees.
 */
#include "features/progression/guidance/server/boss_phone_authority.hpp"

#include <algorithm>
#include <memory>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/progression/guidance/shared/boss_phone_script.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Shared::BossPhoneState;
using Shared::BossPhoneTopics;
using Shared::BossPhoneWire;
using Shared::PhoneAction;
using Shared::PhoneCall;
using Shared::PhoneJson::Write;

AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

// An empty std::function would otherwise throw only when first called, far from its cause.
// Checking it here makes the constructor fail and name the missing callback.
template <class F>
F Required(F function, const char* name) {
    if (!function) {
        throw Foundation::ArgumentNullError(name);
    }
    return function;
}

// Touches waiting calls only. A rescue on the line has to be cleared by the caller, together with
// its owner.
void DropRescueCalls(BossPhoneState& state) {
    std::erase_if(state.Pending, [](const PhoneCall& call) { return BossPhoneTopics::Rescue(call); });
}

// This and the two classes below adapt the authority to the interfaces the registries take. Each
// forwards to the authority through a plain reference, which does not keep it alive.
class CommandHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(BossPhoneAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return BossPhoneWire::Command; }
    std::uint16_t SchemaVersion() const override { return BossPhoneWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    BossPhoneAuthority& _owner;
};

class SnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const BossPhoneAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return BossPhoneWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return BossPhoneWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSnapshotPayload(); }

private:
    const BossPhoneAuthority& _owner;
};

class SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const BossPhoneAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return BossPhoneWire::Save; }
    std::uint16_t SchemaVersion() const override { return BossPhoneWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const BossPhoneAuthority& _owner;
};

}  // namespace

// Members are initialised in declaration order, so with several callbacks missing the error names
// the first, such as "day". Only lineDuration may be empty.
BossPhoneAuthority::BossPhoneAuthority(DayFunction day, Condition preparation, Condition stranded,
                                       PlayerCondition canAnswer, PlayerCondition connected,
                                       OpeningsFunction openings, CallMeasure lineCount, std::int32_t duration,
                                       CallMeasure lineDuration)
    : _day(Required(std::move(day), "day")),
      _preparation(Required(std::move(preparation), "preparation")),
      _stranded(Required(std::move(stranded), "stranded")),
      _canAnswer(Required(std::move(canAnswer), "canAnswer")),
      _connected(Required(std::move(connected), "connected")),
      _openings(Required(std::move(openings), "openings")),
      _lineCount(Required(std::move(lineCount), "lineCount")),
      _duration(duration),
      _lineDuration(std::move(lineDuration)) {
    if (_duration < 1 || _duration > BossPhoneState::MaximumRemainingMilliseconds) {
        throw Foundation::ArgumentOutOfRangeError("duration", _duration, "Invalid begging rescue duration.");
    }
    if (!_lineDuration) {
        // Captures the duration by value and not the authority. A negative line is raised to 0
        // before the cast, which would otherwise turn it into a huge index, and the size check
        // keeps a line past the end from being read.
        _lineDuration = [duration](const PhoneCall& call) {
            const auto lines = Shared::BossPhoneScript::Lines(call, duration, 3, 1);
            const auto line = static_cast<std::size_t>(std::max(0, call.Line));
            return Shared::BossPhoneScript::LineDuration(line < lines.size() ? std::string_view(lines[line]) : "");
        };
    }
}

void BossPhoneAuthority::Register(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    server.Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

void BossPhoneAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

std::string BossPhoneAuthority::CaptureSnapshotPayload() const { return Write(_state); }

// The save wraps a copy of the state in the record Restore takes back, while the snapshot above
// writes the bare state.
std::string BossPhoneAuthority::CaptureSavePayload() const { return Write(Shared::BossPhoneSave{_state.Copy()}); }

// The flag must change before Silence, which reads it. Switching the calls on again brings nothing
// back: the intro stays heard and withdrawn calls stay gone.
void BossPhoneAuthority::SetCallsEnabled(bool enabled) {
    _callsEnabled = enabled;
    Silence(_state);
}

// Does nothing while the calls are on, so callers need not check first. The history, the rescue
// count and a running rescue countdown are kept.
void BossPhoneAuthority::Silence(BossPhoneState& state) const {
    if (_callsEnabled) {
        return;
    }
    state.IntroCompleted = true;
    state.Pending.clear();
    state.Active.reset();
    state.Owner.clear();
    state.RescueEligible = false;
}

// A new rescue needs the last one's time used up and a later day: after a rescue on day 4, day 5
// is the earliest. The stranded callback comes last, so it runs only when the other conditions
// hold.
bool BossPhoneAuthority::Eligible(const BossPhoneState& state) const {
    return _callsEnabled && state.IntroCompleted && state.RemainingMilliseconds == 0 && state.LastRescueDay < _day() &&
           _stranded();
}

PhoneCall BossPhoneAuthority::RescueCall(std::int32_t day, const BossPhoneState& state) const {
    PhoneCall call;
    call.Id = "rescue." + std::to_string(day);
    // With rescues taken on days 2, 3 and 5, the calls are "rescue.first", then "rescue.continued"
    // because day 2 is the day before 3, then "rescue.again" because day 4 was skipped.
    call.Topics = {state.RescueCount == 0                 ? "rescue.first"
                   : state.LastRescueDay == day - 1       ? "rescue.continued"
                                                          : "rescue.again"};
    return call;
}

// Lines count from 0, so of three lines the last is 2, where 2 + 1 reaches the count. That line
// must also have played for its full duration; merely reaching it is not enough.
bool BossPhoneAuthority::HeardOut(const PhoneCall& call) const {
    return call.Started && call.Line + 1 >= _lineCount(call) && call.ElapsedMilliseconds >= _lineDuration(call);
}

bool BossPhoneAuthority::BlocksOpening() const {
    if (!_callsEnabled) {
        return false;
    }
    const auto mandatory = [](const PhoneCall& call) { return call.Mandatory; };
    // An unheard intro or a mandatory call, waiting or on the line, blocks at any time, so this
    // comes before the preparation test.
    if (!_state.IntroCompleted || (_state.Active && _state.Active->Mandatory) ||
        std::any_of(_state.Pending.begin(), _state.Pending.end(), mandatory)) {
        return true;
    }
    if (!_preparation()) {
        return false;
    }
    const auto openings = _openings();
    // New content blocks as soon as it is available and not yet announced, even before a call
    // about it is waiting.
    return std::any_of(openings.begin(), openings.end(), [this](const Shared::ContentOpening& opening) {
        return opening.Available &&
               std::find(_state.Introduced.begin(), _state.Introduced.end(), opening.Id) == _state.Introduced.end();
    });
}

// The length is tested before parsing, so an oversized payload never reaches the parser: 1024
// UTF-16 units pass, 1025 do not. The player comes from the command's context and not from the
// payload, so a request cannot speak for somebody else.
AuthorityCommandPlan BossPhoneAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<Shared::PhoneRequest> request;
    if (Foundation::Text::Utf16Length(payload) > 1024 || !Shared::PhoneJson::TryRead(payload, request)) {
        return Refuse(InvalidRequest);
    }
    return PlanRequest(context.TrustedSenderPlayerId(), request);
}

AuthorityCommandPlan BossPhoneAuthority::PlanRequest(std::string_view player,
                                                     const std::optional<Shared::PhoneRequest>& request) {
    // The action is a number cast to an enum and may lie outside 0 to 5; such a request gets the
    // same text as a stale one. Comparing revisions refuses a request made against an older state,
    // for example a second player's answer sent at revision 1 after the first one's raised it to
    // 2.
    if (!request || static_cast<std::int32_t>(request->Action) < 0 ||
        static_cast<std::int32_t>(request->Action) > 5 || request->Revision != _state.Revision) {
        return Refuse(StaleRevision);
    }
    if (!_connected(player)) {
        return Refuse(Synchronising);
    }
    switch (request->Action) {
        case PhoneAction::Next:
        case PhoneAction::Release:
        case PhoneAction::Replay:
            return Refuse(AutoPlay);
        case PhoneAction::AcceptFreeRescue:
            // The command can take only the free rescue. Once one has been taken, PlanRescue turns
            // this request down for its mode, and a paid rescue has to call PlanRescue directly.
            return PlanRescue(player, false);
        case PhoneAction::Decline:
            return _state.RescueCount == 0 ? Refuse(FirstRescueRequired) : PlanDecline();
        case PhoneAction::Answer:
            break;
    }
    // Only answering needs the player near the phone; accepting and declining have already
    // branched off above.
    if (!_canAnswer(player)) {
        return Refuse(OutOfReach);
    }
    BossPhoneState next = _state.Copy();
    // With no call on the line, the oldest waiting one is taken, and failing that an eligible
    // store gets a rescue call made on the spot. A call on the line that nobody has started is
    // answered as it is, and a started one is busy.
    if (!next.Active) {
        if (!next.Pending.empty()) {
            next.Active = next.Pending.front();
            next.Pending.erase(next.Pending.begin());
        } else if (Eligible(next)) {
            next.Active = RescueCall(_day(), next);
        } else {
            return Refuse(NoCall);
        }
    } else if (next.Active->Started) {
        return Refuse(Busy);
    }
    next.Owner = std::string(player);
    next.Active->Started = true;
    return Change(std::move(next), true);
}

AuthorityCommandPlan BossPhoneAuthority::PlanDecline() {
    const bool offered = BossPhoneTopics::Rescue(_state.Active) ||
                         std::any_of(_state.Pending.begin(), _state.Pending.end(),
                                     [](const PhoneCall& call) { return BossPhoneTopics::Rescue(call); });
    // Declining when no rescue is offered is accepted without a change, so a repeated decline does
    // no harm.
    if (!offered) {
        return AuthorityCommandPlan::AcceptNoChange("");
    }
    BossPhoneState next = _state.Copy();
    next.DeclinedDay = _day();
    // Another kind of call on the line, such as a morning call, keeps playing; then only the
    // waiting rescue is withdrawn.
    if (BossPhoneTopics::Rescue(next.Active)) {
        next.Active.reset();
        next.Owner.clear();
    }
    DropRescueCalls(next);
    return Change(std::move(next), true);
}

AuthorityCommandPlan BossPhoneAuthority::PlanRescue(std::string_view player, bool paid) {
    // The rescue test comes before the dereference, so with no call on the line the request is
    // refused and the empty optional is never read.
    if (!_connected(player) || !BossPhoneTopics::Rescue(_state.Active) || !HeardOut(*_state.Active)) {
        return Refuse(HearRescueFirst);
    }
    // The first rescue must be free and each later one paid: with a count of 0 only false passes,
    // from 1 on only true.
    if (paid != (_state.RescueCount > 0)) {
        return Refuse(RescueModeChanged);
    }
    // Eligibility is checked again because the store may have recovered while the call played. A
    // rescue already taken today gets its own text; the other text also covers an earlier rescue
    // whose time is still running.
    if (!Eligible(_state)) {
        return Refuse(_state.LastRescueDay < _day() ? NotStranded : RescueTakenToday);
    }
    BossPhoneState next = _state.Copy();
    for (const auto& topic : next.Active->Topics) {
        if (std::find(next.History.begin(), next.History.end(), topic) == next.History.end()) {
            next.History.push_back(topic);
        }
    }
    next.RescueCount += 1;
    next.LastRescueDay = _day();
    next.RescueEligible = false;
    next.RemainingMilliseconds = _duration;
    next.Active.reset();
    next.Owner.clear();
    DropRescueCalls(next);
    return Change(std::move(next), true);
}

void BossPhoneAuthority::Restore(const std::optional<Shared::BossPhoneSave>& save) {
    if (!save || !save->State) {
        BossPhoneState fresh;
        fresh.IntroCompleted = true;
        fresh.PreparedDay = _day();
        // Content already open counts as announced; otherwise BlocksOpening would hold back an old
        // store for things it has long had.
        for (const auto& opening : _openings()) {
            if (opening.Available && BossPhoneTopics::Valid(opening.Id)) {
                fresh.Introduced.push_back(opening.Id);
            }
        }
        Silence(fresh);
        // Validated before the assignment, so a throw leaves the current state in place.
        fresh.Validate();
        _state = std::move(fresh);
        _lastPublishedRemaining = 0;
        return;
    }
    save->State->Validate();
    BossPhoneState next = save->State->Copy();
    next.Owner.clear();
    if (next.Active && next.Active->Id == "replay") {
        next.Active.reset();
    }
    ReconcileUnstartedCalls(next);
    // Runs after the waiting calls are reconciled, so with the calls off none of them survives the
    // load.
    Silence(next);
    const auto clamp = [this](PhoneCall& call) {
        const std::int32_t count = _lineCount(call);
        if (call.Line >= count) {
            call.Line = std::max(0, count - 1);
            call.ElapsedMilliseconds = 0;
        }
    };
    for (auto& call : next.Pending) {
        clamp(call);
    }
    if (next.Active) {
        clamp(*next.Active);
    }
    _state = std::move(next);
    _lastPublishedRemaining = _state.RemainingMilliseconds;
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
