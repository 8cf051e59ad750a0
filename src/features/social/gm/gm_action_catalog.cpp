// The GM action catalogue of GmPanelController: special events, claw machines, the business tree, random events
// and the commands behind them. Every command goes to the host's own handler, which decides.

#include <array>
#include <string_view>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/claw/shared/claw_wire.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/events/shared/event_day_records.hpp"
#include "features/social/gm/gm_panel_controller.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using BusinessGrowth::Shared::BusinessAction;
using Foundation::InvalidOperationError;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using SpecialEvents::Shared::SpecialEventPhase;

constexpr std::uint16_t SetStoreLevelCommand = 271;

// Wraps a local refusal in a faulted task, so a caller meets it where it also meets a refused
// submission, not as a throw from the call.
Task<void> Fail(std::string_view message) {
    return Task<void>::FromException(InvalidOperationError(std::string(message)));
}

struct SpecialEventRow {
    std::string_view ShortId;
    std::string_view Name;
};
// RegisterSpecialEventActions adds the prefixes: "thieves" becomes action "special.start.thieves"
// and event id "special.thieves".
constexpr std::array<SpecialEventRow, 5> SpecialEventRows{{
    {"thieves", "小偷来袭"},
    {"litter", "垃圾成灾"},
    {"generous", "慷慨顾客"},
    {"sale", "供应商大促"},
    {"shortage", "供货紧张"},
}};

struct GrowthShortcut {
    std::string_view NodeId;
    std::string_view Caption;
};
// NodeId is used twice: after "growth." as the action's id, and unchanged as the target sent to
// the host. The seven rows take orders 2 to 8, just below the 9 of "growth.all". An eighth row
// would tie with it and, as ties go by id, be listed after it.
constexpr std::array<GrowthShortcut, 7> GrowthShortcuts{{
    {"tree.cart.1", "手推车 · 2 箱"},
    {"tree.cart.2", "手推车 · 3 箱"},
    {"tree.cart.3", "手推车 · 4 箱"},
    {"tree.cart.4", "手推车 · 6 箱"},
    {"tree.yard", "仓储区扩建"},
    {"tree.flyers", "一键发传单"},
    {"tree.restock", "补货员搬运升级"},
}};

// Plain decimal digits, nothing else, above 0 and within 32 bits.
std::optional<std::int32_t> ParseLevel(std::string_view text) {
    // The cap of ten characters, as many as INT32_MAX has digits, keeps the 64-bit sum below from
    // overflowing: the most it can reach is 9999999999. Leading zeros count towards the cap.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // Nothing is trimmed, so "+3" and " 3" fail on their first character and "3.0" on its dot.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Ten digits can still be too many for the result: "2147483648" gets this far and is refused
    // here, as is "0".
    if (value <= 0 || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Turns a member check into a closure for a GmAction. The check runs anew on every call, so an
// action follows the present state without being registered again. The closure holds a bare this,
// so the controller has to outlive the use of its actions.
GmAction::Guard GmPanelController::Guard(std::optional<std::string> (GmPanelController::*guard)() const) const {
    return [this, guard] { return (this->*guard)(); };
}

// An empty text from the base guard counts as available, in line with the registry, which refuses
// only on a non-empty reason.
std::optional<std::string> GmPanelController::BaseUnavailableReason() const {
    if (_baseGuard) {
        if (auto reason = _baseGuard(); reason && !reason->empty()) {
            return reason;
        }
    }
    return std::nullopt;
}

// The base reason comes first, so a guest outside a store is told about the store and not about
// the host. A host check that was never set counts as not being the host.
std::optional<std::string> GmPanelController::HostUnavailableReason() const {
    if (auto reason = BaseUnavailableReason()) {
        return reason;
    }
    if (!_isHost || !_isHost()) {
        return std::string(HostOnly);
    }
    return std::nullopt;
}

// Same order of checks as HostUnavailableReason with its own text; the start and stop guards both
// build on it.
std::optional<std::string> GmPanelController::SpecialControlUnavailableReason() const {
    if (auto reason = BaseUnavailableReason()) {
        return reason;
    }
    if (!_isHost || !_isHost()) {
        return std::string(HostOnlySpecial);
    }
    return std::nullopt;
}

std::optional<std::string> GmPanelController::SpecialStartUnavailableReason() const {
    if (auto reason = SpecialControlUnavailableReason()) {
        return reason;
    }
    // With no reader set, or a reader that returns nothing, the phase is unknown and a start is
    // refused with the same text as during a running event.
    const auto state = _specialEvent ? _specialEvent() : std::nullopt;
    if (!state || state->Phase != SpecialEventPhase::Idle) {
        return std::string(SpecialBusy);
    }
    return std::nullopt;
}

std::optional<std::string> GmPanelController::SpecialStopUnavailableReason() const {
    if (auto reason = SpecialControlUnavailableReason()) {
        return reason;
    }
    // Only the Active phase can be stopped. Idle, an unknown state and an event that is already
    // winding down all give the same reason.
    const auto state = _specialEvent ? _specialEvent() : std::nullopt;
    if (!state || state->Phase != SpecialEventPhase::Active) {
        return std::string(NoActiveSpecial);
    }
    return std::nullopt;
}

std::string GmPanelController::SpecialStatusLabel() const {
    const auto state = _specialEvent ? _specialEvent() : std::nullopt;
    if (!state) {
        return "当前事件：未连接";
    }
    if (state->Phase == SpecialEventPhase::Idle) {
        return "当前事件：空闲";
    }
    // Any phase other than Idle and Active is shown as winding down. A running event reads, for
    // example, "special.sale · 运行中 · run-7".
    return state->DisplayName() + " · " + (state->Phase == SpecialEventPhase::Active ? "运行中" : "收尾中") + " · " +
           state->RunId;
}

void GmPanelController::RefreshSpecialEventStatus() {
    if (!_registry) {
        return;
    }
    std::string label = SpecialStatusLabel();
    // Refreshes the registry only when the text differs from the last one, so frequent calls stay
    // quiet. The run id is part of the text, so a new run of the same event counts as a change
    // too.
    if (label != _lastSpecialStatus) {
        _lastSpecialStatus = std::move(label);
        _registry->RefreshState();
    }
}

// The level is checked before a request id is drawn, so a refused value uses up no id and submits
// nothing.
Task<void> GmPanelController::SetLevelAsync(std::string value) {
    const auto level = ParseLevel(value);
    if (!level) {
        return Fail(BadLevel);
    }
    // The record of command 271: its request id and the level.
    Json::Writer writer;
    // Key names and their order make up the payload: request id "r6" and level 7 give
    // {"RequestId":"r6","Level":7}.
    writer.BeginObject();
    writer.Key("RequestId").String(_requestId());
    writer.Key("Level").Int(*level);
    writer.EndObject();
    return SendAsync(SetStoreLevelCommand, writer.Take());
}

// The target is text whatever the action: a node's name, a node's id or a level such as "12". It
// is trimmed, so "  手推车 " goes out as "手推车", and is otherwise passed on unchecked.
Task<void> GmPanelController::UnlockGrowthAsync(BusinessAction action, std::string target) {
    BusinessGrowth::Shared::BusinessGrowthRequest request;
    request.RequestId = _requestId();
    request.Action = action;
    request.Id = std::string(Foundation::Text::Trim(target));
    return SendAsync(BusinessGrowth::Shared::BusinessGrowthWire::Command, RecordJson::Write(request));
}

Task<void> GmPanelController::SummonEventAsync(std::string eventId) {
    const Customers::Shared::SummonRandomEventRequestDto request{_requestId(), std::move(eventId)};
    return SendAsync(Customers::Shared::CustomerEntityWireContract::SummonEventCommandTypeId,
                     RecordJson::Write(request));
}

// The flag moves only after the awaited submission has succeeded. A refusal leaves the coroutine
// as an exception at co_await, so the flag and the caption built from it keep their old value.
Task<void> GmPanelController::ToggleClawUnlimitedAsync() {
    Lottery::Shared::ClawRequest request;
    request.Action = Lottery::Shared::ClawAction::DevelopmentUnlimited;
    request.DevelopmentEnabled = !_clawUnlimitedEnabled;
    // Keeps the value this call asked for, so the flag is set from the request and not by flipping
    // it again after the wait.
    const bool sent = request.DevelopmentEnabled;
    co_await SendAsync(Lottery::Shared::ClawWire::Command, RecordJson::Write(request));
    _clawUnlimitedEnabled = sent;
}

Task<void> GmPanelController::StopSpecialEventAsync() {
    // Checked again at run time: the event may have ended since the guard passed.
    const auto state = _specialEvent ? _specialEvent() : std::nullopt;
    if (!state || state->Phase != SpecialEventPhase::Active) {
        return Fail(NoActiveSpecial);
    }
    // The request names the run that was just read, so it refers to that run and not simply to
    // whichever event is current.
    const SpecialEvents::Shared::StopSpecialEventRequest request{_requestId(), state->RunId};
    return SendAsync(SpecialEvents::Shared::SpecialEventWire::Stop, RecordJson::Write(request));
}

void GmPanelController::RegisterSpecialEventActions() {
    if (!_registry) {
        return;
    }
    // A helper for this method only. The action's body outlives it, so the body copies eventId
    // instead of referring to it. All start actions share order 0 and are therefore listed by id.
    const auto start = [this](std::string shortId, std::string caption) {
        const std::string eventId = "special." + shortId;
        _registry->Register(GmAction::Plain(
            "special.start." + shortId, "特殊事件", std::move(caption), "",
            [this, eventId] {
                // The request id is drawn when the action runs, not when it is registered, so each
                // run gets a new one.
                const SpecialEvents::Shared::StartSpecialEventRequest request{_requestId(), eventId};
                return SendAsync(SpecialEvents::Shared::SpecialEventWire::Start, RecordJson::Write(request));
            },
            std::nullopt, Guard(&GmPanelController::SpecialStartUnavailableReason), 0));
    };
    for (const auto& row : SpecialEventRows) {
        start(std::string(row.ShortId), "开始" + std::string(row.Name));
    }
    start("halloween", "开始万圣节");
    _registry->Register(GmAction::Plain(
        "special.stop", "特殊事件", "停止当前事件", "", [this] { return StopSpecialEventAsync(); }, std::nullopt,
        Guard(&GmPanelController::SpecialStopUnavailableReason), 1));
    // Has no guard, so guests and players outside a store can run it too. It sends no command and
    // puts the label into the registry's progress text.
    auto status = GmAction::Plain(
        "special.status", "特殊事件", "当前事件", "",
        [this] {
            _registry->ReportProgress(SpecialStatusLabel());
            return Foundation::Threading::CompletedTask();
        },
        std::nullopt, nullptr, 2);
    // Caption() calls this on each read, so the caption follows the event without a new
    // registration.
    status->GetLabel = [this] { return std::optional<std::string>(SpecialStatusLabel()); };
    status->SuccessMessage.clear();
    _registry->Register(std::move(status));
}

void GmPanelController::RegisterClawActions() {
    if (!_registry) {
        return;
    }
    auto unlimited =
        GmAction::Plain("claw.unlimited", "娃娃机", "无限抓娃娃机", "本房间生效，保留每日次数。",
                        [this] { return ToggleClawUnlimitedAsync(); }, std::nullopt,
                        Guard(&GmPanelController::HostUnavailableReason), 0);
    // Reads the flag on each call, so the caption turns over once ToggleClawUnlimitedAsync has
    // finished.
    unlimited->GetLabel = [this] {
        return std::optional<std::string>(std::string("无限抓娃娃机：") + (_clawUnlimitedEnabled ? "已开启" : "已关闭"));
    };
    unlimited->SuccessMessage.clear();
    _registry->Register(std::move(unlimited));
    auto restock = GmAction::Plain(
        "claw.restock", "娃娃机", "一键补货娃娃机", "补满所有空闲机器，保留已有盒子。",
        [this] {
            Lottery::Shared::ClawRequest request;
            request.Action = Lottery::Shared::ClawAction::DevelopmentRestock;
            return SendAsync(Lottery::Shared::ClawWire::Command, RecordJson::Write(request));
        },
        std::nullopt, Guard(&GmPanelController::HostUnavailableReason), 1);
    restock->SuccessMessage = "娃娃机已补满。";
    _registry->Register(std::move(restock));
}

void GmPanelController::RegisterGrowthActions() {
    if (!_registry) {
        return;
    }
    static constexpr std::string_view Category = "经验树";
    static constexpr std::string_view Description = "免费点亮节点及其前置，效果同步给全房间并随店铺保存。";
    // One guard is copied into every growth action, so all of them are for the host only.
    const auto host = Guard(&GmPanelController::HostUnavailableReason);
    auto node = GmAction::WithValue(
        "growth.node", std::string(Category), "按名称点亮节点", std::string(Description), "输入黑板上的完整节点名称",
        "手推车",
        [this](const std::optional<std::string>& value) {
            // A missing value is sent as an empty target.
            return UnlockGrowthAsync(BusinessAction::DevelopmentUnlockNode, value.value_or(std::string()));
        },
        host, 0);
    node->AcceptTextInput = true;
    _registry->Register(std::move(node));
    _registry->Register(GmAction::WithValue(
        "growth.level", std::string(Category), "按等级批量点亮", std::string(Description),
        "输入等级（1–50）。点亮该等级以内的节点，保留已解锁进度。", "6",
        [this](const std::optional<std::string>& value) {
            return UnlockGrowthAsync(BusinessAction::DevelopmentUnlockLevel, value.value_or(std::string()));
        },
        host, 1));
    std::int32_t order = 2;
    for (const auto& shortcut : GrowthShortcuts) {
        // An owned copy for the body to capture, since the body runs long after this loop.
        const std::string nodeId(shortcut.NodeId);
        _registry->Register(GmAction::Plain(
            "growth." + nodeId, std::string(Category), std::string(shortcut.Caption), std::string(Description),
            [this, nodeId] { return UnlockGrowthAsync(BusinessAction::DevelopmentUnlockNode, nodeId); },
            std::nullopt, host, order++));
    }
    // Unlocking the whole tree is a level unlock with 50, the top of the range named in the
    // "growth.level" prompt. A change to that range has to be made in both places. It is the one
    // growth action that asks for confirmation.
    _registry->Register(GmAction::Plain(
        "growth.all", std::string(Category), "点亮整棵经验树", std::string(Description),
        [this] { return UnlockGrowthAsync(BusinessAction::DevelopmentUnlockLevel, "50"); },
        std::string("点亮当前店铺全部已开放节点？"), host, 9));
}

void GmPanelController::RegisterEventSummon(std::string eventId, std::string label) {
    if (!_registry) {
        return;
    }
    // Copied before the call because eventId is moved into the body inside the same argument list,
    // and C++ leaves the order in which arguments are evaluated open.
    const std::string id = eventId;
    // Guarded by the base reason alone, so a guest who is in a store can summon an event as well.
    _registry->Register(GmAction::Plain(
        "random-events.summon." + id, "随机事件", std::move(label),
        "立即召唤到店事件；跳过概率与冷却。需开门营业，无商品时空手离开。",
        [this, eventId = std::move(eventId)] { return SummonEventAsync(eventId); }, std::nullopt,
        Guard(&GmPanelController::BaseUnavailableReason), 20));
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm
