/*
 * Joins the employee authority, the roster replica, the pose channel and the figures to the
 * store's shared services. On the host ConfigureAuthority comes first: the save and restore
 * methods use the authority without a null check, and Bind makes the pose sink only when it
 * exists. BindScene then gives the authority's world its scene and either draws figures or reports
 * bare positions. Most links are callbacks that ask the session again at each call, so a pause, a
 * new day or a changed level counts at the next question. Labour signals in other features' plans
 * come back through Augment, which has the authority turn them into experience.
 */
#include "session/store_day/wiring/employees/employees_wiring.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/object_ref.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/staff/shared/employee_wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Employees::Shared::EmployeeGrowthWire;
using Features::Employees::Shared::EmployeeStoreSave;

namespace {

// A checkpoint without the section gives no value, which restores as a store with nobody. A
// section that is there but cannot be read throws instead, so a damaged roster is never taken for
// an empty one.
std::optional<EmployeeStoreSave> SavedEmployees(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Employees);
    if (section == nullptr) {
        return std::nullopt;
    }
    EmployeeStoreSave save;
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid employee save.", "checkpoint");
    }
    return save;
}

// A picker stands at a point it walked to: within 0.3 m of it.
bool Within(const Features::Employees::Shared::EmployeePoint& at, const Features::Employees::Shared::EmployeePoint& point) {
    // Widened to double before subtracting, and compared as squares so no root is needed. Height
    // counts too. With a reach of 0.3 the limit is 0.09: 0.2 m off in X and in Z gives 0.08 and is
    // within, 0.3 m and 0.1 m give 0.10 and are not.
    const double dx = double{at.X} - point.X;
    const double dy = double{at.Y} - point.Y;
    const double dz = double{at.Z} - point.Z;
    return dx * dx + dy * dy + dz * dz <= EmployeesWiring::PickerReach * EmployeesWiring::PickerReach;
}

// The plan without its labour signals, which no device reads.
IStoreDayFeatureWiring::Plan WithoutLabourSignals(const IStoreDayFeatureWiring::Plan& plan) {
    // A copy, so the caller's plan keeps its own events.
    auto events = plan.Events();
    std::erase_if(events, [](const auto& event) { return event.TypeId == EmployeeGrowthWire::LaborSignal; });
    // Nothing was removed, so the plan goes back untouched, a plan without any events included.
    if (events.size() == plan.Events().size()) {
        return plan;
    }
    // Signals were all it carried. The commit must still run if there is one, so a plan with a
    // commit and two signals becomes a preparation with that commit; without a commit nothing is
    // left to do.
    if (events.empty()) {
        return plan.Commit() ? IStoreDayFeatureWiring::Plan::AcceptPreparation(plan.Commit())
                             : IStoreDayFeatureWiring::Plan::AcceptNoChange();
    }
    return IStoreDayFeatureWiring::Plan::Accept(plan.Commit(), std::move(events));
}

}  // namespace

// Only what needs no authority is set up here, so the roster and the picker labels are available
// on guests too. The world adapter is made unbound, and BindScene gives it a scene later.
EmployeesWiring::EmployeesWiring(StoreDayContext& session)
    : _session(session),
      _replica(Features::Employees::Client::EmployeeReplica::Create()),
      _world(std::make_shared<EmployeeWorldAdapter>(session)) {
    session.Services().EmployeeRoster = _replica;
    // Answers from the replica, not the authority, so the label works on every device. An id the
    // roster does not hold gets the bare role word without a name.
    session.Services().PickerLabel = [this](std::string_view id) {
        for (const auto& e : _replica->Capture().Employees) {
            if (e.Id == id) {
                return "拣货员 " + Features::Employees::Shared::EmployeeIdentityRules::Name(e);
            }
        }
        return std::string("拣货员");
    };
}

// These slots hold lambdas over this object or pointers to what it owns. They are emptied before
// the members go, so a later caller finds an empty slot instead of a dangling one.
EmployeesWiring::~EmployeesWiring() {
    auto& services = _session.Services();
    services.EmployeeRoster = nullptr;
    services.EmployeeAuthority = nullptr;
    services.PickerCanWork = {};
    services.PickerAtOrderPoint = {};
    services.PlanPickerTake = {};
    services.ShownEmployeePositions = {};
    services.HangPickerCarton = {};
    services.PickerLabel = {};
}

// Reads the roster afresh on every call, so a picker paused or asked to leave loses its right to
// work at the next question. The first employee with the id decides: one with another role ends
// the search with no value.
std::optional<Features::Employees::Shared::EmployeeState> EmployeesWiring::WorkingPicker(std::string_view id) const {
    if (!_authority) {
        return std::nullopt;
    }
    for (auto& employee : _authority->Capture().Employees) {
        if (employee.Id == id) {
            if (employee.Role != Features::Employees::Shared::EmployeeRole::Picker || employee.Paused ||
                employee.DismissRequested) {
                return std::nullopt;
            }
            // Moved out of the captured roster, which is dropped when this returns.
            return std::move(employee);
        }
    }
    return std::nullopt;
}

// The car order asks about pickers by id: who may work on it, who stands at its carton or at the car, and the
// take of one unit by a picker standing at its lane.
void EmployeesWiring::InstallPickers() {
    auto& services = _session.Services();
    services.PickerCanWork = [this](std::string_view id) { return WorkingPicker(id).has_value(); };
    services.PickerAtOrderPoint = [this](std::string_view id, const Features::Curbside::Shared::CurbsideState& order,
                                         bool pickup) {
        // The order of the tests matters: the point is filled by TryOrderPoint and is read by
        // Within only when that succeeded. Without a working picker or a point for the order the
        // answer is false.
        const auto picker = WorkingPicker(id);
        Features::Employees::Server::EmployeePoint point;
        return picker && _world->TryOrderPoint(order, pickup, point) && Within(picker->Position, point);
    };
    services.PlanPickerTake = [this](std::string_view id, std::string_view orderId,
                                     const Features::Curbside::Shared::CurbsideRequest& request) {
        const auto picker = WorkingPicker(id);
        auto* inventory = _session.InventoryAuthority();
        Features::Employees::Server::EmployeePoint point;
        // A picker who may not work, a missing inventory authority, an unknown lane and a picker
        // too far away all end in the same conflict, so the caller cannot tell them apart. As
        // above, the point is measured only after TryShelf has filled it.
        if (!picker || inventory == nullptr || !_world->TryShelf(request.ShelfId, request.LaneId, point) ||
            !Within(picker->Position, point)) {
            return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, "请走近可用货架取货");
        }
        // The inventory receives where the picker really stands, not the lane's point, which may
        // be up to PickerReach away.
        return inventory->PlanEmployeeOrderTake(
            id, orderId, request.ShelfId, request.LaneId, request.ProductId,
            Features::Inventory::Shared::InventoryPositionDto{picker->Position.X, picker->Position.Y,
                                                              picker->Position.Z});
    };
}

// Growth counts days from 1: without a day authority, or with day number 0, the answer is 1.
std::int32_t EmployeesWiring::BusinessDay() const {
    auto* day = _session.StoreDayAuthority();
    return std::max(1, day != nullptr ? day->CaptureSnapshot().DayNumber : 1);
}

// Builds the authority and then hangs it into the services, the inventory, the counters and the
// simulation. The economy and most other sources are passed as lambdas and looked up when used,
// not fixed here.
void EmployeesWiring::ConfigureAuthority() {
    // The lambdas below that capture this alias refer to the context itself, so they stay valid
    // after this method returns.
    auto& session = _session;
    // Both stay empty functions when the licences feature is not running, and the authority is
    // then built without a level or slot source.
    std::function<std::int32_t()> storeLevel;
    std::function<std::int32_t()> slots;
    if (session.IsRunning(StoreDayFeature::Licences)) {
        storeLevel = [&session] { return session.Services().Progress(nullptr).Level; };
        // The licences' employee slots per role at the store's level (none while the mirror is not ready).
        slots = [&session] {
            const auto& view = session.Services().StoreProgressionView;
            return view && view->IsReady() ? view->EmployeeSlotsPerRole() : 0;
        };
    }
    // The pose sink is still null at this point, because the router it needs arrives with Bind,
    // which hands the sink over through BindPoseSink.
    _authority = std::make_shared<Features::Employees::Server::EmployeeAuthorityRuntime>(
        *session.Rules().EmployeeRules, _world, [&session] { return session.EconomyAuthority(); },
        std::move(slots), _sink, std::move(storeLevel));
    // Refers to the object _authority owns, so the lambdas that capture it depend on _authority
    // being kept.
    auto& authority = *_authority;
    session.Services().EmployeeAuthority = &authority;
    // The business tree's restock box limit, restock cart and service percent, read at every decision.
    authority.RestockBoxLimit = [&session] { return session.Services().HostEffects().RestockBoxLimit; };
    authority.RestockCartEnabled = [&session] { return session.Services().HostEffects().RestockCart; };
    authority.ServiceActionPercent = [&session] {
        auto* tree = session.Services().BusinessTree;
        return tree != nullptr ? tree->ServicePercent() : 100;
    };
    InstallPickers();
    authority.SetManagementAuthorization(
        [&session](std::string_view player) { return session.CanManageStoreAuthority(player); });
    authority.ConfigureGrowth(session.StoreBalance().EmployeeGrowth, [this] { return BusinessDay(); });
    // Training has its own gate in the authority, but it asks for the same management right as the
    // other operations.
    authority.SetTrainingAuthorization(
        [&session](std::string_view player) { return session.CanManageStoreAuthority(player); });
    authority.OperationNotice = [&session](const Plan& plan, std::string_view actor, std::string_view operation) {
        return std::optional<Plan>(session.WithManagementNotice(plan, actor, operation));
    };
    authority.Register(*session.AuthorityServer());

    // Shared by the inventory and the counters: both put the labour into their own plans as an
    // event, and Augment later picks it out by its type.
    const auto labour = [](const Features::Employees::Shared::EmployeeLaborRecord& record) {
        return std::optional(EmployeeGrowthWire::Labor(record));
    };
    if (auto* inventory = session.InventoryAuthority()) {
        inventory->SetEmployeeGrowthSignal(labour);
        inventory->SetEmployeeGrowthBusinessDay([this] { return BusinessDay(); });
        inventory->SetEmployeePositionSource(
            [&authority](std::string_view id) { return authority.RecoveryPosition(id); });
    }
    if (auto* customers = session.CustomerEntityAuthority()) {
        auto& facilities = customers->Facilities();
        facilities.BindEmployees(_authority);
        facilities.EmployeeGrowthSignal = labour;
        facilities.EmployeeGrowthBusinessDay = [this] { return BusinessDay(); };
    }
    // Guard duty is not paid in experience here.
    session.Customers()->CaptureGuardDutyStep = {};
    session.Services().DailyWagesCents = [&authority] { return authority.DailyWagesCents(); };
    // Employees have no clock of their own. They advance by the milliseconds of the customers'
    // simulation step, so both move on the same time.
    _tick = session.Customers()->SimulationTicked().Subscribe(
        [&authority](std::int32_t milliseconds) { authority.Tick(milliseconds); });
    // The coupon trials (the advert authority is configured before the employees).
    if (const auto& trials = session.Services().ConfigureCouponTrials) {
        trials();
    }
}

// No value means the caller keeps its plan as it is. That covers a device without an authority, a
// rejected plan and a plan without signals, so the authority is asked only when there is labour to
// turn into experience.
std::optional<IStoreDayFeatureWiring::Plan> EmployeesWiring::Augment(const Plan& plan, PlanEventDigest&) {
    const auto& events = plan.Events();
    if (!_authority || !plan.Accepted() || std::none_of(events.begin(), events.end(), [](const auto& event) {
            return event.TypeId == EmployeeGrowthWire::LaborSignal;
        })) {
        return std::nullopt;
    }
    return AugmentPlan(plan);
}

IStoreDayFeatureWiring::Plan EmployeesWiring::AugmentPlan(const Plan& plan) {
    if (!_authority) {
        return plan;
    }
    // Experience is a side effect of someone else's operation. If working it out throws, the
    // operation still goes through: only its signals are taken out, and the reason is logged.
    try {
        return _authority->AugmentPlan(plan);
    } catch (const std::exception& error) {
        _session.LogWarning(std::string("Employee experience skipped: ") + error.what());
        return WithoutLabourSignals(plan);
    }
}

// Needs ConfigureAuthority to have run, as does RestoreBeforeActivation.
void EmployeesWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> EmployeesWiring::SaveSectionTypeIds() const {
    return {Features::Employees::Shared::EmployeeWire::SaveSection};
}

// The result is thrown away; only the exception counts. Restoring uses the same reader, so a
// section that passes here can also be read there.
void EmployeesWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) { (void)SavedEmployees(checkpoint); }

void EmployeesWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    // The day is raised to at least 1, as in BusinessDay: a checkpoint with day 0 restores as day
    // 1.
    _authority->RestoreBeforeActivation(SavedEmployees(checkpoint), 0, std::max(1, checkpoint.Day.DayNumber));
}

void EmployeesWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Every device gets the command gateway and the pose source. Only a host that already has its
// authority gets a sink, so ConfigureAuthority must come before this.
void EmployeesWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _client = std::make_unique<Features::Employees::Client::EmployeeClientRuntime>(composition.Client());
    _poses = std::make_unique<Features::Employees::Client::EmployeePoseReplicationBridge>(composition.Router(),
                                                                                         _replica);
    if (composition.IsHost() && _authority) {
        _sink = std::make_shared<Features::Employees::Client::RouterEmployeePoseSink>(composition.Router());
        _authority->BindPoseSink(_sink);
    }
}

// Starts by unbinding, so a second scene never runs beside the first one's presenter, frame
// subscription or slots.
void EmployeesWiring::BindScene(StoreDaySceneContext& scene) {
    UnbindScene();
    if (_authority) {
        _world->Bind(scene.GameplayScene());
    }
    // The figures, where the scene brings their art.
    Features::Employees::Client::Scene::EmployeeSceneRoot* root = nullptr;
    // Runs through all roots instead of stopping at the first, since only so does a second one
    // come to light.
    for (auto* found : scene.GameplayScene().FindComponents<Features::Employees::Client::Scene::EmployeeSceneRoot>()) {
        if (root != nullptr) {
            throw Foundation::InvalidOperationError("Duplicate employee scene root");
        }
        root = found;
    }
    // A root without a catalog counts as no figures. A guest then leaves the positions slot empty,
    // having no authority to ask, and no presenter or frame subscription is made on either side.
    if (root == nullptr || !root->Catalog) {
        if (_authority) {
            // A host whose scene shows no figures (the headless session's): its employees stand where the
            // authority has them, and the service doors open for them there.
            _session.Services().ShownEmployeePositions = [authority = _authority.get()](
                                                             std::vector<std::array<float, 3>>& positions) {
                for (const auto& employee : authority->State().Employees) {
                    positions.push_back({employee.Position.X, employee.Position.Y, employee.Position.Z});
                }
            };
        }
        return;
    }
    // Takes the pose source as a plain pointer, so Bind has to come first: before it the pointer
    // is null.
    _presenter = std::make_unique<Features::Employees::Client::Scene::EmployeePresenter>(
        *root, _replica, _session.Inventory()->Replica(), _session.Products(), _poses.get());
    // A picker's carton hangs on its figure.
    _session.Services().HangPickerCarton = [this](std::string_view id, Engine::SceneObject* carton) {
        // False without a presenter, so the caller learns that the carton was not hung.
        return _presenter && _presenter->BindOrderBox(id, carton);
    };
    // The service doors open for the figures shown.
    _session.Services().ShownEmployeePositions = [this](std::vector<std::array<float, 3>>& positions) {
        if (!_presenter) {
            return;
        }
        std::vector<Engine::Vec3> shown;
        _presenter->AppendPresentedPositions(shown);
        // Added to the caller's list, which is not cleared, so positions already in it stay.
        for (const auto& at : shown) {
            positions.push_back({at.x, at.y, at.z});
        }
    };
    auto& engine = scene.EngineInstance();
    // The name plates show to the local player's view (none on a device without players: plates hidden).
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> player(
        scene.GameplayScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>());
    // The player root is looked up once, but the reference is checked on every frame, because the
    // root or its local player may be absent while the figures are still drawn.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, &engine, player] {
        if (_presenter) {
            auto* local = player.Get() != nullptr ? player.Get()->LocalPlayer() : nullptr;
            _presenter->Tick(static_cast<float>(engine.Time().DeltaTime()),
                             local != nullptr ? local->ViewTransform() : nullptr);
        }
    });
}

// Also runs when nothing is bound, as at the start of BindScene. The slots and the frame
// subscription go before the presenter they use, and the world last, after which the authority's
// queries find no scene.
void EmployeesWiring::UnbindScene() {
    _session.Services().ShownEmployeePositions = {};
    _session.Services().HangPickerCarton = {};
    _frame = {};
    _presenter.reset();
    _world->Unbind();
}

// The simulation step is cut first, so the authority no longer ticks while its pose sink and world
// are closed. The authority itself stays until destruction.
void EmployeesWiring::Dispose() {
    _tick = {};
    if (_sink) {
        _sink->Dispose();
    }
    if (_poses) {
        _poses->Dispose();
    }
    _world->Unbind();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
