/*
 * Keeps a client's copy of the rewarded-ad state, replaced whole when a snapshot stage commits and
 * advanced one revision at a time by events. Both paths decode and validate the payload before the
 * stored state is touched, then sample the clock. The countdowns add the time since that sample to
 * the host's stated time. An undo action or a rollback puts back the state and its clock sample
 * together, since either one alone would give a wrong estimate.
 */
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {

namespace {

namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;
using Shared::RewardedAdState;

// Rounds up, so a countdown reaches 0 only when the time has come: 1500 ms left gives (1500 + 999)
// / 1000 = 2, and 1 ms gives 1.
std::int64_t SecondsUntil(std::int64_t until, std::int64_t now) {
    return until <= now ? 0 : (until - now + 999) / 1000;
}

}  // namespace

std::shared_ptr<RewardedAdReplica> RewardedAdReplica::Create(std::function<double()> clock,
                                                             std::int32_t topDroneLevel) {
    if (!clock) {
        const auto start = std::chrono::steady_clock::now();
        clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<RewardedAdReplica>(new RewardedAdReplica(std::move(clock), topDroneLevel));
}

void RewardedAdReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

RewardedAdState RewardedAdReplica::Parse(std::string_view payload) const {
    RewardedAdState state;
    if (!RecordJson::TryReadObject(payload, state)) {
        throw Foundation::ArgumentError("Invalid ad state.", "payload");
    }
    Shared::RewardedAdWire::Validate(state, _topDroneLevel);
    return state;
}

std::int64_t RewardedAdReplica::ServerUtc() const {
    // A clock reading below the sample counts as no time passed, so the estimate does not fall
    // under the host's stamp. With a stamp of 1,000,000 and 4 s elapsed the result is 1,004,000.
    const auto elapsed = std::max(0.0, _clock() - _receivedAt);
    return _state.ServerUtc + static_cast<std::int64_t>(std::floor(elapsed * 1000.0));
}

std::int64_t RewardedAdReplica::RemainingExperienceSeconds() const {
    return SecondsUntil(_state.ExperienceUntilUtc, ServerUtc());
}

std::int64_t RewardedAdReplica::RemainingCooldownSeconds(Shared::RewardedAdPlacement placement) const {
    // Placements other than DoubleExperience share the income cooldown.
    const auto until = placement == Shared::RewardedAdPlacement::DoubleExperience ? _state.ExperienceCooldownUntilUtc
                                                                                  : _state.IncomeCooldownUntilUtc;
    return SecondsUntil(until, ServerUtc());
}

void RewardedAdReplica::SynchronizePersonalProfiles(const std::vector<Shared::AdCouponProfile>& profiles) {
    for (const auto& profile : profiles) {
        Personal::Shared::ValidateCouponProfile(profile);
    }
    // Replaces the whole list, unlike the merge in Apply, and leaves the revision and the clock
    // sample alone.
    _state.Profiles = profiles;
}

RewardedAdReplica::UndoAction RewardedAdReplica::Apply(std::string_view payload) {
    auto next = Parse(payload);
    // The test for the maximum keeps the + 1 from wrapping to 0, which would let revision 0 follow
    // the highest one.
    if (!IsReady || _state.Revision == std::numeric_limits<std::uint32_t>::max() ||
        next.Revision != _state.Revision + 1) {
        throw Foundation::InvalidOperationError("Invalid ad reward revision.");
    }
    // Profiles the event does not name stay as they were.
    auto profiles = _state.Profiles;
    for (auto& changed : next.Profiles) {
        const auto found = std::find_if(profiles.begin(), profiles.end(),
                                        [&](const auto& p) { return p.PlayerId == changed.PlayerId; });
        if (found == profiles.end()) {
            profiles.push_back(std::move(changed));
        } else {
            *found = std::move(changed);
        }
    }
    next.Profiles = std::move(profiles);
    // Parse checked only the event's own profiles; this checks the merged list, still before
    // _state changes.
    Shared::RewardedAdWire::Validate(next, _topDroneLevel);
    auto previous = std::move(_state);
    const auto previousAt = _receivedAt;
    _state = std::move(next);
    _receivedAt = _clock();
    // Holding `self` keeps the replica alive for as long as the undo action exists.
    return [self = shared_from_this(), previous = std::move(previous), previousAt] {
        self->_state = previous;
        self->_receivedAt = previousAt;
    };
}

std::unique_ptr<Replication::IClientSnapshotStage> RewardedAdReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(shared_from_this(), Parse(payload));
}

RewardedAdReplica::StageState::StageState(std::shared_ptr<RewardedAdReplica> owner, RewardedAdState staged)
    : _owner(std::move(owner)), _staged(std::move(staged)) {}

void RewardedAdReplica::StageState::Commit() {
    if (_committed) {
        throw Foundation::InvalidOperationError("Already committed.");
    }
    _committed = true;
    // Readiness is kept too, so rolling back the first snapshot makes Apply refuse events again.
    _kept = Kept{_owner->_state, _owner->_receivedAt, _owner->IsReady};
    _owner->_state = _staged;
    _owner->_receivedAt = _owner->_clock();
    _owner->IsReady = true;
}

void RewardedAdReplica::StageState::Rollback() {
    // Does nothing before a commit or on a second call. _committed stays set, so a stage that was
    // rolled back cannot be committed again.
    if (_kept) {
        _owner->_state = std::move(_kept->State);
        _owner->_receivedAt = _kept->ReceivedAt;
        _owner->IsReady = _kept->Ready;
        _kept.reset();
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
