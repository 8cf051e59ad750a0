/*
 * Checks, copies and defaults the automatic purchasing settings and ties each record's members to
 * their JSON names. The WireMapping tables drive reading and writing, so Copy, which goes through
 * JSON text, depends on them to carry a state over whole. Validate stops at the first broken rule
 * and changes nothing in the state it is given. The Find methods return pointers into the product
 * lists, which stay owned by the state searched.
 */
#include "features/orders/shared/auto_purchase_records.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {
namespace {

constexpr auto NotNull = Mapping::FieldRule::NotNull;

// One error serves every broken rule, so a caller learns that the state was refused but not which
// rule it broke.
[[noreturn]] void Invalid() { throw Foundation::ArgumentError("Invalid automatic purchasing state", "state"); }

}  // namespace

// Compares ids exactly, in list order. The pointer goes stale once Products reallocates or the
// entry is erased, so don't hold it across an insertion.
const AutoPurchaseProduct* AutoPurchaseState::Find(std::string_view productId) const {
    for (const auto& product : Products) {
        if (product.ProductId == productId) {
            return &product;
        }
    }
    return nullptr;
}

AutoPurchaseProduct* AutoPurchaseState::Find(std::string_view productId) {
    // std::as_const selects the const overload; without it this method would call itself
    // endlessly. The cast only takes off the const added here, as this overload runs on a
    // non-const state.
    return const_cast<AutoPurchaseProduct*>(std::as_const(*this).Find(productId));
}

// These figures do not pass through Validate, so ids may repeat here; the first entry then wins.
const AutoPurchaseStock* AutoPurchaseWorldState::Find(std::string_view productId) const {
    for (const auto& product : Products) {
        if (product.ProductId == productId) {
            return &product;
        }
    }
    return nullptr;
}

std::string_view AutoPurchaseWire::StatusText(AutoPurchaseStatus status) {
    switch (status) {
    case AutoPurchaseStatus::Locked:
        return "未解锁";
    case AutoPurchaseStatus::Disabled:
        return "已关闭";
    case AutoPurchaseStatus::WaitingPhase:
        return "等待准备或营业";
    case AutoPurchaseStatus::WaitingStorage:
        return "等待入库";
    case AutoPurchaseStatus::WaitingFunds:
        return "资金不足";
    case AutoPurchaseStatus::Purchasing:
        return "采购中";
    // Stocked shares the default branch, so a number outside the enum still gets a text instead of
    // running off the end of the function.
    case AutoPurchaseStatus::Stocked:
    default:
        return "库存充足";
    }
}

void AutoPurchaseWire::Validate(const AutoPurchaseState* state) {
    // The null test must stay first, because the tests after it read through the pointer. Serial
    // is known to be non-negative from here on, which gives the LastPurchase range below a valid
    // upper end.
    if (state == nullptr || state->Products.size() > MaximumProducts || state->ReserveCents < 0 ||
        state->ReserveCents > MaximumReserveCents || (!state->Unlocked && state->Enabled) || state->Day < 0 ||
        state->Boxes < 0 || state->CostCents < 0 || state->Serial < 0) {
        Invalid();
    }
    // Compared as a number because the enum can hold values that have no enumerator. Purchasing is
    // the upper bound, so a status added after it is refused until this bound moves.
    const auto status = static_cast<std::int32_t>(state->Status);
    if (status < 0 || status > static_cast<std::int32_t>(AutoPurchaseStatus::Purchasing)) {
        Invalid();
    }
    std::set<std::string, std::less<>> ids;
    for (const auto& product : state->Products) {
        // The insert comes last and fails on an id already seen. With Serial 3, a LastPurchase of
        // 0 to 3 passes and 4 is refused.
        if (Foundation::Text::IsNullOrWhiteSpace(product.ProductId) ||
            Foundation::Text::Utf16Length(product.ProductId) > MaximumProductIdLength || product.Lower < 1 ||
            product.Target < product.Lower || product.Target > MaximumUnits || product.LastPurchase < 0 ||
            product.LastPurchase > state->Serial || !ids.insert(product.ProductId).second) {
            Invalid();
        }
    }
}

AutoPurchaseState AutoPurchaseWire::Copy(const AutoPurchaseState& state) {
    AutoPurchaseState copy;
    // A failed read throws, so a partly filled copy is never returned. The copy is not validated
    // here.
    if (!Mapping::RecordJson::TryReadObject(Mapping::RecordJson::Write(state), copy)) {
        throw Foundation::InvalidOperationError("An automatic purchasing state could not be copied.");
    }
    return copy;
}

// Capacity has to be at least 1 for the result to pass Validate, which refuses a Lower of 0.
AutoPurchaseProduct AutoPurchaseWire::DefaultSettings(const AutoPurchaseStock& stock) {
    AutoPurchaseProduct product;
    product.ProductId = stock.ProductId;
    product.Lower = std::min(MaximumUnits, stock.Capacity);
    // Added in 64 bits so the sum cannot overflow before it is capped. Capacity 40 with 12 a box
    // gives Lower 40 and Target 52; capacity 99995 gives 100007, cut to 99999.
    const std::int64_t target = static_cast<std::int64_t>(stock.Capacity) + stock.UnitsPerBox;
    product.Target = static_cast<std::int32_t>(std::min<std::int64_t>(MaximumUnits, target));
    return product;
}

const Mapping::RecordMap<AutoPurchaseProduct>& WireMapping(Mapping::Tag<AutoPurchaseProduct>) {
    using T = AutoPurchaseProduct;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ProductId>("ProductId", NotNull)
                                .Add<&T::Enabled>("Enabled")
                                .Add<&T::Refilling>("Refilling")
                                .Add<&T::Lower>("Lower")
                                .Add<&T::Target>("Target")
                                .Add<&T::LastPurchase>("LastPurchase");
    return map;
}

const Mapping::RecordMap<AutoPurchaseState>& WireMapping(Mapping::Tag<AutoPurchaseState>) {
    using T = AutoPurchaseState;
    // Lists every data member of the state. A member added to the struct needs an entry here as
    // well, or it is lost in saves, messages and Copy.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::SettingsRevision>("SettingsRevision")
                                .Add<&T::Unlocked>("Unlocked")
                                .Add<&T::Enabled>("Enabled")
                                .Add<&T::ReserveCents>("ReserveCents")
                                .Add<&T::Serial>("Serial")
                                .Add<&T::Boxes>("Boxes")
                                .Add<&T::CostCents>("CostCents")
                                .Add<&T::Day>("Day")
                                .Add<&T::Status>("Status")
                                .Add<&T::Products>("Products", NotNull);
    return map;
}

const Mapping::RecordMap<AutoPurchaseSave>& WireMapping(Mapping::Tag<AutoPurchaseSave>) {
    using T = AutoPurchaseSave;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Settings>("Settings", NotNull);
    return map;
}

const Mapping::RecordMap<AutoPurchaseRequest>& WireMapping(Mapping::Tag<AutoPurchaseRequest>) {
    using T = AutoPurchaseRequest;
    // One flat record serves all three actions, so the NotNull rule on ProductId holds for
    // ConfigureStore too.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Action>("Action")
                                .Add<&T::SettingsRevision>("SettingsRevision")
                                .Add<&T::Enabled>("Enabled")
                                .Add<&T::ReserveCents>("ReserveCents")
                                .Add<&T::ProductId>("ProductId", NotNull)
                                .Add<&T::Lower>("Lower")
                                .Add<&T::Target>("Target");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
