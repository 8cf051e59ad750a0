/*
 * Connects the business tree to the running store, on the host and on a device. The constructor
 * publishes the replica and the two effect readers, ConfigureAuthority builds the host's authority
 * and installs the hooks that customers, inventory, orders and coupons call, and Bind creates the
 * client side. During play Augment picks out the plans that matter, and the authority's observer
 * hands them to ObserveBusinessFacts, which turns spends, day changes and sales into tree state.
 * The published services hold raw pointers, so Dispose clears them before it drops the client.
 */
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <set>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/event_glances.hpp"
#include "session/store_day/spine/plan_event_digest.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::BusinessGrowth::Shared::BusinessGrowthSave;
using Features::BusinessGrowth::Shared::BusinessInvestment;
using Features::BusinessGrowth::Shared::BusinessSaleLine;
using Features::Customers::Shared::CheckoutPaymentMethod;
using Features::Economy::Shared::EconomyCurrencyId;
using Features::Economy::Shared::EconomyTransactionReason;
using Features::StoreDay::Shared::StoreDayPhase;
using GrowthWire = Features::BusinessGrowth::Shared::BusinessGrowthWire;

namespace {

// With one of these nodes unlocked, AutomaticEmployeePayment answers yes for the matching payment
// method, card or cash.
constexpr std::string_view CardNode = "tree.checkout.1";
constexpr std::string_view CashNode = "tree.checkout.2";

// Maps a ledger reason to the investment it counts as. An empty result marks spending the tree
// does not track, and a value is later used as the index into DailyInvestmentCents, so a new
// investment kind also needs room there.
std::optional<BusinessInvestment> InvestmentOf(EconomyTransactionReason reason) {
    switch (reason) {
    case EconomyTransactionReason::LicenseInvestment:
        return BusinessInvestment::License;
    case EconomyTransactionReason::ExpansionInvestment:
        return BusinessInvestment::Expansion;
    case EconomyTransactionReason::EmployeeInvestment:
        return BusinessInvestment::Employee;
    case EconomyTransactionReason::EquipmentPurchase:
        return BusinessInvestment::Equipment;
    case EconomyTransactionReason::ProjectInvestment:
        return BusinessInvestment::Project;
    case EconomyTransactionReason::ChallengeInvestment:
        return BusinessInvestment::Challenge;
    default:
        return std::nullopt;
    }
}

// Throws instead of returning null, so that an event that cannot be read lands in the catch of
// ObserveBusinessFacts and costs that one fact, not the rest of the plan.
template <class T>
const T& Read(PlanEventDigest& events, const Networking::Protocol::DomainEventRecord& event) {
    const T* record = events.Read<T>(event);
    if (record == nullptr) {
        throw Foundation::ArgumentError("Unreadable event " + std::to_string(event.TypeId) + ".", "plan");
    }
    return *record;
}

// Whether an economy commit is an investment: a primary-cash spend for a reason the tree counts (one whose text
// does not tell is read whole).
bool MayInvest(const Networking::Protocol::DomainEventRecord& event) {
    // The found members come back in the order of these keys, so the indexes below depend on it.
    static constexpr std::array<std::string_view, 3> Keys{"reason", "currency", "delta"};
    std::array<PayloadMember, 3> members;
    if (!event.Payload || !FindMembers(*event.Payload, Keys, members)) {
        return true;
    }
    const auto reason = members[0].Integer();
    const auto currency = members[1].Integer();
    const auto delta = members[2].Integer();
    // A missing number, or a reason that does not fit 16 bits, cannot be judged here. The answer
    // is then yes, which sends the event on to the full read instead of losing an investment.
    if (!reason || !currency || !delta || *reason < 0 || *reason > 0xffff) {
        return true;
    }
    // A primary-cash delta of -500 for a licence passes. The same reason with +500, or in another
    // currency, does not.
    return *currency == static_cast<std::int64_t>(EconomyCurrencyId::Primary) && *delta < 0 &&
           InvestmentOf(static_cast<EconomyTransactionReason>(*reason)).has_value();
}

// Whether the tree takes a fact from the event, or may: an economy commit only when it is an investment, a customer
// commit only when it completes a purchase (one whose text does not tell is read whole).
bool CarriesFact(const Networking::Protocol::DomainEventRecord& event, PlanEventDigest& events) {
    using Wire = Features::StoreDay::Shared::StoreDayWireContract;
    // This is a cheap filter that may say yes too often but should not say no to a real fact,
    // because ObserveBusinessFacts skips whatever it refuses. An event type added to that switch
    // must be added here as well.
    switch (event.TypeId) {
    case Features::Economy::Shared::EconomyWireContract::CommitEventTypeId:
        return MayInvest(event);
    case Wire::StoreDayOpenedEventTypeId:
    case Wire::NextDayPreparedEventTypeId:
    case Wire::StoreDayClosedEventTypeId:
    case Features::Curbside::Shared::CurbsideWire::Event:
        return true;
    case Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId: {
        const auto glance = events.CustomerGlance(event);
        // No glance means the text did not tell, so the commit is let through and read in full
        // later.
        return !glance || glance->CompletesPurchase();
    }
    default:
        return false;
    }
}

}  // namespace

class BusinessGrowthWiring::Observer final : public Features::BusinessGrowth::Server::IBusinessFactsObserver {
public:
    explicit Observer(const BusinessGrowthWiring& owner) : _owner(owner) {}
    void Observe(const Plan& plan, State& candidate) override { _owner.ObserveBusinessFacts(plan, candidate, Events); }

    // The chain's digest while Augment runs.
    PlanEventDigest* Events = nullptr;

private:
    const BusinessGrowthWiring& _owner;
};

// The effect readers are published before any authority or client exists. That works because they
// look at the authority or the replica on each call and return default effects until it is there.
BusinessGrowthWiring::BusinessGrowthWiring(StoreDayContext& session)
    : _session(session),
      _rules(std::make_shared<const Rules>(session.StoreBalance().BusinessGrowth)),
      _replica(Features::BusinessGrowth::Client::BusinessGrowthReplica::Create()),
      _observer(std::make_unique<Observer>(*this)) {
    auto& services = _session.Services();
    services.BusinessTreeReplica = _replica.get();
    services.HostBusinessEffects = [this] { return AuthorityBusinessEffects(); };
    services.ClientBusinessEffects = [this] { return ClientBusinessEffects(); };
}

// Repeats two steps of Dispose for a wiring destroyed without it. After a Dispose they find
// nothing left to release.
BusinessGrowthWiring::~BusinessGrowthWiring() {
    UnbindScene();
    ForgetServices();
}

// Takes back the raw pointers and the callbacks that capture this wiring, so that other parts of
// the session cannot reach it once it is gone.
void BusinessGrowthWiring::ForgetServices() {
    auto& services = _session.Services();
    services.BusinessTree = nullptr;
    services.BusinessTreeReplica = nullptr;
    services.BusinessTreeClient = nullptr;
    services.HostBusinessEffects = {};
    services.ClientBusinessEffects = {};
}

std::int32_t BusinessGrowthWiring::Today() const {
    auto* day = _session.StoreDayAuthority();
    // Before the first day has opened, and on a device without the day authority, the answer is
    // day 1.
    return day != nullptr ? std::max(1, day->CaptureSnapshot().DayNumber) : 1;
}

// Applies a percentage discount and rounds a part of a cent up. For 199 cents at 15 percent off,
// 199 * 85 = 16915, which gives 169 and a remainder, so the price is 170.
std::int64_t BusinessGrowthWiring::QuotePermanentPurchase(std::int64_t amountCents, std::int32_t procurementPercent) {
    // The clamp keeps the share paid between 0 and 100 percent: a discount of 120 makes the
    // purchase free, and a negative one cannot raise the price.
    const std::int64_t percent = std::clamp<std::int64_t>(100 - static_cast<std::int64_t>(procurementPercent), 0, 100);
    std::int64_t product = 0;
    // The product is checked before the division, since a huge amount would overflow there even if
    // the final price fitted.
    if (__builtin_mul_overflow(amountCents, percent, &product)) {
        throw Foundation::OverflowError();
    }
    return product / 100 + (product % 100 > 0 ? 1 : 0);
}

// Needs the authority server, and must run before RegisterSave, which uses the authority without a
// null check. The authority is created first because both install steps take its pointer.
void BusinessGrowthWiring::ConfigureAuthority() {
    auto& session = _session;
    _authority = std::make_unique<GrowthAuthority>(
        *session.AuthorityServer(), _rules, [this] { return CaptureBusinessContext(); },
        [&session](std::string_view playerId) { return session.CanManageStoreAuthority(playerId); },
        [&session](std::string_view actor, std::string_view transactionId, std::int64_t amount, bool challenge) {
            // The economy is looked up at each spend. When it is missing the investment is
            // rejected as a plan, so the command fails in the ordinary way instead of throwing.
            auto* economy = session.EconomyAuthority();
            if (economy == nullptr) {
                return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                    "Business investments require the economy authority.");
            }
            return economy->PlanSpend(transactionId, EconomyCurrencyId::Primary, amount,
                                      challenge ? EconomyTransactionReason::ChallengeInvestment
                                                : EconomyTransactionReason::ProjectInvestment,
                                      actor);
        });
    _authority->SetLog([&session](std::string_view line) { session.LogWarning(line); });
    _authority->SetCanUseDevelopmentTools([&session](std::string_view actor) {
        // Development tools are open to one player, the one whose id is the router's authority
        // player, and to nobody while there is no router.
        return session.Router() && actor == session.Router()->AuthorityPlayerId();
    });
    InstallEffects();

    InstallCouponBenefits();

    auto* authority = _authority.get();
    _session.Services().BusinessTree = authority;
    session.Services().ExperiencePercent = [authority] {
        // A disabled tree answers 100, which leaves experience unchanged.
        return authority->Rules().Enabled() ? authority->ExperiencePercent() : 100;
    };
    // Works in two halves: the outer function runs when an operating step is captured, and the
    // function it returns is given the milliseconds that passed. An empty return means no boost
    // time is left to count down.
    session.Customers()->CaptureOperatingStep = [this, authority, &session]() -> std::function<void(std::int32_t)> {
        const auto& state = authority->State();
        if (!authority->Rules().Enabled() || state.ExperienceMilliseconds < 1) {
            return {};
        }
        // The generation is read at capture and not when the time is reported, so the clock plan
        // names the boost that was running when the step began.
        const auto generation = state.ExperienceGeneration;
        return [this, authority, &session, generation](std::int32_t milliseconds) {
            if (milliseconds < 1 || _authority == nullptr) {
                return;
            }
            // The interval is cut to the largest one the wire format allows, so a longer step
            // counts as that maximum.
            const auto interval = std::min(milliseconds, Features::BusinessGrowth::Shared::BusinessGrowthWire::MaximumClockIntervalMilliseconds);
            session.AuthorityServer()->Commands().EnqueueSystemPlan(
                std::string(GrowthAuthority::ClockCause), authority->PlanOperatingClockInterval(interval, generation));
        };
    };
}

// Most hooks read the tree when they are called, so a node unlocked during play takes effect
// without installing them again. Authorities that this store does not have are skipped.
void BusinessGrowthWiring::InstallEffects() {
    auto* authority = _authority.get();
    if (auto* customers = _session.CustomerEntityAuthority()) {
        customers->CheckoutSlotCount = [this] { return AuthorityBusinessEffects().CheckoutSlots; };
        customers->CheckoutPlaceMilliseconds = [this] { return AuthorityBusinessEffects().PlaceMilliseconds; };
        customers->ContinuousCheckout = [this] { return AuthorityBusinessEffects().ContinuousCheckout; };
        customers->Facilities().AutomaticEmployeePayment = [authority](CheckoutPaymentMethod method) {
            // One captured state answers the whole question. A method other than card or cash is
            // left to the player.
            const auto state = authority->Capture();
            switch (method) {
            case CheckoutPaymentMethod::Card:
                return authority->Rules().Unlocked(state, CardNode);
            case CheckoutPaymentMethod::Cash:
                return authority->Rules().Unlocked(state, CashNode);
            default:
                return false;
            }
        };
    }
    if (auto* inventory = _session.InventoryAuthority()) {
        inventory->SetDrivenCartCapacity([this, authority](std::string_view playerId) {
            // A capacity of 0 is returned for a player who is not pushing a cart, and the effects
            // are read just for one who is.
            return authority->IsPushingCart(playerId) ? AuthorityBusinessEffects().PlayerCartCapacity : 0;
        });
        // Shelf capacity goes the other way: it is changed by an inventory plan that the growth
        // authority asks for with the new effects, instead of being read by the inventory.
        authority->SetNodeBenefit([inventory](const Effects& effects) {
            return inventory->PlanShelfCapacity(effects.ShelfCapacityPercent);
        });
    }
    if (auto* orders = _session.OrdersAuthority()) {
        orders->QuotePurchase = [authority](std::int64_t base) { return authority->QuotePurchase(base); };
        orders->QuotePermanentPurchase = [authority](std::int64_t amount) {
            return QuotePermanentPurchase(amount, authority->ProcurementPercent());
        };
        orders->PurchaseBlockReason = {};
        orders->PlanPurchaseDiscount = [authority](std::int64_t base) { return authority->PlanPurchaseDiscount(base); };
    }
    auto& day = _session.Customers()->Runtime();
    day.AdditionalNaturalCustomers = [authority] { return authority->AdditionalCustomers(); };
    // The later node replaces the earlier one and does not add to it. It is therefore tested
    // first, and its share comes from SecondaryEffect, where the earlier node uses Effect. With
    // neither unlocked the share is 0.
    day.AssociatedPurchasePercent = [authority] {
        const auto& state = authority->State();
        const auto& rules = authority->Rules();
        if (rules.Unlocked(state, "tree.customers.4")) {
            const auto* row = rules.Project("tree.customers.4");
            return row != nullptr ? row->SecondaryEffect : 0;
        }
        if (rules.Unlocked(state, "tree.customers.2")) {
            const auto* row = rules.Project("tree.customers.2");
            return row != nullptr ? row->Effect : 0;
        }
        return 0;
    };
    day.DurableIntentBonusPercent = [this] { return DepartmentBonusPercent(); };
}

// Adds up the bonuses of owned licences whose range is at least half on the shelves with a price.
// Missing licence rules, inventory or economy give 0.
std::int32_t BusinessGrowthWiring::DepartmentBonusPercent() const {
    const auto& licences = _session.Rules().LicenceRules;
    auto* inventory = _session.InventoryAuthority();
    auto* economy = _session.EconomyAuthority();
    if (!licences || inventory == nullptr || economy == nullptr) {
        return 0;
    }
    const auto owned = _session.Services().Licences();
    const auto gives = [&](const auto& licence) {
        return licence.DurableIntentBonusPercent > 0 &&
               std::find(owned.begin(), owned.end(), licence.LicenseId) != owned.end();
    };
    // Without an owned licence that gives a bonus, the shelves are not read.
    if (std::none_of(licences->begin(), licences->end(), gives)) {
        return 0;
    }
    std::set<std::string_view> stocked;  // views into the shelves, read in place for this call
    inventory->ForEachShelf([&](const Features::Inventory::Shared::ShelfFixtureStateDto& shelf) {
        for (const auto& lane : shelf.Lanes) {
            // A lane counts with at least one unit in it and a price above zero. The set makes a
            // product that fills several lanes count once.
            const auto price = lane.Quantity >= 1 ? economy->TryGetProductPrice(lane.ProductId) : std::nullopt;
            if (price && price->UnitPriceCents > 0) {
                stocked.insert(lane.ProductId);
            }
        }
    });
    std::int64_t bonus = 0;
    for (const auto& licence : *licences) {
        if (!gives(licence)) {
            continue;
        }
        const auto count = std::count_if(licence.ProductIds.begin(), licence.ProductIds.end(),
                                         [&](const auto& id) { return stocked.contains(id); });
        // Doubling the count avoids rounding in the half: a licence of 5 products needs 3 of them
        // stocked, since 2 * 2 = 4 is too few, and one of 4 needs 2.
        if (2 * static_cast<std::int64_t>(count) >= static_cast<std::int64_t>(licence.ProductIds.size())) {
            bonus += licence.DurableIntentBonusPercent;
        }
    }
    // The sum is kept in 64 bits and capped at 100 before it is narrowed, so bonuses of 60 and 70
    // give 100.
    return static_cast<std::int32_t>(std::min<std::int64_t>(bonus, 100));
}

BusinessGrowthWiring::Effects BusinessGrowthWiring::AuthorityBusinessEffects() const {
    return _authority ? _authority->OperatingEffects() : Effects{};
}

BusinessGrowthWiring::Effects BusinessGrowthWiring::ClientBusinessEffects() const {
    // Default effects stand in until the replica is ready, so a device can ask before its first
    // state has arrived.
    return _rules && _replica->IsReady() ? _rules->OperatingEffects(_replica->State()) : Effects{};
}

// The category of a product is the id of the first licence that lists it, so the order of the
// licence rules decides when two list the same product. A product without a licence gets an empty
// category.
std::string BusinessGrowthWiring::BusinessCategory(std::string_view productId) const {
    if (const auto& licences = _session.Rules().LicenceRules) {
        for (const auto& licence : *licences) {
            if (std::find(licence.ProductIds.begin(), licence.ProductIds.end(), productId) != licence.ProductIds.end()) {
                return licence.LicenseId;
            }
        }
    }
    return {};
}

Features::BusinessGrowth::Shared::BusinessContext BusinessGrowthWiring::CaptureBusinessContext() const {
    Features::BusinessGrowth::Shared::BusinessContext context;
    context.Day = Today();
    context.Level = _session.Services().Level();
    if (auto* day = _session.StoreDayAuthority()) {
        context.Preparing = day->CaptureSnapshot().Phase == StoreDayPhase::Preparation;
    }
    context.OwnedLicenses = _session.Services().Licences();
    // Categories are licence ids, the same values BusinessCategory returns, so a sale line can be
    // matched against them.
    context.LicensedCategories = context.OwnedLicenses;
    for (const auto& product : _session.Products()->Products()) {
        // Without licence rules no product is listed as licensed, whatever MayOrder would say.
        if (_session.Rules().LicenceRules && _session.Services().MayOrder(product->ProductId())) {
            context.LicensedProducts.push_back(product->ProductId());
        }
    }
    // Both conditions are needed: with an unlock day of 3, day 2 has no car orders even if the
    // feature is on.
    context.CarOrdersAvailable = _session.FeatureSet().IsOn(StoreDayFeature::Curbside) &&
                                 context.Day >= _session.StoreBalance().Curbside.UnlockDay;
    return context;
}

// Walks the plan's events in order and writes what they mean into the candidate state, which is
// separate from the authority's own. A failing event is logged and undone alone, so facts before
// and after it still count.
void BusinessGrowthWiring::ObserveBusinessFacts(const Plan& plan, State& state, PlanEventDigest* digest) const {
    const auto& rules = *_rules;
    PlanEventDigest own(plan);
    auto& events = digest != nullptr ? *digest : own;
    std::optional<std::int32_t> day;
    // The day is looked up on first use and then kept, so the facts of one plan share the same day
    // and a plan without such facts asks for none.
    const auto today = [&] {
        if (!day) {
            day = Today();
        }
        return *day;
    };
    for (const auto& event : plan.Events()) {
        if (!CarriesFact(event, events)) {
            continue;
        }
        // The state as it was before this fact, kept only once the fact is about to change it.
        std::optional<State> before;
        const auto keep = [&] { before = state; };
        try {
            switch (event.TypeId) {
            case Features::Economy::Shared::EconomyWireContract::CommitEventTypeId: {
                const auto& commit = Read<Features::Economy::Shared::EconomyCommitDto>(events, event);
                const auto slot = InvestmentOf(commit.Reason);
                // The cheap filter may have let an unclear commit through, so the same conditions
                // are tested again on the full record.
                if (commit.Currency != EconomyCurrencyId::Primary || commit.Delta >= 0 || !slot) {
                    break;
                }
                keep();
                // The state is moved to the current day before the amount is added, so the spend
                // is booked under today.
                rules.AdvanceDay(state, today(), false);
                auto& slots = state.DailyInvestmentCents;
                // A state with fewer slots is filled up with zeros before it is indexed by the
                // investment kind.
                if (slots.size() < 6) {
                    slots.resize(6, 0);
                }
                auto& amount = slots[static_cast<std::size_t>(*slot)];
                // A spend has a negative delta, so -500 is stored as 500 more. The checked sums
                // throw on overflow, and the catch below then restores the state from before the
                // fact.
                amount = Foundation::CheckedAdd(amount, Foundation::CheckedSubtract(0, commit.Delta));
                break;
            }
            case Features::StoreDay::Shared::StoreDayWireContract::StoreDayOpenedEventTypeId:
            case Features::StoreDay::Shared::StoreDayWireContract::NextDayPreparedEventTypeId:
                keep();
                rules.AdvanceDay(state, Read<Features::StoreDay::Shared::StoreDayOpenedCommitDto>(events, event).State.DayNumber,
                                 false);
                break;
            case Features::StoreDay::Shared::StoreDayWireContract::StoreDayClosedEventTypeId: {
                const auto& closed = Read<Features::StoreDay::Shared::StoreDayClosedCommitDto>(events, event);
                keep();
                // The last argument is true just when the closed day reached Completed. Opening a
                // day and preparing the next one pass false.
                rules.AdvanceDay(state, closed.State.DayNumber, closed.State.Phase == StoreDayPhase::Completed);
                break;
            }
            case Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId: {
                const auto& commit = Read<Features::Customers::Shared::CustomerEntityCommitDto>(events, event);
                auto* customers = _session.CustomerEntityAuthority();
                if (!commit.Customer || !commit.Sales || customers == nullptr) {
                    break;
                }
                const auto& customer = *commit.Customer;
                // A sale counts when a customer who was not spawned for development has completed
                // checkout with a purchase and the commit raises the transaction count. With 12
                // transactions in the authority, a commit that carries 13 is new and one that
                // carries 12 is skipped.
                if (customer.DevelopmentSpawn ||
                    commit.Kind != Features::Customers::Shared::CustomerEntityChangeKind::Updated ||
                    customer.CheckoutStage != Features::Customers::Shared::CustomerCheckoutStage::Completed ||
                    customer.Outcome != Features::Customers::Shared::CustomerShoppingOutcome::Purchased ||
                    customers->CaptureSales().Transactions >= commit.Sales->Transactions) {
                    break;
                }
                std::vector<BusinessSaleLine> lines;
                for (const auto& item : customer.Items) {
                    // Items are single units and are gathered into one line per product: A, B, A
                    // becomes A with quantity 2 and B with 1.
                    auto found = std::find_if(lines.begin(), lines.end(),
                                              [&](const auto& line) { return line.ProductId == item.ProductId; });
                    if (found == lines.end()) {
                        lines.push_back({item.ProductId, BusinessCategory(item.ProductId), 1});
                    } else {
                        ++found->Quantity;
                    }
                }
                keep();
                rules.ObserveSale(state, today(), commit.Sales->Transactions, lines, customer.Satisfaction, false,
                                  customer.PaymentMethod == CheckoutPaymentMethod::Cash);
                break;
            }
            case Features::Curbside::Shared::CurbsideWire::Event: {
                const auto& car = Read<Features::Curbside::Shared::CurbsideState>(events, event);
                const auto previous = _session.Services().CurbsideOf(today());
                // A delivery counts when it raises the day's completed number above the one
                // already held, or when nothing is held for today. This keeps later events of the
                // same delivered car from counting again.
                if (!car.CareerNatural || car.Outcome != "delivered" ||
                    (previous && previous->DailyCompleted >= car.DailyCompleted)) {
                    break;
                }
                std::vector<BusinessSaleLine> lines;
                for (const auto& line : car.Lines) {
                    lines.push_back({line.ProductId, BusinessCategory(line.ProductId), line.Required});
                }
                keep();
                // A car order has no shopper satisfaction to read, so 100 is passed, and it is not
                // counted as a cash sale.
                rules.ObserveSale(state, today(), car.Serial, lines, 100, true, false);
                break;
            }
            default:
                break;
            }
        } catch (const std::exception& error) {
            // An empty copy means the failure came before the state was touched, so there is
            // nothing to restore.
            if (before) {
                state = std::move(*before);
            }
            _session.LogWarning(std::string("[BusinessGrowth] Fact skipped: ") + error.what());
        }
    }
}

// An empty result tells the caller to keep the plan it has. Rejected plans and a disabled tree end
// here before any event is read.
std::optional<BusinessGrowthWiring::Plan> BusinessGrowthWiring::Augment(const Plan& plan, PlanEventDigest& events) {
    if (!_authority || !plan.Accepted() || !_authority->Rules().Enabled()) {
        return std::nullopt;
    }
    // The tree answers any other plan with the plan itself.
    const auto& list = plan.Events();
    if (std::none_of(list.begin(), list.end(), [&events](const auto& event) {
            // The tree's own events and clock signals go to the authority even when they carry no
            // fact from the store.
            return event.TypeId == GrowthWire::Event || event.TypeId == GrowthWire::ClockSignal ||
                   CarriesFact(event, events);
        })) {
        return std::nullopt;
    }
    std::optional<Plan> augmented;
    _observer->Events = &events;
    try {
        augmented = _authority->AugmentChanged(plan, _observer.get());
    } catch (const std::exception& error) {
        // A failure in the tree must not stop a sale or a day change, so it is logged and the
        // original plan goes ahead without its facts.
        _session.LogWarning(std::string("[BusinessGrowth] Plan kept without its business facts: ") + error.what());
    }
    // Reached after a logged failure as well, so the observer does not keep a pointer to a digest
    // that belongs to the caller.
    _observer->Events = nullptr;
    return augmented;
}

void BusinessGrowthWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> BusinessGrowthWiring::SaveSectionTypeIds() const {
    return {StoreCheckpointSections::BusinessGrowth};
}

namespace {

// A checkpoint without the section gives an empty result, which is allowed. A section that is
// present but unreadable throws, so damaged progress is not mistaken for a store that has none.
std::optional<BusinessGrowthSave> ReadGrowthSave(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::BusinessGrowth);
    if (section == nullptr) {
        return std::nullopt;
    }
    BusinessGrowthSave save;
    if (!Features::BusinessGrowth::Server::BusinessGrowthAuthority::TryReadSave(section->Payload, section->SchemaVersion,
                                                                              save)) {
        throw Foundation::ArgumentError("Invalid business growth save.", "checkpoint");
    }
    return save;
}

// Milliseconds since the system clock's epoch. This is wall-clock time, so it can jump when the
// device's clock is set.
std::int64_t UtcNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Works from the rules alone and needs no authority, so a checkpoint can be checked before
// anything is restored. A missing section or a save without a state has nothing to check.
void BusinessGrowthWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    const auto save = ReadGrowthSave(checkpoint);
    if (save && save->State) {
        _rules->Validate(*save->State);
    }
}

void BusinessGrowthWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    // Without an authority there is no host state to restore. With one, a missing section is still
    // passed on as an empty save.
    if (_authority) {
        _authority->RestoreBeforeActivation(ReadGrowthSave(checkpoint), 0, UtcNow());
    }
}

void BusinessGrowthWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

// From here on BoardsReady can become true. The service gets a raw pointer to the client, which
// ForgetServices takes back before Dispose resets it.
void BusinessGrowthWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _client = std::make_unique<Features::BusinessGrowth::Client::BusinessGrowthClient>(composition.Client());
    _session.Services().BusinessTreeClient = _client.get();
    _session.Services().CheckoutEffects = [this]() -> std::optional<CheckoutBusinessEffects> {
        // An empty result says the tree has no say yet, which the checkout can tell apart from
        // real effects with the assistants switched off.
        if (!_rules->Enabled() || !_replica->IsReady()) {
            return std::nullopt;
        }
        const auto effects = ClientBusinessEffects();
        return CheckoutBusinessEffects{effects.CardAmountAssistant, effects.CashChangeAssistant, effects.CheckoutSlots,
                                       effects.ContinuousCheckout};
    };
}

// Shows the full amount until the tree is enabled and replicated, then the discounted one.
std::int64_t BusinessGrowthWiring::ClientPurchaseQuote(std::int64_t amountCents) const {
    if (!_rules->Enabled() || !_replica->IsReady()) {
        return amountCents;
    }
    // DiscountedPurchase also reports a coupon amount through this variable. The quote needs the
    // price alone, so it is dropped.
    std::int64_t coupon = 0;
    return _rules->DiscountedPurchase(_replica->Capture(), amountCents, coupon);
}

// The order matters: the board pages were bound with the raw client pointer, so they are unbound
// first and the client is destroyed last.
void BusinessGrowthWiring::Dispose() {
    UnbindScene();
    _session.Services().CheckoutEffects = {};
    _session.Services().ExperiencePercent = {};
    // The step hook is installed by ConfigureAuthority alone, so it is cleared only where an
    // authority was made.
    if (_authority) {
        _session.Customers()->CaptureOperatingStep = {};
    }
    ForgetServices();
    _client.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
