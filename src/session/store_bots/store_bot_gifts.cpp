// The driver's gifts: what every device saw credited as gift cash, and the host's gift player.
//
// With a code the host redeems it once over its gift service (as the lobby would: the attempt is journalled and
// its reply verified before anything counts), claims the verified reward's store cash for this store through the
// gifts wiring and reports each status line the wiring shows while it pays and confirms the cash. A store whose
// account already holds a record of the run's gift redeems nothing again.

#include <algorithm>
#include <exception>
#include <string>

#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/gifts/gift_store_cash.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_room/store_room_gifts.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

using namespace DriverLines;

struct DriverGifts {
    std::int32_t Credits = 0;
    std::int64_t CreditedCents = 0;
    bool Redeemed = false;  // the code was sent, or the account already held a gift
    std::string ClaimedRequest;
    std::string LastStatus;
    bool Unavailable = false;
    Foundation::Subscription Commits;
};

void StoreBotDriver::PlayGifts() {
    if (!_gifts) {
        _gifts = std::make_shared<DriverGifts>();
        if (const auto& replica = _device.Economy()->Replica()) {
            auto* gifts = _gifts.get();
            const auto id = _options.PlayerId;
            _gifts->Commits = replica->CommitApplied().Subscribe(
                [gifts, id](const Features::Economy::Shared::EconomyCommitDto& commit) {
                    if (commit.Reason != Features::Economy::Shared::EconomyTransactionReason::GiftReward) {
                        return;
                    }
                    ++gifts->Credits;
                    gifts->CreditedCents += commit.Delta;
                    Say(id + " gifts: credited " + Money(commit.Delta));
                });
        }
    }
    auto& state = *_gifts;
    if (_options.GiftCode.empty() || !_composition->IsHost() || state.Unavailable) {
        return;
    }
    auto* service = _device.Services().Gifts();
    if (service == nullptr) {
        state.Unavailable = true;
        Say(_options.PlayerId + " gifts: no gift service");
        return;
    }
    auto& wiring = _device.Store()->Gifts();
    if (wiring.Status() != state.LastStatus) {
        state.LastStatus = wiring.Status();
        if (!state.LastStatus.empty()) {
            Say(_options.PlayerId + " gifts: " + state.LastStatus);
        }
    }
    if (!service->Available() || service->Redeeming()) {
        return;
    }
    std::vector<StoreDay::IAccountGifts::Record> records;
    try {
        records = service->Records();
    } catch (const std::exception& error) {
        state.Unavailable = true;
        Say(_options.PlayerId + " gifts: the records cannot be read: " + error.what());
        return;
    }
    if (!state.Redeemed) {
        state.Redeemed = true;
        if (!records.empty()) {
            Say(_options.PlayerId + " gifts: the account holds " + std::to_string(records.size()) + " gift(s)");
            return;
        }
        if (!service->RedeemCode(_options.GiftCode)) {
            state.Redeemed = false;  // the personal session is not idle yet
            return;
        }
        Say(_options.PlayerId + " gifts: code sent");
        return;
    }
    if (!state.ClaimedRequest.empty() || !wiring.CanClaim()) {
        return;
    }
    for (const auto& record : records) {
        const auto cash = StoreDay::GiftStoreCash::Cash(record);
        if (cash > 0 && !record.BoundStoreKey && !record.StoreClaimed && !record.Conflict && !record.Rejected) {
            state.ClaimedRequest = record.RequestId();
            Say(_options.PlayerId + " gifts: claiming " + Money(cash) + " for this store");
            wiring.ClaimStoreGift(state.ClaimedRequest);
            return;
        }
    }
}

std::string StoreBotDriver::GiftsLine() const {
    if (!_options.Gifts) {
        return {};
    }
    std::string receipts = "-";
    std::string claimed = "-";
    std::string status = "-";
    if (_composition != nullptr && _composition->IsHost()) {
        if (const auto* economy = _device.Economy()->Authority()) {
            receipts = std::to_string(economy->GiftReceiptCount());
        }
        if (auto* service = _device.Services().Gifts(); service != nullptr && service->Available()) {
            try {
                const auto records = service->Records();
                claimed = std::to_string(std::count_if(records.begin(), records.end(),
                                                       [](const auto& record) { return record.StoreClaimed; }));
            } catch (const std::exception&) {
                claimed = "unreadable";
            }
        }
        if (const auto& text = _device.Store()->Gifts().Status(); !text.empty()) {
            status = text;
        }
    }
    return "[Session] " + _options.PlayerId + " gifts: credited=" + std::to_string(_gifts ? _gifts->Credits : 0) +
           "/" + std::to_string(_gifts ? _gifts->CreditedCents : 0) + " receipts=" + receipts + " claimed=" + claimed +
           " status=" + status;
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
