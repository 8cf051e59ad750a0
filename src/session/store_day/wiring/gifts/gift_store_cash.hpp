#pragma once

// The choices of paying a gift's store cash into this store, over the account's gift records: what the economy's
// gift-cash command may pay (only a record bound to this store and not yet claimed, never one in conflict or
// rejected), which record is paid next, and which claimed record has lost its receipt. The economy keeps the
// receipts of the latest 256 gifts only (a full list forgets its oldest), so once the list is full a missing
// receipt proves nothing and no record is marked as a conflict for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "session/store_day/wiring/gifts/account_gifts.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::GiftStoreCash {

using Record = IAccountGifts::Record;
using HasReceipt = std::function<bool(std::string_view giftId)>;

// The record's reward id, empty without a reward.
std::string_view RewardId(const Record& record);
std::int64_t Cash(const Record& record);

// The store cash of the record whose reward has that id, when it may still be paid into the store of `storeKey`.
std::optional<std::int64_t> Resolve(const std::vector<Record>& records, std::string_view giftId,
                                    std::string_view storeKey);
// The first record claimed in this store, not in conflict, whose receipt the economy does not hold; none while
// the receipt list may have forgotten receipts (`receiptsFull`).
const Record* UnbackedClaim(const std::vector<Record>& records, std::string_view storeKey,
                            const HasReceipt& hasReceipt, bool receiptsFull);
// The first record still to pay into this store.
const Record* NextToPay(const std::vector<Record>& records, std::string_view storeKey);
// The first record still to pay that earlier versions bound under the key they shared between all of an account's
// stores (PersonalProgressWire::EarlierSharedStoreKey), when this store's own key is another: the store that meets
// it first takes it under its own key, so it is paid once, there.
const Record* BoundUnderEarlierSharedKey(const std::vector<Record>& records, std::string_view storeKey);

}  // namespace Quorvane::Pellowick::Session::StoreDay::GiftStoreCash
