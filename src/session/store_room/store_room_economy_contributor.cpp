/*
 * Builds a store's economy and construction sessions, ties them to the store day held by the
 * inventory contributor, and sets up saving on the host. Collection comes first: it creates the
 * sessions and the hooks between them, and the authority, replica, runtime and scene steps throw
 * until it has run. Authority configuration then restores or starts the store, gathers the save
 * sections and gives the checkpoint its writer. Release ends the subscriptions, finishes the last
 * save and disposes construction; a new collection begins with a release. The hooks keep raw
 * pointers into the store day, so it must outlive their use.
 */
#include "session/store_room/store_room_economy_contributor.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/pricing/pricing_defaults.hpp"
#include "features/progression/shared/business_operating_effects.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/construction/construction_wiring.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "session/store_room/store_room_gifts.hpp"
#include "session/store_room/store_room_saves.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

// A new store's economy: the pricing defaults over the packaged catalog (every product at its market price, not on
// sale yet) and the table's starting money.
Features::Economy::Shared::EconomyStoreSaveDto StartingEconomy(const StoreRoomContent& content) {
    return Features::Pricing::Client::PricingDefaults::CreateStoreSave(content.Products.get(),
                                                                      content.Balance.InitialPrimaryAmountCents, 0);
}

// What construction asks the store: the host's level, licences, business effects, second drone and notices, and
// every device's mirror of the level, the licences and the money for the expansion page.
StoreRoomConstruction::StoreHooks ConstructionHooks(StoreDay::StoreDayRuntimeSession& store,
                                                    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy) {
    // The hooks are made during collection, before the authorities are configured. Each one
    // therefore looks up its source when it is called, and those whose source can be null have an
    // answer for that case.
    StoreRoomConstruction::StoreHooks hooks;
    auto* session = &store;
    hooks.MaximumExpansionSequence = [session] {
        auto* licences = session->Licences() != nullptr ? session->Licences()->Authority() : nullptr;
        return licences != nullptr ? licences->MaximumExpansionSequence() : std::int32_t{0};
    };
    hooks.OwnsLicence = [session](std::string_view licenceId) {
        // Kept in one local so that begin and end belong to the same sequence.
        const auto owned = session->Services().Licences();
        return std::find(owned.begin(), owned.end(), licenceId) != owned.end();
    };
    hooks.StockroomExpanded = [session] { return session->Services().HostEffects().StockroomExpanded; };
    hooks.RackSlots = [session] { return session->Services().HostEffects().RackSlots; };
    hooks.SecondDroneUnlocked = [session] {
        // Without a rewarded-ads authority the second drone counts as locked; otherwise any level
        // from 1 up unlocks it.
        const auto* ads = session->RewardedAds().Authority();
        return ads != nullptr && ads->SecondDroneLevel() > 0;
    };
    hooks.CanOrder = [session](std::string_view productId) { return session->Services().MayOrder(productId); };
    hooks.OperationNotice = [session](const StoreRoomConstruction::StoreHooks::Plan& plan, std::string_view actor,
                                      std::string_view text) -> std::optional<StoreRoomConstruction::StoreHooks::Plan> {
        return session->Services().WithManagementNotice(plan, actor, text);
    };
    hooks.MirroredProgression = [session]() -> std::optional<StoreRoomConstruction::StoreHooks::Progression> {
        // An empty result means there is no progression view at all. A view that exists but is not
        // ready is still returned, with its readiness as the first value, so the caller can tell
        // the two apart.
        const auto& view = session->Services().StoreProgressionView;
        if (!view) {
            return std::nullopt;
        }
        return StoreRoomConstruction::StoreHooks::Progression{view->IsReady(), view->Level(),
                                                              view->MaximumExpansionSequence()};
    };
    hooks.ExpansionRequiredLevel = [session](std::int32_t number) {
        // With no licences the rules go in as null, and ExpansionRequiredLevel decides the answer
        // for that case.
        const auto* licences = session->Licences();
        return StoreDay::LicenceWiring::ExpansionRequiredLevel(licences != nullptr ? licences->Rules().get() : nullptr,
                                                               number);
    };
    hooks.MirroredOwnsLicence = [session](std::string_view licenceId) {
        const auto& licences = session->Services().ProductLicences;
        return licences && licences->OwnsLicense(licenceId);
    };
    // Empty means the balance is not known yet, which differs from a balance of 0. This hook
    // shares ownership of the economy session, unlike the hooks that hold a plain pointer to the
    // store.
    hooks.PrimaryCents = [economy]() -> std::optional<std::int64_t> {
        if (!economy || !economy->Replica()) {
            return std::nullopt;
        }
        return economy->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    };
    return hooks;
}

// Wall-clock time since the system clock's epoch, cut to whole milliseconds. It can jump forwards
// or back when the device's clock is set. The checkpoint module takes this function as its clock.
std::int64_t UtcMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

EconomyRuntimeContributor::EconomyRuntimeContributor(const StoreRoomContent& content, const StoreRoomSavedStore& saved,
                                                     InventoryRuntimeContributor& inventory,
                                                     EconomyContributorSettings settings)
    : _content(content), _saved(saved), _inventory(inventory), _settings(std::move(settings)) {}

EconomyRuntimeContributor::~EconomyRuntimeContributor() { ReleaseRuntime(); }

// Keeps the order of steps. The released flag is needed besides the pointers, because a release
// leaves the economy and construction objects in place and they alone would still look collected.
void EconomyRuntimeContributor::RequireCollected(const char* step) const {
    if (!_economy || !_construction || _released) {
        throw Foundation::InvalidOperationError(std::string("Collect Economy before configuring ") + step + ".");
    }
}

// The writer's own count wins once there is one. A store restored at revision 40 answers 40 before
// that, and the writer is also started from 40; a new store answers 0. The writer survives a
// release, so the last revision can still be read until the next collection.
std::int64_t EconomyRuntimeContributor::SavedCheckpointRevision() const {
    if (_writer) {
        return _writer->LastSuccessfulRevision();
    }
    return _saved.Restored ? _saved.Restored->Revision : 0;
}

void EconomyRuntimeContributor::CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                                                      StoreRuntimeRole role) {
    // Must come before the resets below, since the release still uses the previous run's
    // checkpoint and construction. It also leaves the contributor marked as released, so if the
    // check that follows throws, the later steps refuse to run.
    ReleaseRuntime();
    auto* store = _inventory.Store();
    if (store == nullptr || !_inventory.Inventory()) {
        throw Foundation::InvalidOperationError("Construction requires initialized inventory and economy contributors.");
    }
    _construction.reset();
    _writer.reset();
    _checkpoint.reset();
    // Below zero means no day or phase has been seen in this run; the day-change handler uses the
    // phase to recognise its first call.
    _checkpointedDay = -1;
    _checkpointedPhase = -1;
    // The starting economy is always built and passed; the restored one goes beside it and is
    // empty for a new store.
    _economy = std::make_shared<Session::Economy::EconomyRuntimeSession>(
        StartingEconomy(_content), _saved.Restored ? std::optional(_saved.Restored->Economy) : std::nullopt);
    store->ConfigureEconomy(_economy);
    _construction = std::make_unique<StoreRoomConstruction>(_content);
    StoreDay::ConstructionWiring::Configure(*store, _construction->Facilities());
    auto* handcart = &store->Handcart();
    _construction->SetPlayerCartSlot([handcart](std::string_view slotId, bool requireAvailable) {
        return handcart->PlayerCartSlot(slotId, requireAvailable);
    });
    // A built counter is a checkout station of the store day under its building's id.
    _construction->SetCheckoutStations(
        {[store](std::string_view id) { return store->PlanCreateCheckoutStation(id); },
         [store](std::string_view id) { return store->PlanMoveCheckoutStation(id); },
         [store](std::string_view id) { return store->PlanRemoveCheckoutStation(id); }});
    _construction->SetStoreHooks(ConstructionHooks(*store, _economy));
    // Every device's construction shows the stockroom's yard as the device's business tree has it opened.
    if (auto* growth = store->BusinessGrowth(); growth != nullptr && growth->Replica()) {
        const auto refresh = [this, store] {
            _construction->ShowExpandedStockroom(store->Services().ClientEffects().StockroomExpanded);
        };
        // The subscription covers later changes, and the direct call after it applies what the
        // business tree already has open. The handler uses the construction object, so release
        // drops the subscription before disposing that object.
        _stockroomShown = growth->Replica()->Changed().Subscribe(refresh);
        refresh();
    }
    // The begging stalls are buildings: the host's sites are the placed stalls, usable while not being moved, and
    // a seated stall neither moves nor goes.
    auto* facilities = &_construction->Facilities();
    store->Begging().ConfigureBeggingConstruction(
        [facilities] {
            // Built anew on each call, so the stalls' current places and availability are read
            // rather than those at wiring time.
            std::vector<StoreDay::BeggingWiring::Site> sites;
            for (const auto& site : facilities->BeggingStallSites()) {
                sites.push_back({site.Id, {site.X, site.Y, site.Z}, 0, site.Available});
            }
            return sites;
        },
        [facilities](std::string_view stallId) { return facilities->StallUsable(stallId); });
    _construction->SetStallMovePlan([store](std::string_view id) { return store->Begging().PlanMoveBeggingStall(id); });
    // A drone pad stays put while its drone is away from it or carries a box.
    _construction->SetDronePadPlan([store](std::string_view id) { return store->Drones().PlanChangeDronePad(id); });
    // ConfigureAuthority freezes the registry after the last section, so each collection needs a
    // fresh one.
    _saves = std::make_shared<Persistence::Sections::SaveSectionRegistry>();
    // Cleared only after the sessions and their wiring are in place; an exception above leaves the
    // contributor released.
    _released = false;
    // Other roles get no checkpoint, no day-change subscriptions and no added module, which is why
    // release tests the checkpoint before using it.
    if (role != StoreRuntimeRole::Host) {
        return;
    }
    // Made here without a writer, because the save sections do not exist until the authority is
    // configured; BindWriter supplies it then.
    _checkpoint = std::make_shared<StoreDay::StoreCheckpointModule>(
        [store] { return store->CanCaptureCheckpoint(); }, UtcMilliseconds,
        std::vector<std::string>{"runtime.multiplayer-router"}, _settings.CheckpointIntervalSeconds);
    // The day moving on from the state first mirrored (opened, closing, completed, the next day prepared) is
    // saved at once.
    const auto dayChanged = [this, store] {
        const auto& replica = *store->Replica();
        const auto day = replica.Capture().DayNumber;
        const auto phase = static_cast<std::int32_t>(replica.Phase());
        // Suppose the first event shows day 3, phase 1: the pair is stored and no save is asked
        // for. Phase 2 on the same day then requests a checkpoint, and another event still showing
        // day 3, phase 2 returns here.
        if (day == _checkpointedDay && phase == _checkpointedPhase) {
            return;
        }
        // Read before the phase is overwritten; afterwards the first call could not be told from a
        // later one.
        const bool first = _checkpointedPhase < 0;
        _checkpointedDay = day;
        _checkpointedPhase = phase;
        if (!first) {
            _checkpoint->RequestCheckpoint();
        }
    };
    auto& replica = *store->Replica();
    // One change may arrive through more than one of these three events; the stored day and phase
    // make it a single request.
    _dayChanges.push_back(replica.StoreDayOpened().Subscribe([dayChanged](const auto&) { dayChanged(); }));
    _dayChanges.push_back(replica.StoreDayClosed().Subscribe([dayChanged](const auto&) { dayChanged(); }));
    _dayChanges.push_back(replica.SnapshotApplied().Subscribe(dayChanged));
    modules.push_back(_checkpoint);
}

// Needs a store collected as host, since the checkpoint used below is made only for that role. The
// order matters throughout: authorities, then restored or starting state, then save sections, then
// the writer.
void EconomyRuntimeContributor::ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) {
    RequireCollected("Authority");
    auto* store = _inventory.Store();
    auto& inventory = *_inventory.Inventory();
    // Null stands for a new store from here on. Otherwise it points into the saved store's own
    // data, without a copy.
    const auto* restore = _saved.Restored ? &*_saved.Restored : nullptr;
    _economy->ConfigureAuthority(server);
    // The store day's wirings take the economy authority's rights and plans as they are configured.
    _inventory.ConfigureStoreDayAuthority(server);
    // Both branches need the authorities configured just above. StartNewStore passes over any
    // authority it finds null, so running it earlier would drop the starting settings without an
    // error.
    if (restore != nullptr) {
        store->RestoreBeforeActivation(restore);
    } else {
        StartNewStore();
    }
    _economy->RegisterSave(*_saves);
    inventory.RegisterSave(*_saves);
    _construction->ConfigureAuthority(server, *_economy->Authority(), *inventory.Authority(),
                                      restore ? &restore->Construction : nullptr, store->Social().ManagementCheck(),
                                      *_saves);
    // The pad keeper needs an authority to plan with and the customers' simulation tick to drive
    // it; if either is absent, none is made.
    if (auto* construction = _construction->Authority(); construction != nullptr && store->Customers()) {
        _dronePad = std::make_unique<StoreRoomDronePad>(store->Customers()->SimulationTicked(), *construction,
                                                        _content.Buildables->StockroomArea(), server);
    }
    store->RegisterSave(_saves.get());
    // The economy, inventory, construction and store have all been handed the registry by now. A
    // section added later would come after the freeze, and the writer below works from this set.
    _saves->Freeze();
    auto* entry = &server;
    // Revisions continue from the restored number, or from 0 for a new store. The writer keeps the
    // server's address to read the command revision, so the server must outlive the writer's use
    // of it.
    _writer = std::make_shared<Persistence::Storage::SaveCheckpointWriter>(
        _saved.Repository, _saves, _settings.SlotId, _settings.OwnerPlayerId, restore ? restore->Revision : 0,
        [store] { return store->CanCaptureCheckpoint(); }, [entry] { return entry->Commands().Revision(); });
    _checkpoint->BindWriter(_writer);
    RegisterSaveSlotWriter(_settings.SaveDirectory, _settings.SlotId, _writer);
    store->ConfigureStoreCheckpoint(*_checkpoint);
    {
        // A gift's store cash is confirmed once a saved checkpoint holds its receipt. Every host can: the account's
        // gift records may reach the store only after its authority is configured (a window's, once the room has
        // given the host its player).
        auto economy = _economy;
        // The receipt is looked up when a gift is confirmed, not now, and a missing economy
        // authority counts as no receipt. The callback shares ownership of the checkpoint and the
        // economy.
        store->Gifts().ConfigureGiftCheckpoint(
            _settings.SlotId, [checkpoint = _checkpoint, repository = _saved.Repository, slot = _settings.SlotId,
                               owner = _settings.OwnerPlayerId, economy](const std::string& giftId) {
                const auto* authority = economy->Authority();
                return SaveGiftCheckpointAsync(checkpoint, repository, slot, owner,
                                               authority != nullptr && authority->HasGiftReceipt(giftId), giftId);
            });
    }
}

// Applies the new-store settings to the authorities that exist. A level or drone level of 0 and a
// false unlock flag leave that authority as it was configured.
void EconomyRuntimeContributor::StartNewStore() {
    auto* store = _inventory.Store();
    const auto& start = _settings.NewStore;
    // The tutorial starts from the packaged store's shelves, counter and stock.
    if (store->Tutorial().Authority() != nullptr) {
        store->Tutorial().StartNewStore(_content.World);
    }
    auto* licences = store->Licences() != nullptr ? store->Licences()->Authority() : nullptr;
    if (start.Level > 0 && licences != nullptr) {
        const auto& progression = licences->Rules().Progression();
        // Thrown before the checkpoint has a writer, so a store with a level out of range gets no
        // save from this run.
        if (start.Level > progression.MaximumLevel()) {
            throw std::invalid_argument("The new store's level is above the progression's last level.");
        }
        auto state = licences->Rules().NewStore();
        // Level and experience move together, so the experience fits the level. If the rules start
        // at level 1 and the setting is 5, the state becomes level 5 with the experience required
        // for 5; a setting of 1 keeps the rules' own values.
        if (start.Level > state.Level) {
            state.Level = start.Level;
            state.Experience = progression.RequiredExperience(start.Level);
        }
        licences->RestoreBeforeActivation(Features::Licenses::Shared::LicenseStoreSave::From(state));
    }
    if (auto* ads = store->RewardedAds().Authority(); ads != nullptr && start.DroneLevel > 0) {
        // Captured, changed in one field and restored, so the rest of the authority's state is
        // kept.
        auto save = ads->CaptureSave();
        save.DroneLevel = start.DroneLevel;
        ads->RestoreBeforeActivation(save, false);
    }
    auto* purchases = store->AutoPurchase() != nullptr ? store->AutoPurchase()->Authority() : nullptr;
    if (start.AutoPurchaseUnlocked && purchases != nullptr) {
        // Auto-purchase starts unlocked but switched off, whatever the captured settings said.
        auto save = purchases->CaptureSave();
        save.Settings.Unlocked = true;
        save.Settings.Enabled = false;
        purchases->Restore(&save);
    }
}

void EconomyRuntimeContributor::ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) {
    RequireCollected("Replica");
    _economy->ConfigureReplica(registry);
    _construction->ConfigureReplica(registry);
}

void EconomyRuntimeContributor::BindRuntime(const StoreRuntimeBinding& binding) {
    // Checked before use because construction takes the composition by reference, while the
    // economy takes the pointer.
    if (binding.Composition == nullptr) {
        throw Foundation::ArgumentNullError("composition");
    }
    RequireCollected("Runtime");
    _economy->Bind(binding.Composition);
    _construction->Bind(*binding.Composition);
}

void EconomyRuntimeContributor::OnGameplaySceneLoaded(const StoreGameplayScene& scene) {
    RequireCollected("Scene");
    // Without a store in the scene or an economy client there is nothing to price, and the scene
    // loads without the pricing display.
    if (scene.Store != nullptr && _economy->Client() != nullptr) {
        // Every lane's pricing-gun action and price label, the pricing panel on the scene's UI root.
        _pricing = std::make_unique<StoreRoomPricing>(*scene.Store, scene.Scene, *_economy->Client(), _content.Products);
    }
}

// The pricing display is built on the scene's objects, so it is dropped as the scene unloads.
// Doing so when none was made has no effect.
void EconomyRuntimeContributor::OnGameplaySceneUnloading(const StoreGameplayScene&) { _pricing.reset(); }

// Can be called repeatedly: collection, the destructor and an outside caller may each ask, and
// only the first call after a collection does the work.
void EconomyRuntimeContributor::ReleaseRuntime() {
    if (_released) {
        return;
    }
    _released = true;
    // The day subscriptions go first, so no further day change can request a checkpoint while the
    // last save is being finished.
    _dayChanges.clear();
    _stockroomShown.Reset();
    if (_checkpoint) {
        // The store is left: its last write reaches the file before the device (or a new one of the slot) goes on.
        _checkpoint->FinishSaving();
    }
    // The pad keeper refers to the construction authority and acts on simulation ticks, so it goes
    // before construction is disposed.
    _dronePad.reset();
    _pricing.reset();
    // Disposed but not destroyed: the object stays until the next collection replaces it, and the
    // released flag keeps the configuring steps away from it.
    _construction->Dispose();
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
