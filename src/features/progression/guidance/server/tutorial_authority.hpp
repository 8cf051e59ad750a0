#pragma once

// The host's owner of the shared tutorial's milestone flags. It takes no commands: the store-day session hands
// it the evidence of every committed commit through Observe, and it queues the new flags as a system plan
// ("shared-tutorial", event 396). Serves snapshot section 496 and save section 150 with the committed flags.
//
// Evidence is never lost: evidence that cannot be queued (a full or faulted system-plan queue) is kept and queued
// with the next observation, and the queue's error never reaches the caller.
//
// Runtime thread only. Must outlive the server and the save registry it registers with.

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {

class TutorialAuthority {
public:
    // Registers snapshot section 496 with the server.
    explicit TutorialAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server);
    TutorialAuthority(const TutorialAuthority&) = delete;
    TutorialAuthority& operator=(const TutorialAuthority&) = delete;

    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // The flags of the last committed milestone change.
    Shared::TutorialMilestone Progress() const noexcept { return _committed; }
    // The flags of the last queued change; Progress while nothing is queued.
    Shared::TutorialMilestone Scheduled() const noexcept { return _scheduled; }
    // Evidence proven but not yet queued (kept after a failed queue).
    Shared::TutorialMilestone Unqueued() const noexcept { return _unqueued; }

    // The flags proven by one committed commit (None allowed). ArgumentError "Invalid tutorial milestones.".
    // Nothing is taken once the first checkout is queued.
    void Observe(Shared::TutorialMilestone evidence);

    // Saved or derived flags, only at an inactive checkpoint boundary, else InvalidOperationError
    // "Tutorial restore requires an inactive checkpoint boundary.".
    void RestoreBeforeActivation(Shared::TutorialMilestone progress);

    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;

private:
    Pellowick::Server::Entry::AuthorityServerEntry& _server;
    Shared::TutorialMilestone _committed = Shared::TutorialMilestone::None;
    Shared::TutorialMilestone _scheduled = Shared::TutorialMilestone::None;
    Shared::TutorialMilestone _unqueued = Shared::TutorialMilestone::None;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
