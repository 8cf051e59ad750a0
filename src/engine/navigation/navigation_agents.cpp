// NavigationWorld's agents over a Detour crowd.
//
// Crowd agents are made to pass through each other: no separation, no
// avoidance and a collision query range of 0. The crowd radius only sets where
// an agent starts to slow down for its destination; it is the agent's braking
// distance, Speed^2 / (2 Acceleration), so arrival decelerates at Acceleration.

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/navigation/detail/world_state.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

namespace {

constexpr float CrowdAgentHeight = 2.0f;
// The crowd shortens an agent's corridor by line of sight over at most this distance, because
// CrowdParams turns DT_CROWD_OPTIMIZE_VIS on.
constexpr float PathOptimizationRange = 10.0f;

// Acceleration must be above 0 because CrowdParams divides by it, while a Speed of 0 is allowed.
// The isfinite tests are needed beside the comparisons: NaN < 0 is false, so NaN would otherwise
// pass.
void ValidateParams(const AgentParams& params) {
    if (!std::isfinite(params.Speed) || params.Speed < 0.0f || !std::isfinite(params.Acceleration) ||
        params.Acceleration <= 0.0f || !std::isfinite(params.StoppingDistance) || params.StoppingDistance < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError(
            "params", "Agent speed and stopping distance must be finite and not negative, acceleration positive.");
    }
}

bool Pending(unsigned char targetState) {
    return targetState == DT_CROWDAGENT_TARGET_REQUESTING || targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Clears the current, desired and adjusted velocity together, so that Velocity reads zero at once.
// With ncorners at 0, ApplyBraking has no corner of the old path left to measure against.
void StandStill(dtCrowdAgent& agent) {
    dtVset(agent.vel, 0.0f, 0.0f, 0.0f);
    dtVset(agent.dvel, 0.0f, 0.0f, 0.0f);
    dtVset(agent.nvel, 0.0f, 0.0f, 0.0f);
    agent.desiredSpeed = 0.0f;
    agent.ncorners = 0;
}

// Takes the agent off the mesh where it stands.
void MarkOffMesh(dtCrowdAgent& agent, Vec3 position) {
    StandStill(agent);
    dtVcopy(agent.npos, Detail::Ptr(position));
    agent.corridor.reset(0, agent.npos);
    agent.boundary.reset();
    // The crowd update passes over agents that are not walking, so this one keeps its crowd place
    // but stays put until it is added anew, as Warp does. RequestDestination refuses it because of
    // the same state.
    agent.state = DT_CROWDAGENT_STATE_INVALID;
    agent.targetState = DT_CROWDAGENT_TARGET_NONE;
}

}  // namespace

// ---- Impl ----

NavigationWorld::Impl::AgentRecord& NavigationWorld::Impl::Agent(AgentId agent) {
    // A handle holds a slot and a generation. RemoveAgent moves the generation on, so a handle
    // kept from before the removal no longer matches when AddAgent gives the slot to another
    // agent.
    const std::size_t slot = Detail::HandleSlot(agent.Value);
    if (agent.Value == 0 || slot >= Agents.size() || !Agents[slot].Alive ||
        Agents[slot].Generation != Detail::HandleGeneration(agent.Value)) {
        throw Foundation::ArgumentError("Unknown navigation agent.", "agent");
    }
    return Agents[slot];
}

const NavigationWorld::Impl::AgentRecord& NavigationWorld::Impl::Agent(AgentId agent) const {
    return const_cast<Impl*>(this)->Agent(agent);
}

dtCrowdAgentParams NavigationWorld::Impl::CrowdParams(const AgentRecord& record) const {
    dtCrowdAgentParams params{};
    const float braking = record.Params.Speed * record.Params.Speed / (2.0f * record.Params.Acceleration);
    // Detour slows an agent within twice its radius of the goal, hence the half: Speed 2 and
    // Acceleration 4 brake over 4 / 8 = 0.5, so the radius is 0.25. The lower bound keeps the
    // slow-down distance above 0 for Speed 0, because Detour divides by it; the upper bound limits
    // it to 10.
    params.radius = std::clamp(braking * 0.5f, 0.005f, 5.0f);
    params.height = CrowdAgentHeight;
    params.maxAcceleration = record.Params.Acceleration;
    params.maxSpeed = record.Params.Speed;
    params.collisionQueryRange = 0.0f;
    params.pathOptimizationRange = PathOptimizationRange;
    params.separationWeight = 0.0f;
    params.updateFlags = DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = static_cast<unsigned char>(record.FilterSlot);
    params.userData = nullptr;
    return params;
}

// Agents with equal masks share a slot: masks A, B, A give 0, 1, 0. Slots are added but not given
// back when agents leave, so the indexes stored in records stay right, and a 17th different mask
// throws.
int NavigationWorld::Impl::FilterSlotFor(AreaMask areas) {
    for (int slot = 0; slot < FilterCount; ++slot) {
        if (FilterMasks[static_cast<std::size_t>(slot)] == areas) {
            return slot;
        }
    }
    if (FilterCount == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        throw Foundation::InvalidOperationError("Navigation agents use at most 16 different area masks.");
    }
    const int slot = FilterCount++;
    FilterMasks[static_cast<std::size_t>(slot)] = areas;
    // Without a crowd the mask is just remembered; RestoreCrowd configures the filters from
    // FilterMasks later.
    if (Crowd) {
        ConfigureFilter(*Crowd->getEditableFilter(slot), areas);
    }
    return slot;
}

// Puts the agent into the crowd, or just notes the position while there is no crowd or the agent
// is disabled. addAgent may move it to a polygon nearby. With keepSpot, as RestoreCrowd asks, a
// sideways move beyond KeepSpotTolerance counts as off the mesh, so a rebuild does not shift
// agents; AddAgent, Warp and SetEnabled accept the move. The agent must not be in the crowd
// already, or its old place there would stay taken.
void NavigationWorld::Impl::PlaceAgent(std::size_t slot, Vec3 position, bool keepSpot) {
    AgentRecord& record = Agents[slot];
    record.Position = position;
    if (!Crowd || !record.Enabled) {
        return;
    }
    const dtCrowdAgentParams params = CrowdParams(record);
    const int index = Crowd->addAgent(Detail::Ptr(position), &params);
    if (index < 0) {
        return;  // cannot happen: the crowd has a place for every agent
    }
    record.CrowdIndex = index;
    CrowdSlots[static_cast<std::size_t>(index)] = static_cast<int>(slot);
    dtCrowdAgent& agent = *Crowd->getEditableAgent(index);
    const Vec3 placed = Detail::ToVec3(agent.npos);
    // addAgent also returns an index when it finds no polygon near the position; the state alone
    // tells the two apart.
    const bool onMesh = agent.state == DT_CROWDAGENT_STATE_WALKING;
    if (!onMesh || (keepSpot && dtVdist2D(agent.npos, Detail::Ptr(position)) > Detail::KeepSpotTolerance)) {
        MarkOffMesh(agent, position);
    } else {
        record.Position = placed;
    }
}

void NavigationWorld::Impl::RemoveFromCrowd(AgentRecord& record) {
    if (record.CrowdIndex < 0) {
        return;
    }
    // Must come before removeAgent, since AgentPosition reads the crowd agent while CrowdIndex is
    // set. The saved position lets RestoreCrowd and SetEnabled put the agent back where it stood.
    record.Position = AgentPosition(record);
    Crowd->removeAgent(record.CrowdIndex);
    CrowdSlots[static_cast<std::size_t>(record.CrowdIndex)] = -1;
    record.CrowdIndex = -1;
}

// Snaps the target to a polygon that the agent's own filter allows and hands it to the crowd,
// which finds the path in later updates. On false the record keeps its former destination and
// flags, and the caller decides what the failure means.
bool NavigationWorld::Impl::RequestDestination(AgentRecord& record, Vec3 target) {
    if (record.CrowdIndex < 0) {
        return false;
    }
    const dtCrowdAgent& agent = *Crowd->getAgent(record.CrowdIndex);
    if (agent.state != DT_CROWDAGENT_STATE_WALKING) {
        return false;
    }
    Vec3 nearest(0.0f);
    const dtPolyRef ref = Nearest(target, Detail::PathSearchHalfExtents, *Crowd->getFilter(record.FilterSlot), nearest);
    if (ref == 0 || !Crowd->requestMoveTarget(record.CrowdIndex, ref, Detail::Ptr(nearest))) {
        return false;
    }
    record.HasDestination = true;
    record.DestinationLost = false;
    record.Destination = nearest;
    return true;
}

Vec3 NavigationWorld::Impl::AgentPosition(const AgentRecord& record) const {
    return record.CrowdIndex >= 0 ? Detail::ToVec3(Crowd->getAgent(record.CrowdIndex)->npos) : record.Position;
}

void NavigationWorld::Impl::AfterMeshChanged() {
    if (!Crowd) {
        return;
    }
    for (AgentRecord& record : Agents) {
        if (!record.Alive || record.CrowdIndex < 0) {
            continue;
        }
        dtCrowdAgent& agent = *Crowd->getEditableAgent(record.CrowdIndex);
        if (agent.state != DT_CROWDAGENT_STATE_WALKING) {
            continue;
        }
        const dtQueryFilter& filter = *Crowd->getFilter(record.FilterSlot);
        // A replaced tile gives its polygons new references, so the agent's can be stale even
        // where the floor looks the same. It is then searched for again and may shift sideways by
        // at most KeepSpotTolerance; failing that, it is marked off the mesh where it stands.
        // dtVdist2D leaves out height, so a changed floor level does not count.
        if (!Query->isValidPolyRef(agent.corridor.getFirstPoly(), &filter)) {
            const Vec3 position = Detail::ToVec3(agent.npos);
            const float* halfExtents = Crowd->getQueryHalfExtents();
            Vec3 nearest(0.0f);
            const dtPolyRef ref = Nearest(position, halfExtents, filter, nearest);
            if (ref == 0 || dtVdist2D(Detail::Ptr(nearest), agent.npos) > Detail::KeepSpotTolerance) {
                MarkOffMesh(agent, position);
                record.HasDestination = false;
                continue;
            }
            dtVcopy(agent.npos, Detail::Ptr(nearest));
            agent.corridor.reset(ref, agent.npos);
            agent.boundary.reset();
        }
        // The old path may cross polygons that are gone, so the request is made anew. On failure
        // HasDestination stays true: the next mesh change tries again, and a success clears
        // DestinationLost.
        if (record.HasDestination && !RequestDestination(record, record.Destination)) {
            Crowd->resetMoveTarget(record.CrowdIndex);
            StandStill(agent);
            record.DestinationLost = true;
        }
    }
}

// Takes the agents out before the crowd goes, because RemoveFromCrowd saves the positions that
// RestoreCrowd starts from. Destinations stay in the records and are requested again there.
void NavigationWorld::Impl::ReleaseCrowd() {
    if (!Crowd) {
        return;
    }
    for (AgentRecord& record : Agents) {
        if (record.Alive) {
            RemoveFromCrowd(record);
        }
    }
    Crowd.reset();
}

void NavigationWorld::Impl::RestoreCrowd() {
    Crowd.reset(dtAllocCrowd());
    if (!Crowd || !Crowd->init(Settings.MaxAgents, Detail::PlacementRadius, Mesh->Mesh.get())) {
        Crowd.reset();
        throw Foundation::InvalidOperationError("Navigation build failed: crowd initialisation.");
    }
    // Filters come before agents, since addAgent and Nearest search through them. Slots from
    // FilterCount on hold AllAreas until FilterSlotFor hands them out.
    for (int slot = 0; slot < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++slot) {
        ConfigureFilter(*Crowd->getEditableFilter(slot), slot < FilterCount ? FilterMasks[static_cast<std::size_t>(slot)]
                                                                            : AllAreas);
    }
    for (std::size_t slot = 0; slot < Agents.size(); ++slot) {
        AgentRecord& record = Agents[slot];
        if (!record.Alive || !record.Enabled) {
            continue;
        }
        PlaceAgent(slot, record.Position, true);
        // Unlike in AfterMeshChanged, a destination that cannot be requested again is forgotten,
        // and so is that of an agent now off the mesh.
        if (record.HasDestination && !RequestDestination(record, record.Destination)) {
            record.HasDestination = false;
        }
    }
}

// Drops the allowed speed to 0 once the path's end lies within StoppingDistance. The crowd still
// limits the change by maxAcceleration, so the agent slows down rather than halting dead. maxSpeed
// is written whether it brakes or not, which gives the speed back when a new destination lies
// farther away.
void NavigationWorld::Impl::ApplyBraking() {
    for (const AgentRecord& record : Agents) {
        if (!record.Alive || record.CrowdIndex < 0) {
            continue;
        }
        dtCrowdAgent& agent = *Crowd->getEditableAgent(record.CrowdIndex);
        bool brake = false;
        if (record.HasDestination && record.Params.StoppingDistance > 0.0f && agent.ncorners > 0) {
            // The crowd looks just a few corners ahead, so the last one is the goal only if it
            // carries DT_STRAIGHTPATH_END. Corners lie in a flat array of three floats each: with
            // 3 corners, last is 2 and its x is at index 6.
            const int last = agent.ncorners - 1;
            brake = (agent.cornerFlags[last] & DT_STRAIGHTPATH_END) != 0 &&
                    dtVdist2D(agent.npos, &agent.cornerVerts[last * 3]) <= record.Params.StoppingDistance;
        }
        agent.params.maxSpeed = brake ? 0.0f : record.Params.Speed;
    }
}

// ---- NavigationWorld ----

std::optional<AgentId> NavigationWorld::AddAgent(Vec3 position, const AgentParams& params) {
    ValidateParams(params);
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        throw Foundation::ArgumentOutOfRangeError("position", "The position must be finite.");
    }
    Impl& impl = *_impl;
    const auto free = std::find_if(impl.Agents.begin(), impl.Agents.end(),
                                   [](const Impl::AgentRecord& record) { return !record.Alive; });
    if (free == impl.Agents.end()) {
        return std::nullopt;
    }
    // Throws when the filter slots are used up, so it runs before the record is touched and the
    // agent slot stays free.
    const int filterSlot = impl.FilterSlotFor(params.Areas);
    const auto slot = static_cast<std::size_t>(free - impl.Agents.begin());
    Impl::AgentRecord& record = *free;
    // The generation has to outlive the reset below, or handles to earlier agents in this slot
    // could match again.
    const std::uint16_t generation = record.Generation;
    record = Impl::AgentRecord{};
    record.Alive = true;
    record.Generation = generation;
    record.Params = params;
    record.FilterSlot = filterSlot;
    impl.PlaceAgent(slot, position, false);
    return AgentId{Detail::MakeHandle(slot, generation)};
}

// An unknown or outdated handle is ignored here, where Impl::Agent would throw, so removing an
// agent twice does no harm.
void NavigationWorld::RemoveAgent(AgentId agent) {
    if (!HasAgent(agent)) {
        return;
    }
    Impl::AgentRecord& record = _impl->Agent(agent);
    _impl->RemoveFromCrowd(record);
    record.Alive = false;
    record.Generation = Detail::NextGeneration(record.Generation);
}

bool NavigationWorld::HasAgent(AgentId agent) const noexcept {
    const std::size_t slot = Detail::HandleSlot(agent.Value);
    return agent.Value != 0 && slot < _impl->Agents.size() && _impl->Agents[slot].Alive &&
           _impl->Agents[slot].Generation == Detail::HandleGeneration(agent.Value);
}

std::size_t NavigationWorld::AgentCount() const noexcept {
    return static_cast<std::size_t>(std::count_if(_impl->Agents.begin(), _impl->Agents.end(),
                                                  [](const Impl::AgentRecord& record) { return record.Alive; }));
}

const AgentParams& NavigationWorld::Params(AgentId agent) const { return _impl->Agent(agent).Params; }

void NavigationWorld::SetParams(AgentId agent, const AgentParams& params) {
    ValidateParams(params);
    Impl& impl = *_impl;
    Impl::AgentRecord& record = impl.Agent(agent);
    // The lookup may throw, so it precedes the change of Params. CrowdParams reads both fields and
    // has to come after both.
    record.FilterSlot = impl.FilterSlotFor(params.Areas);
    record.Params = params;
    if (record.CrowdIndex >= 0) {
        const dtCrowdAgentParams crowdParams = impl.CrowdParams(record);
        impl.Crowd->updateAgentParameters(record.CrowdIndex, &crowdParams);
    }
}

// Going through SetParams validates the speed and updates the braking distance: at Acceleration 4,
// a change from 2 to 4 raises it from 0.5 to 2.
void NavigationWorld::SetSpeed(AgentId agent, float speed) {
    AgentParams params = Params(agent);
    params.Speed = speed;
    SetParams(agent, params);
}

bool NavigationWorld::SetDestination(AgentId agent, Vec3 target) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        throw Foundation::ArgumentOutOfRangeError("target", "The target must be finite.");
    }
    return _impl->RequestDestination(_impl->Agent(agent), target);
}

void NavigationWorld::Stop(AgentId agent) {
    Impl& impl = *_impl;
    Impl::AgentRecord& record = impl.Agent(agent);
    record.HasDestination = false;
    record.DestinationLost = false;
    if (record.CrowdIndex < 0) {
        return;
    }
    impl.Crowd->resetMoveTarget(record.CrowdIndex);
    dtCrowdAgent& crowdAgent = *impl.Crowd->getEditableAgent(record.CrowdIndex);
    StandStill(crowdAgent);
    if (crowdAgent.state == DT_CROWDAGENT_STATE_WALKING) {
        // Cuts the corridor back to the polygon the agent stands on, so nothing of the old path
        // remains. An agent off the mesh has no such polygon.
        crowdAgent.corridor.reset(crowdAgent.corridor.getFirstPoly(), crowdAgent.npos);
    }
}

// Removing and adding again gives a fresh crowd agent without speed or path from the old place. It
// also enables a disabled agent. False means that the agent stands at the position off the mesh,
// or that there is no crowd.
bool NavigationWorld::Warp(AgentId agent, Vec3 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        throw Foundation::ArgumentOutOfRangeError("position", "The position must be finite.");
    }
    Impl& impl = *_impl;
    Impl::AgentRecord& record = impl.Agent(agent);
    impl.RemoveFromCrowd(record);
    record.Enabled = true;
    record.HasDestination = false;
    record.DestinationLost = false;
    impl.PlaceAgent(Detail::HandleSlot(agent.Value), position, false);
    return IsOnMesh(agent);
}

void NavigationWorld::SetEnabled(AgentId agent, bool enabled) {
    Impl& impl = *_impl;
    Impl::AgentRecord& record = impl.Agent(agent);
    if (record.Enabled == enabled) {
        return;
    }
    if (!enabled) {
        impl.RemoveFromCrowd(record);
        record.Enabled = false;
        record.HasDestination = false;
        record.DestinationLost = false;
        return;
    }
    record.Enabled = true;
    impl.PlaceAgent(Detail::HandleSlot(agent.Value), record.Position, false);
}

bool NavigationWorld::IsEnabled(AgentId agent) const { return _impl->Agent(agent).Enabled; }

bool NavigationWorld::IsOnMesh(AgentId agent) const {
    const Impl::AgentRecord& record = _impl->Agent(agent);
    return record.CrowdIndex >= 0 &&
           _impl->Crowd->getAgent(record.CrowdIndex)->state == DT_CROWDAGENT_STATE_WALKING;
}

Vec3 NavigationWorld::Position(AgentId agent) const { return _impl->AgentPosition(_impl->Agent(agent)); }

Vec3 NavigationWorld::Velocity(AgentId agent) const {
    const Impl::AgentRecord& record = _impl->Agent(agent);
    return record.CrowdIndex >= 0 ? Detail::ToVec3(_impl->Crowd->getAgent(record.CrowdIndex)->vel) : Vec3(0.0f);
}

bool NavigationWorld::HasDestination(AgentId agent) const { return _impl->Agent(agent).HasDestination; }

// Stop and SetEnabled clear the flag but leave the point, so the result has meaning only while
// HasDestination is true.
Vec3 NavigationWorld::Destination(AgentId agent) const { return _impl->Agent(agent).Destination; }

bool NavigationWorld::IsPathPending(AgentId agent) const {
    const Impl::AgentRecord& record = _impl->Agent(agent);
    return record.HasDestination && record.CrowdIndex >= 0 &&
           Pending(_impl->Crowd->getAgent(record.CrowdIndex)->targetState);
}

PathStatus NavigationWorld::GetPathStatus(AgentId agent) const {
    const Impl::AgentRecord& record = _impl->Agent(agent);
    if (record.DestinationLost) {
        return PathStatus::Invalid;
    }
    if (!record.HasDestination || record.CrowdIndex < 0) {
        return PathStatus::None;
    }
    const dtCrowdAgent& crowdAgent = *_impl->Crowd->getAgent(record.CrowdIndex);
    if (crowdAgent.targetState == DT_CROWDAGENT_TARGET_FAILED ||
        crowdAgent.targetState == DT_CROWDAGENT_TARGET_NONE) {
        return PathStatus::Invalid;
    }
    // While the search still runs, the corridor may end short of the target and this reads
    // Partial; IsPathPending tells that apart from a path that cannot get there.
    const bool complete = !crowdAgent.partial && crowdAgent.corridor.getLastPoly() == crowdAgent.targetRef;
    return complete ? PathStatus::Complete : PathStatus::Partial;
}

}  // namespace Quorvane::Pellowick::Engine::Navigation
