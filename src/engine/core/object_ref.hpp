#pragma once

// Scene objects and components share a life token; ObjectRef<T> is a weak
// handle that reads null from the moment its target is destroyed.

#include <memory>
#include <string_view>
#include <type_traits>

namespace Quorvane::Pellowick::Engine {

class EngineObject {
public:
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject() = default;

    // The scene object's name (for a component, its object's name).
    virtual std::string_view ObjectName() const noexcept = 0;
    // False once destroyed; a destroyed object is never alive again.
    bool IsAlive() const noexcept { return _life != nullptr; }
    std::weak_ptr<const void> LifeToken() const noexcept { return _life; }

protected:
    EngineObject() = default;
    // Called by the engine when the object is destroyed: every handle reads null from now on.
    void EndLife() noexcept { _life.reset(); }

private:
    std::shared_ptr<const int> _life = std::make_shared<const int>(0);
};

template <class T>
class ObjectRef {
    static_assert(std::is_base_of_v<EngineObject, T>, "ObjectRef targets scene objects and components.");

public:
    ObjectRef() = default;
    ObjectRef(T* target)
        : _target(target), _life(target != nullptr ? target->LifeToken() : std::weak_ptr<const void>()) {}  // NOLINT
    ObjectRef(T& target) : ObjectRef(&target) {}                                                            // NOLINT

    template <class U>
    requires std::is_convertible_v<U*, T*> ObjectRef(const ObjectRef<U>& other) : ObjectRef(other.Get()) {}  // NOLINT

    // The target, or null when there is none or it has been destroyed.
    T* Get() const noexcept { return _life.expired() ? nullptr : _target; }
    bool IsAlive() const noexcept { return Get() != nullptr; }
    explicit operator bool() const noexcept { return IsAlive(); }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    void Reset() noexcept {
        _target = nullptr;
        _life.reset();
    }

    // Handles are equal when they were made from the same target, alive or not.
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept {
        return a._target == b._target && !a._life.owner_before(b._life) && !b._life.owner_before(a._life);
    }

private:
    T* _target = nullptr;
    std::weak_ptr<const void> _life;
};

}  // namespace Quorvane::Pellowick::Engine
