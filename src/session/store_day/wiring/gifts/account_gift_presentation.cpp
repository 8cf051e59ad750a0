/*
 * Turns gift records into what the settings panel shows. Present asks Build for a tab; Build reads
 * the history from the service, sorts it and has Item make each row. The helpers derive cash,
 * progress and the reward text from a record, treating a missing journal or reward as nothing. No
 * state is kept between calls, so a row depends only on the record and the store passed in.
 */
#include "session/store_day/wiring/gifts/account_gift_presentation.hpp"

#include <algorithm>
#include <exception>

#include "features/personal/gifts/gift_protocol.hpp"
#include "presentation/settings/settings_panel_view.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Record = IAccountGifts::Record;

// Item compares a record's message with this text exactly; when no reward is known, another
// message is shown as an unconfirmed result.
constexpr std::string_view UnsupportedText = "当前版本暂不支持此礼包";

std::int64_t Cash(const Record& record) {
    const auto& reward = record.Journal ? record.Journal->Reward : std::nullopt;
    return reward ? reward->StoreCashCents : 0;
}

// A claimed personal part finishes a record only when it holds no store cash; otherwise the cash
// still has to be claimed.
bool Finished(const Record& record) {
    return record.StoreClaimed || record.Rejected || (record.PersonalClaimed && Cash(record) <= 0);
}

// A record without a journal counts as time 0 and so sorts behind dated ones of its group.
std::int64_t RequestedUtc(const Record& record) { return record.Journal ? record.Journal->RequestedUtc : 0; }

// Names coupons and outfits but not cash: 2 coupons and 1 outfit give "广告券 ×2 · 服装 ×1", and
// neither gives an empty text.
std::string Summary(const Features::Personal::Shared::GiftReward& reward) {
    std::string summary;
    if (reward.Coupons >= 1) {
        summary = "广告券 ×" + std::to_string(reward.Coupons);
    }
    if (!reward.Outfits.empty()) {
        summary += (summary.empty() ? "" : " · ") + std::string("服装 ×") + std::to_string(reward.Outfits.size());
    }
    return summary;
}

bool HasMessage(const Record& record) { return record.Message && !record.Message->empty(); }

}  // namespace

std::string AccountGiftPresentation::Yuan(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating as unsigned keeps the smallest 64-bit value representable, where a signed negation
    // would overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    // Halves round away from zero: 1,234,550 + 50 = 1,234,600, divided by 100 gives 12346.
    const std::string digits = std::to_string((magnitude + 50) / 100);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in "12346" that is before
        // index 2, giving "12,346".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    // An amount that rounds to zero, such as -30 cents, loses its minus sign.
    return negative && grouped != "0" ? "-" + grouped : grouped;
}

Settings::GiftListItem AccountGiftPresentation::Item(const Record& record, bool inLobby, std::string_view storeKey,
                                                    std::string_view storeTitle, bool canClaim) {
    const auto& reward = record.Journal ? record.Journal->Reward : std::nullopt;
    const std::int64_t cash = Cash(record);
    const bool hasCash = cash > 0;
    // An unbound record is not bound elsewhere, so it can still be claimed here.
    const bool boundElsewhere = record.BoundStoreKey && *record.BoundStoreKey != storeKey;
    const std::string summary = reward ? Summary(*reward) : std::string();

    Settings::GiftListItem item;
    item.Id = record.RequestId();
    item.CanClaim = canClaim && !inLobby && !record.Conflict && !record.Rejected && hasCash && !record.StoreClaimed &&
                    !boundElsewhere;
    item.Label = hasCash ? "金币 ¥" + Yuan(cash) : reward ? summary : std::string("兑换未完成");
    if (record.Conflict) {
        item.Category = 2;
    } else if (reward && !record.Rejected && !HasMessage(record)) {
        // Group 0 still has something to collect and group 1 has nothing left; a conflict, a
        // rejection, a message or a missing reward puts the record in group 2.
        item.Category = !record.PersonalClaimed || (hasCash && !record.StoreClaimed) ? 0 : 1;
    } else {
        item.Category = 2;
    }

    const std::string boundTitle = record.BoundStoreTitle.value_or(std::string());
    // The first matching reason wins. Rejection is tested before the missing reward, so a refused
    // code shows its refusal and not an unconfirmed result.
    if (record.Conflict) {
        item.Detail = "领取记录存在冲突";
    } else if (record.Rejected) {
        const auto& reply = record.Journal ? record.Journal->Response : std::nullopt;
        item.Detail = Features::Personal::Gifts::GiftProtocol::Classify(reply.value_or(std::string()))
                          .Message.value_or(std::string());
    } else if (!reward) {
        item.Detail = record.Message == UnsupportedText ? std::string(UnsupportedText) : std::string("兑换结果暂未确认");
    } else if (!hasCash) {
        item.Detail = record.PersonalClaimed ? "已到账" : "返回大厅后到账";
    } else if (record.StoreClaimed) {
        item.Detail = "已领到「" + boundTitle + "」";
    } else if (item.CanClaim) {
        item.Detail = "领取后存入当前店铺";
    } else if (boundElsewhere) {
        item.Detail = "请回「" + boundTitle + "」领取";
    } else {
        item.Detail = "进入自己的店铺后领取";
    }
    // Runs after every branch above, so the personal part gets its own first line whatever the
    // state of the cash.
    if (hasCash && !summary.empty()) {
        item.Detail = summary + (record.PersonalClaimed ? " 已到账" : " 待到账") + "\n" + item.Detail;
    }
    item.Confirmation = "领取 ¥" + Yuan(cash) + " 到「" + std::string(storeTitle) + "」？";
    return item;
}

GiftTab AccountGiftPresentation::Build(IAccountGifts* service, bool inLobby, std::string_view storeKey,
                                       std::string_view storeTitle, bool canClaim,
                                       const std::optional<std::string>& message) {
    GiftTab tab;
    if (service == nullptr || !service->Available()) {
        return tab;
    }
    tab.Available = true;
    std::vector<Record> records;
    // On a read failure Items stays absent and Busy stays true, so the panel keeps its rows while
    // the status tells of the failure.
    try {
        records = service->HistoryRecords();
    } catch (const std::exception&) {
        tab.Status = UnreadableText;
        return tab;
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (Finished(a) != Finished(b)) {
            return !Finished(a);
        }
        return RequestedUtc(a) > RequestedUtc(b);
    });
    tab.Busy = inLobby ? !service->CanRedeem() : true;
    // A given message replaces the service's own even when it is empty.
    tab.Status = message ? *message : service->Message();
    // Created before the loop so that an empty history yields an empty list, which replaces the
    // rows shown, and not an absent one.
    tab.Items.emplace();
    for (const auto& record : records) {
        tab.Items->push_back(Item(record, inLobby, storeKey, storeTitle, canClaim));
    }
    return tab;
}

void AccountGiftPresentation::Present(Settings::SettingsPanelView* panel, IAccountGifts* service, bool inLobby,
                                      std::string_view storeKey, std::string_view storeTitle, bool canClaim,
                                      const std::optional<std::string>& message) {
    if (panel == nullptr) {
        return;
    }
    auto tab = Build(service, inLobby, storeKey, storeTitle, canClaim, message);
    panel->PresentGift(tab.Available, tab.Busy, tab.Status);
    if (tab.Items) {
        panel->PresentGiftList(std::move(*tab.Items), inLobby);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
