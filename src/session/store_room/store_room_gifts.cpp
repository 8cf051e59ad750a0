/*
 * Runs account gift redemption and gift records for a local store session, talking to a service on
 * the loopback address. Tick polls the web client, lets Ensure build or rebuild the chain from
 * personal file to progress service to gift service to adapter, then processes rewards and clears
 * the running flag. RedeemCode starts a request that later ticks finish. The record methods
 * forward to the adapter and, until it exists, return something empty or throw. Two free functions
 * stand apart: one turns an endpoint into an origin, the other proves a receipt by reading the
 * save back.
 */
#include "session/store_room/store_room_gifts.hpp"

#include <charconv>
#include <utility>

#include <algorithm>

#include "content/persistence/storage/save_repository.hpp"
#include "core/foundation/errors.hpp"
#include "engine/web/web_client.hpp"
#include "features/personal/gifts/gift_transport.hpp"
#include "features/personal/sync/account_gift_service.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "session/store_day/checkpoint/store_checkpoint_module.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

namespace Sync = Features::Personal::Sync;

std::optional<std::string> LocalGiftServiceOrigin(std::string_view endpoint) {
    constexpr std::string_view host = "127.0.0.1:";
    // The prefix includes the colon, so a longer host name that merely begins with the same digits
    // fails here.
    if (!endpoint.starts_with(host)) {
        return std::nullopt;
    }
    const auto port = endpoint.substr(host.size());
    // Five digits at most keeps the value under 100000, so parsing cannot overflow. Refusing a
    // leading zero leaves one spelling per port: "080" is refused, "80" passes.
    if (port.empty() || port.size() > 5 || port.front() == '0') {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so "80/path" parses as 80 with end
    // at the slash; comparing end with the end of the text rejects it. "65536" parses fully and
    // fails the range check.
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return "http://" + std::string(endpoint);
}

// The arguments are taken by value because the coroutine may suspend at the flush, when references
// into the caller could already be dead.
Foundation::Threading::Task<bool> SaveGiftCheckpointAsync(
    std::shared_ptr<StoreDay::StoreCheckpointModule> checkpoint,
    std::shared_ptr<Persistence::Storage::SaveRepository> repository, std::string slotId, std::string ownerPlayerId,
    bool hasReceipt, std::string giftId) {
    if (!checkpoint || !repository || !hasReceipt || checkpoint->IsSavingDisabled()) {
        co_return false;
    }
    // The flush must finish before the load, or the slot read back could predate the receipt.
    co_await checkpoint->FlushAsync();
    // This pointer shares ownership of the repository but points at its codec, so the codec cannot
    // outlive the object it came from.
    const std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> codec(repository,
                                                                                      &repository->Codec());
    const auto saved =
        StoreDay::StoreCheckpointState::Load(repository.get(), codec, slotId, ownerPlayerId, true);
    // A slot that does not load and an economy without a receipt list both become an empty
    // optional, which gives false.
    const auto& receipts = saved ? saved->Economy.GiftReceipts : std::nullopt;
    co_return receipts && std::find(receipts->begin(), receipts->end(), giftId) != receipts->end();
}

// The transport is built on *_web, so _web has to stay declared before _transport. The services
// are not made here but by Ensure, once the personal file is there.
StoreRoomGifts::StoreRoomGifts(StoreDay::StoreDayRuntimeSession& store, std::string origin, std::string clientId,
                               std::string macKey)
    : _store(store),
      _clientId(std::move(clientId)),
      _macKey(std::move(macKey)),
      _web(std::make_unique<Engine::Web::WebClient>()),
      _transport(std::make_unique<Features::Personal::Gifts::GiftTransport>(*_web, std::move(origin))),
      _redemption(Foundation::Threading::CompletedTask()) {}

// Teardown runs from borrower to lender: the adapter refers to both services, and the gift service
// refers to the progress service.
StoreRoomGifts::~StoreRoomGifts() {
    _adapter.reset();
    if (_gifts) {
        _gifts->Dispose();
    }
    _gifts.reset();
    if (_personal) {
        _personal->Dispose();
    }
}

bool StoreRoomGifts::Ensure() {
    auto* file = _store.PersonalProgress().PersonalStore();
    if (_personal && &_personal->Store() != file) {
        // The personal wiring opened another file: the records of the old one are not this player's any more.
        _adapter.reset();
        _gifts->Dispose();
        _gifts.reset();
        _personal->Dispose();
        _personal.reset();
    }
    // Until the file exists and its import is done, this returns false and the next call tries
    // again.
    if (_personal || file == nullptr || !_store.PersonalProgress().Imported()) {
        return _gifts != nullptr;
    }
    // The file belongs to the personal wiring, which outlives this object; the service only borrows it.
    std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> borrowed(
        std::shared_ptr<Features::Personal::Storage::PersonalProgressStore>{}, file);
    // The pointer has an empty owner and no reference count, so releasing it never deletes the
    // file object.
    _personal = std::make_shared<Sync::PersonalProgressService>(std::move(borrowed), nullptr);
    (void)_personal->PrepareAsync();  // without a cloud this completes at once
    auto* transport = _transport.get();
    // The lambdas read _clientId and _lobby when called, so the service sees the flag as
    // RedeemCode sets it at that moment.
    _gifts = std::make_unique<Sync::AccountGiftService>(
        *_personal, [this] { return _clientId; },
        [transport](const std::string& body) { return transport->SubmitAsync(body); },
        [this] { return _lobby; }, _macKey);
    _adapter = std::make_unique<StoreDay::AccountGiftsOf>(*_gifts, *_personal);
    return true;
}

void StoreRoomGifts::Tick() {
    _web->Poll();
    if (!Ensure()) {
        return;
    }
    _gifts->ProcessLobbyRewards();
    // The flag falls here, so Redeeming() can stay true until the tick after the task completes.
    if (_redeeming && _redemption.IsCompleted()) {
        _redeeming = false;
    }
}

bool StoreRoomGifts::RedeemCode(const std::string& code) {
    if (!Ensure() || _redeeming) {
        return false;
    }
    // The lobby's part: the redemption counts as made in the lobby while its request starts; the reply is filed
    // and verified later, never credited here (a store-cash gift is paid by the store's own command).
    _lobby = true;
    if (!_gifts->CanRedeem()) {
        _lobby = false;
        return false;
    }
    _redemption = _gifts->RedeemAsync(code);  // runs up to the request's send before it returns
    _lobby = false;
    // A redemption already complete on return leaves the flag down, so another code can start
    // without waiting for a tick.
    _redeeming = !_redemption.IsCompleted();
    return true;
}

bool StoreRoomGifts::Available() const { return _adapter && _adapter->Available(); }
bool StoreRoomGifts::CanRedeem() const { return false; }  // codes are redeemed in the lobby only
std::string StoreRoomGifts::Message() const { return _adapter ? _adapter->Message() : std::string(); }

std::vector<StoreRoomGifts::Record> StoreRoomGifts::Records() {
    return _adapter ? _adapter->Records() : std::vector<Record>{};
}

std::vector<StoreRoomGifts::Record> StoreRoomGifts::HistoryRecords() {
    return _adapter ? _adapter->HistoryRecords() : std::vector<Record>{};
}

StoreRoomGifts::Record StoreRoomGifts::BindStore(const std::string& requestId, const std::string& storeKey,
                                                 const std::string& storeTitle) {
    // Reads without an adapter give empty results, but binding, confirming and saving throw, so a
    // caller cannot take a lost write for a success.
    if (!_adapter) {
        throw Foundation::InvalidOperationError("个人进度尚未就绪");
    }
    return _adapter->BindStore(requestId, storeKey, storeTitle);
}

void StoreRoomGifts::ConfirmStore(const std::string& requestId, const std::string& storeKey) {
    if (!_adapter) {
        throw Foundation::InvalidOperationError("礼包绑定需要核对");
    }
    _adapter->ConfirmStore(requestId, storeKey);
}

void StoreRoomGifts::SaveAccountGift(const Record& record) {
    if (!_adapter) {
        throw Foundation::InvalidOperationError("个人进度尚未就绪");
    }
    _adapter->SaveAccountGift(record);
}

// Without an adapter the answer is a conflict, the cautious reading while the personal records are
// unknown.
bool StoreRoomGifts::PersonalConflict() const { return !_adapter || _adapter->PersonalConflict(); }

}  // namespace Quorvane::Pellowick::Session::StoreRoom
