#pragma once

// The position, rotation and scale of a scene object, local to its parent, and
// its place in the hierarchy. World values are computed through the parents:
// world = parent world * translate * rotate * scale.

#include <cstddef>
#include <cstdint>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

class SceneObject;

class Transform final {
public:
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const noexcept { return _object; }

    Vec3 LocalPosition() const noexcept { return _localPosition; }
    void SetLocalPosition(Vec3 position) noexcept {
        _localPosition = position;
        ++_changes;
    }
    Quat LocalRotation() const noexcept { return _localRotation; }
    // Normalised on the way in.
    void SetLocalRotation(Quat rotation) noexcept;
    Vec3 LocalScale() const noexcept { return _localScale; }
    void SetLocalScale(Vec3 scale) noexcept {
        _localScale = scale;
        ++_changes;
    }
    Vec3 LocalEulerAngles() const { return Engine::EulerAngles(_localRotation); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }
    void SetLocalPositionAndRotation(Vec3 position, Quat rotation) noexcept;

    Vec3 Position() const;
    void SetPosition(Vec3 position);
    Quat Rotation() const;
    void SetRotation(Quat rotation);
    void SetPositionAndRotation(Vec3 position, Quat rotation);
    Vec3 EulerAngles() const { return Engine::EulerAngles(Rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }
    // The world scale, exact without skew (rotated non-uniform parents give an approximation).
    Vec3 LossyScale() const;

    Vec3 Right() const { return Rotation() * RightAxis(); }
    Vec3 Up() const { return Rotation() * UpAxis(); }
    Vec3 Forward() const { return Rotation() * ForwardAxis(); }

    Mat4 LocalMatrix() const;
    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 point) const;
    Vec3 InverseTransformPoint(Vec3 point) const;
    // Directions are rotated only.
    Vec3 TransformDirection(Vec3 direction) const { return Rotation() * direction; }
    Vec3 InverseTransformDirection(Vec3 direction) const;

    // Hierarchy. Moving under another parent keeps the world pose when
    // `worldPositionStays`, otherwise the local one; a parent in another scene
    // moves the object (and its children) into that scene. Parenting under itself
    // or a descendant raises InvalidOperationError.
    Transform* Parent() const noexcept;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root() noexcept;
    std::size_t ChildCount() const noexcept;
    // Raises ArgumentOutOfRangeError naming "index".
    Transform& GetChild(std::size_t index) const;
    // True for itself and for every descendant of `ancestor`.
    bool IsChildOf(const Transform& ancestor) const noexcept;

    // The place among the siblings (the scene's roots for a root object).
    std::size_t SiblingIndex() const noexcept;
    // Clamped to the last place.
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Grows with every change of this transform's or a parent's local values (each setter counts, whatever the
    // value), so a reader that keeps a world pose knows when to compute it again. A move under another parent
    // need not change it: such readers also hear Component::OnTransformParentChanged.
    std::uint64_t ChangeStamp() const noexcept;

private:
    friend class SceneObject;
    explicit Transform(SceneObject& object) noexcept : _object(object) {}

    SceneObject& _object;
    Vec3 _localPosition{0.0f};
    Quat _localRotation = IdentityRotation();
    Vec3 _localScale{1.0f};
    std::uint64_t _changes = 0;
};

}  // namespace Quorvane::Pellowick::Engine
