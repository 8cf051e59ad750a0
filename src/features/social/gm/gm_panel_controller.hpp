#pragma once

// The GM panel's controller without its views: it owns the action registry (development builds only), registers
// the action catalogue (money grants, special events, claw machines, the business tree, random events) and turns
// actions into GM commands for the host. Its guards only explain to the game master why an action cannot run; the
// host's handler of each command decides on its own (a release host refuses them all).
//
// A release build (developmentBuild false) is inert: no registry exists, nothing is registered and every
// operation fails with "GM is disabled in release builds." without sending anything. The host refuses the
// commands in any case (command 223 has no handler on any host: "Unknown command type."); the panel is never
// trusted.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/economy/shared/economy_types.hpp"
#include "features/events/shared/event_day_rules.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "features/social/gm/gm_action_registry.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {

class GmPanelController {
public:
    static constexpr std::string_view ReleaseRefusal = "GM is disabled in release builds.";

    // Sends one GM command (type id, schema version, payload text) and gives the host's reason text, or fails
    // with the host's refusal; the store's client submission with its waits sits behind it.
    using SubmitFunction =
        std::function<Task<std::string>(std::uint16_t commandTypeId, std::uint16_t schemaVersion, std::string payload)>;
    // A fresh request id: 32 lower-case hexadecimal digits.
    using RequestIdFunction = std::function<std::string()>;
    using SpecialEventFunction = std::function<std::optional<SpecialEvents::Shared::SpecialEventState>()>;

    static constexpr std::string_view HostOnly = "仅房主可操作。";
    static constexpr std::string_view HostOnlySpecial = "仅房主可调度特殊事件。";
    static constexpr std::string_view SpecialBusy = "已有事件运行或收尾中。";
    static constexpr std::string_view NoActiveSpecial = "没有运行中的事件。";
    static constexpr std::string_view BadLevel = "请输入有效的正整数等级。";

    // ArgumentNullError "submit" or "requestId" for a missing function. `developmentBuild` is normally
    // BuildAllowsDevelopmentActions(); `baseGuard` gives the reason no GM command can be sent now (no store, not
    // synchronised), or none.
    GmPanelController(bool developmentBuild, SubmitFunction submit, RequestIdFunction requestId,
                      GmAction::Guard baseGuard = nullptr);
    // The registered actions refer to this controller.
    GmPanelController(const GmPanelController&) = delete;
    GmPanelController& operator=(const GmPanelController&) = delete;

    // The registry, or none in a release build.
    GmActionRegistry* Registry() noexcept { return _registry.get(); }

    // Whether this device runs the host's composition (none: never). The host guard reads it.
    void SetHostCheck(std::function<bool()> isHost) { _isHost = std::move(isHost); }
    // The mirrored special event state (section 1803), or none without one.
    void SetSpecialEvent(SpecialEventFunction state) { _specialEvent = std::move(state); }

    // The guards' texts, or none when the action may run: the base guard; then "仅房主可操作。" on a guest.
    std::optional<std::string> BaseUnavailableReason() const;
    std::optional<std::string> HostUnavailableReason() const;
    // "当前事件：未连接", "当前事件：空闲", or the running event's name, "运行中"/"收尾中" and its run id.
    std::string SpecialStatusLabel() const;
    // Raises the registry's Changed when the status line differs from the one last published.
    void RefreshSpecialEventStatus();

    // The schema version a GM command is sent with: 298 → 12, 302 → 4, 730 → 4, 663 → 6, any other → 1.
    static std::uint16_t SchemaVersionFor(std::uint16_t commandTypeId) noexcept;

    // Parses the value (ParseGmMoneyEntry) and sends command 223 with a GrantCurrencyRequestDto; fails with the
    // base guard's text or the parse message before sending.
    Task<void> GrantCurrencyAsync(Economy::Shared::EconomyCurrencyId currency, std::string value);

    // Command 271 with the level read as plain decimal digits above 0, else BadLevel before sending.
    Task<void> SetLevelAsync(std::string value);
    // Command 730 with the target trimmed of white space at both ends.
    Task<void> UnlockGrowthAsync(BusinessGrowth::Shared::BusinessAction action, std::string target);
    // Command 236 for the random event id.
    Task<void> SummonEventAsync(std::string eventId);

    // The catalogue; each adds nothing in a release build. RegisterCurrencyGrant adds "economy.grant.Primary" or
    // "economy.grant.Secondary" (category "货币", order 1 or 2, a decimal value field).
    void RegisterCurrencyGrant(Economy::Shared::EconomyCurrencyId currency, std::string label, std::string prompt,
                               std::string defaultValue);
    // "special.start.<id>" for the five special events and Halloween (command 1800), "special.stop" (1801) and
    // "special.status" (sends nothing), category "特殊事件".
    void RegisterSpecialEventActions();
    // "claw.unlimited" (a toggle) and "claw.restock", command 298, category "娃娃机", host only.
    void RegisterClawActions();
    // "growth.node", "growth.level", seven node shortcuts and "growth.all", command 730, category "经验树".
    void RegisterGrowthActions();
    // "random-events.summon.<id>", command 236, category "随机事件".
    void RegisterEventSummon(std::string eventId, std::string label);

    bool ClawUnlimitedEnabled() const noexcept { return _clawUnlimitedEnabled; }

private:
    // Fails with the base guard's text before anything is sent.
    Task<void> SendAsync(std::uint16_t commandTypeId, std::string payload);
    Task<void> ToggleClawUnlimitedAsync();
    Task<void> StopSpecialEventAsync();
    GmAction::Guard Guard(std::optional<std::string> (GmPanelController::*guard)() const) const;
    std::optional<std::string> SpecialControlUnavailableReason() const;
    std::optional<std::string> SpecialStartUnavailableReason() const;
    std::optional<std::string> SpecialStopUnavailableReason() const;

    SubmitFunction _submit;
    RequestIdFunction _requestId;
    GmAction::Guard _baseGuard;
    std::function<bool()> _isHost;
    SpecialEventFunction _specialEvent;
    std::unique_ptr<GmActionRegistry> _registry;
    std::string _lastSpecialStatus;
    bool _clawUnlimitedEnabled = false;
};

}  // namespace Quorvane::Pellowick::Features::Social::Gm
