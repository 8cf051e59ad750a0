#pragma once

// The host's single owner of the store's money: the two balances, the shelf
// price of every product and the receipts of credited gift codes.
//
// Money never moves through a command of its own: a feature that pays or
// earns asks for a plan (PlanCredit, PlanSpend, PlanCheckoutNetRevenue,
// PlanOperatingExpense, PlanOperatingSettlement) while it plans its own
// command and publishes the plan's balance event 311 with its own events. A
// plan's commit action writes the values computed when it was planned, so it
// is valid only against the state it was planned from: put at most one
// balance plan into one command (the processor commits each command before it
// plans the next). Plans queued side by side (system plans) are guarded: a
// balance, price or gift commit whose state moved since it was planned raises
// Server::Commands::AuthorityStalePlanError before it changes anything, so the
// later plan is refused instead of overwriting the earlier one. Gift receipts
// roll over: the oldest of 256 is forgotten for a new one. The authority's own
// commands are 220 (shelf price), 221
// and 222 (retired loans, always refused) and 224 (gift cash); 223 (the
// game-master panel's money grant) has no handler in any build, so the
// command processor refuses it as an unknown command type. It provides
// snapshot section 411 and save section 100.
//
// Runtime thread only. Must outlive the server and the registry it registers with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "features/economy/server/economy_state_checks.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {

using Pellowick::Server::Commands::AuthorityCommandContext;
using Pellowick::Server::Commands::AuthorityCommandPlan;

class EconomyAuthorityRuntime {
public:
    // Gift cash: payload a JSON string, the gift id.
    static constexpr std::uint16_t GiftCashCommand = 224;
    static constexpr std::uint16_t SchemaVersion = Shared::EconomyWireContract::SchemaVersion;
    static constexpr std::size_t MaximumGiftReceipts = EconomyStateChecks::MaximumGiftReceipts;

    // Store cash of a gift code for that player in this store, or nothing.
    using GiftCashResolver =
        std::function<std::optional<std::int64_t>(std::string_view actorPlayerId, std::string_view giftId)>;
    // Whether this player may set shelf prices (command 220); unset allows everyone.
    using PlayerPermission = std::function<bool(std::string_view actorPlayerId)>;
    // Kept for the store session; none of the economy's plans passes through it.
    using OperationNoticeFunction = std::function<AuthorityCommandPlan(
        const AuthorityCommandPlan& plan, std::string_view actorPlayerId, std::string_view operation)>;

    // No state: Primary 0, Secondary 0, no prices, no receipts, revisions 0. Raises ArgumentError with the
    // import's message for an invalid state; any loan in it is forgiven.
    explicit EconomyAuthorityRuntime(const std::optional<Shared::EconomyStoreSaveDto>& initialState = std::nullopt);
    EconomyAuthorityRuntime(const EconomyAuthorityRuntime&) = delete;
    EconomyAuthorityRuntime& operator=(const EconomyAuthorityRuntime&) = delete;

    // Handlers 220, 224, 221, 222 (in that order; none for 223), then snapshot section 411; remembers the server.
    void Register(Pellowick::Server::Entry::AuthorityServerEntry& server);
    // Save section 100, schema 4.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // Raises ArgumentOutOfRangeError naming "currency" for a currency other than 1 or 2.
    std::int64_t GetBalance(Shared::EconomyCurrencyId currency) const;
    // A copy of the product's price record. Revision 0: no player has priced it yet (not on sale).
    std::optional<Shared::ProductPriceDto> TryGetProductPrice(std::string_view productId) const;
    bool HasGiftReceipt(std::string_view giftId) const;
    std::uint32_t StateRevision() const noexcept { return _state.StateRevision; }
    std::uint32_t LoanRevision() const noexcept { return _state.LoanRevision; }
    std::size_t GiftReceiptCount() const noexcept { return _state.GiftReceipts.size(); }

    // Plans for other features: a rejection, or one event 311 and its commit action.
    // Credit of amount > 0.
    AuthorityCommandPlan PlanCredit(std::string_view transactionId, Shared::EconomyCurrencyId currency,
                                    std::int64_t amount, Shared::EconomyTransactionReason reason,
                                    std::string_view actorPlayerId);
    // Debit of amount > 0 that never takes the balance below 0.
    AuthorityCommandPlan PlanSpend(std::string_view transactionId, Shared::EconomyCurrencyId currency,
                                   std::int64_t amount, Shared::EconomyTransactionReason reason,
                                   std::string_view actorPlayerId);
    // SaleRevenue on Primary: a positive net is credited, a negative net debited (and may overdraw); a net of 0 is
    // accepted without change.
    AuthorityCommandPlan PlanCheckoutNetRevenue(std::string_view transactionId, std::int64_t netAmount,
                                                std::string_view actorPlayerId);
    // Debit of a mandatory operating cost (Rent, Electricity, OperatingCosts) from Primary; may overdraw.
    AuthorityCommandPlan PlanOperatingExpense(std::string_view transactionId, std::int64_t amount,
                                              Shared::EconomyTransactionReason reason, std::string_view actorPlayerId);
    // The day's operating costs (0 or more) as one OperatingCosts debit; day 1 or more; zero costs change nothing.
    AuthorityCommandPlan PlanOperatingSettlement(std::string_view transactionId, std::int64_t operatingCosts,
                                                 std::int32_t storeDay);

    // The authority's own commands, as their handlers plan them.
    AuthorityCommandPlan PlanSetProductPrice(const AuthorityCommandContext& context, std::string_view payload);
    AuthorityCommandPlan PlanGiftCash(const AuthorityCommandContext& context, std::string_view payload);
    AuthorityCommandPlan PlanLoanCommand(std::uint16_t commandTypeId, std::string_view payload);

    // Snapshot section 411: no loan, both balances Primary first, prices by product id (ordinal).
    Shared::EconomySnapshotDto CaptureSnapshot() const;
    std::string CapturePayload() const;
    // Save section 100: receipts oldest first, loan revision, no loan, state revision, balances, prices.
    Shared::EconomyStoreSaveDto CaptureSave() const;
    std::string CaptureSavePayload() const;

    // The save (imported and checked; its loan dropped) with every baseline price whose product the save lacks.
    // Raises ArgumentError with the import's messages for an invalid save or baseline prices.
    static Shared::EconomyStoreSaveDto IncludeIntroducedProductPrices(const Shared::EconomyStoreSaveDto& save,
                                                                      const Shared::EconomyStoreSaveDto& baseline);
    // Replaces the whole state by the save merged with the prices known now. Only while registered with a server
    // whose session is inactive, whose processor is at revision 0 and at a checkpoint boundary, else
    // InvalidOperationError; an invalid save raises the import's ArgumentError and changes nothing.
    void RestoreBeforeActivation(const Shared::EconomyStoreSaveDto& save);

    // Command 220 from a player it denies is refused with PermissionDenied "需要经营管理权限".
    void SetCanSetProductPrice(PlayerPermission permission) { _canSetProductPrice = std::move(permission); }

    const GiftCashResolver& ResolveGiftCash() const noexcept { return _resolveGiftCash; }
    void SetResolveGiftCash(GiftCashResolver resolver) { _resolveGiftCash = std::move(resolver); }
    const OperationNoticeFunction& OperationNotice() const noexcept { return _operationNotice; }
    void SetOperationNotice(OperationNoticeFunction notice) { _operationNotice = std::move(notice); }

private:
    struct BalanceChange {
        Shared::EconomyTransactionKind Kind;
        Shared::EconomyCurrencyId Currency;
        std::int64_t Delta;
        std::int64_t Previous;
        std::int64_t Current;
    };

    AuthorityCommandPlan PlanBalance(std::string_view transactionId, const BalanceChange& change,
                                     Shared::EconomyTransactionReason reason, std::string_view actorPlayerId);
    AuthorityCommandPlan PlanPrimaryOverdraft(std::string_view transactionId, std::int64_t amount,
                                              Shared::EconomyTransactionReason reason, std::string_view actorPlayerId);
    static Shared::EconomyStoreSaveDto CaptureSave(const EconomyAuthorityState& state);
    std::int64_t& Balance(Shared::EconomyCurrencyId currency) noexcept;

    EconomyAuthorityState _state;
    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    GiftCashResolver _resolveGiftCash;
    PlayerPermission _canSetProductPrice;
    OperationNoticeFunction _operationNotice;
};

}  // namespace Quorvane::Pellowick::Features::Economy::Server
