/*
 * Walks the host's customers over a navigation surface and answers where they stand. Bind builds a
 * walker from the replica's present customers; after that, entity commits, whole snapshots and the
 * Animation slot of each frame drive it. The queries read that same walker, so they answer with
 * what the last event or tick left. The walker also serves as the bound flag: once Unbind has
 * dropped it, they return false or nullopt.
 */
#include "session/store_room/store_room_customer_walking.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Customers::Walking::NavigationCustomerWalker;

}  // namespace

StoreRoomCustomerWalking::~StoreRoomCustomerWalking() { Unbind(); }

void StoreRoomCustomerWalking::Bind(Engine::Navigation::NavigationSurface& surface, StoreRoomCustomerPoints points,
                                    std::shared_ptr<Features::Customers::Client::CustomerEntityReplica> replica) {
    // Both checks come before any member changes, so a refused call leaves the present state as it
    // was.
    if (_walker) {
        throw std::logic_error("The customer walking is bound already.");
    }
    if (!replica) {
        throw std::invalid_argument("The customer walking needs the host's customer replica.");
    }
    _points = points;
    _replica = std::move(replica);
    _walker = std::make_unique<NavigationCustomerWalker>(surface);
    // One point serves every customer, for arriving and leaving; the lambdas keep their own copy
    // of it.
    const auto spawn = NavigationCustomerWalker::ToPoint(_points.Spawn);
    _walker->SpawnPoint = [spawn](std::uint64_t) -> std::optional<NavigationCustomerWalker::Point> { return spawn; };
    _walker->ExitPoint = [spawn]() -> std::optional<NavigationCustomerWalker::Point> { return spawn; };
    _walker->Rebuild(_replica->Capture().ActiveCustomers);
    _changed = _replica->EntityChanged().Subscribe(
        [this](const Features::Customers::Shared::CustomerEntityCommitDto& commit) { _walker->Apply(commit); });
    _snapshot = _replica->SnapshotApplied().Subscribe([this] { _walker->Rebuild(_replica->Capture().ActiveCustomers); });
    // After the navigation world's step of the frame.
    _frame = SubscribeFrame(Engine::FrameSlot::Animation, [this] { _walker->Tick(GetEngine().Time().DeltaTime()); });
}

// The subscriptions go first, because their handlers use the walker without checking it. Calling
// this twice is harmless, as happens when both OnDestroy and the destructor run.
void StoreRoomCustomerWalking::Unbind() {
    _frame = {};
    _changed = {};
    _snapshot = {};
    _walker.reset();
    _replica.reset();
}

// The point is written even when the result is false, so callers must go by the result.
bool StoreRoomCustomerWalking::TryGetSpawnPoint(Engine::Vec3& point) {
    point = _points.Spawn;
    return _walker != nullptr;
}

bool StoreRoomCustomerWalking::TryGetStreetSpawnPoint(Engine::Vec3&) { return false; }

bool StoreRoomCustomerWalking::TryGetEntryPoint(Engine::Vec3& point) {
    point = _points.Entry;
    return _walker != nullptr;
}

bool StoreRoomCustomerWalking::TryGetExitPoint(Engine::Vec3& point) {
    point = _points.Spawn;
    return _walker != nullptr;
}

bool StoreRoomCustomerWalking::HasReachedTarget(std::string_view customerId, Engine::Vec3 target) {
    return _walker && _walker->HasCustomerArrived(customerId, NavigationCustomerWalker::ToPoint(target));
}

bool StoreRoomCustomerWalking::TryGetPosition(std::string_view customerId, Engine::Vec3& position) {
    NavigationCustomerWalker::Point point{};
    if (!_walker || !_walker->TryGetCustomerPosition(customerId, point)) {
        return false;
    }
    position = NavigationCustomerWalker::ToVec3(point);
    return true;
}

std::optional<Features::Customers::Shared::CustomerMotionPose> StoreRoomCustomerWalking::CaptureMotion(
    std::string_view customerId) {
    Features::Customers::Shared::CustomerMotionPose motion;
    if (!CaptureMotionInto(customerId, motion)) {
        return std::nullopt;
    }
    // CaptureMotionInto leaves the id alone, so it is filled in here.
    motion.Id = std::string(customerId);
    return motion;
}

bool StoreRoomCustomerWalking::CaptureMotionInto(std::string_view customerId,
                                                 Features::Customers::Shared::CustomerMotionPose& motion) {
    const auto pose = _walker ? _walker->Walking().Pose(customerId) : std::nullopt;
    if (!pose) {
        return false;
    }
    // Positions are sent as whole thousandths: 1.25 becomes 1250 and -0.5 becomes -500.
    motion.X = static_cast<std::int32_t>(std::lround(pose->Position.x * 1000.0f));
    motion.Y = static_cast<std::int32_t>(std::lround(pose->Position.y * 1000.0f));
    motion.Z = static_cast<std::int32_t>(std::lround(pose->Position.z * 1000.0f));
    // Hundredths of a degree, kept within 0 to 35999: 359.999 rounds to 36000 and is cut to 35999.
    motion.Yaw = static_cast<std::uint16_t>(std::clamp(std::lround(pose->YawDegrees * 100.0f), 0L, 35999L));
    motion.Retiring = pose->Retiring;
    return true;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
