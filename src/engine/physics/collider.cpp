#include "engine/physics/collider.hpp"

#include "engine/engine_instance.hpp"
#include "engine/physics/detail/bullet_world.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

Collider::~Collider() {
    if (_world != nullptr) {
        if (_record != nullptr) {
            _world->_impl->Remove(*this);
        }
        _world->_impl->Forget(*this);
    }
}

void Collider::OnEnable() {
    _world = &GetEngine().Physics();
    _world->_impl->Add(*this);
}

void Collider::OnDisable() {
    if (_world != nullptr) {
        _world->_impl->Remove(*this);
    }
}

void Collider::OnDestroy() {
    if (_world != nullptr) {
        _world->_impl->Forget(*this);
    }
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == _trigger) {
        return;
    }
    _trigger = trigger;
    ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const noexcept {
    return _record != nullptr && _record->Body != nullptr ? _record->Body->Owner : nullptr;
}

Vec3 Collider::WorldPosition() const { return GetTransform().Position(); }
Quat Collider::WorldRotation() const { return GetTransform().Rotation(); }

void Collider::ShapeChanged() {
    if (_world != nullptr && _record != nullptr) {
        _world->_impl->Refresh(*this);
    }
}

BoxCollider::BoxCollider(Vec3 size, Vec3 center) : _size(size), _center(center) {}

void BoxCollider::SetSize(Vec3 size) {
    _size = size;
    ShapeChanged();
}

void BoxCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

}  // namespace Quorvane::Pellowick::Engine::Physics
