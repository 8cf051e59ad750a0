/*
 * Picks records for paying store cash by walking the given list from the front and returning the
 * first match. Payable is the one rule behind paying, choosing the next record and finding those
 * under the shared key, so these cannot disagree. Returned pointers and views refer to the
 * caller's records and end with them.
 */
#include "session/store_day/wiring/gifts/gift_store_cash.hpp"

#include <string>

#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::GiftStoreCash {
namespace {

// An empty store key matches nothing, even a record bound under an empty key.
bool BoundHere(const Record& record, std::string_view storeKey) {
    return record.BoundStoreKey && !storeKey.empty() && *record.BoundStoreKey == storeKey;
}

bool Payable(const Record& record, std::string_view storeKey) {
    return !record.Conflict && !record.Rejected && !record.StoreClaimed && BoundHere(record, storeKey) &&
           Cash(record) > 0;
}

}  // namespace

std::string_view RewardId(const Record& record) {
    return record.Journal && record.Journal->Reward ? std::string_view(record.Journal->Reward->Id)
                                                    : std::string_view();
}

std::int64_t Cash(const Record& record) {
    return record.Journal && record.Journal->Reward ? record.Journal->Reward->StoreCashCents : 0;
}

// The first record with the id decides: if it is not payable the answer is none, even if a later
// record has the same id.
std::optional<std::int64_t> Resolve(const std::vector<Record>& records, std::string_view giftId,
                                    std::string_view storeKey) {
    if (giftId.empty()) {
        return std::nullopt;
    }
    for (const auto& record : records) {
        if (RewardId(record) == giftId) {
            return Payable(record, storeKey) ? std::optional(Cash(record)) : std::nullopt;
        }
    }
    return std::nullopt;
}

const Record* UnbackedClaim(const std::vector<Record>& records, std::string_view storeKey,
                            const HasReceipt& hasReceipt, bool receiptsFull) {
    // Without a lookup nothing can be shown to be missing; calling an empty std::function would
    // throw.
    if (receiptsFull || !hasReceipt) {
        return nullptr;
    }
    for (const auto& record : records) {
        // A record without a reward id is passed over, since there is no id to look up.
        if (record.StoreClaimed && !record.Conflict && BoundHere(record, storeKey) && !RewardId(record).empty() &&
            !hasReceipt(RewardId(record))) {
            return &record;
        }
    }
    return nullptr;
}

const Record* NextToPay(const std::vector<Record>& records, std::string_view storeKey) {
    for (const auto& record : records) {
        if (Payable(record, storeKey)) {
            return &record;
        }
    }
    return nullptr;
}

const Record* BoundUnderEarlierSharedKey(const std::vector<Record>& records, std::string_view storeKey) {
    const std::string earlier = Features::Personal::Shared::PersonalProgressWire::EarlierSharedStoreKey();
    // If this store itself uses the shared key, its records are already bound here and NextToPay
    // finds them.
    if (storeKey.empty() || storeKey == earlier) {
        return nullptr;
    }
    for (const auto& record : records) {
        if (Payable(record, earlier)) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay::GiftStoreCash
