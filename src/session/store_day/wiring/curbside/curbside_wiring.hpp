#pragma once

// The curbside car order in the running store. On the host the curbside authority (command 660, snapshot 662,
// save 210) runs the order on every simulation step when the store balance's curbside rules are valid, and asks
// its store questions of the nested CurbsideWorld: the day and its clock, whether a car may come (the store open
// with admissions running, no thief inside, no random event arriving while the car would approach), players
// within 10 m, the priced stock on operational shelves, the shelf take, the sale credit and the return of packed
// goods as boxes at the handover point, and the pickers' work through the store's services (the car waits for
// the onboarding's turn; a picker's work is its experience). The inventory keeps the units a waiting order still
// needs off the customers' shelves and refuses a pickup to the carton's carrier; the store day does not complete
// while a car holds its settlement; a departing car waits for a moving lane car of the street traffic, and the car
// is on the street's road: the lane cars and the trucks stop for it, and driving in or out it knocks down whom it
// reaches (the traffic's sweep). Every device registers
// the curbside replica and, when the scene has a CurbsideScene (the last one), binds the curbside presentation to
// it and sends the local player's curbside actions as command 660, one at a time. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/curbside/client/curbside_drive_path.hpp"
#include "features/curbside/client/curbside_replica.hpp"
#include "features/curbside/scene/curbside_presentation.hpp"
#include "features/curbside/scene/curbside_scene.hpp"
#include "features/curbside/server/curbside_authority.hpp"
#include "features/inventory/server/inventory_returned_goods_box.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class CurbsideWiring final : public IStoreDayFeatureWiring {
public:
    using CurbsideState = Features::Curbside::Shared::CurbsideState;
    using Box = Features::Inventory::Server::InventoryReturnedGoodsBox;

    // A player this close to a point (squared: 100) may take, drop or hand over the carton there.
    static constexpr float NearMeters = 10.0f;
    // The carton rests this high above the handover point.
    static constexpr float BoxLift = 0.2f;
    // Returned boxes: three to a row along x, 0.95 m apart, rows 0.5 m apart upwards from 0.4 m.
    static constexpr std::int32_t ReturnRowLength = 3;
    static constexpr float ReturnSpacing = 0.95f;
    static constexpr float ReturnBaseHeight = 0.4f;
    static constexpr float ReturnRowHeight = 0.5f;
    // The departing car's look at the road: the car ahead of it for this many seconds beyond the step.
    static constexpr float LookAheadSeconds = 1.1f;
    static constexpr float StillMeters = 0.01f;
    static constexpr float KerbLineZ = -19.3f;
    static constexpr float MovingLaneCarSpeed = 0.2f;
    static constexpr float LaneCarAcross = 3.0f;
    static constexpr float LaneCarAlongMargin = 7.0f;
    static constexpr float CarHalfLength = 2.55f;
    static constexpr float CarHalfWidth = 1.1f;
    static constexpr float CarGap = 2.5f;

    static constexpr std::string_view ShelfUnavailable = "货架暂不可用";
    static constexpr std::string_view UnknownProduct = "订单商品不存在";
    static constexpr std::string_view NoHandover = "汽车订单交接点不可用";

    // Gives the street traffic the car (the store's services) and asks it for the road there.
    explicit CurbsideWiring(StoreDayContext& session);
    ~CurbsideWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Curbside; }
    // Host: the authority (none when the balance's curbside rules are not valid, with a warning), the inventory's
    // reserved units and carrier test, the store day's completion check, the tick, the CurbsideDay service and the
    // services' CarOrders (until Dispose).
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // Raises the authority's restore errors for a saved order it could not take; changes nothing.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // The scene's last CurbsideScene, when there is one, with the scene's last player root, carry slot and UI
    // root; without one the car is never drawn and (on the host) the timeline stands still.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // Host: the order the street traffic sees (none without an authority or a bound curbside scene).
    std::optional<CurbsideState> RoadOrder() const;
    // Host: units of a product a waiting or approaching order still needs (Required - Packed over its lines).
    std::int32_t ReservedUnits(std::string_view productId) const;
    // The boxes an order's packed units come back in: at most the catalog's shelf capacity each, numbered over the
    // whole order in line order as "<order id><infix><n>", laid out from `handover` in rows of three. False with
    // no boxes when a packed product is not in the catalog.
    bool TryReturnBoxes(const CurbsideState& order, std::string_view infix, const Engine::Vec3& handover,
                        std::vector<Box>& boxes) const;
    // Where the car is on its route at the state's progress `extraSeconds` later (the departure route while
    // departing, else the arrival route; the stop while waiting); none without a bound curbside scene.
    std::optional<Engine::Vec3> CurbsidePoint(const CurbsideState& state, float extraSeconds);
    // Whether the driving car may advance by `milliseconds` now: not into a person on a crossing, a delivery truck
    // or a lane car, and once a departing car has left the kerb, not while a moving lane car is near.
    bool CanAdvanceCurbside(const CurbsideState& state, std::int32_t milliseconds);

    // The presentation's submit: false while one action is pending or the store-day client is not ready.
    bool SubmitCurbside(const Features::Curbside::Shared::CurbsideRequest& request);
    void CurbsideCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    void PresentCurbside(double frameSeconds);

    Features::Curbside::Server::CurbsideAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Curbside::Client::CurbsideReplica>& Replica() const noexcept { return _replica; }
    Features::Curbside::Server::ICurbsideWorld* World() const noexcept;
    Features::Curbside::Client::CurbsideScene* Scene() const noexcept { return _scene.Get(); }
    Features::Curbside::Client::CurbsidePresentation* Presentation() const noexcept { return _presentation.get(); }
    bool CommandPending() const noexcept { return _commandPending; }
    // How the order panel names the player carrying the carton: the room's display name of the player (the
    // platform's, else the one its pose samples carry), "队友" while neither is known, "" for no player.
    std::string CarrierName(std::string_view playerId) const;
    static constexpr std::string_view UnknownCarrier = "队友";

private:
    class CurbsideWorld;

    // The routes of the bound scene as driving curves, built on first use.
    bool EnsurePaths();
    void UnbindCurbside();

    StoreDayContext& _session;
    std::shared_ptr<CurbsideWorld> _world;
    std::shared_ptr<Features::Curbside::Client::CurbsideReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to it.
    std::unique_ptr<Features::Curbside::Server::CurbsideAuthority> _authority;
    Foundation::Subscription _tick;

    Engine::ObjectRef<Features::Curbside::Client::CurbsideScene> _scene;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;  // where refusals are shown; optional
    std::optional<Features::Curbside::Client::CurbsideDrivePath> _arrival;
    std::optional<Features::Curbside::Client::CurbsideDrivePath> _departure;
    std::unique_ptr<Features::Curbside::Client::CurbsidePresentation> _presentation;
    PresentationFrames _frames;
    Foundation::Subscription _completed;
    bool _commandPending = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
