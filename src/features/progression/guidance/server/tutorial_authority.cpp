/*
 * Accumulates tutorial milestone flags on the host and publishes each growth of the set as a
 * system plan. Observe joins new evidence to what is held and advances _scheduled once the queue
 * has taken a plan; the plan's callback moves _committed later, so the two differ while plans
 * wait. Snapshot and save payloads are both written from _committed, through small adapters that
 * hold a reference to the authority. Restoring replaces the flags and has to come before the
 * session and its first revision.
 */
#include "features/progression/guidance/server/tutorial_authority.hpp"

#include <memory>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandPlan;
using Shared::TutorialMilestone;
using Shared::TutorialWire;

class SnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const TutorialAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return TutorialWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return TutorialWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSnapshotPayload(); }

private:
    const TutorialAuthority& _owner;
};

class SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const TutorialAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return TutorialWire::Save; }
    std::uint16_t SchemaVersion() const override { return TutorialWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const TutorialAuthority& _owner;
};

}  // namespace

TutorialAuthority::TutorialAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server) : _server(server) {
    _server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

void TutorialAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

void TutorialAuthority::Observe(TutorialMilestone evidence) {
    TutorialWire::Validate(evidence);
    if (Shared::Has(_scheduled, TutorialMilestone::FirstCheckout)) {
        return;
    }
    // Held evidence joins the new flags here, so even an observation of None retries it.
    const TutorialMilestone proven = _unqueued | evidence;
    const TutorialMilestone next = _scheduled | proven;
    // With 1 scheduled, observing 1 again gives next = 1 and no plan. Everything proven is then
    // already in _scheduled, so clearing _unqueued drops nothing.
    if (next == _scheduled) {
        _unqueued = TutorialMilestone::None;
        return;
    }
    // The plan carries the full set, not the difference: with 1 scheduled, observing 2 gives 3 to
    // both callback and event. The callback can therefore assign rather than merge, which relies
    // on plans committing in queue order.
    auto plan = AuthorityCommandPlan::Accept(
        [this, next] { _committed = next; },
        {{TutorialWire::Event, TutorialWire::Schema, Shared::TutorialJson::Write(Shared::TutorialState{next})}});
    try {
        _server.Commands().EnqueueSystemPlan(TutorialWire::CauseId, plan);
    } catch (const Foundation::InvalidOperationError&) {
        // A full or faulted queue: keep the evidence for the next observation.
        _unqueued = proven;
        return;
    }
    // Set only after the enqueue returned. Set earlier, the flags of a refused plan would count as
    // scheduled and would not be tried again.
    _scheduled = next;
    _unqueued = TutorialMilestone::None;
}

void TutorialAuthority::RestoreBeforeActivation(TutorialMilestone progress) {
    TutorialWire::Validate(progress);
    // A plan still waiting would later assign its own flags over the restored ones, so a queued
    // plan is enough to refuse.
    if (_server.SessionActive() || _server.Commands().Revision() != 0 || !_server.Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Tutorial restore requires an inactive checkpoint boundary.");
    }
    // Both move together, so the next Observe builds on the restored flags and a repeat of them
    // queues nothing.
    _committed = _scheduled = progress;
    _unqueued = TutorialMilestone::None;
}

std::string TutorialAuthority::CaptureSnapshotPayload() const {
    return Shared::TutorialJson::Write(Shared::TutorialState{_committed});
}

std::string TutorialAuthority::CaptureSavePayload() const {
    return Shared::TutorialJson::Write(Shared::TutorialSave{_committed});
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
