#pragma once

// The host's owner of the first-store onboarding. It takes no commands: the store-day session asks CanIntroduce
// before a natural litter, curbside car or thief is spawned, credits the open time of every normal-admission
// interval (AdvanceOpenTime) and passes every accepted plan through Augment, whose callback reads the plan's
// events into the onboarding state. A change rides on the plan that caused it as one more event 352; the end of a
// quiet period is queued as its own system plan ("store-introduction-quiet-ended"). Serves snapshot section 452
// and save section 151.
//
// The queued quiet-ended plan is recognised by its own event payload, so augmenters that run before this one may
// add events to it.
//
// Runtime thread only. Must outlive the server and the save registry it registers with.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/progression/guidance/shared/store_onboarding.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {

using Pellowick::Server::Commands::AuthorityCommandPlan;

class StoreOnboardingAuthority {
public:
    // Reads the plan's events into the copy of the state it is given.
    using ObserveFunction = std::function<void(Shared::StoreOnboardingState& next)>;

    // ArgumentNullError naming "rules". Registers snapshot section 452 with the server.
    StoreOnboardingAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                             std::shared_ptr<const Shared::StoreOnboardingRules> rules);
    StoreOnboardingAuthority(const StoreOnboardingAuthority&) = delete;
    StoreOnboardingAuthority& operator=(const StoreOnboardingAuthority&) = delete;

    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    const Shared::StoreOnboardingRules& Rules() const noexcept { return *_rules; }
    Shared::StoreOnboardingState Capture() const { return _state.Copy(); }
    bool QuietPublicationPending() const noexcept { return _quietPublicationPending; }

    // `otherUrgentEventActive`: another natural first-store event (a car or a thief) is under way.
    bool CanIntroduce(Shared::StoreIntroEvent kind, bool otherUrgentEventActive) const;
    // The plan to commit in place of `plan`; a rejected plan or one without events comes back unchanged.
    AuthorityCommandPlan Augment(const AuthorityCommandPlan& plan, const ObserveFunction& observe);
    // Credits open time of a normal-admission interval; `intervalStart` is the state at the interval's start.
    // The end of a quiet period queues the quiet-ended plan; the queue's error propagates with nothing changed.
    void AdvanceOpenTime(std::int32_t day, std::int32_t milliseconds,
                         const std::optional<Shared::StoreOnboardingState>& intervalStart);

    // Only at an inactive checkpoint boundary, else InvalidOperationError "Introduction restore requires an
    // inactive checkpoint boundary."; ArgumentError "Missing store onboarding checkpoint." without a state.
    void RestoreBeforeActivation(const std::optional<Shared::StoreOnboardingSave>& save);

    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;

private:
    Pellowick::Server::Entry::AuthorityServerEntry& _server;
    std::shared_ptr<const Shared::StoreOnboardingRules> _rules;
    Shared::StoreOnboardingState _state;
    bool _quietPublicationPending = false;
    std::string _quietPayload;  // the event payload of the queued quiet-ended plan
};

// Event 352 of a state.
Networking::Protocol::DomainEventRecord OnboardingEvent(const Shared::StoreOnboardingState& state);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
