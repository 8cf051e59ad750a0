#pragma once

// The economy contributor: money and prices, construction, the pricing gun and
// the store checkpoint. Collection makes the economy session (every product at
// its market price and the table's starting money, or the restored store's
// economy section), hands it to the inventory contributor's store-day session,
// makes the device's construction (its replica follows from here on, so the
// scene's shell can too, and its catalog shows the stockroom's yard once the
// device's business tree has it opened) and, on a host, the checkpoint module, which also
// saves at once whenever the day's number or phase moves on from the state
// first mirrored, and on the store-day session's own request (an advert's or a personal change); a write that
// fails is reported to the session (logged and shown). On a host ConfigureAuthority makes the economy authority,
// then the store-day authorities (through the inventory contributor), restores
// the saved store before activation (or starts a new one as
// `StoreRoomNewStore` says), makes the construction authority, registers the
// save sections (economy, inventory, construction, store day), binds the
// checkpoint writer from the restored revision and the gift checkpoint. Scene:
// the pricing gun's lanes, labels and panel.
//
// Released sessions stay readable (disposed) until the next collection.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "core/foundation/event.hpp"
#include "features/economy/session/economy_runtime_session.hpp"
#include "session/store_day/checkpoint/store_checkpoint_module.hpp"
#include "session/store_room/store_room_construction.hpp"
#include "session/store_room/store_room_contributors.hpp"
#include "session/store_room/store_room_drone_pad.hpp"
#include "session/store_room/store_room_inventory_contributor.hpp"
#include "session/store_room/store_room_pricing.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

struct EconomyContributorSettings {
    // The checkpoint's folder (a host's), slot and owner.
    std::filesystem::path SaveDirectory;
    std::string SlotId = "store-1";
    std::string OwnerPlayerId;
    // The periodic checkpoint, in seconds of play.
    double CheckpointIntervalSeconds = StoreDay::StoreCheckpointModule::DefaultIntervalSeconds;
    StoreRoomNewStore NewStore;
};

class EconomyRuntimeContributor final : public IStoreRuntimeContributor {
public:
    // `content`, `saved` and `inventory` must outlive the contributor.
    EconomyRuntimeContributor(const StoreRoomContent& content, const StoreRoomSavedStore& saved,
                              InventoryRuntimeContributor& inventory, EconomyContributorSettings settings);
    ~EconomyRuntimeContributor() override;

    // InvalidOperationError "Construction requires initialized inventory and economy contributors." without the
    // inventory contributor's sessions.
    void CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                               StoreRuntimeRole role) override;
    // InvalidOperationError "Collect Economy before configuring Authority."; "The new store's level is above the
    // progression's last level." (argument error); the features' restore refusals.
    void ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) override;
    // Economy, then construction replicas. InvalidOperationError "Collect Economy before configuring Replica.".
    void ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) override;
    // ArgumentNullError "composition".
    void BindRuntime(const StoreRuntimeBinding& binding) override;
    // With a store scene and the economy client: the pricing gun's lanes, labels and panel.
    void OnGameplaySceneLoaded(const StoreGameplayScene& scene) override;
    void OnGameplaySceneUnloading(const StoreGameplayScene& scene) override;
    void ReleaseRuntime() override;

    const std::shared_ptr<Session::Economy::EconomyRuntimeSession>& Economy() const noexcept { return _economy; }
    // Null before the first collection.
    StoreRoomConstruction* Construction() const noexcept { return _construction.get(); }
    // Host only.
    const std::shared_ptr<StoreDay::StoreCheckpointModule>& Checkpoint() const noexcept { return _checkpoint; }
    // Host: the sections a checkpoint captures (economy, inventory, construction, store day), frozen once the
    // authority is configured.
    const std::shared_ptr<Persistence::Sections::SaveSectionRegistry>& Saves() const noexcept { return _saves; }
    // The revision of the last checkpoint written, once its write completed (before any: the restored revision,
    // 0 for a new store). Any thread.
    std::int64_t SavedCheckpointRevision() const;
    bool IsCheckpointWriting() const { return _writer && _writer->IsWriting(); }
    // The bound scene's pricing, else null.
    StoreRoomPricing* Pricing() const noexcept { return _pricing.get(); }

private:
    void RequireCollected(const char* step) const;
    void StartNewStore();

    const StoreRoomContent& _content;
    const StoreRoomSavedStore& _saved;
    InventoryRuntimeContributor& _inventory;
    EconomyContributorSettings _settings;
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> _economy;
    std::unique_ptr<StoreRoomConstruction> _construction;
    // Host: the stockroom's drone pad provided again whenever it is missing.
    std::unique_ptr<StoreRoomDronePad> _dronePad;
    std::shared_ptr<StoreDay::StoreCheckpointModule> _checkpoint;
    std::shared_ptr<Persistence::Storage::SaveCheckpointWriter> _writer;
    std::shared_ptr<Persistence::Sections::SaveSectionRegistry> _saves;
    // Host: the day's number and phase last seen, the replica's events that request a checkpoint on a change and the
    // module's failed writes.
    std::int64_t _checkpointedDay = -1;
    std::int32_t _checkpointedPhase = -1;
    std::vector<Foundation::Subscription> _dayChanges;
    // Every device: the business tree's changes, which open or close the stockroom's yard for construction.
    Foundation::Subscription _stockroomShown;
    std::unique_ptr<StoreRoomPricing> _pricing;
    bool _released = true;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
