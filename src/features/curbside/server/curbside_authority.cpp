/*
 * Turns player and employee actions on one car order into plans, and moves that order's state to
 * and from snapshots and saves. A command goes from its handler through the payload checks into
 * the player Plan. That method, like PlanEmployee, refuses unless the order is waiting, then edits
 * a copy of _state and hands it to Change or, for a delivery, to Depart. The _pending flag is
 * shared state: while it is set, both refuse, and a dropped timeline step clears it. Restore
 * belongs before the session and replaces _state as a whole.
 */
#include "features/curbside/server/curbside_authority.hpp"

#include <algorithm>
#include <utility>

#include "features/curbside/shared/curbside_json.hpp"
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

// Several causes can share one text. InvalidAction covers both an overlong and an unreadable
// payload, and OrderUpdated covers every condition checked at the top of Plan and PlanEmployee, so
// the text alone does not tell which check refused.
constexpr std::string_view InvalidAction = "订单操作无效";
constexpr std::string_view OrderUpdated = "汽车订单已更新";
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

}  // namespace

// Holds the owner by reference while the server shares ownership of the handler, so destroying the
// authority does not remove the handler and leaves its reference dangling.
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
    // The payload is ignored because the answer does not depend on it; even a malformed one gets
    // the same refusal.
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view) override {
        return _owner.PlanDevelopmentSpawn(context.TrustedSenderPlayerId());
    }

private:
    CurbsideAuthority& _owner;
};

// Sends the live state, so a snapshot names the current carrier. The save section differs: it
// clears both carriers first.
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
    // Must run before rules is dereferenced below, since the parameter is a pointer.
    CurbsideWire::ValidateRules(rules);
    // Tests the member and not the parameter, which the initializer list has already moved from
    // and left empty.
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    // The rules are copied, so the caller's object may go out of scope once the constructor
    // returns.
    _rules = *rules;
    // Matches what Restore sets when there is no save, so a fresh authority and one restored from
    // nothing start with the same value.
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
    // A non-null _server also switches on the session checks in Restore; an authority that was
    // never registered skips them.
    _server = server;
    _dropped = server->Commands().StaleSystemPlanDropped().Subscribe(
        [this](const ::Quorvane::Pellowick::Server::Commands::AuthorityStaleSystemPlan& dropped) {
            // The event reports stale system plans of any cause, so only causes starting with
            // TickCausePrefix may touch _pending. Without the filter, another feature's dropped
            // plan could clear the flag while a timeline step is still queued.
            if (!std::string_view(dropped.StableCauseId).starts_with(TickCausePrefix)) {
                return;
            }
            _pending = false;  // the queued commit clears it too, unless it never ran
            if (Warning) {
                Warning("Curbside timeline step " + dropped.StableCauseId + " dropped (" + dropped.Message +
                        "); the next tick plans again.");
            }
        });
}

void CurbsideAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

AuthorityCommandPlan CurbsideAuthority::Reject(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

AuthorityCommandPlan CurbsideAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    // The length is measured in UTF-16 units, not bytes, and before parsing, so an oversized
    // payload costs no JSON work. A Chinese character of three UTF-8 bytes counts as one unit
    // here.
    if (Foundation::Text::Utf16Length(payload) > CurbsideWire::MaximumRequestCharacters) {
        return Reject(InvalidAction);
    }
    CurbsideRequest request;
    if (!Shared::CurbsideJson::TryRead(payload, request)) {
        return Reject(InvalidAction);
    }
    // The player id comes from the command context, never from the payload, so a request cannot
    // act in another player's name.
    return Plan(context.TrustedSenderPlayerId(), request);
}

// True only while the request still speaks about the car now waiting. The serial check refuses a
// late request for an earlier order, and the _pending check refuses actions while a timeline step
// is outstanding, since that step may change the same state.
bool CurbsideAuthority::Waiting(const CurbsideRequest& request) const {
    return !_pending && request.Serial == _state.Serial && _state.Phase == CurbsidePhase::Waiting &&
           _state.RemainingMilliseconds > 0;
}

// Returns a pointer into state.Lines, valid only while that state is neither moved nor has its
// lines resized. The first line with the product decides: with Required 2, Packed 1 returns the
// line and Packed 2 returns null, just as an unknown product does.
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
    // The action is compared as a number because an enum read from a payload can hold a value
    // outside its enumerators.
    const auto action = static_cast<std::int32_t>(request.Action);
    // A closing store refuses new claims but lets an order whose box is already issued be
    // finished, hence the BoxIssued test beside IsClosing.
    if (!CurbsideWire::Id(playerId) || !_world->Ready(playerId) || !_world->IsAvailable() ||
        (_world->IsClosing() && !_state.BoxIssued) || action < static_cast<std::int32_t>(CurbsideAction::Claim) ||
        action > static_cast<std::int32_t>(CurbsideAction::Deliver) || !Waiting(request)) {
        return Reject(OrderUpdated);
    }
    auto next = _state.Copy();
    const bool carrying = next.Carrier == playerId;
    switch (request.Action) {
        case CurbsideAction::Claim:
            // BoxIssued stays true when the carton is put down, so each order can be claimed once;
            // after a drop the way back is Pickup, not Claim.
            if (next.BoxIssued || !_world->EmptyHands(playerId) || !_world->NearCar(playerId)) {
                return Reject(ClaimEmptyHanded);
            }
            next.BoxIssued = true;
            next.Carrier = std::string(playerId);
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Pickup:
            // Both carrier fields must be empty, which keeps the carton with at most one holder,
            // player or employee.
            if (!next.BoxIssued || !next.Carrier.empty() || !next.EmployeeCarrier.empty() ||
                !_world->EmptyHands(playerId) || !_world->Near(playerId, next.BoxX, next.BoxY, next.BoxZ)) {
                return Reject(CartonUnavailable);
            }
            next.Carrier = std::string(playerId);
            return Change(std::move(next), nullptr, {});
        case CurbsideAction::Drop:
            // The coordinates come from the client, so they are tested for finite values before
            // Near computes with them and before they are stored as the box position.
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
            // The take is itself a plan. A refusal goes back as it is, and since only the copy has
            // been touched, nothing needs undoing; an accepted one is passed to Change as the
            // dependency of the packed line.
            auto take = _world->Take(playerId, next.OrderId(), request);
            if (!take.Accepted()) {
                return take;
            }
            ++line->Packed;
            // A contribution is recorded only for a natural order with a CareerSignal hook. A
            // missing or invalid outfit skips the record, but the unit is still packed.
            if (next.CareerNatural && CareerSignal) {
                auto outfit = CareerOutfit ? CareerOutfit(playerId) : std::nullopt;
                const auto day = CareerBusinessDay ? CareerBusinessDay() : _world->Day();
                // A day the order's state check refuses is skipped, never committed (that would fault the host).
                if (day > 0 && day <= next.Day && outfit && CurbsideWire::Id(*outfit)) {
                    // Packed was already incremented, so the record holds the unit's position in
                    // its line: the second of three units stores 2. This must happen before next
                    // is moved, because line points into it.
                    next.CareerContributions.push_back(
                        {std::string(playerId), std::move(*outfit), line->ProductId, day, line->Packed});
                }
            }
            return Change(std::move(next), &take, {});
        }
        case CurbsideAction::Deliver:
            // Complete is asked of the copy, which at this point still equals the current state,
            // so a partly packed order cannot leave as a success.
            if (!carrying || !next.Complete() || !_world->NearCar(playerId)) {
                return Reject(DeliverAtCar);
            }
            return Depart(std::move(next), true, playerId, false);
    }
    return Reject(OrderUpdated);
}

AuthorityCommandPlan CurbsideAuthority::PlanEmployee(std::string_view employeeId, const CurbsideRequest& request) {
    using Shared::CurbsideAction;
    // Employee support is an optional second interface of the world. A world without it gives
    // null, and the check below refuses before the pointer is used.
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
            // A player may take over a carton the employee set aside, so carrying is tested again
            // on every pack instead of being assumed from the claim.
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
            // Unlike the player branch, this needs neither an outfit nor a hook, and it uses the
            // world's day. For an order of day 5, day 5 is recorded, while day 0 or 6 is skipped
            // and the unit still counts as packed.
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
        // Employees give the carton up through PlanReleaseEmployee, so a drop request ends in the
        // refusal below, as does any value without a case.
        case CurbsideAction::Drop:
            break;
    }
    return Reject(EmployeeInvalid);
}

AuthorityCommandPlan CurbsideAuthority::PlanReleaseEmployee(std::string_view employeeId) {
    if (_pending) {
        return Reject(Updating);
    }
    // The empty id needs its own test: with no employee carrying, EmployeeCarrier is empty too and
    // would match it, moving a box that nobody gave up. No phase is required, so a release also
    // works once the car no longer waits.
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
    // Restore refuses a carton with a holder, so a carried one is saved as standing at the car.
    // The edit is made on the copy, and the live carrier keeps the carton. A carton already put
    // down keeps its saved position.
    if (!save.Order.Carrier.empty() || !save.Order.EmployeeCarrier.empty()) {
        save.Order.Carrier.clear();
        save.Order.EmployeeCarrier.clear();
        _world->PlaceBoxAtCar(save.Order);
    }
    return save;
}

std::string CurbsideAuthority::CaptureSavePayload() { return Shared::CurbsideJson::Write(CaptureSave()); }

void CurbsideAuthority::Restore(const std::optional<Shared::CurbsideSave>& save) {
    // Replacing the state under a running session would contradict commits already made, so a
    // registered server must be inactive, at revision 0 and at a checkpoint boundary.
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
        // Derives a missing first day from the order: completed on day 5 gives 4, completed on day
        // 1 gives max(1, 0) = 1, and an order not yet completed gives 0.
        state.FirstNaturalOrderDay = state.FirstOrderCompleted && state.Day >= 1 ? std::max(1, state.Day - 1) : 0;
    }
    if (!state.Carrier.empty() || !state.EmployeeCarrier.empty()) {
        throw Foundation::InvalidOperationError("Saved curbside box cannot have a live owner.");
    }
    // Every check that can throw comes before this line, so a failed restore leaves the old state
    // and counters whole. The accumulated time, the pending flag and the refused returns belong to
    // the replaced order and start afresh.
    _state = std::move(state);
    _milliseconds = 0.0;
    _pending = false;
    _refusedSerial = -1;
    _refusedReturns = 0;
}

void CurbsideAuthority::RestorePayload(std::string_view payload) {
    Shared::CurbsideSave save;
    std::string error;
    // Parsing fills a local save, so unreadable text throws before Restore is reached; readable
    // text must still pass the checks there.
    if (!Shared::CurbsideJson::TryRead(payload, save, &error)) {
        throw Foundation::InvalidDataError("Saved curbside section is unreadable: " + error);
    }
    Restore(save);
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
