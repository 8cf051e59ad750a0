#pragma once

// A small pool of effect instances for one scene. Each play takes a slot:
// an idle slot that already holds a copy of the same definition, else a new
// slot while fewer than the capacity exist, else the first idle slot of any
// definition (its old copy is destroyed). A played instance is restored to the
// node tree it had when it was created, placed, started and recycled after its
// definition's lifetime (0.1 to 60 s) of the time given to Tick. Every play
// raises its slot's generation, so older handles stop resolving.
//
// Plays are refused with the invalid handle, never with an error: unknown id,
// invalid request or definition, unloaded scene, non-finite pose, every slot
// busy, or a disposed player. Runs on the engine's main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/core/scene.hpp"
#include "presentation/visual_effects/visual_effect_definition.hpp"
#include "presentation/visual_effects/visual_effects.hpp"

namespace Quorvane::Pellowick::VisualEffects {

class VisualEffectPlayer final : public IVisualEffects {
public:
    static constexpr std::int32_t MinimumCapacity = 1;
    static constexpr std::int32_t MaximumCapacity = 64;

    // The capacity is clamped to 1..64. A catalog's definitions are registered
    // under their ids (its lookup errors are raised).
    VisualEffectPlayer(Engine::EngineInstance& engine, Engine::Scene scene, std::int32_t capacity,
                       std::shared_ptr<const VisualEffectCatalog> catalog = nullptr);
    VisualEffectPlayer(const VisualEffectPlayer&) = delete;
    VisualEffectPlayer& operator=(const VisualEffectPlayer&) = delete;
    ~VisualEffectPlayer() override;

    VisualEffectHandle Play(std::string_view effectId, Engine::Vec3 position, Engine::Quat rotation) override;
    VisualEffectHandle PlayLocal(const VisualEffectPlaybackRequest& request) override;
    bool Stop(const VisualEffectHandle& handle) override;
    void StopAll() override;

    // Raises ObjectDisposedError after Dispose, ArgumentError "Invalid visual
    // effect definition." for an invalid id or definition, and
    // InvalidOperationError "Conflicting visual effect ID: <id>" for an id bound to
    // another definition; the same definition again changes nothing.
    void Register(const std::string& effectId, std::shared_ptr<const VisualEffectDefinition> definition);
    // Plays a definition directly; the playing instance, or null when refused.
    Engine::SceneObject* Play(const std::shared_ptr<const VisualEffectDefinition>& definition,
                              Engine::Vec3 position, Engine::Quat rotation);
    bool TryGetInstance(const VisualEffectHandle& handle, Engine::SceneObject*& instance) const;

    // Counts the lifetimes down; nothing for a negative or non-finite step.
    void Tick(float scaledDeltaTime);
    // Recycles every slot and destroys the instances; every play is refused afterwards.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

    std::int32_t Capacity() const noexcept { return _capacity; }
    // Active slots whose instance still exists.
    std::int32_t ActiveCount() const noexcept;
    std::int32_t PooledCount() const noexcept { return static_cast<std::int32_t>(_slots.size()); }

private:
    struct TransformState {
        Engine::ObjectRef<Engine::SceneObject> Target;
        Engine::ObjectRef<Engine::SceneObject> Parent;
        Engine::Vec3 Position{0.0f};
        Engine::Quat Rotation = Engine::IdentityRotation();
        Engine::Vec3 Scale{1.0f};
        bool Active = true;
    };
    struct Slot {
        Engine::ObjectRef<Engine::SceneObject> Instance;
        std::shared_ptr<const VisualEffectDefinition> Definition;
        std::vector<Engine::ObjectRef<Engine::ParticleSystem>> Systems;
        Engine::Vec3 BaseScale{1.0f};
        std::uint64_t Generation = 0;
        float Remaining = 0.0f;
        bool Active = false;
        std::vector<TransformState> Transforms;
    };

    VisualEffectHandle PlayDefinition(const std::shared_ptr<const VisualEffectDefinition>& definition,
                                      Engine::Vec3 position, Engine::Quat rotation);
    // The slot a handle names while it plays, or -1.
    std::int32_t Resolve(const VisualEffectHandle& handle) const;
    std::int32_t TakeSlot(const VisualEffectDefinition& definition, bool& reuse);
    void CreateInstance(Slot& slot, const std::shared_ptr<const VisualEffectDefinition>& definition);
    void ResetAndPlace(Slot& slot, Engine::Vec3 position, Engine::Quat rotation);
    static void Recycle(Slot& slot);
    static void DestroyInstance(Slot& slot);

    Engine::EngineInstance& _engine;
    Engine::Scene _scene;
    std::int32_t _capacity;
    std::vector<Slot> _slots;
    VisualEffectCatalog::DefinitionLookup _definitions;
    std::shared_ptr<const int> _identity = std::make_shared<const int>(0);
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::VisualEffects
