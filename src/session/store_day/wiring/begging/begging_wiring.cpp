/*
 * Connects begging to the running store: an authority on the host, a world object that answers its
 * questions from the session, and a replica for client state. Each customer simulation tick steps
 * the authority, which asks the world for stalls, player positions and passers-by. During a step
 * the world narrows the passers-by to those that matter and remembers them in the wiring's noticed
 * list. Customers already present when the authority is configured or restored are marked as
 * loaded and their visits suppressed. ConfigureAuthority must precede saving and restoring, and
 * Dispose withdraws the hooks into street and services that use the authority.
 */
#include "session/store_day/wiring/begging/begging_wiring.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/customers/street/server/street_population_authority.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Begging::Server::BeggingPasserby;
using Features::Begging::Shared::BeggingSave;
using Features::Begging::Shared::BeggingWire;
using Features::Customers::Shared::CustomerActivityPhase;
using Features::StoreDay::Shared::StoreDayPhase;
using Pellowick::Server::Commands::AuthorityCommandRejection;
namespace StreetWire = Features::Customers::Shared::StreetPopulationWire;

namespace {

// Three outcomes: no section gives nullopt, an unreadable payload raises ArgumentError, and a
// readable one is returned only after Validate. Validation and restoring share it, so they judge a
// checkpoint alike.
std::optional<BeggingSave> SavedSigns(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(BeggingWire::Save);
    if (section == nullptr) {
        return std::nullopt;
    }
    BeggingSave save;
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid begging save.", "checkpoint");
    }
    save.Validate();
    return save;
}

}  // namespace

// The begging authority's questions about the running store. Holds only the wiring and reads the session's
// authorities at each call; never raises for an unknown character.
class BeggingWiring::BeggingWorld final : public Features::Begging::Server::IBeggingWorld {
public:
    explicit BeggingWorld(BeggingWiring& wiring) : _s(wiring) {}

    bool IsStoreOpen() const override {
        auto* day = _s._session.StoreDayAuthority();
        if (day == nullptr) {
            return false;
        }
        const auto snapshot = day->CaptureSnapshot();
        // An open store that has paused admissions counts as closed here.
        return snapshot.Phase == StoreDayPhase::Open && !snapshot.AdmissionsPaused;
    }

    // The construction's sites; one without a registered view and prayer length cannot be used.
    std::vector<Site> CaptureStalls() override {
        // Before the construction is configured there is no site source, and so there are no
        // stalls.
        std::vector<Site> sites = _s._constructionSites ? _s._constructionSites() : std::vector<Site>{};
        for (auto& site : sites) {
            const auto found = _s._stalls.find(site.Id);
            // An entry may outlive its view, so being registered is not enough: Get() must still
            // give one. Availability is only ever taken away here; a site the construction reports
            // as unavailable stays so.
            if (found != _s._stalls.end() && found->second.View.Get() != nullptr &&
                found->second.PrayerMilliseconds > 0) {
                site.PrayerMilliseconds = found->second.PrayerMilliseconds;
            } else {
                site.Available = false;
            }
        }
        return sites;
    }

    bool TryPlayerPosition(std::string_view playerId, std::vector<float>& position) override {
        const auto& services = _s._session.Services();
        if (services.KnockedDown(playerId)) {
            return false;  // a knocked-down player stands nowhere
        }
        auto at = services.PositionOf(false, playerId);
        if (!at) {
            return false;
        }
        // Written only on success; on every false return the caller's vector is left as it was.
        position = std::move(*at);
        return true;
    }

    // Outside the authority's step (a hit) everyone, in the world's order. In a step: while no stall is occupied
    // only the passers-by noticed before and still around (no one else can hold an encounter); otherwise those and
    // every passer-by that can respond within reach of an occupied stall, who are noticed from then on. Leaving the
    // others out changes neither the step's choice (the first that can respond, near its stall, in this order) nor
    // the encounters it keeps.
    std::vector<BeggingPasserby> CapturePassersby() override {
        // _stepping is set only around the authority's Tick, so it tells a question asked within a
        // step from one asked outside it.
        if (!_s._stepping) {
            return Collect({}, false);
        }
        const auto occupied = OccupiedSites();
        return occupied.empty() ? StillAround() : Collect(occupied, true);
    }

    Plan Credit(std::string_view transactionId, std::int64_t cents, std::string_view playerId) override {
        auto* economy = _s._session.EconomyAuthority();
        if (economy == nullptr) {
            // With no economy authority there is nothing to pay into, so the plan is refused as a
            // conflict and no credit is planned.
            return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(NoCash));
        }
        return economy->PlanCredit(transactionId, Features::Economy::Shared::EconomyCurrencyId::Primary, cents,
                                   Features::Economy::Shared::EconomyTransactionReason::BeggingIncome, playerId);
    }

private:
    using Pedestrian = Features::Customers::Shared::StreetPedestrianState;
    using Customer = Features::Customers::Shared::CustomerEntityStateDto;

    // The positions of the occupied stalls' sites (none without an occupied stall that has a registered view:
    // only those can let a passer-by react).
    std::vector<std::vector<float>> OccupiedSites() const {
        std::vector<std::vector<float>> positions;
        auto* authority = _s._authority.get();
        // The occupancy test over registered stalls comes first because it spares building the
        // full site list in steps where nobody sits at a stall.
        if (authority == nullptr || !_s._constructionSites ||
            std::none_of(_s._stalls.begin(), _s._stalls.end(),
                         [&](const auto& stall) { return authority->IsOccupied(stall.first); })) {
            return positions;
        }
        for (auto& site : _s._constructionSites()) {
            if (authority->IsOccupied(site.Id)) {
                // The positions can be moved out because the site list is a temporary made for
                // this loop.
                positions.push_back(std::move(site.Position));
            }
        }
        return positions;
    }

    // The visit id is left empty; Collect and StillAround fill it in for the passers-by they
    // return. An interrupted pedestrian cannot respond.
    static BeggingPasserby FromPedestrian(const Pedestrian& pedestrian) {
        return {pedestrian.Id, {}, pedestrian.Position, !pedestrian.Interrupted, true};
    }

    // The position comes from the shopping presentation. Without one, or when it does not know the
    // customer, the position stays empty and Collect cannot treat the customer as near.
    BeggingPasserby FromCustomer(const Customer& customer) const {
        std::optional<std::vector<float>> position;
        Engine::Vec3 at{0.0f};
        if (auto* presentation = _s._session.Shopping().Presentation();
            presentation != nullptr && presentation->TryGetPosition(customer.EntityId, at)) {
            position = std::vector<float>{at.x, at.y, at.z};
        }
        // Only customers on their way in or out can respond; one in any other phase is passed
        // over.
        const bool walking =
            customer.Phase == CustomerActivityPhase::Entering || customer.Phase == CustomerActivityPhase::Leaving;
        // Customers marked as loaded never respond, for as long as their id stays in the set.
        const bool loaded = _s._loadedCustomers.contains(customer.EntityId);
        return {customer.EntityId, {}, std::move(position), !loaded && !customer.IsInterrupted && walking,
                !customer.DevelopmentSpawn && !customer.AdPromoted};
    }

    // The kind is compared as well as the id, so a pedestrian and a customer with equal ids are
    // not confused.
    bool WasNoticed(std::string_view id, bool pedestrian) const {
        return std::any_of(_s._noticed.begin(), _s._noticed.end(),
                           [&](const Noticed& n) { return n.Pedestrian == pedestrian && n.Id == id; });
    }

    // Everyone, or (`filter`) the noticed ones and those that can respond within reach of `sites`, who then make
    // up the noticed list.
    std::vector<BeggingPasserby> Collect(const std::vector<std::vector<float>>& sites, bool filter) {
        std::vector<BeggingPasserby> passersby;
        const double reach = _s._session.StoreBalance().Begging.PasserbyMeters;
        // A scratch list kept in the wiring so its storage is reused from step to step. _noticed
        // must stay untouched meanwhile, since WasNoticed still reads the previous step's list.
        auto& noticing = _s._noticing;
        noticing.clear();
        // visit is a callable so that the id string is built only for a passer-by who passes the
        // filter.
        auto add = [&](BeggingPasserby passerby, bool pedestrian, const auto& visit) {
            if (filter) {
                // CanRespond and the position are tested before any distance, which also guards
                // the dereference of an empty position.
                const bool near = passerby.CanRespond && passerby.Position &&
                                  std::any_of(sites.begin(), sites.end(), [&](const auto& site) {
                                      return BeggingWire::Near(*passerby.Position, site, reach);
                                  });
                // Someone noticed earlier is kept even after walking out of reach or becoming
                // unable to respond, so an encounter under way does not lose its passer-by.
                if (!near && !WasNoticed(passerby.Id, pedestrian)) {
                    return;
                }
                noticing.push_back({passerby.Id, pedestrian});
            }
            passerby.VisitId = visit();
            passersby.push_back(std::move(passerby));
        };
        // Pedestrians come before customers. The authority's choice depends on the order, so
        // swapping the two blocks could change who responds.
        if (auto* street = _s._session.Services().Pedestrians) {
            for (const auto& pedestrian : street->Capture()) {
                // Pedestrians waiting for the tutorial are left out altogether, even if noticed
                // before.
                if (!StreetWire::IsTutorialWaiting(&pedestrian)) {
                    add(FromPedestrian(pedestrian), true,
                        [&] { return PedestrianVisitId(pedestrian.Id, pedestrian.VisualSeed); });
                }
            }
        }
        if (auto* customers = _s._session.CustomerEntityAuthority()) {
            for (const auto& customer : customers->CaptureActiveCustomers()) {
                add(FromCustomer(customer), false, [&] { return _s.CustomerVisitId(customer); });
            }
        }
        if (filter) {
            // Noticed passers-by not met in this pass drop out with the old list. An unfiltered
            // call leaves the list alone, so a question outside a step does not disturb it.
            std::swap(_s._noticed, noticing);
        }
        return passersby;
    }

    // The noticed passers-by still around, each looked up alone; the others are forgotten.
    std::vector<BeggingPasserby> StillAround() {
        std::vector<BeggingPasserby> passersby;
        auto* street = _s._session.Services().Pedestrians;
        auto* customers = _s._session.CustomerEntityAuthority();
        std::optional<Customer> customer;
        // The predicate does two jobs: true forgets an entry, and false keeps it after its
        // passer-by has been added to the result. One pass thus prunes the list and builds the
        // answer.
        std::erase_if(_s._noticed, [&](const Noticed& noticed) {
            if (noticed.Pedestrian) {
                const auto pedestrian = street != nullptr ? street->TryGet(noticed.Id) : std::nullopt;
                if (!pedestrian || StreetWire::IsTutorialWaiting(&*pedestrian)) {
                    return true;
                }
                auto passerby = FromPedestrian(*pedestrian);
                passerby.VisitId = PedestrianVisitId(pedestrian->Id, pedestrian->VisualSeed);
                passersby.push_back(std::move(passerby));
                return false;
            }
            // A customer who has left, or a missing customer authority, means the entry is
            // forgotten.
            if (customers == nullptr || !customers->TryCaptureCustomer(noticed.Id, customer) || !customer) {
                return true;
            }
            auto passerby = FromCustomer(*customer);
            passerby.VisitId = _s.CustomerVisitId(*customer);
            passersby.push_back(std::move(passerby));
            return false;
        });
        return passersby;
    }

    // A plain reference: the world is usable only while the wiring lives.
    BeggingWiring& _s;
};

BeggingWiring::BeggingWiring(StoreDayContext& session)
    : _session(session),
      _world(std::make_shared<BeggingWorld>(*this)),
      _replica(Features::Begging::Client::BeggingReplica::Create()) {
    // Captures this, so the destructor has to withdraw it; Dispose leaves it in place.
    _session.Services().EndBeggingSeat = [this](std::string_view owner) { EndBeggingSeatFor(owner, false); };
}

// The session's other parts may be gone already: only the views, which may outlive the session, are let go.
BeggingWiring::~BeggingWiring() {
    _session.Services().Stalls = nullptr;
    _session.Services().EndBeggingSeat = {};
    for (auto& [id, entry] : _stalls) {
        // Get() may give null for a view that is already gone, and such an entry needs no
        // unbinding.
        if (auto* view = entry.View.Get()) {
            view->Unbind();
        }
    }
}

Features::Begging::Server::IBeggingWorld& BeggingWiring::World() const noexcept { return *_world; }

// ---- host ---------------------------------------------------------------------------------------------------------

void BeggingWiring::ConfigureAuthority() {
    auto& session = _session;
    // The rules are passed as a pointer into the session's balance and the lambdas hold the
    // session by reference, so the session must outlive the authority.
    _authority = std::make_unique<Features::Begging::Server::BeggingAuthority>(
        session.AuthorityServer(), _world, &session.StoreBalance().Begging, 0,
        [&session](std::string_view player) { return session.Services().DirectTransfer(player); },
        [&session](std::string_view player) { return session.Services().AmountBonus(player); });
    auto* authority = _authority.get();
    session.Services().Stalls = authority;
    if (auto* street = session.Services().Pedestrians) {
        // Keeps a pedestrian paused for as long as the authority reports that they are attending.
        // The hook borrows the raw pointer, so Dispose clears it.
        street->IsPausedForConversation = [authority](std::string_view id) { return authority->IsAttending(id); };
    }
    _tick = session.Customers()->SimulationTicked().Subscribe([this, authority](std::int32_t milliseconds) {
        // A scope guard instead of a plain reset after Tick: if Tick raises, _stepping still goes
        // back to false, and later questions are not mistaken for part of a step.
        struct Stepping {
            bool& on;
            ~Stepping() { on = false; }
        } stepping{_stepping};
        _stepping = true;
        authority->Tick(milliseconds);
    });
    // Customers active at this moment count as loaded, so they start no new encounter.
    SuppressLoadedBeggingVisits();
}

void BeggingWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> BeggingWiring::SaveSectionTypeIds() const { return {BeggingWire::Save}; }

// The result is dropped on purpose; only the exceptions from reading and validating matter.
void BeggingWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) { (void)SavedSigns(checkpoint); }

void BeggingWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->RestoreBeforeActivation(SavedSigns(checkpoint));
    // Repeated after the restore, so the suppression applies to the restored state and to the
    // customers active now.
    SuppressLoadedBeggingVisits();
}

// The views and the raw pointers handed out go first, together with the command and tick
// subscriptions. The authority object itself stays until the wiring is destroyed.
void BeggingWiring::Dispose() {
    UnbindBegging();
    _session.Services().Stalls = nullptr;
    _completed = {};
    _tick = {};
    if (auto* street = _session.Services().Pedestrians; street != nullptr && _authority) {
        street->IsPausedForConversation = {};
    }
}

void BeggingWiring::ConfigureBeggingConstruction(std::function<std::vector<Site>()> sites,
                                                 std::function<bool(std::string_view stallId)> available) {
    _constructionSites = std::move(sites);
    _replicaAvailable = std::move(available);
}

// Refuses to move a stall while someone occupies it. Without an authority, or with a free stall,
// the plan is accepted and changes nothing.
BeggingWiring::Plan BeggingWiring::PlanMoveBeggingStall(std::string_view stallId) const {
    if (_authority && _authority->IsOccupied(stallId)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(OccupiedStall));
    }
    return Plan::AcceptNoChange();
}

void BeggingWiring::SuppressLoadedBeggingVisits() {
    auto* customers = _session.CustomerEntityAuthority();
    if (!_authority || customers == nullptr) {
        return;
    }
    // The set is rebuilt, not extended, so customers who have left since the last call no longer
    // count as loaded.
    _loadedCustomers.clear();
    std::vector<std::string> visits;
    for (const auto& customer : customers->CaptureActiveCustomers()) {
        // The insert must come before the id is computed: CustomerVisitId looks in this set, and
        // only a member gets the "loaded:" form that is suppressed here and reported later.
        _loadedCustomers.insert(customer.EntityId);
        visits.push_back(CustomerVisitId(customer));
    }
    _authority->SuppressExistingVisits(visits);
}

// The seed is part of the id, so a reused pedestrian id with a new look is a new visit: "ped.7"
// gives "ped.7:42" and later "ped.7:43".
std::string BeggingWiring::PedestrianVisitId(std::string_view pedestrianId, std::uint64_t visualSeed) {
    return std::string(pedestrianId) + ":" + std::to_string(visualSeed);
}

// A customer who came in from the street keeps the visit id they had as a pedestrian: an origin of
// "ped.7" with seed 42 gives "ped.7:42" whatever the entity id is. Without an origin, the
// customer's own id and seed are used.
std::string BeggingWiring::CustomerVisitId(const Features::Customers::Shared::CustomerEntityStateDto& customer) const {
    if (_loadedCustomers.contains(customer.EntityId)) {
        return "loaded:" + customer.EntityId;
    }
    const auto& origin = customer.AdmissionOrigin;
    // An origin without a pedestrian id falls back to the entity id, though the seed below still
    // comes from the origin.
    const std::string& from = origin && !origin->PedestrianId.empty() ? origin->PedestrianId : customer.EntityId;
    return PedestrianVisitId(from, origin ? origin->VisualSeed : customer.VisualSeed);
}

// ---- every device -------------------------------------------------------------------------------------------------

void BeggingWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

void BeggingWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // The earlier subscription is dropped even when the composition has no client, so results from
    // a previous binding stop arriving.
    _completed = {};
    if (const auto& client = composition.Client()) {
        _completed = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
                HandleBeggingResult(result);
            });
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
