#pragma once

// The car order's scene: the component that holds the car, its two routes, wheels and lamps, the carton and the
// car's interaction target, and poses the car for a driving progress; the car's interaction target ("接单" to
// claim, "交货" to deliver); and the order carton's authority-backed carry action.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "features/curbside/client/curbside_drive_path.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

class CurbsideCarTarget final : public Engine::Component,
                                public Interaction::IInteractionAction,
                                public Interaction::IInteractionIconAction {
public:
    CurbsideCarTarget() = default;

    std::function<bool(Interaction::PlayerCarrySlot*)> Available;
    std::function<bool()> Submit;
    bool Deliver = false;
    std::shared_ptr<const Engine::Sprite> DeliveryIcon;

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return "汽车订单"; }
    std::string ActionText() const override { return Deliver ? "交货" : "接单"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return DeliveryIcon; }
    std::string ActionIconKey() const override { return Deliver ? "deliver" : "order"; }
    void Unbind();
};

class CurbsideBox final : public Engine::Component, public Interaction::IAuthoritativeCarryableAction {
public:
    CurbsideBox() = default;

    // Sends a carry action with the carton's point; false when not sent.
    std::function<bool(Shared::CurbsideAction, Engine::Vec3)> Submit;
    // The carton's visible model, holding a ProductBoxPresentation.
    void SetVisual(Engine::SceneObject* visual) { _visual = visual; }
    Engine::SceneObject* Visual() const noexcept { return _visual.Get(); }
    Interaction::CarryableEntity* Carryable() const { return Object().GetComponent<Interaction::CarryableEntity>(); }

    bool UsesAuthority() const override { return true; }
    // The slot holds nothing: Pickup at the carton's position.
    bool TryRequestPickup(Interaction::PlayerCarrySlot& carrySlot) override;
    // The slot holds this carton: Drop at the position (the rotation is not sent).
    bool TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat rotation) override;

private:
    Engine::ObjectRef<Engine::SceneObject> _visual;
};

struct CurbsideSceneReferences {
    std::vector<Engine::Transform*> ArrivalRoute;    // at least two; its last anchor is the car's stop
    std::vector<Engine::Transform*> DepartureRoute;  // at least two
    Engine::Transform* Handover = nullptr;
    std::string HornSoundId = "traffic.order-arrival";
    Engine::SceneObject* Car = nullptr;
    std::vector<Engine::Transform*> Wheels;
    std::vector<Engine::Transform*> FrontWheels;
    std::vector<Engine::SceneObject*> RightIndicators;
    std::vector<Engine::SceneObject*> LeftIndicators;
    std::vector<Engine::SceneObject*> BrakeLamps;
    float WheelRadius = 0.315f;
    float Wheelbase = 2.93f;
    CurbsideCarTarget* CarTarget = nullptr;
    CurbsideBox* Box = nullptr;
    // The open carton shown in the hands of a remote carrier or an employee (a ProductBoxPresentation root).
    std::shared_ptr<const Engine::ObjectTemplate> CarryProxyPrefab;
};

class CurbsideScene final : public Engine::Component {
public:
    static constexpr float ArrivingSeconds = 12.0f;
    static constexpr float DepartingSeconds = 22.0f;
    static constexpr float BlinkPeriod = 0.8f;

    CurbsideScene() = default;

    void SetSceneReferences(CurbsideSceneReferences references);
    // InvalidOperationError "Curbside scene references are incomplete." unless both routes have at least two
    // anchors and none is missing, and the handover, car, car target, carton and carry proxy template are set.
    void Validate() const;

    // Poses the car on the arrival or departure curve at a progress of 0..1 with steering, rolling wheels and
    // lamps; `lampTime` below 0 blinks on progress × duration.
    void PresentCar(float progress, bool departing, float durationSeconds, bool parked, float lampTime, bool paused,
                    bool restarting);
    void PresentCar(float progress, bool departing);
    // Wheels back at rest, both curves and the rest poses forgotten, every lamp off (also when disabled).
    void ResetCarPresentation();

    CurbsideCarTarget* CarTarget() const noexcept { return _carTarget.Get(); }
    CurbsideBox* Box() const noexcept { return _box.Get(); }
    Engine::SceneObject* Car() const noexcept { return _car.Get(); }
    const std::string& HornSoundId() const noexcept { return _hornSoundId; }
    Engine::Transform* Handover() const;
    const std::shared_ptr<const Engine::ObjectTemplate>& CarryProxyPrefab() const noexcept { return _proxyPrefab; }
    // The curve of a route (built on first use of PresentCar), or null.
    const CurbsideDrivePath* Arrival() const noexcept { return _arrival ? &*_arrival : nullptr; }
    const CurbsideDrivePath* Departure() const noexcept { return _departure ? &*_departure : nullptr; }
    // The anchors of the arrival route (its last is the car's stop) and the departure route.
    std::vector<DriveAnchor> ArrivalAnchors() const { return Anchors(_arrivalRoute); }
    std::vector<DriveAnchor> DepartureAnchors() const { return Anchors(_departureRoute); }
    // The anchors of a route as a driving curve's input.
    static std::vector<DriveAnchor> Anchors(const std::vector<Engine::ObjectRef<Engine::SceneObject>>& route);

protected:
    void OnDisable() override { ResetCarPresentation(); }

private:
    using Objects = std::vector<Engine::ObjectRef<Engine::SceneObject>>;
    static Objects Keep(const std::vector<Engine::Transform*>& transforms);
    static Objects Keep(const std::vector<Engine::SceneObject*>& objects);
    static void SetLamps(const Objects& lamps, bool lit);

    Objects _arrivalRoute;
    Objects _departureRoute;
    bool _routesComplete = false;
    Engine::ObjectRef<Engine::SceneObject> _handover;
    std::string _hornSoundId = "traffic.order-arrival";
    Objects _wheels;
    Objects _frontWheels;
    Objects _rightIndicators;
    Objects _leftIndicators;
    Objects _brakeLamps;
    float _wheelRadius = 0.315f;
    float _wheelbase = 2.93f;
    std::shared_ptr<const Engine::ObjectTemplate> _proxyPrefab;
    Engine::ObjectRef<Engine::SceneObject> _car;
    Engine::ObjectRef<CurbsideCarTarget> _carTarget;
    Engine::ObjectRef<CurbsideBox> _box;
    std::optional<CurbsideDrivePath> _arrival;
    std::optional<CurbsideDrivePath> _departure;
    std::vector<Engine::Quat> _wheelRest;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
