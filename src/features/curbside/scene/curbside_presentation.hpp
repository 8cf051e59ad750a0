#pragma once

// What a player sees and touches of the car order on every device: the car driving in, parking and leaving; the
// order carton at the car, in the local player's hands or in another carrier's, with the packed units inside;
// the car's interaction ("接单" to claim, "交货" to deliver); the packing action on every shelf lane ("装箱");
// markers over the lanes that still hold a needed product; the order panel; and a tip when an order ends. It
// reads only the replica and sends requests through the store's submit function. Main thread, presentation
// phase only; it never changes the replica.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "features/curbside/client/curbside_drive_clock.hpp"
#include "features/curbside/client/curbside_replica.hpp"
#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/curbside/scene/curbside_scene.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shelves/shelf_lane_context_action.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
}
namespace Quorvane::Pellowick::Ui {
class InGameUiRoot;
}
namespace Quorvane::Pellowick::Features::Player::Client {
class PlayerFeatureRoot;
}
namespace Quorvane::Pellowick::Features::Inventory::Client {
class ShelfFixture;
}  // namespace Quorvane::Pellowick::Features::Inventory::Client

namespace Quorvane::Pellowick::Features::Curbside::Client {

// The packed units in the carton: one product unit per packed unit in a four-by-two grid of cells, a new one
// arcing in from where it was packed over 0.32 s.
class CurbsideContents {
public:
    static constexpr float FlightSeconds = 0.32f;

    CurbsideContents() = default;
    CurbsideContents(const CurbsideContents&) = delete;
    CurbsideContents& operator=(const CurbsideContents&) = delete;
    ~CurbsideContents() { Dispose(); }

    void Present(Engine::SceneObject* parent, const Shared::CurbsideState& state,
                 Inventory::Shared::ProductCatalog* products, std::optional<Engine::Vec3> packSource, float delta);
    void Dispose();

    std::size_t UnitCount() const noexcept { return _units.size(); }
    // The cell of the unit with that key ("<product>.<n>"), or -1.
    std::int32_t CellOf(std::string_view key) const;
    Engine::SceneObject* UnitVisual(std::string_view key) const;
    // Cell centres in the carton's space: ((cell mod 4 − 1.5) × 0.195, 0.208, (cell div 4 − 0.5) × 0.268).
    static Engine::Vec3 CellCentre(std::int32_t cell);

private:
    struct Unit {
        std::string Key;
        Engine::ObjectRef<Engine::SceneObject> Visual;
        std::int32_t Cell = 0;
        Engine::Vec3 Origin{0.0f};
        float Flight = 0.0f;
    };

    std::vector<Unit> _units;
    Engine::ObjectRef<Engine::SceneObject> _parent;
    std::int64_t _serial = -1;
};

struct CurbsidePresentationServices {
    CurbsideScene* Scene = nullptr;
    std::shared_ptr<CurbsideReplica> Replica;
    Player::Client::PlayerFeatureRoot* Players = nullptr;  // optional: without it no bodies, no camera
    Interaction::PlayerCarrySlot* Slot = nullptr;
    std::shared_ptr<Inventory::Shared::ProductCatalog> Products;
    Ui::InGameUiRoot* UiRoot = nullptr;
    std::function<std::vector<Inventory::Client::ShelfFixture*>()> Shelves;
    // Sends command 660; false when not sent.
    std::function<bool(const Shared::CurbsideRequest&)> Submit;
    std::function<std::string()> LocalId;
    std::function<std::string(std::string_view playerId)> Name;
    std::function<bool()> IsClosing;  // optional
    // Puts the carried carton into an employee's hands (or takes it away with null); optional.
    std::function<bool(std::string_view employeeId, Engine::SceneObject* carton)> BindEmployeeBox;
    std::function<std::string(std::string_view employeeId)> EmployeeName;  // optional
    // The camera markers are placed with; optional (the local player's view camera when there are players).
    std::function<Engine::Camera*()> Camera;
};

class CurbsidePresentation final : public Inventory::Client::IShelfLaneContextAction,
                                   public Interaction::IInteractionIconAction {
public:
    static constexpr double PackInterval = 0.12;
    static constexpr float MaximumSampleAge = 1.25f;
    static constexpr float LaneScanSeconds = 0.5f;
    static constexpr float PullAwaySignalSeconds = 2.4f;

    // Validates the scene, binds the car target and the carton, hides the car and the carton.
    explicit CurbsidePresentation(CurbsidePresentationServices services);
    CurbsidePresentation(const CurbsidePresentation&) = delete;
    CurbsidePresentation& operator=(const CurbsidePresentation&) = delete;
    ~CurbsidePresentation() override;

    // One rendered frame.
    void Tick(float delta, bool ready);
    // Once: unbinds, hides, removes the lane actions and markers, closes the panel.
    void Dispose();

    // The packing action on every lane.
    bool CanInteract(Inventory::Client::IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Inventory::Client::IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return "订单商品"; }
    std::string ActionText() const override { return "装箱"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override;
    std::string ActionIconKey() const override { return "insert"; }

    // The car's interaction.
    bool CanUseCar(Interaction::PlayerCarrySlot* carrySlot) const;
    bool UseCar();

    // What the last frame decided.
    bool Own() const;
    bool GuidanceShown() const noexcept { return _guidance; }
    std::size_t KnownLanes() const noexcept { return _lanes.size(); }
    std::size_t Markers() const noexcept { return _markers.size(); }
    const CurbsideContents& Contents() const noexcept { return _contents; }
    std::int32_t EstimatedRemaining() const noexcept { return _estimatedRemaining; }
    bool SignalingPullAway() const noexcept { return _lampTime < _leftSignalUntil; }

private:
    struct Marker {
        Inventory::Client::ShelfLaneEntity* Key = nullptr;
        Engine::ObjectRef<Inventory::Client::ShelfLaneEntity> Lane;
        Engine::ObjectRef<Engine::SceneObject> Icon;
    };

    bool Send(Shared::CurbsideRequest request);
    bool NeedsProduct(std::string_view productId) const;
    void PresentBox(bool show);
    void ReleaseProxy();
    void EnsureProxy();
    void RefreshLanes();
    void PresentMarkers(bool visible);
    void PresentPanel();
    double Now() const;

    CurbsidePresentationServices _s;
    Engine::ObjectRef<CurbsideScene> _scene;
    Shared::CurbsideState _state;
    bool _disposed = false;
    std::uint32_t _version = 0xFFFFFFFFu;  // nothing seen
    float _sampleAge = 0.0f;
    float _scanAge = 0.0f;
    bool _ready = false;
    float _lampTime = 0.0f;
    float _leftSignalUntil = 0.0f;
    CurbsideDriveClock _driveClock;
    std::string _proxyCarrier;
    std::string _proxyEmployee;
    double _clickAfter = 0.0;
    CurbsideContents _contents;
    std::optional<Engine::Vec3> _packSource;
    std::vector<Engine::ObjectRef<Inventory::Client::ShelfLaneEntity>> _lanes;
    std::vector<Marker> _markers;
    Engine::ObjectRef<Engine::SceneObject> _proxy;
    bool _guidance = false;
    std::int32_t _estimatedRemaining = 0;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
