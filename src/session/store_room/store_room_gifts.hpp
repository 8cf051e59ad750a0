#pragma once

// The account's gift records of a store device over the local gift-code service (pellowick-gift-service on
// 127.0.0.1). The local session has no lobby, so this device redeems a code itself (RedeemCode: journalled, sent,
// its reply filed and verified under the key shared with the service) and hands the store's gifts wiring the
// records; the wiring binds store cash to this store, pays it through the economy's gift-cash command and confirms
// it once a saved checkpoint holds the receipt. Made once the personal progress wiring has its file: the account
// gift service lives on that file. The shared key is a setting and is never logged. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/threading/task.hpp"
#include "session/store_day/wiring/gifts/account_gifts.hpp"

namespace Quorvane::Pellowick::Engine::Web {
class WebClient;
}
namespace Quorvane::Pellowick::Features::Personal::Gifts {
class GiftTransport;
}
namespace Quorvane::Pellowick::Session::StoreDay {
class StoreDayRuntimeSession;
class StoreCheckpointModule;
}  // namespace Quorvane::Pellowick::Session::StoreDay
namespace Quorvane::Pellowick::Persistence::Storage {
class SaveRepository;
}

namespace Quorvane::Pellowick::Session::StoreRoom {

// The origin ("http://127.0.0.1:PORT") of a gift service endpoint "127.0.0.1:PORT" (PORT 1 to 65535, digits only);
// none for any other host, so a switch can never send a player's gift requests off this machine.
std::optional<std::string> LocalGiftServiceOrigin(std::string_view endpoint);

// Host: the gifts' checkpoint save. False when saving is disabled or the economy holds no receipt for the gift;
// otherwise a store checkpoint is flushed, the slot read back, and the answer is whether its economy section
// lists the receipt.
Foundation::Threading::Task<bool> SaveGiftCheckpointAsync(
    std::shared_ptr<StoreDay::StoreCheckpointModule> checkpoint,
    std::shared_ptr<Persistence::Storage::SaveRepository> repository, std::string slotId, std::string ownerPlayerId,
    bool hasReceipt, std::string giftId);

class StoreRoomGifts final : public StoreDay::IAccountGifts {
public:
    // `origin` from LocalGiftServiceOrigin; `clientId` as the service was started with; `macKey` the shared key.
    StoreRoomGifts(StoreDay::StoreDayRuntimeSession& store, std::string origin, std::string clientId,
                   std::string macKey);
    ~StoreRoomGifts() override;
    StoreRoomGifts(const StoreRoomGifts&) = delete;
    StoreRoomGifts& operator=(const StoreRoomGifts&) = delete;

    // Advances the web requests and files replies; makes the account gift service once the personal file exists.
    void Tick();
    // Redeems `code` as the lobby would; false when no redemption can start now (no service yet, one running).
    bool RedeemCode(const std::string& code);
    // A redemption is running.
    bool Redeeming() const noexcept { return _redeeming; }

    bool Available() const override;
    bool CanRedeem() const override;
    std::string Message() const override;
    std::vector<Record> Records() override;
    std::vector<Record> HistoryRecords() override;
    Record BindStore(const std::string& requestId, const std::string& storeKey, const std::string& storeTitle) override;
    void ConfirmStore(const std::string& requestId, const std::string& storeKey) override;
    void SaveAccountGift(const Record& record) override;
    bool PersonalConflict() const override;

private:
    bool Ensure();

    StoreDay::StoreDayRuntimeSession& _store;
    std::string _clientId;
    std::string _macKey;
    std::unique_ptr<Engine::Web::WebClient> _web;
    std::unique_ptr<Features::Personal::Gifts::GiftTransport> _transport;
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> _personal;
    std::unique_ptr<Features::Personal::Sync::AccountGiftService> _gifts;
    std::unique_ptr<StoreDay::AccountGiftsOf> _adapter;
    Foundation::Threading::Task<void> _redemption;
    bool _redeeming = false;
    bool _lobby = false;  // true only while a redemption starts: the local session's stand-in for the lobby
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
