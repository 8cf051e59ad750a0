#pragma once

// The host's automatic purchasing: once unlocked and switched on, it reorders
// stock by itself while the store is preparing or open. Every run (one per
// interval of simulation time) refills the products whose stock fell below
// their lower bound up to their target, at most 8 boxes and one order a run,
// within the storage room left and the money above the reserve. Orders go
// through the orders authority's PlanPlace as automatic orders paid by the
// host player, priced with lasting discounts only: they never consume the
// players' one-time discounts.
//
// Command 720 (configuration), event 721 and snapshot section 722 (the whole
// state), save section 224; schema 1. Rejections use Conflict. A stale commit
// raises AuthorityStalePlanError before any change, so a run is planned beside
// other features' queued plans; a run the processor drops clears the pending
// mark, so the next interval runs again (logged).
//
// Runtime thread only. Must outlive the server and the registry it registers with.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/shared/auto_purchase_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {

class AutoPurchaseAuthority {
public:
    static constexpr std::string_view CauseId = "auto-purchase";
    static constexpr std::int32_t MaximumBoxesPerRun = 8;

    using WorldSource = std::function<Shared::AutoPurchaseWorldState()>;
    using ManagePermission = std::function<bool(std::string_view playerId)>;
    using HostPlayerSource = std::function<std::string()>;

    // ArgumentError "Invalid purchasing rules" when the backlog, the required level or the interval is below 1
    // or the reserve is negative; ArgumentNullError for a missing function. Starts locked with the default reserve.
    AutoPurchaseAuthority(OrdersAuthorityRuntime& orders, WorldSource world, ManagePermission manage,
                          HostPlayerSource hostPlayer, std::int32_t requiredLevel, std::int64_t defaultReserveCents,
                          std::int32_t intervalMilliseconds, std::int32_t backlog);
    AutoPurchaseAuthority(const AutoPurchaseAuthority&) = delete;
    AutoPurchaseAuthority& operator=(const AutoPurchaseAuthority&) = delete;

    // Handler 720 and snapshot section 722; remembers the server.
    void Register(Pellowick::Server::Entry::AuthorityServerEntry& server);
    // Save section 224.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // Copies.
    Shared::AutoPurchaseState Capture() const { return Shared::AutoPurchaseWire::Copy(_state); }
    Shared::AutoPurchaseSave CaptureSave() const { return Shared::AutoPurchaseSave{Capture()}; }
    bool Pending() const noexcept { return _pending; }
    std::int32_t ElapsedMilliseconds() const noexcept { return _elapsed; }

    // A section payload of schema 1; ArgumentError naming "save" for another schema or unreadable text.
    static Shared::AutoPurchaseSave ReadSave(std::uint16_t schemaVersion, std::string_view payload);
    // The settings check of a present save (none passes).
    static void ValidateSave(const Shared::AutoPurchaseSave* save);
    // Before the session starts: the save's settings (checked), or a new locked state with the default reserve;
    // the status from the flags; nothing pending, the interval restarted. InvalidOperationError "Restore requires
    // inactive checkpoint" when registered while the session is active or the processor is not at a checkpoint
    // boundary.
    void Restore(const Shared::AutoPurchaseSave* save);

    // The unlock (a coupon benefit): "需要经营管理权限", "采购正在提交，请稍后重试", "自动采购已解锁", or
    // "店铺 Lv." level " 开放" below the store level.
    AuthorityCommandPlan Unlock(std::string_view actor);
    // A configuration by `actor` (null: a missing request).
    AuthorityCommandPlan Configure(std::string_view actor, const Shared::AutoPurchaseRequest* request);
    // Command 720 from its JSON text; unreadable text is refused with "采购设置无效".
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload);

    // One customer simulation tick: the interval advances (capped at one interval) on every step of an active
    // session and a due run is queued.
    void Tick(std::int32_t milliseconds);
    // Queues the next run when the interval has passed, no run of its own waits in the queue and the processor
    // has room for one more plan (Commands::HasRoomForSystemPlan); other features' queued plans do not hold it back.
    void TryPurchaseDue();
    // One run on the world's current figures: at most one order; the published change of status, day counters
    // and refill flags; an accepted plan without change when nothing differs.
    AuthorityCommandPlan PlanNext();

    // Receives the host's log lines (a run the processor dropped).
    std::function<void(std::string_view message)> Warning;
    // New request id digits of an automatic order; 32 random lower-case hexadecimal digits unless replaced.
    std::function<std::string()> NewRequestDigits;

private:
    // The change to `next` (revision + 1, checked) after `dependency`'s events; its commit refuses a stale
    // state, runs the dependency's commit, installs `next` and runs `after`.
    AuthorityCommandPlan Change(Shared::AutoPurchaseState next, const AuthorityCommandPlan* dependency = nullptr,
                                std::function<void()> after = nullptr);
    static void Discover(Shared::AutoPurchaseState& state, const Shared::AutoPurchaseWorldState& world);
    void StatusFromFlags();
    bool CanRun() const;

    OrdersAuthorityRuntime& _orders;
    WorldSource _world;
    ManagePermission _manage;
    HostPlayerSource _hostPlayer;
    std::int32_t _requiredLevel;
    std::int64_t _defaultReserve;
    std::int32_t _interval;

    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    Shared::AutoPurchaseState _state;
    bool _pending = false;
    std::int32_t _elapsed = 0;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _served;  // bought since the current cycle began
    Foundation::Subscription _dropped;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Server
