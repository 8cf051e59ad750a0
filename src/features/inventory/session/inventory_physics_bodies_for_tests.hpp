/*
 * Stands in for the engine's physics bodies with a plain map that a test fills and changes by
 * hand. No simulation runs: a pose changes only when the test writes it, while the settle and
 * resume calls change role and epoch and count themselves. Queries about an unknown id give a
 * neutral answer, but those two calls need a body that exists.
 */
#pragma once

// Physics bodies as a test sets them: role, epoch, pose and sleep by hand,
// with a record of every frame pushed and every settle freeze.

#include <map>
#include <string>
#include <vector>

#include "features/inventory/session/inventory_physics_replication.hpp"

namespace Quorvane::Pellowick::Session::Inventory::Testing {

struct FakeBody {
    NetworkPhysicsBodyRole Role = NetworkPhysicsBodyRole::LocalAuthorityDynamic;
    std::uint32_t Epoch = 1;
    bool Sleeping = false;
    NetworkPhysicsPositionDto Position;
    NetworkPhysicsRotationDto Rotation;
    // Pushed frames are only recorded; Position and Rotation stay as the test set them.
    std::vector<NetworkPhysicsFrameDto> Observed;
    // The sequence of each successful capture, in order; a refused capture leaves no entry.
    std::vector<std::uint64_t> Captured;
    int SettleFreezes = 0;
    int Resumes = 0;
};

class FakePhysicsBodies final : public IInventoryPhysicsBodies {
public:
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, FakeBody, std::less<>> Bodies;

    // The map's key order makes the list sorted. It is rebuilt in a member on each call, so the
    // returned reference shows the ids as of the latest call.
    const std::vector<std::string>& SortedIds() const override {
        _ids.clear();
        for (const auto& [id, body] : Bodies) {
            _ids.push_back(id);
        }
        return _ids;
    }
    bool IsBound(std::string_view id) const override { return Bodies.find(id) != Bodies.end(); }
    NetworkPhysicsBodyRole Role(std::string_view id) const override {
        const auto found = Bodies.find(id);
        return found == Bodies.end() ? NetworkPhysicsBodyRole::Uninitialized : found->second.Role;
    }
    std::uint32_t AuthorityEpoch(std::string_view id) const override {
        const auto found = Bodies.find(id);
        return found == Bodies.end() ? 0 : found->second.Epoch;
    }
    // Only a locally simulated body reports sleep. After EnterAwaitingReliableSettle this returns
    // false, even though the Sleeping field is still set.
    bool IsSleeping(std::string_view id) override {
        const auto found = Bodies.find(id);
        return found != Bodies.end() && found->second.Role == NetworkPhysicsBodyRole::LocalAuthorityDynamic &&
               found->second.Sleeping;
    }
    bool TryGetPose(std::string_view id, NetworkPhysicsPositionDto& position,
                    NetworkPhysicsRotationDto& rotation) override {
        const auto found = Bodies.find(id);
        if (found == Bodies.end()) {
            return false;
        }
        position = found->second.Position;
        rotation = found->second.Rotation;
        return true;
    }
    bool TryCaptureLocalFrame(std::string_view id, std::uint64_t sequence,
                              std::optional<NetworkPhysicsFrameDto>& frame) override {
        const auto found = Bodies.find(id);
        // Epoch 0 counts as having no authority yet, so such a body yields no frame even in the
        // local role.
        if (found == Bodies.end() || found->second.Role != NetworkPhysicsBodyRole::LocalAuthorityDynamic ||
            found->second.Epoch == 0) {
            return false;
        }
        auto& body = found->second;
        body.Captured.push_back(sequence);
        // Both velocities are always zero, since nothing here moves a body.
        frame = NetworkPhysicsFrameDto{std::string(id),
                                       body.Epoch,
                                       sequence,
                                       body.Position,
                                       body.Rotation,
                                       Multiplayer::Physics::NetworkPhysicsVectorDto{},
                                       Multiplayer::Physics::NetworkPhysicsVectorDto{},
                                       body.Sleeping};
        return true;
    }
    bool PushObserverFrame(std::string_view id, const NetworkPhysicsFrameDto& frame) override {
        const auto found = Bodies.find(id);
        if (found == Bodies.end()) {
            return false;
        }
        found->second.Observed.push_back(frame);
        return true;
    }
    // The id must be bound, as the lookup result is used unchecked; the replication asks IsBound
    // before it calls this or ResumeLocalSimulation.
    void EnterAwaitingReliableSettle(std::string_view id, const NetworkPhysicsFrameDto& frame) override {
        auto& body = Bodies.find(id)->second;
        body.Role = NetworkPhysicsBodyRole::AwaitingReliableSettle;
        body.Epoch = frame.AuthorityEpoch;
        ++body.SettleFreezes;
    }
    // Takes only the epoch from the reliable state. The pose in it is not applied, so a test sees
    // the body where it was.
    void ResumeLocalSimulation(std::string_view id, const NetworkPhysicsStateDto& reliable) override {
        auto& body = Bodies.find(id)->second;
        body.Role = NetworkPhysicsBodyRole::LocalAuthorityDynamic;
        body.Epoch = reliable.AuthorityEpoch;
        ++body.Resumes;
    }

private:
    mutable std::vector<std::string> _ids;  // the last SortedIds
};

}  // namespace Quorvane::Pellowick::Session::Inventory::Testing
