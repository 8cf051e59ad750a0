#pragma once

// What the running store uses of the account's gift records: the account gift service of the lobby (redeemed
// codes, binding store cash to a store, confirming it) and its ledger in the personal file. AccountGiftsOf adapts
// the service and the personal progress service it belongs to; tests give their own.

#include <memory>
#include <string>
#include <vector>

#include "features/personal/storage/gift_ledger.hpp"
#include "features/personal/sync/account_gift_service.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class IAccountGifts {
public:
    using Record = Features::Personal::Storage::AccountGiftRecord;

    virtual ~IAccountGifts() = default;
    virtual bool Available() const = 0;
    virtual bool CanRedeem() const = 0;
    virtual std::string Message() const = 0;
    // The live records, and the records the gift tab lists.
    virtual std::vector<Record> Records() = 0;
    virtual std::vector<Record> HistoryRecords() = 0;
    // InvalidOperationError with the player's text when the record cannot be bound here.
    virtual Record BindStore(const std::string& requestId, const std::string& storeKey,
                             const std::string& storeTitle) = 0;
    virtual void ConfirmStore(const std::string& requestId, const std::string& storeKey) = 0;
    virtual void SaveAccountGift(const Record& record) = 0;
    // The personal progress service holds an unresolved save conflict.
    virtual bool PersonalConflict() const = 0;
};

class AccountGiftsOf final : public IAccountGifts {
public:
    // Both must outlive this adapter.
    AccountGiftsOf(Features::Personal::Sync::AccountGiftService& gifts,
                   Features::Personal::Sync::PersonalProgressService& personal)
        : _gifts(gifts), _personal(personal) {}

    bool Available() const override { return _gifts.Available(); }
    bool CanRedeem() const override { return _gifts.CanRedeem(); }
    std::string Message() const override { return _gifts.Message(); }
    std::vector<Record> Records() override { return _gifts.Records(); }
    std::vector<Record> HistoryRecords() override { return _gifts.HistoryRecords(); }
    Record BindStore(const std::string& requestId, const std::string& storeKey,
                     const std::string& storeTitle) override {
        return _gifts.BindStore(requestId, storeKey, storeTitle);
    }
    void ConfirmStore(const std::string& requestId, const std::string& storeKey) override {
        _gifts.ConfirmStore(requestId, storeKey);
    }
    void SaveAccountGift(const Record& record) override { _personal.Store().SaveAccountGift(record); }
    bool PersonalConflict() const override { return _personal.Conflict().has_value(); }

private:
    Features::Personal::Sync::AccountGiftService& _gifts;
    Features::Personal::Sync::PersonalProgressService& _personal;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
