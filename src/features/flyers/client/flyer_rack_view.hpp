#pragma once

// The entrance flyer rack: its interaction (take or return a stack; once unlocked, the one-tap hand-out as the
// primary action with taking or returning as the secondary one) and the sheets that fly from it to passers-by
// during a one-tap hand-out. The session sets the callbacks; missing callbacks leave the rack inert.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

class FlyerRackView final : public Engine::Component,
                            public Interaction::IInteractionAction,
                            public Interaction::IInteractionIconAction,
                            public Interaction::IInteractionVolume,
                            public Interaction::ISecondaryInteractionAction {
public:
    static constexpr std::string_view RackName = "传单架";
    static constexpr std::string_view BulkText = "一键发传单";
    static constexpr std::string_view DefaultLabel = "领取传单";
    static constexpr std::string_view ReturnPrefix = "归还";
    static constexpr std::string_view FlightsName = "RackFlyers";
    static constexpr double ResolveWaitSeconds = 0.5;

    // Maps a passer-by id to its current transform, or null.
    using Resolver = std::function<Engine::Transform*(const std::string&)>;

    std::function<bool(Interaction::PlayerCarrySlot*)> Available;
    std::function<bool()> Submit;
    std::function<std::optional<std::string>()> Label;
    std::function<bool()> BulkAvailable;
    std::function<bool()> BulkSubmit;

    // Scene set-up. `flightSheet` is the sheet template of the carry visual, used for rack flights.
    void SetSceneReferences(Engine::Transform* pickupAnchor, Engine::Physics::Collider* interactionCollider,
                            std::shared_ptr<const Engine::ObjectTemplate> heldPrefab,
                            std::shared_ptr<const Engine::ObjectTemplate> carryVisualPrefab,
                            std::shared_ptr<const Engine::ObjectTemplate> flightSheet);
    Engine::Transform* PickupAnchor() const noexcept;
    Engine::Physics::Collider* InteractionCollider() const noexcept;
    const std::shared_ptr<const Engine::ObjectTemplate>& HeldPrefab() const noexcept { return _heldPrefab; }
    const std::shared_ptr<const Engine::ObjectTemplate>& CarryVisualPrefab() const noexcept {
        return _carryVisualPrefab;
    }

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(RackName); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override;
    bool CanInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string SecondaryActionText() const override;
    bool BulkUnlocked() const { return BulkAvailable ? BulkAvailable() : false; }

    // One flight from the pickup anchor to each recipient.
    void PlayDistribution(const std::vector<std::string>& recipientIds, Resolver resolve);
    std::size_t FlightCount() const noexcept { return _flights.size(); }
    // The "RackFlyers" container, or null before the first flight.
    Engine::SceneObject* Flights() const noexcept { return _container.Get(); }
    // Ends every flight, destroys the container and clears the callbacks.
    void Unbind();

    static double FlightDuration(float distance);
    static float FlightArc(float distance);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    struct Flight {
        std::string RecipientId;
        Resolver Resolve;
        Engine::Vec3 Start{0.0f};
        Engine::Quat StartRotation{1.0f, 0.0f, 0.0f, 0.0f};
        float Yaw = 0.0f;
        double Waited = 0.0;
        double Elapsed = 0.0;
        double Duration = 0.0;
        float Arc = 0.0f;
        Engine::ObjectRef<Engine::SceneObject> Recipient;
        Engine::ObjectRef<Engine::SceneObject> Sheet;
    };

    void StepFlights();
    // False when the flight is over.
    bool StepFlight(Flight& flight, double delta);
    bool Launch(Flight& flight);
    Engine::SceneObject& Container();
    static Engine::SceneObject* ResolveRecipient(Flight& flight);

    Engine::ObjectRef<Engine::SceneObject> _pickupAnchor;
    Engine::ObjectRef<Engine::Component> _interactionCollider;
    std::shared_ptr<const Engine::ObjectTemplate> _heldPrefab;
    std::shared_ptr<const Engine::ObjectTemplate> _carryVisualPrefab;
    std::shared_ptr<const Engine::ObjectTemplate> _flightSheet;
    Engine::ObjectRef<Engine::SceneObject> _container;
    std::vector<Flight> _flights;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
