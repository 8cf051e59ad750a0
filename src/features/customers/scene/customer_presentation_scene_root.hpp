#pragma once

// The customers in the scene, on every device: one animated character per
// active customer of the customer replica, spawned when the customer is
// admitted (taking over the pedestrian's figure when it came from the street),
// moved and animated, given its shopping bag, seasonal look and speech bubbles,
// and walked out to the street's despawn point when it departs before it is
// destroyed where no camera sees it.
//
// Bound with simulateNavigation on the host, each character follows its walking
// agent (ICustomerNavigation), which is told the order of its customer's state
// and decides the walk (arrival, queue slots, watchdog, recovery); the customer
// authority asks HasReachedTarget and TryGetPosition; the host
// also captures the characters' poses for the motion pages. On guests the
// characters move toward the latest poses received (ReceiveMotion).
//
// Presentation never breaks replication: the replica's events are handled
// after their change is in place, every failure inside a handler is caught and
// logged (the customer is then drawn as a placeholder), and a gap in the
// content (an empty character slot, an unknown event visual) is reported once,
// when the root binds or when the gap is first met, and drawn as a placeholder.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/renderer.hpp"
#include "features/checkout/scene/checkout_customer_views.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/customers/motion/client/customer_ghost_appearance.hpp"
#include "features/customers/motion/client/customer_pumpkin_head.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "features/customers/scene/customer_bubble_presenter.hpp"
#include "features/customers/scene/customer_feedback_view.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"
#include "features/customers/scene/customer_shopping_bag.hpp"
#include "features/customers/scene/customer_visual_catalog.hpp"
#include "features/customers/scene/rules/customer_motion_rules.hpp"
#include "features/customers/scene/rules/customer_seasonal_selection.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
class ShelfLaneEntity;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerPresentationSceneRoot final : public Engine::Component, public ICheckoutCustomerViews {
public:
    static constexpr float DefaultArrivalDistance = 0.08f;
    static constexpr float DefaultTurnSpeedDegrees = 540.0f;
    static constexpr float ResolveRadius = 0.3f;
    static constexpr float TargetChangedSquared = 0.000001f;
    static constexpr float SameTargetSquared = 0.000004f;
    static constexpr float GuestMovingSquared = 0.000001f;
    static constexpr float NearDisplayMeters = 8.0f;
    static constexpr float StandardDisplayMeters = 25.0f;
    static constexpr std::string_view InitialStationId = "checkout.initial";
    static constexpr std::string_view PaymentHoldState = "Payment.Hold";
    static constexpr std::string_view EscapingState = "Base Layer.Escaping";

    using ShelfLane = Inventory::Client::ShelfLaneEntity;
    using QueueResolver = std::function<std::optional<Engine::Vec3>(std::int32_t queueIndex)>;

    // Set in the scene before binding.
    struct Settings {
        std::shared_ptr<const CustomerVisualCatalog> VisualCatalog;  // required
        Engine::SceneObject* SpawnPoint = nullptr;                   // spawn and, without a street, exit point
        StreetPopulationSceneRoot* StreetPopulation = nullptr;       // its portals replace the own points
        Engine::SceneObject* EntryPoint = nullptr;                   // required
        Engine::SceneObject* CheckoutLookTarget = nullptr;           // for "checkout.initial" without its own
        Engine::SceneObject* PresentationParent = nullptr;           // this object when unset
        float ArrivalDistance = DefaultArrivalDistance;
        float TurnSpeedDegrees = DefaultTurnSpeedDegrees;
        std::shared_ptr<const Engine::ObjectTemplate> BubbleTemplate;
        std::shared_ptr<const CustomerSeasonalProfile> SeasonalProfile;
        // Drawn where the catalog has a gap; our grey figure when unset.
        std::shared_ptr<const Engine::ObjectTemplate> PlaceholderCharacter;
    };

    // One shown customer.
    struct CustomerView {
        Engine::ObjectRef<Engine::SceneObject> Transform;
        std::unique_ptr<ICustomerAgent> Agent;
        Engine::ObjectRef<Engine::Animation::Animator> Animator;
        std::string EntityId;
        Engine::Vec3 Target{0.0f};
        bool HasTarget = false;
        float Speed = 0.0f;
        bool MovementAllowed = false;
        bool Arrived = false;
        bool MaintainQueueSlot = false;
        bool WaitingWithoutCheckout = false;
        std::string CheckoutStationId;
        std::int32_t QueueIndex = -1;
        Engine::ObjectRef<Engine::SceneObject> ShelfLookTarget;
        bool TheftStopped = false;
        bool Interrupted = false;
        std::uint32_t Hit = 0;
        bool ConversationPaused = false;
        bool NearCamera = true;
        bool DisplayVisible = true;
        std::vector<Engine::Renderer*> DisplayRenderers;
        Engine::ObjectRef<CustomerShoppingBag> Bag;
        Engine::ObjectRef<CustomerPumpkinHead> Pumpkin;
        Engine::ObjectRef<CustomerGhostAppearance> Ghost;
        std::uint64_t SeasonalSeed = 0;
        bool SeasonalEligible = false;
        std::shared_ptr<const Engine::ObjectTemplate> SeasonalTemplate;
        std::uint32_t MinimumMotionRevision = 0;
        bool HasMotion = false;
        Engine::Vec3 MotionPosition{0.0f};
        Engine::Quat MotionRotation = Engine::IdentityRotation();
        CustomerRetiringClock Retiring;
        Engine::Vec3 RetiringProgressPosition{0.0f};
        bool Moving = false;
        // The renderers this view forced off (to switch back on).
        std::vector<Engine::ObjectRef<Engine::Renderer>> HiddenRenderers;
    };

    CustomerPresentationSceneRoot() = default;
    ~CustomerPresentationSceneRoot() override;

    void Configure(Settings settings);
    const Settings& Configuration() const noexcept { return _settings; }

    // Set by the store-day session before binding: the lane of a shelf and lane id, or null.
    std::function<ShelfLane*(std::string_view shelfId, std::string_view laneId)> ShelfResolver;
    // Set by the begging feature: a point means the customer is held in a conversation and faces it.
    std::function<std::optional<Engine::Vec3>(std::string_view id)> ConversationLookTarget;
    // The host's walking agents; the session sets it before binding and it outlives the binding. Without one the
    // host moves characters straight to their targets.
    ICustomerNavigation* Navigation = nullptr;

    // InvalidOperationError "Customer presentation is already bound.", ArgumentNullError "replica" or
    // "playerFeatureRoot", then the configuration checks: "Customer presentation requires a visual catalog.",
    // "Customer visual catalog contains no characters.", "Customer presentation requires spawn and entry
    // points."; nothing is bound after an error. The player must outlive the binding.
    void Bind(std::shared_ptr<CustomerEntityReplica> replica, ICustomerScenePlayer* playerFeatureRoot,
              bool simulateNavigation);
    // Releases everything; harmless when unbound; also run when the component is destroyed.
    void Unbind();
    bool IsBound() const noexcept { return _replica != nullptr; }
    bool SimulatesNavigation() const noexcept { return _simulateNavigation; }

    // The replica's events and the player root's tick (the subscriptions call these).
    void Rebuild();
    void HandleEntityChanged(const Shared::CustomerEntityCommitDto& commit);
    void TickPresentation(float unscaledDeltaTime);
    void BindBubbleCamera();

    // Queries of other features; active characters only.
    bool TryGetCharacter(std::string_view id, Engine::SceneObject*& root, Engine::Animation::Animator*& animator) const;
    bool TryGetPosition(std::string_view id, Engine::Vec3& position) const;
    CustomerShoppingBag* TryGetShoppingBag(std::string_view id) override;
    Engine::Transform* TryGetRightHand(std::string_view id) override;
    bool HasReachedTarget(std::string_view id, Engine::Vec3 target);
    bool PrepareCombatRecoveryPose(std::string_view id);
    Engine::SceneObject* SpawnPoint() const;
    Engine::SceneObject* GetSpawnPoint(std::uint64_t seed) const;
    Engine::SceneObject* ExitPoint() const;
    Engine::SceneObject* EntryPoint() const noexcept { return _settings.EntryPoint; }
    const std::shared_ptr<const CustomerVisualCatalog>& VisualCatalog() const noexcept {
        return _settings.VisualCatalog;
    }
    StreetPopulationSceneRoot* StreetPopulation() const noexcept { return _settings.StreetPopulation; }
    std::size_t ActiveViewCount() const noexcept { return _views.size(); }
    std::size_t RetiringViewCount() const noexcept { return _retiringViews.size(); }

    // Motion exchange.
    std::vector<Shared::CustomerMotionPose> CaptureMotion() const;
    std::optional<Shared::CustomerMotionPose> CaptureSnapshotMotion(std::string_view id) const;
    void ReceiveMotion(std::uint32_t revision, std::span<const Shared::CustomerMotionPose> poses);

    // Checkout stations and speech bubbles.
    void SetCheckoutLookTarget(std::string_view stationId, Engine::SceneObject* target,
                               std::vector<Engine::SceneObject*> queuePoints = {}, QueueResolver queueResolver = {});
    void PresentExternalReaction(std::string_view id, std::string_view text, Engine::SceneObject* root);
    void SetFeedbackHead(std::string_view id, Engine::SceneObject* head);
    void PresentPedestrianFeedback(const Shared::StreetPedestrianState& state, Engine::SceneObject* root,
                                   bool snapshot);
    void RemovePedestrianFeedback(std::string_view id);
    void Spawn(const Shared::CustomerEntityStateDto& state);

    // Seasonal looks.
    void SetSeasonalEvent(std::string_view runId, int startHour, int pumpkinPercent, int ghostPercent);
    void SetSeasonalHour(float hour);
    static int SeasonalRoll(std::uint64_t seed) noexcept { return CustomerSeasonalLookRule::SeasonalRoll(seed); }
    std::optional<std::vector<std::string>> SeasonalPhrases(std::string_view id, Shared::CustomerFeedbackReason reason,
                                                            int hits, bool recovery) const;
    const CustomerSeasonalSelection& Seasonal() const noexcept { return _seasonal; }

    // Inspection.
    const CustomerView* FindView(std::string_view id) const;
    const CustomerView* FindRetiring(std::string_view id) const;
    CustomerBubblePresenter* Bubbles() const noexcept { return _bubbles.get(); }

    // The one-line feedback panel: while bound, each line a customer's bubble shows is put on it for as long as a
    // bubble stays up (CustomerBubbleSchedule::Duration), then the panel empties. Takes effect at the next Bind;
    // null for none.
    void SetFeedbackPanel(CustomerFeedbackView* panel) noexcept { _feedbackPanel = panel; }
    CustomerFeedbackView* FeedbackPanel() const noexcept { return _feedbackPanel.Get(); }
    std::size_t PendingMotionCount() const noexcept { return _motion.Count(); }
    bool IsAdmissionPending(std::string_view id) const { return _pendingAdmissions.contains(std::string(id)); }
    // The content gaps reported so far, each once.
    const std::vector<std::string>& ContentReports() const noexcept { return _reports; }

protected:
    void OnDestroy() override { Unbind(); }

private:
    using ViewMap = std::map<std::string, std::unique_ptr<CustomerView>, Foundation::Text::Utf16OrdinalLess>;

    struct Station {
        Engine::ObjectRef<Engine::SceneObject> LookTarget;
        std::vector<Engine::ObjectRef<Engine::SceneObject>> QueuePoints;
        QueueResolver Resolver;
    };

    // customer_presentation_scene_root.cpp: binding, events, admission, removal, the frame.
    void SpawnAdmitted(const Shared::CustomerEntityStateDto& state, bool transferPedestrian, bool snapshot);
    void UpdateTarget(CustomerView& view, const Shared::CustomerEntityStateDto& state);
    void PlayReturnedGoods(const CustomerView& view, const Shared::CustomerEntityStateDto& state);
    void Remove(std::string_view id);
    void DestroyView(CustomerView& view);
    void TickRetiring(float dt);
    void ApplyPendingAdmissions();
    void Guard(std::string_view what, const std::function<void()>& work);
    void Report(const std::string& gap);
    Engine::SceneObject& PresentationParent();
    Engine::SceneObject& MakeCharacter(const Shared::CustomerEntityStateDto& state, std::uint64_t seed);

    // customer_scene_movement.cpp: targets, navigation, queue slots, facing, animation, culling.
    void ApplyTarget(CustomerView& view, const Shared::CustomerEntityStateDto& state, bool snapshot);
    void TickView(CustomerView& view, float dt);
    void TickHostView(CustomerView& view, float dt);
    void TickRemoteMotion(CustomerView& view, float dt);
    void TickStraight(CustomerView& view, float dt);
    void FollowAgent(CustomerView& view, float dt);
    static CustomerWalkOrder OrderOf(const CustomerView& view);
    Engine::Vec3 ToTarget(const Shared::CustomerEntityStateDto& state) const;
    Engine::Vec3 ResolveNavigationTarget(Engine::Vec3 point) const;
    void Face(CustomerView& view, Engine::Vec3 point);
    void TurnToward(CustomerView& view, Engine::Quat wanted, float dt);
    void FaceQueueAhead(CustomerView& view);
    void FindShelfLookTarget(CustomerView& view, const Shared::CustomerEntityStateDto& state);
    static void SetMoving(CustomerView& view, bool moving);
    static void SetAnimatorBool(Engine::Animation::Animator* animator, std::string_view name, bool value);
    void ApplyDisplayVisibility(CustomerView& view);

    // customer_scene_motion.cpp: pose capture and the received poses.
    std::optional<Shared::CustomerMotionPose> CapturePose(const CustomerView& view, bool retiring) const;
    void ApplyPendingMotion();

    // customer_scene_seasonal.cpp: looks and themed lines.
    void RefreshSeasonalAppearance();
    void RefreshSeasonalView(CustomerView& view);
    void AddSeasonalAppearance(CustomerView& view, std::uint64_t seed);
    void ResetSeasonal();

    CustomerView* FindActive(std::string_view id) const;
    CustomerView* FindRetiringView(std::string_view id) const;

    Settings _settings;
    bool _simulateNavigation = true;
    std::shared_ptr<CustomerEntityReplica> _replica;
    ICustomerScenePlayer* _player = nullptr;
    std::unique_ptr<CustomerBubblePresenter> _bubbles;
    Engine::ObjectRef<CustomerFeedbackView> _feedbackPanel;
    std::optional<CustomerFeedbackPresenter> _feedback;
    float _feedbackLeft = 0.0f;
    ViewMap _views;
    std::vector<std::unique_ptr<CustomerView>> _retiringViews;
    std::map<std::string, bool, Foundation::Text::Utf16OrdinalLess> _pendingAdmissions;
    CustomerPendingMotion _motion;
    std::map<std::string, Station, Foundation::Text::Utf16OrdinalLess> _stations;
    CustomerSeasonalSelection _seasonal;
    std::vector<std::string> _reports;
    std::set<std::string, std::less<>> _reported;
    Foundation::Subscription _entityChanged;
    Foundation::Subscription _snapshotApplied;
    Foundation::Subscription _presentationTicked;
    Foundation::Subscription _localPlayerInitialized;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
