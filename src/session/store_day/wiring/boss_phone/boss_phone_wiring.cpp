/*
 * Joins the host's phone authority and each device's phone replica to the running store.
 * ConfigureAuthority gives the authority closures over the session, so day, phase, reach and
 * openings are read afresh when it asks, and hooks it into the opening check, coupon rescue, stall
 * income and customer step. Time reaches it by two paths: Tick moves the conversation clock and
 * queues state changes, while the admissions observer moves the normal clock. Bind creates the
 * client that Answer needs, and BindScene connects the scene's phone to it. ConfigureAuthority
 * must run before RegisterSave and RestoreBeforeActivation, which dereference the authority it
 * creates.
 */
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/customers/server/random_event_rules.hpp"
#include "features/events/server/begging_authority.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/progression/guidance/shared/boss_phone_script.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::StoreDay::Shared::StoreDayPhase;
using Features::Tutorial::Shared::BossPhoneSave;
using Features::Tutorial::Shared::BossPhoneScript;
using Features::Tutorial::Shared::ContentOpening;
using Features::Tutorial::Shared::PhoneCall;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

namespace {

constexpr std::string_view ThiefEventId = "event.thief";

// Empty only when the checkpoint has no phone section. A section that is there but cannot be read
// throws, so damage is never taken for an old save.
std::optional<BossPhoneSave> SavedPhone(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::BossPhone);
    if (section == nullptr) {
        return std::nullopt;
    }
    BossPhoneSave save;
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid boss phone save.", "checkpoint");
    }
    // A readable save may carry no state; the check then has nothing to run on and the save is
    // returned as it is.
    if (save.State) {
        save.State->Validate();
    }
    return save;
}

}  // namespace

BossPhoneWiring::BossPhoneWiring(StoreDayContext& session)
    : _session(session), _replica(Features::Tutorial::Client::BossPhoneReplica::Create()) {
    // Reports no call until the replica is ready. A standing rescue eligibility alone does not
    // count as pending here, though Answer accepts it.
    _session.Services().BossCallPending = [this] {
        if (!_replica || !_replica->IsReady()) {
            return false;
        }
        const auto& state = _replica->State();
        return state.Active.has_value() || !state.Pending.empty();
    };
}

// The closure holds this wiring's address, so it must not outlive it. Dispose leaves it in place,
// and it answers until destruction.
BossPhoneWiring::~BossPhoneWiring() { _session.Services().BossCallPending = {}; }

// Never below 1: a missing day authority and a day number of 0 both give 1, so day comparisons
// start from the first day.
std::int32_t BossPhoneWiring::Day() const {
    auto* day = _session.StoreDayAuthority();
    return std::max(1, day != nullptr ? day->CaptureSnapshot().DayNumber : 1);
}

void BossPhoneWiring::ConfigureRescueFacilities(
    std::function<std::pair<std::int64_t, std::int64_t>(std::string_view productId)> query) {
    // An empty query makes Stranded fall back to the services' RescueFacilities.
    _rescueFacilities = std::move(query);
}

void BossPhoneWiring::ConfigureAuthority() {
    auto& session = _session;
    const auto& balance = session.StoreBalance();
    // The line count and the line durations both come from this one lambda, so they agree on the
    // same text. It holds the balance by reference, which must therefore live as long as the
    // authority.
    const auto lines = [&balance](const PhoneCall& call) {
        return BossPhoneScript::Lines(call, balance.Begging.RescueMilliseconds, balance.Begging.RescueMultiplier,
                                      balance.AdCoupons.BeggingRescueCost);
    };
    _authority = std::make_unique<Features::Tutorial::Server::BossPhoneAuthority>(
        [this] { return Day(); },
        [&session] {
            auto* day = session.StoreDayAuthority();
            return day != nullptr && day->CaptureSnapshot().Phase == StoreDayPhase::Preparation;
        },
        // Nothing can be counted towards a restart before the construction gives the fixtures' costs.
        [this] { return Stranded(); }, [this](std::string_view player) { return PhoneNear(player); },
        [&session](std::string_view player) {
            // A player counts as present only once the peer's sync is Ready; one still joining, or
            // unknown to the server, gives false.
            auto* server = session.AuthorityServer();
            const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
            return server != nullptr && server->Peers().TryGet(player, peer) && peer != nullptr &&
                   peer->State == AuthorityPeerSyncState::Ready;
        },
        [this] { return Openings(); },
        [lines](const PhoneCall& call) { return static_cast<std::int32_t>(lines(call).size()); },
        balance.Begging.RescueMilliseconds, [lines](const PhoneCall& call) {
            const auto text = lines(call);
            const auto at = static_cast<std::size_t>(std::max(0, call.Line));
            return BossPhoneScript::LineDuration(at < text.size() ? text[at] : std::string_view{});
        });
    _authority->SetCallsEnabled(_callsEnabled);
    _authority->Register(*session.AuthorityServer());
    // The hooks below keep this plain pointer, so the authority must not be replaced once they are
    // installed.
    auto* authority = _authority.get();
    if (auto* day = session.StoreDayAuthority()) {
        day->SetOpeningBlockReason([this, authority]() -> std::optional<std::string> {
            // The device is looked up at each query, not captured, so binding or unbinding a scene
            // changes the answer at once.
            if (_device.Get() == nullptr || !authority->BlocksOpening()) {
                return std::nullopt;
            }
            return std::string(OpeningBlocked);
        });
    }
    // A begging rescue bought with advert coupons, for the day the player saw the offer on.
    if (auto* ads = session.Services().CouponAuthority) {
        ads->BeggingRescueBenefit = [this, authority](const std::string& actor,
                                                      const Features::RewardedAds::Shared::RewardedAdRequest& request) {
            // The day is compared before any plan is made, so an offer seen on day 4 and paid for
            // on day 5 is refused as a conflict and starts no rescue.
            if (request.ExpectedBusinessDay != Day()) {
                return Pellowick::Server::Commands::AuthorityCommandPlan::Reject(
                    Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, std::string(RescueDayChanged));
            }
            return authority->PlanRescue(actor, true);
        };
    }
    // A running rescue multiplies the begging stall's income.
    if (auto* begging = session.Services().Stalls) {
        // The multiplier is copied at configuration, while the time left is read at each call: 1
        // ms left still multiplies, 0 gives the plain factor 1.
        begging->IncomeMultiplier = [authority, multiplier = balance.Begging.RescueMultiplier] {
            return authority->RemainingMilliseconds() < 1 ? 1 : multiplier;
        };
    }
    auto& customers = *session.Customers();
    // Kept before the slot is overwritten, so the observer installed earlier still gets its steps
    // through this one.
    auto previousStep = customers.CaptureNormalAdmissionsStep;
    // The step's values are kept here, not in its observer: one step is pending at a time (a new one is captured
    // only after the last was applied or dropped), and an observer holding only this wiring takes no allocation.
    customers.CaptureNormalAdmissionsStep = [this, authority, previousStep]()
        -> Features::Customers::Server::CustomerDayRuntimeModule::Observer {
        // Set on every capture, to null when there is no earlier hook, so an observer from a past
        // step is not run again.
        _stepBefore = previousStep ? previousStep() : nullptr;
        // Taken when the step is captured, not when it is applied, so the authority can compare it
        // with its count at that later moment.
        _stepRescues = authority->RescueCount();
        return [this](std::int32_t ms) {
            if (_stepBefore) {
                _stepBefore(ms);
            }
            // Only the phone's clock is guarded: its failure is logged and the customer step goes
            // on, while an error of the earlier observer passes through.
            try {
                _authority->AdvanceNormalClock(ms, _stepRescues);
            } catch (const std::exception& error) {
                _session.LogWarning(std::string("Boss phone clock skipped: ") + error.what());
            }
        };
    };
    _tick = customers.SimulationTicked().Subscribe([this](std::int32_t milliseconds) { Tick(milliseconds); });
    // A plan dropped as stale never commits: the next step plans afresh.
    _stale = session.AuthorityServer()->Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Pellowick::Server::Commands::AuthorityStaleSystemPlan& dropped) {
            // Plans of other causes are ignored. Without this reset Tick would keep stopping at
            // its _queued check, since the dropped plan's commit never runs.
            if (dropped.StableCauseId == CauseId) {
                _queued = false;
            }
        });
}

void BossPhoneWiring::Tick(std::int32_t milliseconds) {
    auto* server = _session.AuthorityServer();
    if (!_authority || server == nullptr || !server->Commands().CanAdvanceSystemSimulation()) {
        return;
    }
    try {
        // Runs before the _queued check, so a conversation keeps its time while an earlier plan
        // still waits for its commit.
        _authority->AdvanceConversationClock(milliseconds);
        if (_queued) {
            return;
        }
        auto plan = _authority->Maintain(0);
        // An accepted plan without events has nothing to publish, so it is let go without queueing
        // or committing.
        if (!plan.Accepted() || plan.Events().empty()) {
            return;
        }
        // Adds up the payloads only; an event without one counts as 0.
        std::size_t bytes = 0;
        for (const auto& event : plan.Events()) {
            bytes += event.Payload ? event.Payload->size() : 0;
        }
        // A sum equal to the budget still passes. Above it nothing is queued and _queued stays
        // false, so the next tick plans and measures again.
        if (bytes > static_cast<std::size_t>(server->Commands().CommitWireBudgetUtf8Bytes())) {
            _session.LogWarning("Boss phone state exceeds the commit limit; not published.");
            return;
        }
        // Set before the enqueue, so a commit running inside that call would still leave the flag
        // false afterwards.
        _queued = true;
        server->Commands().EnqueueSystemPlan(
            CauseId, Plan::Accept(
                         [this, commit = plan.Commit()] {
                             // Cleared before the authority's commit, so an exception from that
                             // commit cannot leave later plans blocked.
                             _queued = false;
                             if (commit) {
                                 commit();
                             }
                         },
                         plan.Events()));
    } catch (const std::exception& error) {
        _queued = false;
        _session.LogWarning(std::string("Boss phone step skipped: ") + error.what());
    }
}

bool BossPhoneWiring::PhoneNear(std::string_view playerId) const {
    const auto* device = _device.Get();
    const auto& router = _session.Router();
    if (device == nullptr || !router) {
        return false;
    }
    Features::Player::Shared::PlayerPoseFrame pose;
    // Without a plausible pose for the player the answer is no, rather than a distance from a
    // default position.
    if (!Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(*router, playerId, pose)) {
        return false;
    }
    const auto at = device->GetTransform().Position();
    const float dx = pose.PositionX - at.x;
    const float dy = pose.PositionY - at.y;
    const float dz = pose.PositionZ - at.z;
    // Height counts as well as floor distance: offsets of 1.2, 0 and 1.6 give the root of 1.44 +
    // 2.56, a distance of 2.0.
    return Features::Tutorial::Server::BossPhoneAuthority::WithinAnswerReach(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The five fixed entries are listed on every day with an open or closed flag, so closed content
// stays visible to the caller as false. Role entries follow only when employee rules exist.
std::vector<ContentOpening> BossPhoneWiring::Openings() const {
    const auto& balance = _session.StoreBalance();
    const auto& rules = _session.Rules();
    const auto day = Day();
    std::vector<ContentOpening> openings;
    openings.reserve(5 + (rules.EmployeeRules ? rules.EmployeeRules->size() : 0));
    openings.push_back({"board", _session.IsRunning(StoreDayFeature::BusinessGrowth) && balance.BusinessGrowth.Enabled &&
                                     day >= balance.BusinessGrowth.UnlockDay});
    openings.push_back({"claw", day >= balance.Claw.UnlockDay});
    openings.push_back({"cleaning", rules.CleaningRules && day >= rules.CleaningRules->StartDay});
    bool thief = false;
    if (const auto& events = rules.RandomEvents) {
        // The lookup may throw for an unknown event id; that closes this one entry and keeps the
        // rest of the list.
        try {
            thief = events->Get(ThiefEventId).Enabled && events->CanOccurOnDay(ThiefEventId, day);
        } catch (const std::exception&) {
            thief = false;  // rules without a thief
        }
    }
    openings.push_back({"thief", thief});
    const bool curbside = _session.IsRunning(StoreDayFeature::Curbside);
    openings.push_back({"curbside", curbside && day >= balance.Curbside.UnlockDay});
    if (rules.EmployeeRules) {
        const std::int32_t level = _session.Services().Progress(nullptr).Level;
        // Roles wait until the day after curbside opens. With curbside running and its unlock day
        // 5, day 5 gives false and day 6 may give true; without curbside the bound is 0, which
        // every day passes.
        const std::int32_t after = curbside ? balance.Curbside.UnlockDay : 0;
        for (const auto& rule : *rules.EmployeeRules) {
            const char* id = nullptr;
            switch (static_cast<Features::Employees::Shared::EmployeeRole>(rule.Role)) {
                case Features::Employees::Shared::EmployeeRole::Cashier: id = "cashier"; break;
                case Features::Employees::Shared::EmployeeRole::Restocker: id = "restocker"; break;
                case Features::Employees::Shared::EmployeeRole::Cleaner: id = "cleaner"; break;
                case Features::Employees::Shared::EmployeeRole::Security: id = "guard"; break;
                // A role outside these four leaves id null and gets no entry at all, unlike a
                // known role whose conditions fail, which is listed as closed.
                default: break;
            }
            if (id != nullptr) {
                openings.push_back({id, day > after && level >= rule.RequiredLevel && rule.HirePriceCents > 0});
            }
        }
    }
    return openings;
}

bool BossPhoneWiring::Answer() {
    if (!_client || !_client->IsReady()) {
        return false;
    }
    const auto state = _replica->Capture();
    // Eligibility for a rescue is enough by itself: the player may pick up although no call is
    // active or pending.
    if (!state.Active && state.Pending.empty() && !state.RescueEligible) {
        return false;
    }
    // A call that has started is already answered, so a further tap sends nothing.
    if (state.Active && state.Active->Started) {
        return false;
    }
    // Forgets the set-aside offer and the coupon notice, so the new conversation starts without
    // marks from the last one.
    _dismissedOffer.clear();
    _needsCoupons = false;
    return Send(Features::Tutorial::Shared::PhoneAction::Answer);
}

void BossPhoneWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> BossPhoneWiring::SaveSectionTypeIds() const { return {StoreCheckpointSections::BossPhone}; }

// Parses exactly as the restore does and drops the result, so a section that passes here also
// parses in RestoreBeforeActivation.
void BossPhoneWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) { (void)SavedPhone(checkpoint); }

void BossPhoneWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->Restore(SavedPhone(checkpoint));
}

void BossPhoneWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

void BossPhoneWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _client = std::make_unique<Features::Tutorial::Client::BossPhoneClient>(composition.Client(), _replica);
    _results = composition.Client()->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) { PhoneResult(result); });
    // The tutorial's guidance sends the players to the phone first.
    _session.Services().BossCallDue = [this] { return CallDue(); };
    _session.Services().BoardAgreementDue = [this] { return BoardAgreementDue(); };
}

void BossPhoneWiring::BindScene(StoreDaySceneContext& scene) {
    // Releases the previous scene's phone first. If the duplicate check below throws, no phone is
    // left bound.
    UnbindScene();
    const auto phones = scene.GameplayScene().FindComponents<Features::Tutorial::Client::BossPhoneDevice>();
    if (phones.size() > 1) {
        throw Foundation::InvalidOperationError("Duplicate boss phone device.");
    }
    // Done before the empty check, so a scene without a phone still gets its presentation.
    BindPresentation(scene);
    if (phones.empty()) {
        return;
    }
    _device = phones.front();
    // The client is tested when the phone asks, not now, so the scene may be bound before the
    // client exists or is ready.
    phones.front()->Bind([this] { return _client && _client->IsReady(); }, [this] { (void)Answer(); });
}

void BossPhoneWiring::UnbindScene() {
    if (auto* device = _device.Get()) {
        // Empty callbacks replace those holding this wiring, so a device that lives on in its
        // scene no longer calls into it.
        device->Bind({}, {});
    }
    _device = nullptr;
    UnbindPresentation();
}

void BossPhoneWiring::Dispose() {
    // The subscriptions capture this wiring, so they are released first, before the scene and
    // presentation are taken down.
    _tick = {};
    _stale = {};
    _results = {};
    _session.Services().BossCallDue = nullptr;
    _session.Services().BoardAgreementDue = nullptr;
    UnbindScene();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
