#pragma once

// The gift tab of the settings panel, in the lobby and in a store: one row per listed gift record, unfinished
// ones first and the newest first within each group, with its label, detail, claim question, group and whether
// store cash can be claimed here. In a store codes cannot be redeemed (the tab is always busy); a guest, a
// record in conflict, rejected, already claimed or bound to another store never gets a claim button.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/settings/gift_list.hpp"
#include "session/store_day/wiring/gifts/account_gifts.hpp"

namespace Quorvane::Pellowick::Settings {
class SettingsPanelView;
}

namespace Quorvane::Pellowick::Session::StoreDay {

struct GiftTab {
    bool Available = false;
    bool Busy = true;
    std::string Status;
    // Absent: the list is left as it is.
    std::optional<std::vector<Settings::GiftListItem>> Items;
};

struct AccountGiftPresentation {
    AccountGiftPresentation() = delete;

    static constexpr std::string_view UnreadableText = "礼包记录暂时无法读取";

    // Cents as whole yuan with group separators ("12,346" for 1,234,550 cents).
    static std::string Yuan(std::int64_t cents);
    static Settings::GiftListItem Item(const IAccountGifts::Record& record, bool inLobby, std::string_view storeKey,
                                       std::string_view storeTitle, bool canClaim);
    static GiftTab Build(IAccountGifts* service, bool inLobby, std::string_view storeKey, std::string_view storeTitle,
                         bool canClaim, const std::optional<std::string>& message);
    // Builds the tab and shows it on the panel; nothing without a panel.
    static void Present(Settings::SettingsPanelView* panel, IAccountGifts* service, bool inLobby,
                        std::string_view storeKey, std::string_view storeTitle, bool canClaim,
                        const std::optional<std::string>& message);
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
