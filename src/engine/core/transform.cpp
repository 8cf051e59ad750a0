/*
 * Computes world poses on demand by walking up the parents; only local values are stored. World
 * setters convert their argument into the parent's space and write the local value, so the result
 * depends on the parent's pose at the time of the call. Local setters raise a counter that
 * ChangeStamp sums along the chain. Hierarchy calls go to the scene object, whose sibling list
 * also defines the order.
 */
#include "engine/core/transform.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void Transform::SetLocalRotation(Quat rotation) noexcept {
    const float length = glm::length(rotation);
    // A zero quaternion cannot be normalised, and a NaN length fails the comparison too; both
    // become the identity.
    _localRotation = length > 0.0f ? rotation / length : IdentityRotation();
    ++_changes;
}

void Transform::SetLocalPositionAndRotation(Vec3 position, Quat rotation) noexcept {
    _localPosition = position;
    // Also raises the change counter, which covers the position written above.
    SetLocalRotation(rotation);
}

std::uint64_t Transform::ChangeStamp() const noexcept {
    std::uint64_t stamp = 0;
    for (const SceneObject* object = &_object; object != nullptr; object = object->Parent()) {
        // The counters only grow, so a change anywhere in the chain raises the sum: 3 here and 2
        // in the parent give 5, and one more parent change gives 6.
        stamp += object->GetTransform()._changes;
    }
    return stamp;
}

Transform* Transform::Parent() const noexcept {
    SceneObject* parent = _object.Parent();
    return parent != nullptr ? &parent->GetTransform() : nullptr;
}

Vec3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent != nullptr ? parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vec3 position) {
    const Transform* parent = Parent();
    // The parent's world matrix is inverted here, so no scale in the parent chain may be zero.
    _localPosition = parent != nullptr ? parent->InverseTransformPoint(position) : position;
    ++_changes;
}

Quat Transform::Rotation() const {
    const Transform* parent = Parent();
    // Normalising at each level keeps rounding errors from building up in deep hierarchies.
    return parent != nullptr ? glm::normalize(parent->Rotation() * _localRotation) : _localRotation;
}

void Transform::SetRotation(Quat rotation) {
    const Transform* parent = Parent();
    // World is parent * local, so local is inverse(parent) * world.
    SetLocalRotation(parent != nullptr ? glm::inverse(parent->Rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vec3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent != nullptr ? parent->LossyScale() * _localScale : _localScale;
}

Mat4 Transform::LocalMatrix() const {
    Mat4 matrix = glm::translate(Mat4(1.0f), _localPosition);
    // Each factor is multiplied on the right, so a point is scaled first, then rotated, then
    // moved.
    matrix *= glm::mat4_cast(_localRotation);
    return glm::scale(matrix, _localScale);
}

Mat4 Transform::LocalToWorldMatrix() const {
    const Transform* parent = Parent();
    return parent != nullptr ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vec3 Transform::TransformPoint(Vec3 point) const { return Vec3(LocalToWorldMatrix() * Vec4(point, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 point) const { return Vec3(WorldToLocalMatrix() * Vec4(point, 1.0f)); }

Vec3 Transform::InverseTransformDirection(Vec3 direction) const { return glm::inverse(Rotation()) * direction; }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    _object.SetParentObject(parent != nullptr ? &parent->_object : nullptr, worldPositionStays);
}

Transform& Transform::Root() noexcept {
    Transform* current = this;
    while (Transform* parent = current->Parent()) {
        current = parent;
    }
    return *current;
}

std::size_t Transform::ChildCount() const noexcept { return _object.ChildCount(); }

Transform& Transform::GetChild(std::size_t index) const { return _object.Child(index).GetTransform(); }

bool Transform::IsChildOf(const Transform& ancestor) const noexcept { return _object.IsDescendantOf(ancestor._object); }

std::size_t Transform::SiblingIndex() const noexcept {
    const auto& siblings = _object.Siblings();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == &_object) {
            return i;
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(std::size_t index) {
    auto& siblings = _object.Siblings();
    const auto found =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == &_object; });
    if (found == siblings.end()) {
        return;  // destroyed: no longer among siblings
    }
    const auto current = static_cast<std::size_t>(found - siblings.begin());
    // The last index is also the end position once the object is taken out: moving 0 to 2 among
    // three leaves two, and the insert at 2 appends.
    index = std::min(index, siblings.size() - 1);
    if (index == current) {
        return;
    }
    // Taken out before the erase, so that erasing the slot does not destroy the object.
    auto self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(current));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// The size is one past the last place; SetSiblingIndex clamps it.
void Transform::SetAsLastSibling() { SetSiblingIndex(_object.Siblings().size()); }

}  // namespace Quorvane::Pellowick::Engine
