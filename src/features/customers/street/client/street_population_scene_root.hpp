#pragma once

// The street as every device shows it: one figure per pedestrian of the bound replica, walked along its path
// every rendered frame with a short prediction (at most MaximumPredictionSeconds past the last authoritative
// update), pose corrections blended in without jumps, and the street settings (portals, routes, tutorial
// waiting spot, the three numbers the host's street world offers). A pedestrian who leaves the replica keeps
// its figure, standing, until the figure is handed to the customer presentation (TryTakeAdmittedCharacter) or
// no camera can see it any more (IsConcealed; on a device without any camera, on the next frame). During a
// seasonal event (SetSeasonalAppearance, which the customer presentation passes on) each figure wears the look its
// visual seed rolls by the customers' own rule, a pumpkin head or a ghost, kept when the figure becomes a customer.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/animation/animator_controller.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "features/customers/motion/client/customer_ghost_appearance.hpp"
#include "features/customers/motion/client/customer_pumpkin_head.hpp"
#include "features/customers/motion/client/customer_seasonal_look.hpp"
#include "features/customers/street/client/street_population_replica.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// Builds the look of one pedestrian under its "Visual" object and supplies the walking animation.
class IStreetCharacterCatalog {
public:
    virtual ~IStreetCharacterCatalog() = default;
    virtual void BuildCharacter(std::uint64_t visualSeed, Engine::SceneObject& visual) = 0;
    // Given to every figure's animator; null leaves the animators without a controller.
    virtual std::shared_ptr<const Engine::Animation::AnimatorController> LocomotionController() const = 0;
};

// Our stand-in figure: an animator with a "Body" and a "Head" child, the body's height varied by the seed; the
// controller has the float parameters "MoveX" and "MoveY" and the bool "IsMoving".
class StandInStreetCharacterCatalog final : public IStreetCharacterCatalog {
public:
    StandInStreetCharacterCatalog();
    void BuildCharacter(std::uint64_t visualSeed, Engine::SceneObject& visual) override;
    std::shared_ptr<const Engine::Animation::AnimatorController> LocomotionController() const override {
        return _controller;
    }

private:
    std::shared_ptr<Engine::Animation::AnimatorController> _controller;
};

// A collider without a renderer of its own whose ray hits are judged by the given renderer.
struct PortalOccluder {
    Engine::Physics::Collider* Collider = nullptr;
    Engine::Renderer* Renderer = nullptr;
};

struct StreetRoute {
    std::string Name;
    std::vector<Engine::SceneObject*> Points;  // at least 2
};

struct StreetPopulationSceneSettings {
    std::vector<PortalOccluder> PortalOccluders;
    Engine::SceneObject* SpawnPoint = nullptr;                  // required
    Engine::SceneObject* DespawnPoint = nullptr;                // required
    Engine::Vec3 TutorialWaitingPosition{16.0f, 0.0f, -29.0f};  // local to the scene root
    std::vector<Engine::SceneObject*> Route;                    // route 0, at least 2 points
    std::vector<StreetRoute> AdditionalRoutes;                  // routes 1 and up
    Engine::SceneObject* ViewsParent = nullptr;                 // the scene root when absent
    std::int32_t MaximumPedestrians = 6;
    float SpawnIntervalSeconds = 4.0f;
    float WalkSpeed = 1.4f;
};

class StreetPopulationSceneRoot {
public:
    static constexpr float MaximumPredictionSeconds = 1.5f;

    // One shown pedestrian, as read by tests and by features that borrow the figure.
    struct WalkerView {
        Engine::SceneObject* Root = nullptr;
        Engine::Animation::Animator* Animator = nullptr;
        Shared::StreetPedestrianState State;
        float Age = 0.0f;
        Engine::Vec3 Offset{0.0f};
        bool Removed = false;
        bool Moving = false;
        CustomerPumpkinHead* Pumpkin = nullptr;     // its seasonal pumpkin head, if it wears one
        CustomerGhostAppearance* Ghost = nullptr;   // its ghost look, if it is one
    };

    StreetPopulationSceneRoot(Engine::SceneObject& root, StreetPopulationSceneSettings settings);
    StreetPopulationSceneRoot(const StreetPopulationSceneRoot&) = delete;
    StreetPopulationSceneRoot& operator=(const StreetPopulationSceneRoot&) = delete;
    ~StreetPopulationSceneRoot();

    // Unbinds, checks the settings (InvalidOperationError "Missing concealed street portals.", "Street routes
    // must have explicit endpoints.", "Missing street route point."; ArgumentNullError "catalog" or "player"),
    // then follows the replica (when given) and runs Tick on every `presentationTicked` (the player root's).
    void Bind(std::shared_ptr<IStreetCharacterCatalog> catalog, Foundation::Event<float>* presentationTicked,
              std::shared_ptr<StreetPopulationReplica> replica);
    // Forgets everything bound, raising ViewRemoved for and destroying every figure.
    void Unbind();

    // Corrects the shown pedestrians from one pose packet; malformed packets and unfit poses are ignored.
    void ApplyPose(const Shared::StreetPopulationPose* pose);
    // One rendered frame.
    void Tick(float seconds);

    // The world positions of a route's points (0 is Route, i the i-th additional route), reversed when asked.
    std::vector<Shared::StreetPoint> CaptureRoute(std::int32_t route, bool reverse) const;
    bool TryGetCharacter(std::string_view id, Engine::SceneObject*& root) const;
    // Hands a removed, not interrupted pedestrian's figure of this seed over; the figure is not destroyed.
    bool TryTakeAdmittedCharacter(std::string_view id, std::uint64_t visualSeed, Engine::SceneObject*& root);
    std::optional<WalkerView> TryGetWalker(std::string_view id) const;

    // The seasonal event's look for the street: the assets (none: no event), whether the looks show now, and the
    // shares of pumpkin heads and of ghosts after them by the look roll. Refreshes every figure's look at once;
    // each frame refreshes them again. Forgotten (looks off) by Unbind.
    void SetSeasonalAppearance(std::shared_ptr<const SeasonalLookAssets> profile, bool active, int pumpkinPercent,
                               int ghostPercent);
    bool SeasonalActive() const noexcept { return _seasonalActive; }
    std::size_t WalkerCount() const noexcept { return _walkers.size(); }

    // True when no game camera could show a pedestrian standing at the point: every one of nine samples (heights
    // 0.15, 1.05, 1.95 m; -0.4, 0, +0.4 m along the camera's right) is outside the view or behind an opaque
    // renderer. False without any camera; true when no camera takes part.
    bool IsConcealed(const Shared::StreetPoint& point) const;
    // Whether the engine holds any camera, looked up when made and bound, then once every CameraLookTicks ticks (a look
    // walks every scene): a device without cameras pays for it twice a second, not per walker; IsConcealed asks the
    // cameras that look found. A program with no display (EngineInstance::HasDisplay) holds none and never looks.
    bool AnyCamera() const noexcept { return _anyCamera; }
    // Looks for cameras now: for a composition that has just added or removed the first or last one.
    void LookForCameras();
    static constexpr int CameraLookTicks = 30;
    // A point the pedestrian should face while it talks (it then stands still).
    std::function<std::optional<Engine::Vec3>(std::string_view id)> ConversationLookTarget;

    // (state copy, figure root, from snapshot)
    Foundation::Event<const Shared::StreetPedestrianState&, Engine::SceneObject*, bool>& StatePresented() noexcept {
        return _statePresented;
    }
    Foundation::Event<const std::string&>& ViewRemoved() noexcept { return _viewRemoved; }

    Engine::SceneObject* SpawnPoint() const noexcept { return _settings.SpawnPoint; }
    Engine::SceneObject* DespawnPoint() const noexcept { return _settings.DespawnPoint; }
    std::int32_t MaximumPedestrians() const noexcept { return _settings.MaximumPedestrians; }
    float SpawnIntervalSeconds() const noexcept { return _settings.SpawnIntervalSeconds; }
    float WalkSpeed() const noexcept { return _settings.WalkSpeed; }
    std::int32_t RouteCount() const noexcept {
        return static_cast<std::int32_t>(_settings.AdditionalRoutes.size()) + 1;
    }
    std::int32_t ActivePedestrianCount() const noexcept;
    Engine::Vec3 TutorialWaitingPosition() const;

private:
    struct Walker {
        Engine::ObjectRef<Engine::SceneObject> Root;
        Engine::ObjectRef<Engine::Animation::Animator> Animator;
        Shared::StreetPedestrianState State;
        bool HasState = false;
        float Age = 0.0f;
        Engine::Vec3 Offset{0.0f};
        bool Removed = false;
        bool Moving = false;
        Engine::ObjectRef<CustomerPumpkinHead> Pumpkin;
        Engine::ObjectRef<CustomerGhostAppearance> Ghost;
        std::shared_ptr<const Engine::ObjectTemplate> HeadPrefab;  // the template its pumpkin head was made from
    };
    using WalkerMap = std::map<std::string, Walker, Foundation::Text::Utf16OrdinalLess>;

    void Refresh();
    // Puts on, keeps or takes off the walker's seasonal look as the settings choose it.
    void RefreshSeasonalAppearance(Walker& walker);
    // The movement flag and, with an animator and controller, MoveX 0, MoveY 1 and IsMoving.
    static void SetMoving(Walker& walker, bool moving);
    void Forget(WalkerMap::iterator walker, bool destroy);
    void ValidateSettings() const;

    Engine::SceneObject& _root;
    StreetPopulationSceneSettings _settings;
    WalkerMap _walkers;
    std::vector<std::string> _tickIds;  // Tick's copy of the walkers' ids; only its first entries are this frame's
    bool _anyCamera = false;
    std::vector<Engine::ObjectRef<Engine::Camera>> _cameras;  // what the last look found
    int _ticksSinceCameraLook = 0;
    std::shared_ptr<IStreetCharacterCatalog> _catalog;
    std::shared_ptr<StreetPopulationReplica> _replica;
    Foundation::Subscription _ticked;
    Foundation::Subscription _changed;
    Foundation::Subscription _snapshotApplied;
    bool _snapshot = false;
    std::shared_ptr<const SeasonalLookAssets> _seasonalProfile;
    bool _seasonalActive = false;
    int _pumpkinPercent = 0;
    int _ghostPercent = 0;
    Foundation::Event<const Shared::StreetPedestrianState&, Engine::SceneObject*, bool> _statePresented;
    Foundation::Event<const std::string&> _viewRemoved;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
