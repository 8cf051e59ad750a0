#pragma once

// The checks that guard every economy state the host takes over (an initial
// state, a restored save) and the validated form it becomes. Each check
// raises Foundation::ArgumentError with its message on the first defect.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/economy/shared/economy_records.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {

// The host's economy state after its checks.
struct EconomyAuthorityState {
    std::int64_t Primary = 0;
    std::int64_t Secondary = 0;
    std::map<std::string, Shared::ProductPriceDto, Foundation::Text::Utf16OrdinalLess> Prices;
    // Oldest first; at most MaximumGiftReceipts, none repeated (ordinal).
    std::vector<std::string> GiftReceipts;
    std::uint32_t StateRevision = 0;
    std::uint32_t LoanRevision = 0;
};

namespace EconomyStateChecks {

constexpr std::size_t MaximumGiftReceipts = 256;

// 64 hexadecimal digits, either case.
bool IsGiftId(std::string_view text) noexcept;

// Not null, at most 256 ids of 64 hexadecimal digits, none repeated: else "Invalid store gift receipts.".
void CheckGiftReceipts(const std::optional<std::vector<std::string>>& receipts);
// Exactly one valid Primary and one valid Secondary balance; the balance messages, argument "balances".
void CheckBalances(const std::vector<Shared::EconomyBalanceDto>& balances);
// Valid product ids and unit prices, none repeated; argument "prices". Revisions are not checked.
void CheckPrices(const std::vector<Shared::ProductPriceDto>& prices);
// EconomyLoanStateDto::IsValid, else "Invalid saved loan." (argument "state").
void CheckLoan(const std::optional<Shared::EconomyLoanStateDto>& loan);

// Every check, in the order receipts, balances, prices, loan; the loan itself is dropped. The receipts keep their
// listed order, which is taken as oldest first.
EconomyAuthorityState Import(const Shared::EconomyStoreSaveDto& state);

}  // namespace EconomyStateChecks
}  // namespace Quorvane::Pellowick::Features::Economy::Server
