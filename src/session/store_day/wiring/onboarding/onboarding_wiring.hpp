#pragma once

// The first-store onboarding in the running store: on the host the onboarding authority over the store balance's
// onboarding record, the customer day's natural-thief gate and first-thief need, the open time of every normal
// admissions step, and the observation of every accepted plan (first thief, first natural checkout, first natural
// litter, first natural car); on every device the onboarding replica; save section 151. Switched by the balance
// tables' Onboarding switch.
//
// The onboarding is a record kept beside the authoritative state: what it cannot read from a plan (an event id it
// refuses) is logged by the spine and skipped, never a fault of the plan. A quiet time of 0 in the table is no
// quiet time. A saved store without the onboarding section starts it fresh.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "features/progression/guidance/client/store_onboarding_replica.hpp"
#include "features/progression/guidance/server/store_onboarding_authority.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class OnboardingWiring final : public IStoreDayFeatureWiring {
public:
    explicit OnboardingWiring(StoreDayContext& session);
    ~OnboardingWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Onboarding; }
    // The rules' own errors ("Invalid store onboarding rules.") for values outside the table's ranges.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Introduction clock is ahead of store day.", "Introduction references a missing natural car.",
    // "Introduction references a missing natural thief." and the state's own checks, for a saved section.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    bool AugmentsPlans() const noexcept override { return true; }
    bool IsProjection() const noexcept override { return true; }
    // The plan with the onboarding state event appended when its events change the onboarding; nothing for a plan
    // without the onboarding's own event or an event it takes (a plan's thieves, checkouts, natural litter, cars).
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Dispose() override;

    // Host gates: a natural car order is under way; a natural thief is in the store; the first natural litter may
    // appear (always once litter is seen, unless another first event is protected).
    bool NaturalCarActive() const;
    bool NaturalThiefActive() const;
    bool CanIntroduceNaturalLitter() const;

    // Host: the authority (null on a guest and before configuration).
    Features::Tutorial::Server::StoreOnboardingAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Tutorial::Client::StoreOnboardingReplica>& Replica() const noexcept {
        return _replica;
    }

private:
    void Observe(const Plan& plan, Features::Tutorial::Shared::StoreOnboardingState& next,
                 PlanEventDigest& events) const;
    std::int32_t Day() const;

    StoreDayContext& _session;
    std::shared_ptr<Features::Tutorial::Client::StoreOnboardingReplica> _replica;
    // Kept until the wiring is destroyed: the server's snapshot provider refers to it.
    std::unique_ptr<Features::Tutorial::Server::StoreOnboardingAuthority> _authority;
    std::shared_ptr<const Features::Tutorial::Shared::StoreOnboardingRules> _rules;
    // The pending customer step's normal-admission observer before this one, the state and day at its start.
    std::function<void(std::int32_t)> _stepBefore;
    std::optional<Features::Tutorial::Shared::StoreOnboardingState> _stepStart;
    std::int32_t _stepDay = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
