#include "features/curbside/server/curbside_authority.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "features/curbside/shared/curbside_json.hpp"
#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::CurbsidePhase;
using Shared::CurbsideRequest;
using Shared::CurbsideState;
using Shared::CurbsideWire;

namespace {

constexpr std::string_view InvalidAction = "订单操作无效";
constexpr std::string_view OrderUpdated = "汽车订单已更新";
constexpr std::string_view NoStock = "货架没有可售现货，请先上货并定价";
constexpr std::string_view Syncing = "店铺正在同步，请稍后再试";
constexpr std::string_view InvalidFee = "推广服务费无效";
constexpr std::string_view OpenHoursOnly = "请在营业时预约车辆";
constexpr std::string_view BayTaken = "请等待车位空闲";
constexpr std::string_view DevelopmentOnly = "正式包不支持 GM 操作";
constexpr std::string_view ClaimEmptyHanded = "请空手靠近汽车接单";
constexpr std::string_view CartonUnavailable = "纸箱不可拿取";
constexpr std::string_view CannotDrop = "无法放下纸箱";
constexpr std::string_view PickUpFirst = "请先拿起订单纸箱";
constexpr std::string_view NotNeeded = "订单不需要这件商品";
constexpr std::string_view DeliverAtCar = "装齐商品后回到汽车交货";
constexpr std::string_view EmployeeClaimAtCar = "请走近汽车接单";
constexpr std::string_view HandedOver = "订单纸箱已交接";
constexpr std::string_view EmployeeDeliverAtCar = "请走近汽车交货";
constexpr std::string_view EmployeeInvalid = "员工订单操作无效";
constexpr std::string_view Updating = "汽车订单正在更新";

std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

bool HasNoFirstNaturalOrder(const CurbsideState& state) noexcept {
    return !state.FirstNaturalOrderDay || *state.FirstNaturalOrderDay == 0;
}

void ResetDailyTotals(CurbsideState& state, std::int32_t day) noexcept {
    state.Day = day;
    state.DailyOrders = 0;
    state.DailyRevenueCents = 0;
    state.DailyCostCents = 0;
    state.DailyCompleted = 0;
}

}  // namespace

class CurbsideAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(CurbsideAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return CurbsideWire::Command; }
    std::uint16_t SchemaVersion() const override { return CurbsideWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    CurbsideAuthority& _owner;
};

class CurbsideAuthority::DevelopmentSpawnHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit DevelopmentSpawnHandler(CurbsideAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return CurbsideWire::DevelopmentSpawn; }
    std::uint16_t SchemaVersion() const override { return CurbsideWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view) override {
        return _owner.PlanDevelopmentSpawn(context.TrustedSenderPlayerId());
    }

private:
    CurbsideAuthority& _owner;
};

class CurbsideAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const CurbsideAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return CurbsideWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return CurbsideWire::Schema; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    const CurbsideAuthority& _owner;
};

class CurbsideAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(CurbsideAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return CurbsideWire::Save; }
    std::uint16_t SchemaVersion() const override { return CurbsideWire::SaveSchema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    CurbsideAuthority& _owner;
};

CurbsideAuthority::CurbsideAuthority(const Shared::CurbsideRuleData* rules, std::shared_ptr<ICurbsideWorld> world,
                                     std::function<bool(std::string_view)> canSpawnForDevelopment)
    : _world(std::move(world)), _canSpawnForDevelopment(std::move(canSpawnForDevelopment)) {
    CurbsideWire::ValidateRules(rules);
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    _rules = *rules;
    _state.FirstNaturalOrderDay = 0;
}

CurbsideAuthority::~CurbsideAuthority() = default;

void CurbsideAuthority::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Commands().RegisterHandler(std::make_shared<DevelopmentSpawnHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _server = server;
}

void CurbsideAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

AuthorityCommandPlan CurbsideAuthority::Reject(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

AuthorityCommandPlan CurbsideAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    if (Foundation::Text::Utf16Length(payload) > CurbsideWire::MaximumRequestCharacters) {
        return Reject(InvalidAction);
    }
    CurbsideRequest request;
    if (!Shared::CurbsideJson::TryRead(payload, request)) {
        return Reject(InvalidAction);
    }
    return Plan(context.TrustedSenderPlayerId(), request);
}

bool CurbsideAuthority::Waiting(const CurbsideRequest& request) const {
    return !_pending && request.Serial == _state.Serial && _state.Phase == CurbsidePhase::Waiting &&
           _state.RemainingMilliseconds > 0;
}

Shared::CurbsideLine* CurbsideAuthority::OpenLine(CurbsideState& state, std::string_view productId) {
    for (auto& line : state.Lines) {
        if (line.ProductId == productId) {
            return line.Packed < line.Required ? &line : nullptr;
        }
    }
    return nullptr;
}

AuthorityCommandPlan CurbsideAuthority::Plan(std::string_view playerId, const CurbsideRequest& request) {
    using Shared::CurbsideAction;
    const auto action = static_cast<std::int32_t>(request.Action);
    if (!CurbsideWire::Id(playerId) || !_world->Ready(playerId) || !_world->IsAvailable() ||
        (_world->IsClosing() && !_state.BoxIssued) || action < static_cast<std::int32_t>(CurbsideAction::Claim) ||
        action > static_cast<std::int32_t>(CurbsideAction::Deliver) || !Waiting(request)) {
        return Reject(OrderUpdated);
    }
    auto next = _state.Copy();
    const bool carrying = next.Carrier == playerId;
    switch (request.Action) {
        case CurbsideAction::Claim:
            if (next.BoxIssued || !_world->EmptyHands(playerId) || !_world->NearCar(playerId)) {
                return Reject(ClaimEmptyHanded);
            }
            next.BoxIssued = true;
            next.Carrier = std::string(playerId);
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Pickup:
            if (!next.BoxIssued || !next.Carrier.empty() || !next.EmployeeCarrier.empty() ||
                !_world->EmptyHands(playerId) || !_world->Near(playerId, next.BoxX, next.BoxY, next.BoxZ)) {
                return Reject(CartonUnavailable);
            }
            next.Carrier = std::string(playerId);
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Drop:
            if (!carrying || !CurbsideWire::Finite(request.X) || !CurbsideWire::Finite(request.Y) ||
                !CurbsideWire::Finite(request.Z) || !_world->Near(playerId, request.X, request.Y, request.Z)) {
                return Reject(CannotDrop);
            }
            next.Carrier.clear();
            next.BoxX = request.X;
            next.BoxY = request.Y;
            next.BoxZ = request.Z;
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Pack: {
            if (!carrying) {
                return Reject(PickUpFirst);
            }
            auto* line = OpenLine(next, request.ProductId);
            if (line == nullptr) {
                return Reject(NotNeeded);
            }
            auto take = _world->Take(playerId, next.OrderId(), request);
            if (!take.Accepted()) {
                return take;
            }
            ++line->Packed;
            if (next.CareerNatural && CareerSignal) {
                auto outfit = CareerOutfit ? CareerOutfit(playerId) : std::nullopt;
                const auto day = CareerBusinessDay ? CareerBusinessDay() : _world->Day();
                // A day the order's state check refuses is skipped, never committed (that would fault the host).
                if (day > 0 && day <= next.Day && outfit && CurbsideWire::Id(*outfit)) {
                    next.CareerContributions.push_back(
                        {std::string(playerId), std::move(*outfit), line->ProductId, day, line->Packed});
                }
            }
            return Change(std::move(next), &take, {});
        }
        case CurbsideAction::Deliver:
            if (!carrying || !next.Complete() || !_world->NearCar(playerId)) {
                return Reject(DeliverAtCar);
            }
            return Depart(std::move(next), true, playerId, false);
    }
    return Reject(OrderUpdated);
}

AuthorityCommandPlan CurbsideAuthority::PlanEmployee(std::string_view employeeId, const CurbsideRequest& request) {
    using Shared::CurbsideAction;
    auto* employees = dynamic_cast<ICurbsideEmployeeWorld*>(_world.get());
    if (employees == nullptr || !CurbsideWire::Id(employeeId) || !employees->EmployeeCanWork(employeeId) ||
        !_world->IsAvailable() || !Waiting(request) || (_world->IsClosing() && !_state.BoxIssued)) {
        return Reject(OrderUpdated);
    }
    auto next = _state.Copy();
    const bool carrying = next.EmployeeCarrier == employeeId;
    switch (request.Action) {
        case CurbsideAction::Claim:
            if (next.BoxIssued || !employees->EmployeeNearCar(employeeId)) {
                return Reject(EmployeeClaimAtCar);
            }
            next.BoxIssued = true;
            next.EmployeeCarrier = std::string(employeeId);
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Pickup:
            if (!next.BoxIssued || !next.Carrier.empty() || !next.EmployeeCarrier.empty() ||
                !employees->EmployeeNearBox(employeeId, next)) {
                return Reject(CartonUnavailable);
            }
            next.EmployeeCarrier = std::string(employeeId);
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Pack: {
            if (!carrying) {
                return Reject(HandedOver);
            }
            auto* line = OpenLine(next, request.ProductId);
            if (line == nullptr) {
                return Reject(NotNeeded);
            }
            auto take = employees->EmployeeTake(employeeId, next.OrderId(), request);
            if (!take.Accepted()) {
                return take;
            }
            ++line->Packed;
            if (const auto day = _world->Day(); next.CareerNatural && day > 0 && day <= next.Day) {
                next.EmployeeContributions.push_back({std::string(employeeId), line->ProductId, day, line->Packed});
            }
            return Change(std::move(next), &take, {});
        }
        case CurbsideAction::Deliver:
            if (!carrying || !next.Complete() || !employees->EmployeeNearCar(employeeId)) {
                return Reject(EmployeeDeliverAtCar);
            }
            return Depart(std::move(next), true, employeeId, true);
        case CurbsideAction::Drop:
            break;
    }
    return Reject(EmployeeInvalid);
}

AuthorityCommandPlan CurbsideAuthority::PlanReleaseEmployee(std::string_view employeeId) {
    if (_pending) {
        return Reject(Updating);
    }
    if (employeeId.empty() || _state.EmployeeCarrier != employeeId) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.Copy();
    next.EmployeeCarrier.clear();
    _world->PlaceBoxAtCar(next);
    return Change(std::move(next), nullptr, {});
}

AuthorityCommandPlan CurbsideAuthority::PlanDevelopmentSpawn(std::string_view) { return Reject(DevelopmentOnly); }

std::string CurbsideAuthority::CapturePayload() const { return Shared::CurbsideJson::Write(_state); }

Shared::CurbsideSave CurbsideAuthority::CaptureSave() {
    Shared::CurbsideSave save{_state.Copy()};
    if (!save.Order.Carrier.empty() || !save.Order.EmployeeCarrier.empty()) {
        save.Order.Carrier.clear();
        save.Order.EmployeeCarrier.clear();
        _world->PlaceBoxAtCar(save.Order);
    }
    return save;
}

std::string CurbsideAuthority::CaptureSavePayload() { return Shared::CurbsideJson::Write(CaptureSave()); }

void CurbsideAuthority::Restore(const std::optional<Shared::CurbsideSave>& save) {
    if (_server != nullptr && (_server->SessionActive() || _server->Commands().Revision() != 0 ||
                               !_server->Commands().IsAtCheckpointBoundary())) {
        throw Foundation::InvalidOperationError("Curbside restore requires an inactive checkpoint boundary.");
    }
    CurbsideState state;
    if (save) {
        state = save->Order.Copy();
    } else {
        state.FirstNaturalOrderDay = 0;
    }
    CurbsideWire::Validate(state);
    if (!state.FirstNaturalOrderDay) {
        state.FirstNaturalOrderDay = state.FirstOrderCompleted && state.Day >= 1 ? std::max(1, state.Day - 1) : 0;
    }
    if (!state.Carrier.empty() || !state.EmployeeCarrier.empty()) {
        throw Foundation::InvalidOperationError("Saved curbside box cannot have a live owner.");
    }
    _state = std::move(state);
    _milliseconds = 0.0;
    _pending = false;
}

void CurbsideAuthority::RestorePayload(std::string_view payload) {
    Shared::CurbsideSave save;
    std::string error;
    if (!Shared::CurbsideJson::TryRead(payload, save, &error)) {
        throw Foundation::InvalidDataError("Saved curbside section is unreadable: " + error);
    }
    Restore(save);
}

bool CurbsideAuthority::CanAdvanceSystemSimulation() const {
    return _server != nullptr && _server->Commands().CanAdvanceSystemSimulation();
}

void CurbsideAuthority::Tick(std::int32_t deltaMilliseconds) {
    if (_server == nullptr || !_world->IsAvailable() || _pending || !CanAdvanceSystemSimulation()) {
        return;
    }
    _milliseconds += std::max(0, deltaMilliseconds);
    if (_milliseconds < StepMilliseconds) {
        return;
    }
    _milliseconds = 0.0;  // time beyond one step is dropped
    auto step = PlanAdvance(StepMilliseconds);
    if (!step.Accepted() || step.Events().empty()) {
        return;
    }
    auto queued = AuthorityCommandPlan::Accept(
        [this, commit = step.Commit()] {
            commit();
            _pending = false;
        },
        step.Events());
    const std::string cause = std::string(TickCausePrefix) + std::to_string(std::uint64_t{_state.Revision} + 1);
    _server->Commands().EnqueueSystemPlan(cause, queued);
    _pending = true;
}

AuthorityCommandPlan CurbsideAuthority::PlanAdvance(std::int32_t milliseconds) {
    if (milliseconds < 1 || milliseconds > StepMilliseconds) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds,
                                                  "A curbside step must last 1 to 1000 milliseconds.");
    }
    if (!_world->IsAvailable()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.Copy();
    const auto day = _world->Day();
    if (next.Phase == CurbsidePhase::Empty) {
        if (next.Day != day) {
            ResetDailyTotals(next, day);
            next.CooldownMilliseconds = 0;
            return Change(std::move(next), nullptr, {});
        }
        if (next.CooldownMilliseconds > 0) {
            next.CooldownMilliseconds = std::max(0, next.CooldownMilliseconds - milliseconds);
            return Change(std::move(next), nullptr, {});
        }
        const bool noFirst = HasNoFirstNaturalOrder(next);
        const auto limit =
            noFirst || next.FirstNaturalOrderDay == next.Day ? _rules.FirstDayMaximumOrders : _rules.DailyMaximumOrders;
        const auto elapsed = _world->ElapsedMilliseconds();
        if (!_world->IsClosing() && _world->CanSpawn() && next.Day >= _rules.UnlockDay && next.DailyOrders < limit &&
            elapsed >= _rules.FirstArrivalMilliseconds && (noFirst || elapsed < _rules.SpawnCutoffMilliseconds)) {
            return PlanSpawn(std::move(next), false, false, 0);
        }
        return AuthorityCommandPlan::AcceptNoChange();
    }

    if (!next.Carrier.empty() && !_world->Ready(next.Carrier)) {
        next.Carrier.clear();
        _world->PlaceBoxAtCar(next);
    }
    if (!next.EmployeeCarrier.empty()) {
        auto* employees = dynamic_cast<ICurbsideEmployeeWorld*>(_world.get());
        if (employees == nullptr || !employees->EmployeeCanWork(next.EmployeeCarrier)) {
            next.EmployeeCarrier.clear();
            _world->PlaceBoxAtCar(next);
        }
    }
    auto* traffic = dynamic_cast<ICurbsideTrafficWorld*>(_world.get());
    const bool driving = next.Phase == CurbsidePhase::Approaching || next.Phase == CurbsidePhase::Departing;
    next.MotionPaused = driving && traffic != nullptr && !traffic->CanAdvanceCar(next, milliseconds);
    if (!next.MotionPaused) {
        next.RemainingMilliseconds = std::max(0, next.RemainingMilliseconds - milliseconds);
    }
    const bool dayChanged = next.Day != day;
    if (next.Phase == CurbsidePhase::Waiting && ((_world->IsClosing() && !next.BoxIssued) || dayChanged)) {
        return Depart(std::move(next), false, {}, false);
    }
    if (next.RemainingMilliseconds == 0) {
        switch (next.Phase) {
            case CurbsidePhase::Waiting:
                return Depart(std::move(next), false, {}, false);
            case CurbsidePhase::Approaching: {
                if (_world->IsClosing() || dayChanged) {
                    return Depart(std::move(next), false, {}, false);
                }
                const bool first = !next.FirstOrderCompleted ||
                                   (next.CareerNatural && !next.AdPromoted && next.FirstNaturalOrderDay == next.Day);
                next.Phase = CurbsidePhase::Waiting;
                next.RemainingMilliseconds = CurbsideWire::WaitMilliseconds(_rules, next.Lines, first);
                next.DurationMilliseconds = next.RemainingMilliseconds;
                break;
            }
            case CurbsidePhase::Departing:
                next.Phase = CurbsidePhase::Empty;
                next.AwaitingDeparture = false;
                next.Lines.clear();
                next.RewardCents = 0;
                next.CareerContributions.clear();
                next.EmployeeContributions.clear();
                next.CareerNatural = false;
                next.AdPromoted = false;
                next.PromotionServiceFeeCents = 0;
                next.DurationMilliseconds = 0;
                next.CooldownMilliseconds = _rules.CooldownMilliseconds;
                break;
            case CurbsidePhase::Empty:
                break;
        }
    }
    if (next == _state) {
        return AuthorityCommandPlan::AcceptNoChange();  // a car held back by traffic: nothing to publish
    }
    return Change(std::move(next), nullptr, {});
}

AuthorityCommandPlan CurbsideAuthority::PlanPromotedReservation(std::string_view actorPlayerId,
                                                                std::int64_t serviceFeeCents) {
    if (!CurbsideWire::Id(actorPlayerId) || !_world->Ready(actorPlayerId) || !_world->IsAvailable() || _pending) {
        return Reject(Syncing);
    }
    if (serviceFeeCents < 0) {
        return Reject(InvalidFee);
    }
    if (_world->Day() < _rules.UnlockDay || _world->IsClosing() || !_world->CanSpawn()) {
        return Reject(OpenHoursOnly);
    }
    if (_state.Phase != CurbsidePhase::Empty) {
        return Reject(BayTaken);
    }
    auto next = _state.Copy();
    const auto day = _world->Day();
    if (next.Day != day) {
        ResetDailyTotals(next, day);  // the cool-down stays
    }
    return PlanSpawn(std::move(next), false, true, serviceFeeCents);
}

AuthorityCommandPlan CurbsideAuthority::PlanSpawn(CurbsideState state, bool immediate, bool promoted,
                                                  std::int64_t promotionFeeCents) {
    std::vector<CurbsideStock> stock;
    for (auto& entry : _world->Stock()) {
        if (CurbsideWire::Id(entry.ProductId) && entry.Quantity > 0 && entry.PriceCents > 0) {
            stock.push_back(std::move(entry));
        }
    }
    std::sort(stock.begin(), stock.end(), [](const CurbsideStock& a, const CurbsideStock& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.ProductId, b.ProductId) < 0;
    });
    if (stock.empty()) {
        return immediate || promoted ? Reject(NoStock) : AuthorityCommandPlan::AcceptNoChange();
    }
    for (const auto& entry : stock) {
        if (entry.MarketPriceCents < 1) {
            throw Foundation::InvalidOperationError("Curbside stock requires an authoritative market reference price.");
        }
    }
    if (state.Serial == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::OverflowError();
    }
    ++state.Serial;
    state.Outcome.clear();
    bool firstNatural = false;
    if (!immediate && !promoted) {
        ++state.DailyOrders;
        if (HasNoFirstNaturalOrder(state)) {
            state.FirstNaturalOrderDay = state.Day;
            firstNatural = true;
        }
    }
    state.AdPromoted = promoted;
    state.PromotionServiceFeeCents = promoted ? promotionFeeCents : 0;
    state.CareerNatural = !immediate;
    state.CareerContributions.clear();
    state.EmployeeContributions.clear();

    const bool later = state.FirstOrderCompleted && !firstNatural;
    const auto count = static_cast<std::int64_t>(stock.size());
    const std::int64_t kinds =
        std::min<std::int64_t>(later ? _rules.MaximumKinds : _rules.FirstOrderMaximumKinds, count);
    std::int64_t remaining = later ? _rules.MaximumUnits : _rules.FirstOrderMaximumUnits;
    const std::int64_t offset = (state.Serial % count + state.Day % count) % count;
    state.Lines.clear();
    std::int64_t units = 0;
    std::int64_t reward = 0;
    for (std::int64_t i = 0; i < kinds && remaining > 0; ++i) {
        const auto& entry = stock[static_cast<std::size_t>((i + offset) % count)];
        Shared::CurbsideLine line;
        line.ProductId = entry.ProductId;
        line.Required = static_cast<std::int32_t>(
            std::min<std::int64_t>(entry.Quantity, std::max<std::int64_t>(1, remaining / (kinds - i))));
        line.UnitPriceCents = std::min<std::int64_t>(
            entry.PriceCents, std::int64_t{entry.MarketPriceCents} * _rules.MaximumPricePercent / 100);
        line.UnitCostCents = entry.CostCents;
        remaining -= line.Required;
        units += line.Required;
        reward = Foundation::CheckedAdd(reward, CheckedMultiply(line.UnitPriceCents, line.Required));
        state.Lines.push_back(std::move(line));
    }
    reward = Foundation::CheckedAdd(reward, _rules.ServiceFeeCents);
    reward = Foundation::CheckedAdd(reward, CheckedMultiply(_rules.PerUnitServiceFeeCents, units));
    state.RewardCents = Foundation::CheckedAdd(reward, state.PromotionServiceFeeCents);
    state.Phase = CurbsidePhase::Approaching;
    state.RemainingMilliseconds = _rules.ApproachMilliseconds;
    state.DurationMilliseconds = _rules.ApproachMilliseconds;
    _world->PlaceBoxAtCar(state);
    return Change(std::move(state), nullptr, {});
}

AuthorityCommandPlan CurbsideAuthority::Depart(CurbsideState state, bool success, std::string_view actorId,
                                               bool actorIsEmployee) {
    auto dependency = success ? _world->Credit(actorId, state) : _world->ReturnGoods(state);
    if (!dependency.Accepted()) {
        return dependency;
    }
    std::vector<DomainEvent> labour;
    if (success && state.CareerNatural) {
        const auto orderId = state.OrderId();
        const auto source = [&](std::string_view productId, std::int32_t unit) {
            std::int64_t index = -1;
            for (std::size_t i = 0; i < state.Lines.size(); ++i) {
                if (state.Lines[i].ProductId == productId) {
                    index = static_cast<std::int64_t>(i);
                    break;
                }
            }
            return "pack:" + orderId + ":" + std::to_string(index) + ":" + std::to_string(unit);
        };
        const auto add = [&labour](std::optional<DomainEvent> event) {
            if (event) {
                labour.push_back(std::move(*event));
            }
        };
        if (CareerSignal) {
            for (const auto& c : state.CareerContributions) {
                add(CareerSignal(CareerLaborRecord{c.ActorPlayerId, c.OutfitId, source(c.ProductId, c.PackedUnit),
                                                   c.BusinessDay, CareerActionKind::OrderPack, 1, true}));
            }
            if (!actorIsEmployee) {
                add(CareerSignal(
                    CareerLaborRecord{std::string(actorId), CareerOutfit ? CareerOutfit(actorId) : std::nullopt,
                                      "deliver:" + orderId, CareerBusinessDay ? CareerBusinessDay() : _world->Day(),
                                      CareerActionKind::OrderDelivery, 1, true}));
            }
        }
        if (EmployeeGrowthSignal) {
            for (const auto& c : state.EmployeeContributions) {
                add(EmployeeGrowthSignal(EmployeeLaborRecord{c.EmployeeId, source(c.ProductId, c.PackedUnit),
                                                             EmployeeWorkKind::OrderPack, 1, c.BusinessDay, true}));
            }
            if (actorIsEmployee) {
                add(EmployeeGrowthSignal(EmployeeLaborRecord{std::string(actorId), "deliver:" + orderId,
                                                             EmployeeWorkKind::OrderDelivery, 1, _world->Day(), true}));
            }
        }
    }
    state.AwaitingDeparture = !success && state.BoxIssued;
    state.CareerContributions.clear();
    state.EmployeeContributions.clear();
    state.MotionPaused = false;
    state.Phase = CurbsidePhase::Departing;
    state.Carrier.clear();
    state.EmployeeCarrier.clear();
    state.BoxIssued = false;
    state.RemainingMilliseconds = _rules.DepartureMilliseconds;
    state.DurationMilliseconds = _rules.DepartureMilliseconds;
    state.Outcome = success ? "delivered" : "expired";
    if (success) {
        state.FirstOrderCompleted = true;
        if (state.DailyCompleted == std::numeric_limits<std::int32_t>::max()) {
            throw Foundation::OverflowError();
        }
        ++state.DailyCompleted;
        state.DailyRevenueCents = Foundation::CheckedAdd(state.DailyRevenueCents, state.RewardCents);
        std::int64_t cost = 0;
        for (const auto& line : state.Lines) {
            cost = Foundation::CheckedAdd(cost, CheckedMultiply(line.UnitCostCents, line.Packed));
        }
        state.DailyCostCents = Foundation::CheckedAdd(state.DailyCostCents, cost);
    }
    return Change(std::move(state), &dependency, std::move(labour));
}

AuthorityCommandPlan CurbsideAuthority::Change(CurbsideState next, const AuthorityCommandPlan* dependency,
                                               std::vector<DomainEvent> labour) {
    const auto expected = _state.Revision;
    if (expected == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError();
    }
    next.Revision = expected + 1;
    CurbsideWire::Validate(next);
    std::vector<DomainEvent> events;
    if (dependency != nullptr) {
        events = dependency->Events();
    }
    DomainEvent event;
    event.TypeId = CurbsideWire::Event;
    event.SchemaVersion = CurbsideWire::Schema;
    event.Payload = Shared::CurbsideJson::Write(next);
    events.push_back(std::move(event));
    for (auto& record : labour) {
        events.push_back(std::move(record));
    }
    Commands::AuthorityCommitAction dependencyCommit;
    if (dependency != nullptr && !dependency->IsNoMutation()) {
        dependencyCommit = dependency->Commit();
    }
    return AuthorityCommandPlan::Accept(
        [this, expected, next = std::move(next), dependencyCommit = std::move(dependencyCommit)] {
            if (_state.Revision != expected) {
                throw Foundation::InvalidOperationError("Stale curbside plan.");
            }
            if (dependencyCommit) {
                dependencyCommit();
            }
            _state = next;
        },
        std::move(events));
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
