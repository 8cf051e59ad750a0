#pragma once

// AccountGiftService runs one gift-code redemption at a time from the lobby: it journals the attempt in the
// personal file before the request leaves, files the reply before interpreting it, verifies it (nonce first,
// then our MAC), grants coupons and outfits in the lobby and binds store cash to a store the player picks.
// An attempt left without a reply is sent again, with the same journal, once ResendDelaySeconds have passed:
// by a timer while the application runs, or when the same code is entered again later.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/personal/sync/personal_progress_service.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {

class AccountGiftService {
public:
    using ClientId = std::function<std::string()>;
    using Submit = std::function<Foundation::Threading::Task<std::string>(const std::string& body)>;
    using InLobby = std::function<bool()>;
    using Clock = std::function<std::int64_t()>;  // Unix seconds
    static constexpr std::int64_t ResendDelaySeconds = 60;

    // `clientId` or `submit` empty: gift codes are unavailable. `macKey`: the key shared with the gift-code
    // service (a setting, never logged). `clock` empty: the current UTC time. `personal` must outlive this
    // service; its disposal disposes the latest gift service made for it.
    AccountGiftService(PersonalProgressService& personal, ClientId clientId, Submit submit, InLobby inLobby,
                       std::string macKey, Clock clock = {});
    ~AccountGiftService();
    AccountGiftService(const AccountGiftService&) = delete;
    AccountGiftService& operator=(const AccountGiftService&) = delete;

    bool Available() const noexcept { return !_disposed && _clientId && _submit; }
    bool CanRedeem() const;
    bool Busy() const noexcept { return _busy; }
    const std::string& Message() const noexcept { return _message; }
    std::vector<Storage::AccountGiftRecord> Records();
    std::vector<Storage::AccountGiftRecord> HistoryRecords();

    Foundation::Threading::Task<void> RedeemAsync(std::string entered);
    // Polled by the lobby every frame: files replies, resends unanswered attempts, applies rewards.
    void ProcessLobbyRewards();
    Storage::AccountGiftRecord BindStore(const std::string& requestId, const std::string& storeKey,
                                         const std::string& storeTitle);
    void ConfirmStore(const std::string& requestId, const std::string& storeKey);
    void Dispose();

private:
    struct Outgoing {
        Storage::GiftJournal Journal;
        std::string Body;
        std::int64_t SentUtc = 0;
        bool InFlight = false;
    };

    Storage::PersonalProgressStore& Store() { return _personal.Store(); }
    bool PersonalIdle() const;
    Foundation::Threading::Task<void> SendAsync(std::string requestId);
    void ResendDue();
    void File(const Storage::GiftJournal& reply);
    void Parse(Storage::AccountGiftRecord record);
    void ApplyRewards();

    PersonalProgressService& _personal;
    ClientId _clientId;
    Submit _submit;
    InLobby _inLobby;
    std::string _macKey;
    Clock _clock;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::string, Storage::GiftJournal> _responses;  // replies not yet filed, by request id
    std::map<std::string, Outgoing> _outgoing;               // sent and not yet answered, by request id
    std::set<std::string> _parsed;
    std::int64_t _retryAt = 0;
    std::optional<std::string> _active;
    bool _busy = false;
    bool _disposed = false;
    std::string _message;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
