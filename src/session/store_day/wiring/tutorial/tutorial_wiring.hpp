#pragma once

// The shared tutorial in the running store. On the host the tutorial
// authority (snapshot 496, save 150) learns the milestones every published
// commit proves and queues them under "shared-tutorial"; a saved store without
// a tutorial section restores the milestones derived from the rest of it, a
// new store starts from what its starting store holds, and
// the street's tutorial customer follows the committed milestones. Every
// device registers the tutorial replica and, every presented frame, chooses
// the one guidance line for the step the replicated milestones ask for (the
// boss phone's call first, then the business board's first agreement once the
// phone introduced the board) and whether the door panel is highlighted as the
// opening reminder of a later day. Main thread only.

#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/progression/guidance/client/tutorial_replica.hpp"
#include "features/progression/guidance/server/tutorial_authority.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_guidance.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class TutorialWiring final : public IStoreDayFeatureWiring {
public:
    explicit TutorialWiring(StoreDayContext& session);
    ~TutorialWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Tutorial; }
    // Host: the authority, and the street's tutorial milestones read from it.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // Raises "Invalid tutorial milestones." for a saved section that is not a milestone set.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    // The milestones a saved store restores: its tutorial section's, else those derived from the rest of it.
    // ArgumentError "Invalid tutorial milestones." for a section that is not a milestone set.
    static std::uint32_t MigrateMilestones(const StoreCheckpointState& checkpoint);
    // Host, a new store before activation: the tutorial starts from what the store starts with (NewStoreMilestones).
    void StartNewStore(const Features::Inventory::Shared::InventorySnapshotDto& world);
    // What a new store already holds: its shelves built (with the store's own counter beside them), the starting
    // stock as ordered, stock on a lane as stocked, and no empty box left to throw away; the packaged store then
    // starts at the pricing gun, a price and the opening.
    static Features::Tutorial::Shared::TutorialMilestone NewStoreMilestones(
        const Features::Inventory::Shared::InventorySnapshotDto& world);
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // Host: observes every published commit.
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void UnbindScene() override;
    // Chooses the guidance line and the opening reminder of this frame.
    void TickPresentation(double seconds) override;
    void Dispose() override;

    // Host: hands one committed commit's evidence to the authority.
    void ObserveCommit(const Networking::Protocol::CommitMessage& commit);
    // What this device sees now, as the guidance is chosen from it.
    TutorialHintInputs CaptureHintInputs() const;

    Features::Tutorial::Server::TutorialAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Tutorial::Client::TutorialReplica>& Replica() const noexcept { return _replica; }
    // The guidance line of the last presented frame; empty when none is due.
    const std::string& Hint() const noexcept { return _hint; }
    // The door panel is highlighted as the opening reminder (last presented frame).
    bool HighlightsDoorPanel() const noexcept { return _doorPanel; }
    // The guidance line sends the player to the boss's phone, which is what it points at (last presented frame).
    bool PointsAtBossPhone() const noexcept { return _bossCall; }
    // The guidance line sends the player to the business board for the tree's first agreement, which is what it
    // points at: the tree's page while it shows, else the board (last presented frame).
    bool PointsAtBusinessBoard() const noexcept { return _board; }

private:
    StoreDayContext& _session;
    std::unique_ptr<Features::Tutorial::Server::TutorialAuthority> _authority;
    std::shared_ptr<Features::Tutorial::Client::TutorialReplica> _replica;
    Foundation::Subscription _commits;
    std::string _hint;
    bool _doorPanel = false;
    bool _bossCall = false;
    bool _board = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
