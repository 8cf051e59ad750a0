/*
 * Scans the dispatcher's contact manifolds for those that involve the body and collects the owner
 * of the other side, using the caller's span both as output and as the list of owners already
 * seen.
 */
#include "engine/physics/body_contacts.hpp"

#include <algorithm>

#include "engine/physics/detail/bullet_access.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

using Detail::BulletAccess;

std::size_t BodyContacts(const RigidBody& body, std::span<RigidBody*> touching) {
    const btRigidBody* self = BulletAccess::Body(body);
    PhysicsWorld* world = BulletAccess::WorldOf(body);
    if (self == nullptr || world == nullptr) {
        return 0;
    }
    btDispatcher& dispatcher = *BulletAccess::World(*world).getDispatcher();
    std::size_t count = 0;
    for (int i = 0; i < dispatcher.getNumManifolds() && count < touching.size(); ++i) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        // Bullet can keep a manifold without points while two bounding boxes merely overlap.
        if (manifold.getNumContacts() == 0) {
            continue;
        }
        const btCollisionObject* other = nullptr;
        if (manifold.getBody0() == self) {
            other = manifold.getBody1();
        } else if (manifold.getBody1() == self) {
            other = manifold.getBody0();
        }
        RigidBody* owner = other != nullptr ? BulletAccess::Owner(*other) : nullptr;
        // Searches only the filled part; two manifolds with the same owner therefore count once,
        // and stale entries further on are never read.
        const auto used = touching.first(count);
        if (owner != nullptr && std::find(used.begin(), used.end(), owner) == used.end()) {
            touching[count++] = owner;
        }
    }
    return count;
}

}  // namespace Quorvane::Pellowick::Engine::Physics
