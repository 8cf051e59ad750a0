/*
 * Turns requests to move money, set a price or redeem a gift into plans: a refusal with its
 * reason, an acceptance without change, or an event with a commit action that alters _state later.
 * Credits, spends and overdrafts check their own limits and meet in PlanBalance, which derives the
 * event and the new balance from one reading of the state. Commit actions compare the state with
 * that reading again before they write. Balance commits raise StateRevision, while price commits
 * raise only the product's own revision. Import builds the state at construction and on restore,
 * and the capture methods copy it out for snapshots and saves.
 */
#include "features/economy/server/economy_authority_runtime.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "features/economy/server/economy_authority_registrations.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Commands::AuthorityStalePlanError;
using Shared::EconomyCurrencyId;
using Shared::EconomyTransactionKind;
using Shared::EconomyTransactionReason;
using Shared::EconomyWireContract;

namespace {

// Both limits are used in checks made before the arithmetic, because signed overflow is undefined
// behaviour and can't be tested for afterwards.
constexpr std::int64_t MaxCents = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinCents = std::numeric_limits<std::int64_t>::min();
// Adding 1 to this value would wrap to 0, and revision comparisons would then match old plans
// again, so planners refuse once a revision reaches it.
constexpr std::uint32_t ExhaustedRevision = std::numeric_limits<std::uint32_t>::max();

AuthorityCommandPlan Refuse(AuthorityCommandRejection rejection, std::string_view detail) {
    return AuthorityCommandPlan::Reject(rejection, std::string(detail));
}

// The amount must be above 0, which later steps rely on: it makes -amount, MaxCents - amount and
// MinCents + amount representable.
bool IsValidRequest(std::string_view transactionId, EconomyCurrencyId currency, std::int64_t amount,
                    EconomyTransactionReason reason) noexcept {
    return EconomyWireContract::IsValidTransactionId(transactionId) && EconomyWireContract::IsValidCurrency(currency) &&
           amount > 0 && EconomyWireContract::IsValidReason(reason);
}

constexpr std::string_view InvalidTransaction = "Economy transaction is invalid.";
constexpr std::string_view ManagementRequired = "需要经营管理权限";

// Names both currencies explicitly because the import accepts a state only with exactly two
// balances, one for each currency.
Shared::EconomyStoreSaveDto DefaultState() {
    Shared::EconomyStoreSaveDto state;
    state.Balances = {{EconomyCurrencyId::Primary, 0}, {EconomyCurrencyId::Secondary, 0}};
    return state;
}

}  // namespace

// Supplied and default states go through the same import, so _state starts out checked; if the
// import throws, no runtime comes into being.
EconomyAuthorityRuntime::EconomyAuthorityRuntime(const std::optional<Shared::EconomyStoreSaveDto>& initialState)
    : _state(EconomyStateChecks::Import(initialState ? *initialState : DefaultState())) {}

// The server pointer is stored last. If a registration throws, _server stays as it was, and a
// runtime that was never registered keeps refusing RestoreBeforeActivation.
void EconomyAuthorityRuntime::Register(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    auto& commands = server.Commands();
    commands.RegisterHandler(MakeEconomyCommandHandler(*this, EconomyWireContract::SetProductPriceCommandTypeId));
    commands.RegisterHandler(MakeEconomyCommandHandler(*this, GiftCashCommand));
    commands.RegisterHandler(MakeEconomyCommandHandler(*this, EconomyWireContract::BorrowLoanCommandTypeId));
    commands.RegisterHandler(MakeEconomyCommandHandler(*this, EconomyWireContract::RepayLoanCommandTypeId));
    server.Snapshots().Register(MakeEconomySnapshotProvider(*this));
    _server = &server;
}

void EconomyAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(MakeEconomySaveSource(*this));
}

// The check must come before the choice below, which would otherwise report the Secondary balance
// for an unknown currency.
std::int64_t EconomyAuthorityRuntime::GetBalance(EconomyCurrencyId currency) const {
    if (!EconomyWireContract::IsValidCurrency(currency)) {
        throw Foundation::ArgumentOutOfRangeError("currency", currency, "Unknown economy currency.");
    }
    return currency == EconomyCurrencyId::Primary ? _state.Primary : _state.Secondary;
}

// Writable access for commit actions, without a currency check: a value other than Primary lands
// on Secondary. The currencies that reach it come from plans that passed IsValidRequest or name
// Primary outright.
std::int64_t& EconomyAuthorityRuntime::Balance(EconomyCurrencyId currency) noexcept {
    return currency == EconomyCurrencyId::Primary ? _state.Primary : _state.Secondary;
}

std::optional<Shared::ProductPriceDto> EconomyAuthorityRuntime::TryGetProductPrice(std::string_view productId) const {
    const auto found = _state.Prices.find(productId);
    if (found == _state.Prices.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A linear, case-sensitive search. The list is kept in order of arrival rather than sorted, so
// that the oldest receipt can be dropped from its front.
bool EconomyAuthorityRuntime::HasGiftReceipt(std::string_view giftId) const {
    return std::find(_state.GiftReceipts.begin(), _state.GiftReceipts.end(), giftId) != _state.GiftReceipts.end();
}

// ---- Balance plans ----

AuthorityCommandPlan EconomyAuthorityRuntime::PlanBalance(std::string_view transactionId, const BalanceChange& change,
                                                          EconomyTransactionReason reason,
                                                          std::string_view actorPlayerId) {
    // Both currencies share this revision, so once it is used up no balance plan is accepted for
    // either of them.
    if (_state.StateRevision == ExhaustedRevision) {
        return Refuse(AuthorityCommandRejection::Conflict, "Economy state revision is exhausted.");
    }
    // The event is written now, before the change happens, and states the result the commit will
    // produce. At revision 5, a credit of 20 on a balance of 100 announces 100, 120 and revision
    // 6, and the action writes exactly 120 and 6.
    Shared::EconomyCommitDto commit;
    commit.TransactionId = std::string(transactionId);
    commit.Kind = change.Kind;
    commit.Reason = reason;
    commit.ActorPlayerId = std::string(actorPlayerId);
    commit.Currency = change.Currency;
    commit.Delta = change.Delta;
    commit.PreviousAmount = change.Previous;
    commit.CurrentAmount = change.Current;
    commit.StateRevision = _state.StateRevision + 1;

    // The commit writes absolute values, so it refuses (before any change) once another balance commit has
    // moved the state this plan was made from.
    return AuthorityCommandPlan::Accept(
        [this, currency = change.Currency, previous = change.Previous, amount = change.Current,
         planned = _state.StateRevision, revision = commit.StateRevision] {
            // With two plans made at revision 5 and balance 100, the first writes its result and
            // revision 6, and the second stops here because 6 is not 5. As the revision is shared,
            // a Secondary commit also outdates a waiting Primary plan. The balance test covers a
            // state replaced by one with the same revision but other money.
            if (_state.StateRevision != planned || Balance(currency) != previous) {
                throw AuthorityStalePlanError("Economy balance changed after the plan was made.");
            }
            // Neither assignment can throw, so balance and revision change together.
            Balance(currency) = amount;
            _state.StateRevision = revision;
        },
        {{EconomyWireContract::CommitEventTypeId, EconomyWireContract::SchemaVersion,
          Shared::EconomyJson::Write(commit)}});
}

// Validates the request itself, so callers such as PlanCheckoutNetRevenue and PlanGiftCash can
// pass their values straight on.
AuthorityCommandPlan EconomyAuthorityRuntime::PlanCredit(std::string_view transactionId, EconomyCurrencyId currency,
                                                         std::int64_t amount, EconomyTransactionReason reason,
                                                         std::string_view actorPlayerId) {
    if (!IsValidRequest(transactionId, currency, amount, reason)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, InvalidTransaction);
    }
    const std::int64_t balance = GetBalance(currency);
    // Subtracts instead of adding so that the test can't overflow. With a balance of MaxCents - 5,
    // an amount of 5 passes and ends exactly at MaxCents, while 6 is refused.
    if (balance > MaxCents - amount) {
        return Refuse(AuthorityCommandRejection::Conflict, "Economy balance would overflow.");
    }
    return PlanBalance(transactionId, {EconomyTransactionKind::Credit, currency, amount, balance, balance + amount},
                       reason, actorPlayerId);
}

AuthorityCommandPlan EconomyAuthorityRuntime::PlanSpend(std::string_view transactionId, EconomyCurrencyId currency,
                                                        std::int64_t amount, EconomyTransactionReason reason,
                                                        std::string_view actorPlayerId) {
    if (!IsValidRequest(transactionId, currency, amount, reason)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, InvalidTransaction);
    }
    const std::int64_t balance = GetBalance(currency);
    // Spending the exact balance is allowed and leaves 0. A Primary balance already overdrawn to
    // -150 refuses even an amount of 1.
    if (balance < amount) {
        return Refuse(AuthorityCommandRejection::Conflict, "Economy balance is insufficient.");
    }
    return PlanBalance(transactionId, {EconomyTransactionKind::Debit, currency, -amount, balance, balance - amount},
                       reason, actorPlayerId);
}

// Checks nothing but the lower limit. Callers must first run IsValidRequest, because a negative
// amount could overflow the sum below and an unchecked id or reason would go into the event. A
// balance of 100 and an amount of 250 give -150.
AuthorityCommandPlan EconomyAuthorityRuntime::PlanPrimaryOverdraft(std::string_view transactionId, std::int64_t amount,
                                                                   EconomyTransactionReason reason,
                                                                   std::string_view actorPlayerId) {
    const std::int64_t balance = _state.Primary;
    if (balance < MinCents + amount) {
        return Refuse(AuthorityCommandRejection::Conflict, "Economy balance would underflow.");
    }
    return PlanBalance(transactionId,
                       {EconomyTransactionKind::Debit, EconomyCurrencyId::Primary, -amount, balance, balance - amount},
                       reason, actorPlayerId);
}

// Splits a signed net into the credit or the overdraft path. Zero needs its own branch because
// both paths refuse an amount of 0, yet the transaction id is still checked there.
AuthorityCommandPlan EconomyAuthorityRuntime::PlanCheckoutNetRevenue(std::string_view transactionId,
                                                                     std::int64_t netAmount,
                                                                     std::string_view actorPlayerId) {
    if (netAmount == 0) {  // a sale that nets nothing (change given back in full) moves no money
        return EconomyWireContract::IsValidTransactionId(transactionId)
                   ? AuthorityCommandPlan::AcceptNoChange()
                   : Refuse(AuthorityCommandRejection::InvalidPayload, InvalidTransaction);
    }
    if (netAmount > 0) {
        return PlanCredit(transactionId, EconomyCurrencyId::Primary, netAmount, EconomyTransactionReason::SaleRevenue,
                          actorPlayerId);
    }
    // The lowest 64-bit value has no positive counterpart, so the negation below would overflow.
    if (netAmount == MinCents) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "Checkout loss amount is not representable.");
    }
    // A net of -250 becomes a loss of 250, which the overdraft path records as a debit with a
    // delta of -250.
    const std::int64_t loss = -netAmount;
    // PlanCredit checks its own request but PlanPrimaryOverdraft does not, so the loss is
    // validated here.
    if (!IsValidRequest(transactionId, EconomyCurrencyId::Primary, loss, EconomyTransactionReason::SaleRevenue)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, InvalidTransaction);
    }
    return PlanPrimaryOverdraft(transactionId, loss, EconomyTransactionReason::SaleRevenue, actorPlayerId);
}

AuthorityCommandPlan EconomyAuthorityRuntime::PlanOperatingExpense(std::string_view transactionId, std::int64_t amount,
                                                                   EconomyTransactionReason reason,
                                                                   std::string_view actorPlayerId) {
    if (!IsValidRequest(transactionId, EconomyCurrencyId::Primary, amount, reason)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, InvalidTransaction);
    }
    // IsValidRequest accepts any known reason. This second test keeps other spending off the path
    // that may go below zero; such spending belongs in PlanSpend.
    if (!EconomyWireContract::IsOperatingExpense(reason)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload,
                      "Only mandatory operating costs may overdraw the operating balance.");
    }
    return PlanPrimaryOverdraft(transactionId, amount, reason, actorPlayerId);
}

// The store day is only range-checked and does not enter the event, so the transaction id has to
// tell one day's settlement from another's.
AuthorityCommandPlan EconomyAuthorityRuntime::PlanOperatingSettlement(std::string_view transactionId,
                                                                      std::int64_t operatingCosts,
                                                                      std::int32_t storeDay) {
    if (operatingCosts < 0 || storeDay < 1 || !EconomyWireContract::IsValidTransactionId(transactionId)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "Invalid operating settlement.");
    }
    // Must come before the expense plan, which refuses an amount of 0 as invalid.
    if (operatingCosts == 0) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // The actor is left empty, as the settlement is not attributed to a player. Costs of 9000
    // against a balance of 5600 leave -3400.
    return PlanOperatingExpense(transactionId, operatingCosts, EconomyTransactionReason::OperatingCosts, {});
}

// ---- Commands ----

AuthorityCommandPlan EconomyAuthorityRuntime::PlanSetProductPrice(const AuthorityCommandContext& context,
                                                                  std::string_view payload) {
    std::optional<Shared::SetProductPriceRequestDto> request;
    if (!Shared::EconomyJson::TryRead(payload, request)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "Product price request JSON is invalid.");
    }
    const std::string& actor = context.TrustedSenderPlayerId();
    // The test for an empty request stands first because the others dereference it.
    if (!request || !EconomyWireContract::IsValidTransactionId(request->RequestId) ||
        !EconomyWireContract::IsValidProductId(request->ProductId) ||
        !EconomyWireContract::IsValidUnitPrice(request->UnitPriceCents)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "Product price request is invalid.");
    }
    // Runs before the price lookup, so a denied player gets PermissionDenied whether or not the
    // product exists. With no permission function set, everyone passes.
    if (_canSetProductPrice && !_canSetProductPrice(actor)) {
        return Refuse(AuthorityCommandRejection::PermissionDenied, ManagementRequired);
    }
    const auto found = _state.Prices.find(request->ProductId);
    // This command changes prices but never adds a product; entries come from the imported state
    // or the restore merge.
    if (found == _state.Prices.end()) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "Product price does not exist.");
    }
    const Shared::ProductPriceDto& current = found->second;
    // Guards against two players editing the same price. If both saw revision 3, the first request
    // makes it 4 and the second, still expecting 3, is refused.
    if (current.Revision != request->ExpectedRevision) {
        return Refuse(AuthorityCommandRejection::Conflict, "Product price revision changed.");
    }
    // Revision 0 is a default that no one has confirmed, so sending the same price is accepted
    // there: 350 at revision 0 stays 350 and becomes revision 1. From revision 1 on, an equal
    // price is refused as unchanged.
    if (current.Revision != 0) {
        if (current.UnitPriceCents == request->UnitPriceCents) {
            return Refuse(AuthorityCommandRejection::Conflict, "Product price is unchanged.");
        }
        if (current.Revision == ExhaustedRevision) {
            return Refuse(AuthorityCommandRejection::Conflict, "Product price revision is exhausted.");
        }
    }
    Shared::ProductPriceDto next{request->ProductId, request->UnitPriceCents, current.Revision + 1};
    Shared::ProductPriceCommitDto commit{request->RequestId,  actor,        request->ProductId, current.UnitPriceCents,
                                         next.UnitPriceCents, next.Revision};

    // The action captures copies, since the request and its payload may be gone when it runs.
    // StateRevision is left alone, so a price change does not outdate waiting balance plans.
    return AuthorityCommandPlan::Accept(
        [this, next, planned = current.Revision] {
            // Looks the product up again instead of keeping the earlier iterator, which would
            // dangle if a restore replaced the map in between.
            const auto price = _state.Prices.find(next.ProductId);
            if (price == _state.Prices.end() || price->second.Revision != planned) {
                throw AuthorityStalePlanError("Product price changed after the plan was made.");
            }
            price->second = next;
        },
        {{EconomyWireContract::ProductPriceCommitEventTypeId, EconomyWireContract::SchemaVersion,
          Shared::EconomyJson::Write(commit)}});
}

AuthorityCommandPlan EconomyAuthorityRuntime::PlanGiftCash(const AuthorityCommandContext& context,
                                                           std::string_view payload) {
    auto read = Json::Read(payload);
    // JSON null passes this test and is left to the gift id check below, which answers with a
    // different message.
    if (!read.Ok() || !(read.Root->IsString() || read.Root->IsNull())) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "礼包请求无效");
    }
    const std::string& actor = context.TrustedSenderPlayerId();
    const std::string* giftId = read.Root->AsString();
    if (!giftId || !EconomyStateChecks::IsGiftId(*giftId)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "礼包凭据无效");
    }
    // Without a resolver the amount stays empty and the gift is refused as not bound to this
    // store.
    const std::optional<std::int64_t> amount =
        _resolveGiftCash ? _resolveGiftCash(actor, *giftId) : std::optional<std::int64_t>();
    if (!amount || *amount <= 0) {
        return Refuse(AuthorityCommandRejection::PermissionDenied, "礼包尚未绑定当前店铺");
    }
    // A repeated gift is accepted without paying twice, so a resent command succeeds quietly. The
    // resolver is asked first, so a player it gives nothing is refused even for a credited gift.
    if (HasGiftReceipt(*giftId)) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // The credit can still be refused, for instance when the balance would overflow or the
    // revision is exhausted; that refusal is passed on as it is.
    auto credit =
        PlanCredit("gift:" + *giftId, EconomyCurrencyId::Primary, *amount, EconomyTransactionReason::GiftReward, actor);
    if (!credit.Accepted()) {
        return credit;
    }
    // The receipts roll over: a full list forgets its oldest receipt, so the recent ones are still recognised.
    return AuthorityCommandPlan::Accept(
        [this, commit = credit.Commit(), id = *giftId] {
            // Catches two plans for the same gift made before either was committed: both saw no
            // receipt, but the second finds one here.
            if (HasGiftReceipt(id)) {
                throw AuthorityStalePlanError("Gift cash was credited after the plan was made.");
            }
            // Must precede the receipt changes. It can throw on a stale balance, and a receipt
            // stored before that would mark the gift as paid although no money arrived.
            commit();
            // Makes room before adding: with 256 receipts the first is removed and the new one
            // appended, leaving 256. A forgotten gift id is no longer recognised as paid.
            if (_state.GiftReceipts.size() >= MaximumGiftReceipts) {
                _state.GiftReceipts.erase(_state.GiftReceipts.begin());
            }
            _state.GiftReceipts.push_back(id);
        },
        credit.Events());
}

// No branch accepts. The payload is parsed only to tell malformed JSON, refused as InvalidPayload,
// from a readable request, refused as Conflict; the request's fields are not looked at.
AuthorityCommandPlan EconomyAuthorityRuntime::PlanLoanCommand(std::uint16_t commandTypeId, std::string_view payload) {
    std::optional<Shared::EconomyLoanRequestDto> request;
    if (!Shared::EconomyJson::TryRead(payload, request)) {
        return Refuse(AuthorityCommandRejection::InvalidPayload, "Invalid loan request JSON.");
    }
    return Refuse(AuthorityCommandRejection::Conflict, commandTypeId == EconomyWireContract::BorrowLoanCommandTypeId
                                                           ? "贷款功能已移除"
                                                           : "贷款功能已移除，原有债务已免除");
}

// ---- Snapshot, save and restore ----

Shared::EconomySnapshotDto EconomyAuthorityRuntime::CaptureSnapshot() const {
    // Gift receipts are left out here and appear only in the save, so clients can't learn from a
    // snapshot which gifts were credited.
    Shared::EconomySnapshotDto snapshot;
    snapshot.LoanRevision = _state.LoanRevision;
    snapshot.StateRevision = _state.StateRevision;
    snapshot.Balances = {{EconomyCurrencyId::Primary, _state.Primary},
                         {EconomyCurrencyId::Secondary, _state.Secondary}};
    snapshot.Prices.reserve(_state.Prices.size());
    for (const auto& [id, price] : _state.Prices) {
        snapshot.Prices.push_back(price);
    }
    return snapshot;
}

std::string EconomyAuthorityRuntime::CapturePayload() const { return Shared::EconomyJson::Write(CaptureSnapshot()); }

// Takes the state as a parameter so that IncludeIntroducedProductPrices can export a merged state
// without a runtime. The loan is left unset and therefore saved as null, while its revision is
// kept.
Shared::EconomyStoreSaveDto EconomyAuthorityRuntime::CaptureSave(const EconomyAuthorityState& state) {
    Shared::EconomyStoreSaveDto save;
    save.GiftReceipts = state.GiftReceipts;
    save.LoanRevision = state.LoanRevision;
    save.StateRevision = state.StateRevision;
    save.Balances = {{EconomyCurrencyId::Primary, state.Primary}, {EconomyCurrencyId::Secondary, state.Secondary}};
    save.Prices.reserve(state.Prices.size());
    for (const auto& [id, price] : state.Prices) {
        save.Prices.push_back(price);
    }
    return save;
}

Shared::EconomyStoreSaveDto EconomyAuthorityRuntime::CaptureSave() const { return CaptureSave(_state); }

std::string EconomyAuthorityRuntime::CaptureSavePayload() const { return Shared::EconomyJson::Write(CaptureSave()); }

Shared::EconomyStoreSaveDto EconomyAuthorityRuntime::IncludeIntroducedProductPrices(
    const Shared::EconomyStoreSaveDto& save, const Shared::EconomyStoreSaveDto& baseline) {
    EconomyAuthorityState merged = EconomyStateChecks::Import(save);
    // Baseline prices go straight into the map without passing through the import, so they are
    // checked here. The baseline's balances, receipts and revisions are ignored.
    EconomyStateChecks::CheckPrices(baseline.Prices);
    for (const auto& price : baseline.Prices) {
        merged.Prices.emplace(price.ProductId, price);  // keeps the save's price when it has one
    }
    return CaptureSave(merged);
}

void EconomyAuthorityRuntime::RestoreBeforeActivation(const Shared::EconomyStoreSaveDto& save) {
    // The null test must stand first, since the others dereference the server. A used or active
    // authority may already have handed out revisions and state that a restore would contradict.
    if (_server == nullptr || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Economy restore requires an inactive, unused authority.");
    }
    // The whole right side is computed before the assignment, so an invalid save throws while
    // _state is still untouched. The current state acts as the baseline, which keeps the prices of
    // products the save doesn't know.
    _state = EconomyStateChecks::Import(IncludeIntroducedProductPrices(save, CaptureSave()));
}

}  // namespace Quorvane::Pellowick::Features::Economy::Server
