/*
 * Answers the host combat authority's questions about the store and connects that authority to the
 * session's services. The constructor fills the service callbacks that work with or without an
 * authority; ConfigureAuthority then creates the authority, publishes it and its vehicle-hit
 * planner, and ties its Tick to the customers' simulation tick. Dispose withdraws those three, and
 * the destructor clears the constructor's callbacks. CombatWorld keeps only a reference to the
 * wiring and looks the session's authorities up on each call, so a missing one gives an empty
 * answer or a refused plan. Positions go through TryPoint, which reads pedestrians, customers and
 * players from different sources and caches the decoded player poses.
 */
#include "session/store_day/wiring/combat/combat_wiring.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/protocol/mapping/record_json.hpp"
#include "features/customers/street/server/street_population_authority.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"
#include "features/events/server/begging_authority.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "session/store_day/spine/plan_composition.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Combat::Shared::CombatWire;
using Pellowick::Server::Replication::AuthorityPeerSyncState;
namespace StreetWire = Features::Customers::Shared::StreetPopulationWire;

namespace {

// A metre coordinate in whole millimetres, halves to the even neighbour (the default rounding mode).
std::int32_t Millimetres(float metres) {
    // 0.0625 m becomes 62.5 and rounds to 62, while 0.1875 m becomes 187.5 and rounds to 188.
    return static_cast<std::int32_t>(std::nearbyint(metres * 1000.0f));
}

}  // namespace

// The combat authority's questions about the running store. Holds only the wiring and reads the session's
// authorities at each call; never raises for an unknown character.
class CombatWiring::CombatWorld final : public Features::Combat::Server::ICombatAuthorityWorld {
public:
    explicit CombatWorld(CombatWiring& wiring) : _s(wiring) {}

    std::string HostId() const override {
        const auto& router = _s._session.Router();
        return router ? router->AuthorityPlayerId() : std::string();
    }

    bool HasBroom(std::string_view playerId) const override {
        if (_s._session.Services().AtBeggingStall(playerId)) {
            return false;  // a player seated at a begging stall cannot fight
        }
        const auto& inventory = _s._session.Inventory();
        if (!inventory || inventory->Authority() == nullptr) {
            return false;
        }
        // The broom is looked for in the host's own inventory snapshot, so the ruling does not
        // depend on what a client shows. A slot counts only with a held entity id as well as the
        // broom's content id.
        for (const auto& slot : inventory->CaptureAuthoritySnapshot().CarrySlots) {
            if (slot.PlayerId == playerId && !slot.HeldEntityId.empty() &&
                slot.HeldContentId == CombatWire::BroomContentId) {
                return true;
            }
        }
        return false;
    }

    std::optional<std::vector<float>> TryPosition(bool customer, std::string_view id) const override {
        return _s.TryPosition(customer, id);
    }

    // Without a physics query of the scene the desired point stands, moved onto the shopping navigation where the
    // store has one: the first of 17 points (the point itself, then rings of 0.4 m to 1.6 m) that samples within
    // 2 m; the current point when none does.
    std::vector<float> SafeStandingPosition(bool, std::string_view, const std::vector<float>& desired,
                                            const std::vector<float>& current) const override {
        // A desired point that fails the wire check ends the search before its components are
        // indexed.
        if (!CombatWire::Position(desired)) {
            return current;
        }
        const auto& navigation = _s._session.Shopping().Navigation();
        if (!navigation) {
            return CombatArray(desired[0], desired[1], desired[2]);
        }
        const Engine::Vec3 wanted{desired[0], desired[1], desired[2]};
        for (int i = 0; i < StandingTries - 1; ++i) {
            // Each try starts again from the wanted point, so offsets do not add up, and only x
            // and z move while the height stays as asked.
            Engine::Vec3 point = wanted;
            if (i > 0) {
                const float radius = StandingRing * static_cast<float>(i / 4 + 1);
                point.x += std::cos(StandingTurn * static_cast<float>(i)) * radius;
                point.z += std::sin(StandingTurn * static_cast<float>(i)) * radius;
            }
            Engine::Vec3 sampled{0.0f};
            // The sampled point is returned, not the one that was tried, so the character stands
            // on the navigation itself.
            if (navigation->SamplePosition(point, StandingSampleMeters, sampled)) {
                return CombatArray(sampled.x, sampled.y, sampled.z);
            }
        }
        return current;
    }

    Plan InterruptCustomer(std::string_view customerId, std::uint32_t hit) override {
        // Starting from a refusal means that a missing street or customer authority needs no
        // branch of its own: the plan simply stays refused.
        Plan interruption = Refused();
        if (StreetWire::IsPedestrian(customerId)) {
            if (auto* street = _s._session.Services().Pedestrians) {
                interruption = street->PlanInterrupt(customerId, hit);
            }
        } else if (auto* customers = _s._session.CustomerEntityAuthority()) {
            interruption = customers->PlanInterruptForAttack(customerId, hit);
        }
        auto* begging = _s._session.Services().Stalls;
        if (!interruption.Accepted() || begging == nullptr) {
            return interruption;
        }
        // The stall is asked only after the interruption was accepted; a refused interruption goes
        // back alone, with no begging reaction planned for it.
        return CombinePlans(interruption, begging->PlanHit(customerId));
    }

    Plan ResumeCustomer(std::string_view customerId, std::uint32_t hit, const std::vector<float>& position) override {
        if (StreetWire::IsPedestrian(customerId)) {
            auto* street = _s._session.Services().Pedestrians;
            return street != nullptr ? street->PlanResume(customerId, hit, position) : Refused();
        }
        auto* customers = _s._session.CustomerEntityAuthority();
        // The size is tested before the three components are read below. The street takes its
        // position in metres as it came, whereas a customer's is converted: {1.5, 0, -2.25}
        // becomes {1500, 0, -2250}.
        if (customers == nullptr || position.size() != 3) {
            return Refused();
        }
        const Features::Customers::Server::CustomerWorldPoint landing{Millimetres(position[0]),
                                                                      Millimetres(position[1]),
                                                                      Millimetres(position[2])};
        return customers->PlanResumeAfterAttack(customerId, hit, landing);
    }

private:
    static Plan Refused() {
        return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                            "The character is not in the store.");
    }

    // A plain reference: the shared pointer handed to the authority keeps this world alive, but
    // not the wiring behind it, so nothing may ask the world once the wiring is gone.
    CombatWiring& _s;
};

// The world receives *this while the wiring is still being built. That works because its
// constructor only stores the reference and reads nothing through it.
CombatWiring::CombatWiring(StoreDayContext& session)
    : _session(session),
      _world(std::make_shared<CombatWorld>(*this)),
      _replica(Features::Combat::Client::CombatReplica::Create()) {
    // The road needs the characters' positions (CharacterPosition) whether or not combat runs; only the hits need
    // the authority.
    auto& services = _session.Services();
    // These five callbacks capture this, so the destructor has to empty the same five; a callback
    // added here needs its counterpart there.
    services.CharacterPosition = [this](bool customer, std::string_view id) { return TryPoint(customer, id); };
    services.HoldsBroom = [this](std::string_view playerId) { return _world->HasBroom(playerId); };
    services.LocalPlayerDown = [this] { return IsLocalKnockedDown(); };
    services.SwingCooldownSeconds = [this] { return _attackCooldown; };
    services.LeaveWorkModes = [this] { ExitCombatWorkModes(); };
}

CombatWiring::~CombatWiring() {
    // The scene presentation is undone first, while the members that its callbacks read are still
    // alive.
    UnbindCombat();
    auto& services = _session.Services();
    services.Fights = nullptr;
    services.CharacterPosition = {};
    services.HoldsBroom = {};
    services.LocalPlayerDown = {};
    services.SwingCooldownSeconds = {};
    services.LeaveWorkModes = {};
}

// Usable before ConfigureAuthority too, since the constructor makes the world; the reference lasts
// as long as the wiring.
Features::Combat::Server::ICombatAuthorityWorld& CombatWiring::World() const noexcept { return *_world; }

// Customers() is dereferenced below to subscribe the tick, so the customer feature must exist
// before this is called.
void CombatWiring::ConfigureAuthority() {
    auto& session = _session;
    _authority = std::make_unique<Features::Combat::Server::CombatAuthority>(
        session.AuthorityServer(), _world, &session.StoreBalance().Combat,
        [this, &session](std::string_view attacker, bool, std::string_view) {
            // Looked up when the authority asks, not when it is configured, so a later change of
            // inventory or services counts. The rule depends on the attacker alone and the other
            // two arguments are ignored; the attacker's hands must be empty before
            // ArrestsBarehanded is asked.
            auto* inventory = session.InventoryAuthority();
            const auto& services = session.Services();
            return services.CanArrestBarehanded && inventory != nullptr && inventory->HasEmptyHands(attacker) &&
                   services.ArrestsBarehanded(attacker);
        },
        [&session](std::string_view player, std::int32_t milliseconds) {
            // Gives the host's real recovery time for a player. The presenter's Duration callback
            // asks ShownRecovery for its shown counterpart, so the two should change together.
            return session.Services().Recovery(player, milliseconds);
        });
    // The tick and the vehicle-hit callback below hold this bare pointer. It stays valid because
    // _authority is kept after Dispose, which only has to withdraw the users.
    auto* authority = _authority.get();
    session.Services().Fights = authority;
    authority->CareerEligibleThief = [&session](std::string_view customerId) {
        auto* customers = session.CustomerEntityAuthority();
        return customers != nullptr && customers->IsCareerEligibleThief(customerId);
    };
    authority->Warning = [&session](std::string_view message) { session.LogWarning(message); };
    _tick = session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
    session.Services().PlanVehicleHit = [authority](bool customer, std::string_view id, float dx, float dz,
                                                     float distance) {
        return authority->PlanVehicleHit(customer, id, dx, dz, distance);
    };
}

void CombatWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Ends the authority's part only: positions, the broom and the other constructor callbacks go on
// answering until the destructor runs.
void CombatWiring::Dispose() {
    UnbindCombat();
    _session.Services().Fights = nullptr;
    _tick = {};
    _session.Services().PlanVehicleHit = {};
}

// Only the form of the result differs from TryPoint: this one allocates a vector, so callers that
// ask every step should use TryPoint.
std::optional<CombatWiring::Position> CombatWiring::TryPosition(bool customer, std::string_view id) const {
    const auto at = TryPoint(customer, id);
    return at ? std::optional(CombatArray((*at)[0], (*at)[1], (*at)[2])) : std::nullopt;
}

namespace {

// CombatWire::Position's check of a point held in place.
bool CombatPoint(const CombatWiring::Point& point) {
    // The bound is exclusive on both sides: 9999.5 passes, 10000 and -10000 do not, and one bad
    // component rejects the whole point. NaN and infinity fail the first test.
    return std::all_of(point.begin(), point.end(),
                       [](float component) { return std::isfinite(component) && std::fabs(component) < 10000.0F; });
}

std::optional<CombatWiring::Point> CheckedPoint(float x, float y, float z) {
    const CombatWiring::Point point{x, y, z};
    return CombatPoint(point) ? std::optional(point) : std::nullopt;
}

}  // namespace

std::optional<CombatWiring::Point> CombatWiring::TryPoint(bool customer, std::string_view id) const {
    // Pedestrians come with the customer flag set as well, so they must be picked out by their id
    // before the general customer branch.
    if (customer && StreetWire::IsPedestrian(id)) {
        auto* street = _session.Services().Pedestrians;
        const auto state = street != nullptr ? street->TryGet(id) : std::nullopt;
        if (!state || !CombatWire::Position(state->Position)) {
            return std::nullopt;
        }
        return Point{state->Position[0], state->Position[1], state->Position[2]};
    }
    if (customer) {
        auto* customers = _session.CustomerEntityAuthority();
        auto* presentation = _session.Shopping().Presentation();
        Engine::Vec3 at{0.0f};
        // The authority must list the customer as active and the presentation must have placed it.
        // A figure that is still shown but no longer active therefore has no position.
        if (customers == nullptr || presentation == nullptr || customers->FindActive(id) == nullptr ||
            !presentation->TryGetPosition(id, at)) {
            return std::nullopt;
        }
        return CheckedPoint(at.x, at.y, at.z);
    }
    auto* server = _session.AuthorityServer();
    const auto& router = _session.Router();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    // Until a peer is Ready its pose is not used, even if a sample has already arrived.
    if (server == nullptr || !router || !server->Peers().TryGet(id, peer) || peer == nullptr ||
        peer->State != AuthorityPeerSyncState::Ready) {
        return std::nullopt;
    }
    return PlayerPoint(*router, id);
}

std::optional<CombatWiring::Point> CombatWiring::PlayerPoint(
    const Networking::Multiplayer::MultiplayerSessionRouter& router, std::string_view id) const {
    using Features::Player::Replication::PlayerPoseWireContract;
    const auto* sample = router.FindAuthorityEphemeralState(id, PlayerPoseWireContract::StateTypeId);
    if (sample == nullptr) {
        return std::nullopt;
    }
    auto read = std::find_if(_readPoses.begin(), _readPoses.end(),
                             [id](const ReadPose& pose) { return pose.PlayerId == id; });
    // The payload is compared along with schema and sequence, so a repeated sequence number with
    // other content is decoded again.
    if (read != _readPoses.end() && read->Schema == sample->StateSchemaVersion &&
        read->Sequence == sample->Sequence && read->Payload == sample->Payload) {
        // This may be an empty result: a sample that gave no plausible point is remembered too and
        // not decoded again each step.
        return read->At;
    }
    std::optional<Point> at;
    Features::Player::Shared::PlayerPoseFrame pose;
    if (Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(router, id, pose)) {
        at = CheckedPoint(pose.PositionX, pose.PositionY, pose.PositionZ);
    }
    // With 16 players remembered, a seventeenth empties the list before it is added. Clearing and
    // growing both invalidate iterators, which is why read is taken afresh from emplace before it
    // is written through.
    if (read == _readPoses.end()) {
        if (_readPoses.size() >= MaxReadPoses) {
            _readPoses.clear();  // players who left; the room's own are read again at their next sample
        }
        read = _readPoses.emplace(_readPoses.end());
        read->PlayerId.assign(id.data(), id.size());
    }
    read->Schema = sample->StateSchemaVersion;
    read->Sequence = sample->Sequence;
    read->Payload.assign(sample->Payload);
    read->At = at;
    return at;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
