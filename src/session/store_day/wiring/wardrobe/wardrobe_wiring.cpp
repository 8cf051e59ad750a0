/*
 * Ties the outfits players wear to the rest of the store day, mostly through callbacks placed on
 * the session's services. Answers that decide something on the host come from the authority, and
 * answers for display or the local player come from the replica. The constructor installs the
 * shared callbacks, ConfigureAuthority adds the host's, and the scene binding hooks reach and the
 * held action into the interaction runtime. A change of outfit runs from EquipWardrobe through the
 * client to Completed, one request at a time, with _requestPayload marking the one in flight.
 * Missing rules switch the outfit effects off.
 */
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/plan_composition.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Mapping = Networking::Protocol::Mapping;
using Features::Personal::Shared::WardrobeRequest;
using Features::Personal::Shared::WardrobeSave;
using Features::Personal::Shared::WardrobeWire;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

namespace {

// Tells a checkpoint without a wardrobe section, which gives nullopt and is a valid state, from
// one whose section cannot be read, which throws. Treating the second like the first would
// silently drop what players own.
std::optional<WardrobeSave> SavedWardrobe(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Wardrobe);
    if (section == nullptr) {
        return std::nullopt;
    }
    WardrobeSave save;
    if (!Mapping::RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid wardrobe save.", "checkpoint");
    }
    return save;
}

// The rows are copied into an object of their own, shared with the authority. A null result is the
// switch the rest of the class tests for having no outfits.
std::shared_ptr<const Features::Personal::Shared::WardrobeRules> RulesOf(const StoreDayRules& rules) {
    if (!rules.WardrobeRows) {
        return nullptr;
    }
    return std::make_shared<const Features::Personal::Shared::WardrobeRules>(*rules.WardrobeRows);
}

}  // namespace

// The replica is created even without rules, so its service pointer and RegisterReplica work in
// both cases.
WardrobeWiring::WardrobeWiring(StoreDayContext& session)
    : _session(session),
      _rules(RulesOf(session.Rules())),
      _replica(std::make_shared<Features::Personal::Client::WardrobeReplica>()) {
    auto& services = _session.Services();
    services.WardrobeReplica = _replica.get();
    if (!_rules) {
        return;  // no outfits: combat and the begging stall go without outfit effects
    }
    // The outfit effects combat and the begging stall ask for: bare-handed arrests, recovery times, the begging
    // bonuses and the clown's outfit.
    services.CanArrestBarehanded = [this](std::string_view actor) { return CanArrestAuthority(actor); };
    // The host's figure, taken from the authority, where the next callback gives the one shown on
    // a device, taken from the replica. Both go through WardrobeDuration, so they round alike and
    // agree once the replica has the same outfit.
    services.RecoveryMilliseconds = [this](std::string_view actor, std::int32_t milliseconds) {
        return WardrobeDuration(AuthorityWardrobeEffects(actor), milliseconds);
    };
    services.ShownRecoveryMilliseconds = [this](std::string_view actor, std::int32_t milliseconds) {
        return WardrobeDuration(ReplicaWardrobeEffects(actor), milliseconds);
    };
    // Looks at the outfit only. Whether the hands are free is part of the host's decision in
    // CanArrestAuthority.
    services.LocalCanArrestBarehanded = [this] {
        const auto* effects = LocalWardrobeEffects();
        return effects != nullptr && effects->CanArrestBarehanded;
    };
    services.BeggingDirectTransferPercent = [this](std::string_view actor) {
        const auto* effects = AuthorityWardrobeEffects(actor);
        return effects != nullptr ? effects->BeggingDirectTransferPercent : 0;
    };
    services.BeggingAmountBonusPercent = [this](std::string_view actor) {
        const auto* effects = AuthorityWardrobeEffects(actor);
        return effects != nullptr ? effects->BeggingAmountBonusPercent : 0;
    };
    // Sweeping without a broom: empty hands and an outfit (or its career) that allows it; the hold as the career
    // sets it.
    services.CanCleanBarehanded = [this](std::string_view actor) {
        return AuthorityHandsEmpty(actor) && CleansBarehanded(std::string(actor), true);
    };
    services.LocalCanCleanBarehanded = [this] { return CleansBarehanded(_session.LocalPlayerId(), false); };
    services.LocalCleaningHoldSeconds = [this] { return LocalCleaningHoldSeconds(); };
    services.OutfitOf = [this](std::string_view actor) {
        const auto actorId = std::string(actor);
        // The authority is preferred where there is one, because the replica may still trail it; a
        // guest has only the replica.
        if (const auto* authority = Authority()) {
            return authority->Capture().Look(actorId).OutfitId;
        }
        return _replica->Snapshot().Look(actorId).OutfitId;
    };
}

// Covers the case where Dispose was not called. After a Dispose it merely empties the same slots
// again.
WardrobeWiring::~WardrobeWiring() { ForgetServices(); }

// The callbacks emptied here capture this object and the two pointers lead to objects it owns, so
// none of them may be used once it is gone.
void WardrobeWiring::ForgetServices() {
    auto& services = _session.Services();
    services.WardrobeAuthority = nullptr;
    services.WardrobeReplica = nullptr;
    services.CanArrestBarehanded = {};
    services.RecoveryMilliseconds = {};
    services.ShownRecoveryMilliseconds = {};
    services.LocalCanArrestBarehanded = {};
    services.BeggingDirectTransferPercent = {};
    services.BeggingAmountBonusPercent = {};
    services.OutfitOf = {};
    services.CanCleanBarehanded = {};
    services.LocalCanCleanBarehanded = {};
    services.LocalCleaningHoldSeconds = {};
    services.CustomersReceived = {};
}

// The authority server must exist by now, as it is dereferenced without a check. The inventory and
// store day authorities are looked up once, here, so their hooks are installed only if they were
// created earlier.
void WardrobeWiring::ConfigureAuthority() {
    if (!_rules) {
        return;
    }
    const auto& claw = _session.StoreBalance().Claw;
    // The four amounts go in the order plain, rare, epic, uncommon, which is not the order of
    // rank. They share one type, so a swap would compile and pay the wrong sums.
    _authority = std::make_unique<Features::Personal::Server::WardrobeAuthority>(
        _rules, [this](const std::string& actor) { return CanEquipWardrobe(actor); },
        std::array<std::int64_t, 4>{claw.DuplicateRewardCents, claw.RareDuplicateRewardCents,
                                    claw.EpicDuplicateRewardCents, claw.UncommonDuplicateRewardCents});
    // A duplicate prize's cash goes to the store's till through the economy, in the same commit as the prize.
    _authority->CreditDuplicate = [this](const std::string& receipt, std::int64_t cents, const std::string& player) {
        // The economy is looked up for each credit. When it is missing the credit is refused,
        // since accepting it without a change would record a duplicate prize whose cash never
        // arrived.
        auto* economy = _session.EconomyAuthority();
        if (economy == nullptr) {
            return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                std::string(DuplicateCashUnavailable));
        }
        return economy->PlanCredit(receipt, Features::Economy::Shared::EconomyCurrencyId::Primary, cents,
                                   Features::Economy::Shared::EconomyTransactionReason::ClawDuplicateReward, player);
    };
    _authority->Register(*_session.AuthorityServer());
    _session.Services().WardrobeAuthority = _authority.get();
    if (auto* inventory = _session.InventoryAuthority()) {
        inventory->SetCanDiscardEmptyBoxAnywhere([this](std::string_view actor) {
            // Being knocked down is tested before the outfit, so no outfit lets a downed player
            // discard a box.
            if (_session.Services().KnockedDown(actor)) {
                return false;
            }
            const auto* effects = AuthorityWardrobeEffects(actor);
            return effects != nullptr && effects->CanDiscardEmptyBoxAnywhere;
        });
    }
    _session.Services().DoubleScanChancePercent = [this](std::string_view actor) {
        const auto* effects = AuthorityWardrobeEffects(actor);
        return effects != nullptr ? effects->DoubleScanChancePercent : 0;
    };
    if (auto* day = _session.StoreDayAuthority()) {
        // The store day asks for this plan when it moves to the next day, so the claw claims
        // change together with the day.
        day->ConfigureNextDayTransition([this] { return PlanWardrobeNextDay(); });
    }
    _session.Services().CustomersReceived = [this](std::int32_t day) { return PlanCustomersReceived(day); };
}

// Reports the day's entered customers to the wardrobe authority, as a plan the caller can commit
// with its own change. Asked about day 3 when the store already stands at day 4, it changes
// nothing, because the count would belong to the wrong day.
WardrobeWiring::Plan WardrobeWiring::PlanCustomersReceived(std::int32_t day) const {
    const auto* store = _session.StoreDayAuthority();
    if (!_authority || store == nullptr) {
        return Plan::AcceptNoChange();
    }
    const auto snapshot = store->CaptureSnapshot();
    if (snapshot.DayNumber != day) {
        return Plan::AcceptNoChange();  // the entered count is the current day's only
    }
    return _authority->Observe(day, snapshot.EnteredCustomers);
}

void WardrobeWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    if (_authority) {
        _authority->RegisterSave(registry);
    }
}

// Depends on the same condition as RegisterSave, so the section ids named here match what was
// registered.
std::vector<std::uint16_t> WardrobeWiring::SaveSectionTypeIds() const {
    return _authority ? std::vector<std::uint16_t>{StoreCheckpointSections::Wardrobe} : std::vector<std::uint16_t>{};
}

// A damaged section already throws while it is being read. A missing one is passed on as nullopt,
// so the authority decides about a store without a wardrobe save.
void WardrobeWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        _authority->ValidateSave(SavedWardrobe(checkpoint));
    }
}

// The day and its count are read from the store day authority, so that authority must have its own
// state restored first. Without it the wardrobe starts at day 1 with nobody entered.
void WardrobeWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (!_authority) {
        return;
    }
    std::int32_t day = 1;
    std::int32_t entered = 0;
    if (const auto* store = _session.StoreDayAuthority()) {
        const auto snapshot = store->CaptureSnapshot();
        // Low values are raised to the smallest valid ones: day 0 becomes 1 and a negative count
        // becomes 0.
        day = std::max(1, snapshot.DayNumber);
        entered = std::max(0, snapshot.EnteredCustomers);
    }
    _authority->Restore(SavedWardrobe(checkpoint), day, entered);
}

void WardrobeWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

// The old subscription is dropped first, so binding again does not handle each result twice, and a
// composition without a client leaves none.
void WardrobeWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _completed = {};
    if (const auto& client = composition.Client()) {
        _completed = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) { Completed(result); });
    }
}

// The scene goes first, because its runtime and avatar still hold callbacks and bonuses set from
// here.
void WardrobeWiring::Dispose() {
    UnbindScene();
    _completed = {};
    ForgetServices();
}

// ---- Host -------------------------------------------------------------------------------------------------------

std::optional<std::string> WardrobeWiring::EquipBlock(const EquipFacts& facts) {
    // The first fact that holds supplies the reason, so the order of the tests decides what the
    // player reads: someone knocked down with a box in hand is told about being knocked down. An
    // empty result is the permission to change.
    if (facts.AtClawMachine) {
        return std::string(AtClawMachine);
    }
    if (facts.KnockedDown) {
        return std::string(KnockedDown);
    }
    if (facts.AtBeggingStall) {
        return std::string(AtBeggingStall);
    }
    if (facts.Holding) {
        return std::string(Holding);
    }
    if (facts.AtCheckout) {
        return std::string(AtCheckout);
    }
    return std::nullopt;
}

// Gathers the facts at the moment of the request. Where the inventory or customer authority is
// absent, its fact keeps the default of EquipFacts.
WardrobeWiring::EquipFacts WardrobeWiring::AuthorityEquipFacts(std::string_view actor) const {
    EquipFacts facts;
    facts.AtClawMachine = _session.Services().OperatesClaw(actor);
    facts.KnockedDown = _session.Services().KnockedDown(actor);
    facts.AtBeggingStall = _session.Services().AtBeggingStall(actor);
    if (const auto* inventory = _session.InventoryAuthority()) {
        facts.Holding = !inventory->GetCarry(actor).HeldEntityId.empty();
    }
    if (auto* customers = _session.CustomerEntityAuthority()) {
        // The stations are kept in a local so that begin and end belong to one list; two separate
        // captures would give iterators of different containers.
        const auto stations = customers->Stations().CaptureSnapshot().Stations;
        facts.AtCheckout = std::any_of(stations.begin(), stations.end(),
                                       [&](const auto& station) { return station.OwnerPlayerId == actor; });
    }
    return facts;
}

std::optional<std::string> WardrobeWiring::CanEquipWardrobe(std::string_view actor) const {
    return EquipBlock(AuthorityEquipFacts(actor));
}

// Null stands for having no effects, and each caller has to turn that into a zero bonus or a
// refusal.
const WardrobeWiring::Effects* WardrobeWiring::AuthorityWardrobeEffects(std::string_view actor) const {
    return _authority ? _authority->Effects(std::string(actor)) : nullptr;
}

// Sitting at the begging stall counts as having full hands even when nothing is carried. With no
// inventory authority there is nothing to hold, so the hands count as empty.
bool WardrobeWiring::AuthorityHandsEmpty(std::string_view actor) const {
    if (_session.Services().AtBeggingStall(actor)) {
        return false;
    }
    const auto* inventory = _session.InventoryAuthority();
    return inventory == nullptr || inventory->GetCarry(actor).HeldEntityId.empty();
}

bool WardrobeWiring::CanArrestAuthority(std::string_view actor) const {
    if (!AuthorityHandsEmpty(actor)) {
        return false;
    }
    const auto* effects = AuthorityWardrobeEffects(actor);
    return effects != nullptr && effects->CanArrestBarehanded;
}

std::int32_t WardrobeWiring::WardrobeDuration(const Effects* effects, std::int32_t milliseconds) {
    // A reduction outside 0 to 100 is taken at its bound, so a recovery never grows nor turns negative.
    const std::int64_t reduction = effects != nullptr ? std::clamp(effects->RecoveryReductionPercent, 0, 100) : 0;
    // Multiplying before dividing keeps the precision, and 64 bits keep the product from
    // overflowing. For 2500 ms and a reduction of 30 this gives 2500 * 70 / 100 = 1750.
    const std::int64_t scaled = static_cast<std::int64_t>(milliseconds) * (100 - reduction) / 100;
    // A reduction of 100 would leave 0, which is raised to 1, so a recovery always lasts at least
    // a millisecond.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, scaled));
}

// Builds the plan that renews claw claims for the new day. It returns plans and commits nothing
// itself, so the claims and the coupons can go through as one.
WardrobeWiring::Plan WardrobeWiring::PlanWardrobeNextDay() {
    auto* server = _session.AuthorityServer();
    if (!_authority || server == nullptr) {
        return Plan::AcceptNoChange();
    }
    std::vector<std::string> eligible;
    for (const auto* peer : server->Peers().Snapshot()) {
        // Only players whose sync is complete are eligible; one still joining at the change of day
        // is left out.
        if (peer != nullptr && peer->State == AuthorityPeerSyncState::Ready) {
            eligible.push_back(peer->PlayerId);
        }
    }
    // The advert coupons' claw day follows the claw claims. Its refusal never holds the store's next day back: it is
    // logged and the claims go on alone.
    auto coupons = Plan::AcceptNoChange();
    if (auto* ads = _session.Services().CouponAuthority) {
        // An exception is turned into a rejected plan, so a throw and an ordinary refusal meet in
        // the single check below.
        try {
            coupons = ads->PlanClawNextBusinessDay(eligible);
        } catch (const std::exception& error) {
            coupons = Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::HandlerFailure, error.what());
        }
        if (!coupons.Accepted()) {
            _session.LogWarning("The advert coupons' claw day was not advanced: " + coupons.Detail());
            coupons = Plan::AcceptNoChange();
        }
    }
    return CombinePlans(_authority->PlanRestoreClawClaimsForNextDay(eligible), coupons);
}

// A caller asking as the host still falls back to the replica when no authority was configured.
std::string WardrobeWiring::WornOutfit(const std::string& actor, bool host) const {
    if (host && _authority) {
        return _authority->Capture().Look(actor).OutfitId;
    }
    return _replica->Snapshot().Look(actor).OutfitId;
}

// Either source is enough: the career is asked first, with the outfit worn, and the outfit's own
// effect only if the career does not allow it. The hands are not looked at here; the host's
// callback checks them before calling.
bool WardrobeWiring::CleansBarehanded(const std::string& actor, bool host) const {
    // Only a device's answer depends on the replica being ready, since the host can read its
    // authority.
    if (!_rules || (!host && !_replica->IsReady())) {
        return false;
    }
    const auto outfit = WornOutfit(actor, host);
    if (const auto& career = _session.Services().CareerEffects) {
        if (const auto effects = career(actor, outfit, host); effects && effects->Effects.CanCleanBarehanded) {
            return true;
        }
    }
    const auto* effects = host ? AuthorityWardrobeEffects(actor) : ReplicaWardrobeEffects(actor);
    return effects != nullptr && effects->CanCleanBarehanded;
}

// A career that sets 1500 ms gives 1.5 seconds. A hold of zero or less counts as not set and leads
// to the default, as does a replica that is not ready.
float WardrobeWiring::LocalCleaningHoldSeconds() const {
    if (const auto& career = _session.Services().CareerEffects; career && _rules && _replica->IsReady()) {
        const auto actor = _session.LocalPlayerId();
        if (const auto effects = career(actor, WornOutfit(actor, false), false);
            effects && effects->CleaningHoldMilliseconds > 0) {
            return static_cast<float>(effects->CleaningHoldMilliseconds) / 1000.0f;
        }
    }
    return DefaultCleaningHoldSeconds;
}

// ---- Every device -----------------------------------------------------------------------------------------------

const WardrobeWiring::Effects* WardrobeWiring::ReplicaWardrobeEffects(std::string_view actor) const {
    // Until the replica is ready a device acts as if no outfit were worn, so no bonus is granted
    // on incomplete data.
    if (!_rules || !_replica->IsReady()) {
        return nullptr;
    }
    const auto* profile = _replica->Snapshot().Profile(std::string(actor));
    // A player may have a profile and still no look, so both are tested before the outfit id is
    // read.
    if (profile == nullptr || !profile->Look) {
        return nullptr;
    }
    return _rules->Effects(profile->Look->OutfitId);
}

const WardrobeWiring::Effects* WardrobeWiring::LocalWardrobeEffects() const {
    return ReplicaWardrobeEffects(_session.LocalPlayerId());
}

// A reach of 3 m with a bonus of 25 becomes 3.75 m, unless the cap is lower. The cap holds without
// a bonus too, and a negative bonus counts as 0, so an outfit cannot shorten the reach.
float WardrobeWiring::InteractionReach(float maxDistance, bool bonusApplies, std::int32_t bonusPercent) {
    const float bonus = bonusApplies ? static_cast<float>(std::max(0, bonusPercent)) : 0.0f;
    return std::min(maxDistance * (1.0f + bonus / 100.0f), MaximumReachMeters);
}

// For an object that can be carried, its kind settles the matter: product boxes get the bonus and
// other carryables do not. Only objects that cannot be carried are tested for being a shelf lane.
bool WardrobeWiring::ReachBonusApplies(const Features::Interaction::InteractionTarget& target) {
    auto& object = target.Object();
    if (const auto* carryable = object.GetComponent<Features::Interaction::CarryableEntity>()) {
        return carryable->Kind() == Features::Interaction::CarryableKind::ProductBox;
    }
    return object.GetComponent<Features::Inventory::Client::ShelfLaneEntity>() != nullptr;
}

float WardrobeWiring::WardrobeInteractionReach(const Features::Interaction::InteractionTarget& target) const {
    const auto* effects = LocalWardrobeEffects();
    return InteractionReach(target.MaxDistance(), ReachBonusApplies(target),
                            effects != nullptr ? effects->ProductReachBonusPercent : 0);
}

// Decides both whether the held action is offered and whether it runs. A usable bin is required
// although the player may stand anywhere, because the disposal itself goes through that bin.
bool WardrobeWiring::CanDiscardLocalEmptyBox() const {
    const auto* effects = LocalWardrobeEffects();
    const auto& inventory = _session.Inventory()->Replica();
    if (effects == nullptr || !effects->CanDiscardEmptyBoxAnywhere || !inventory || UsableBin() == nullptr) {
        return false;
    }
    const auto held = inventory->GetCarry(_session.LocalPlayerId()).HeldEntityId;
    Features::Inventory::Shared::ProductBoxStateDto box;
    // TryGetBox fills the record, so it has to come before the fields are read. A box without a
    // product id does not qualify, even with 0 units left.
    return !held.empty() && inventory->TryGetBox(held, box) && !box.ProductId.empty() && box.RemainingQuantity == 0;
}

// Returns the move bonus first and the carry bonus second, the order in which TickWardrobe unpacks
// them. The carry bonus counts only while a box is held, full or empty; another item in hand gives
// 0.
std::pair<std::int32_t, std::int32_t> WardrobeWiring::LocalBonuses() const {
    const auto* effects = LocalWardrobeEffects();
    if (effects == nullptr) {
        return {0, 0};
    }
    bool carryingBox = false;
    if (const auto& inventory = _session.Inventory()->Replica()) {
        const auto held = inventory->GetCarry(_session.LocalPlayerId()).HeldEntityId;
        Features::Inventory::Shared::ProductBoxStateDto box;
        carryingBox = !held.empty() && inventory->TryGetBox(held, box);
    }
    return {std::max(0, effects->MoveSpeedBonusPercent),
            carryingBox ? std::max(0, effects->CarrySpeedBonusPercent) : 0};
}

// Takes the first active bin in the order BindScene sorted them. A handle whose bin has left the
// scene yields null and is skipped.
Features::Inventory::Client::TrashBinEntity* WardrobeWiring::UsableBin() const {
    for (const auto& ref : _bins) {
        if (auto* bin = ref.Get(); bin != nullptr && bin->IsActiveAndEnabled()) {
            return bin;
        }
    }
    return nullptr;
}

bool WardrobeWiring::UseHeldAction() {
    // The conditions are tested again at the moment of use, since the box or the bin may have
    // changed after the action was offered.
    if (!CanDiscardLocalEmptyBox()) {
        return false;
    }
    auto* bin = UsableBin();
    return bin != nullptr && bin->TryInteract(_carry.Get());
}

bool WardrobeWiring::ClientReady() const {
    const auto* client = _session.Client();
    return client != nullptr && client->IsReady();
}

void WardrobeWiring::Tip(std::string_view text, Ui::UiTipKind kind) {
    // The text is kept even when no UI is bound or the text is empty; only the notification
    // depends on those.
    _lastTip = std::string(text);
    if (auto* uiRoot = _uiRoot.Get(); uiRoot != nullptr && !text.empty()) {
        uiRoot->Notify(text, kind);
    }
}

// Sends a request to wear an item and returns true once it is submitted, not once it is granted.
// The host's answer arrives later in Completed.
bool WardrobeWiring::EquipWardrobe(std::string_view itemId) {
    // A request still in flight blocks the next one, so a single payload is enough to recognise
    // the answer.
    if (_requestPayload || !ClientReady() || !Synchronised()) {
        Tip(AwaitSync, Ui::UiTipKind::Warning);
        _uiStamp.reset();
        TickWardrobe();
        return false;
    }
    if (!_rules || _rules->Find(itemId) == nullptr) {
        return false;
    }
    WardrobeRequest request;
    // The host checks the request against the personal session it imported.
    request.SessionId = _session.Services().Personal().SessionId().value_or(std::string());
    // A fresh id makes each payload unique, so asking for the same outfit twice cannot match the
    // answer to the earlier request.
    request.RequestId = Crypto::NewGuidHex();
    request.ItemId = std::string(itemId);
    auto payload = Mapping::RecordJson::Write(request);
    const auto* composition = _session.Composition();
    Pellowick::Client::Entry::ClientIntent intent{WardrobeWire::Equip, WardrobeWire::Schema, payload};
    // Set before the submit, so a result that came back during the call would already be
    // recognised. The intent holds its own copy, and the failure branch clears the mark again.
    _requestPayload = std::move(payload);
    if (composition == nullptr || !composition->Client() || !composition->Client()->TrySubmitIntent(intent)) {
        _requestPayload.reset();
        Tip(NotSubmitted, Ui::UiTipKind::Error);
        _uiStamp.reset();
        TickWardrobe();
        return false;
    }
    _uiStamp.reset();
    TickWardrobe();
    return true;
}

// Results of other commands arrive here as well. Only an equip command whose payload equals the
// stored text, character for character, is taken as the answer.
void WardrobeWiring::Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (!_requestPayload || result.Command.CommandTypeId != WardrobeWire::Equip ||
        result.Command.Payload != *_requestPayload) {
        return;
    }
    // Cleared before the tick below, so the panel is presented with no request pending and the
    // next choice is accepted.
    _requestPayload.reset();
    if (result.Completion == Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
        Tip(result.Result.Reason, Ui::UiTipKind::Error);
    } else {
        Tip(Changed, Ui::UiTipKind::Success);
    }
    _uiStamp.reset();
    TickWardrobe();
}

// Brings models, movement bonuses and panel up to date with the replica. It runs per tick and also
// right after a request or its answer, so the change shows at once.
void WardrobeWiring::TickWardrobe() {
    if (!_rules || !_replica->IsReady() || _session.Client() == nullptr) {
        return;
    }
    auto* players = _players.Get();
    auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    const bool ready = ClientReady();
    if (!ready) {
        // The request in flight is lost with the connection; the bonuses wait for the client.
        _requestPayload.reset();
    }
    PresentModels();
    if (avatar != nullptr) {
        // A client that is not ready gets zero bonuses written to the avatar, which removes those
        // set earlier; merely skipping the call would leave them in force.
        const auto [move, carry] = ready ? LocalBonuses() : std::pair<std::int32_t, std::int32_t>{0, 0};
        avatar->SetWardrobeBonuses(static_cast<float>(move), static_cast<float>(carry));
    }
    PresentPanel();
}

// ---- Scene ------------------------------------------------------------------------------------------------------

void WardrobeWiring::BindScene(StoreDaySceneContext& context) {
    // Releasing the former scene first takes the callbacks off its runtime and empties _bins,
    // which the loop below only appends to.
    UnbindScene();
    auto scene = context.GameplayScene();
    _players = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _carry = scene.FindLastComponent<Features::Interaction::PlayerCarrySlot>();
    _uiRoot = scene.FindLastComponent<Ui::InGameUiRoot>();
    auto bins = scene.FindComponents<Features::Inventory::Client::TrashBinEntity>();
    // Sorting by id makes UsableBin choose the same bin whatever order the scene lists them in.
    std::stable_sort(bins.begin(), bins.end(),
                     [](const auto* a, const auto* b) { return a->BinEntityId() < b->BinEntityId(); });
    for (auto* bin : bins) {
        _bins.emplace_back(bin);
    }
    // The runtime may be missing at this point; BindEffects then does nothing, and BindInteraction
    // can supply it later.
    BindEffects(scene.FindFirstComponent<Features::Interaction::PlayerInteractionSceneRuntime>());
    BindPresentation(context);
}

void WardrobeWiring::BindInteraction(Features::Interaction::PlayerInteractionSceneRuntime& runtime) {
    // A carry slot found in the scene is kept; the runtime's own is used only when there is none.
    if (_carry.Get() == nullptr) {
        _carry = runtime.CarrySlot();
    }
    BindEffects(&runtime);
}

void WardrobeWiring::BindEffects(Features::Interaction::PlayerInteractionSceneRuntime* runtime) {
    if (runtime == nullptr) {
        return;
    }
    // Remembered so that UnbindScene can take back the callbacks set below, which capture this
    // object.
    _interaction = runtime;
    runtime->SetInteractionReach(
        [this](const Features::Interaction::InteractionTarget& target) { return WardrobeInteractionReach(target); });
    runtime->SetHoldInteractionContext([this]() -> std::optional<std::string> {
        const auto* effects = LocalWardrobeEffects();
        return effects != nullptr ? std::optional<std::string>(effects->Id) : std::nullopt;
    });
    runtime->SetHeldActionText(std::string(HeldActionText));
    runtime->SetCanUseHeldAction([this] { return CanDiscardLocalEmptyBox(); });
    runtime->SetUseHeldAction([this] { return UseHeldAction(); });
}

void WardrobeWiring::UnbindScene() {
    // The runtime is cleared while its handle is still set; after the Reset below it could no
    // longer be reached, and it would go on calling into this object.
    if (auto* runtime = _interaction.Get()) {
        runtime->SetInteractionReach({});
        runtime->SetHoldInteractionContext({});
        runtime->SetCanUseHeldAction({});
        runtime->SetUseHeldAction({});
        runtime->SetHeldActionText({});
    }
    if (auto* players = _players.Get()) {
        if (auto* avatar = players->LocalPlayer()) {
            // The avatar keeps the last bonuses it was given, so they are set back to zero
            // explicitly.
            avatar->SetWardrobeBonuses(0.0f, 0.0f);
        }
    }
    UnbindPresentation();
    _interaction.Reset();
    _bins.clear();
    _players.Reset();
    _carry.Reset();
    _uiRoot.Reset();
    // With the mark gone, an answer that arrives after the scene was left is ignored by Completed
    // and shows no tip.
    _requestPayload.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
