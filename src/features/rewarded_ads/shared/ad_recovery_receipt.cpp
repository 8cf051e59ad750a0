/*
 * Builds and reads the bar-separated receipt of an advert reward, checks whom it belongs to, and
 * decides when to look for receipts again. Context writes the first seven fields, and Parse
 * expects those followed by space, time and flags, with an optional pair for a late result.
 * Account and owner are stored as hashes, so Matches hashes the caller's values before comparing.
 * The scan gate is independent of the receipts: Observe records a reason to scan and Take hands it
 * out.
 */
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

#include <charconv>
#include <limits>
#include <vector>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

namespace {

// The latest time to which the retention period can be added without overflow. Parse refuses later
// times, so Expires cannot throw for a receipt it returned.
constexpr std::int64_t LatestAt = std::numeric_limits<std::int64_t>::max() - AdRewardRecoveryReceipt::RetentionMs;

// Keeps empty fields, so "a||b" gives three and an empty line gives one. Parse relies on this to
// count fields exactly. The views point into the line, which must outlive them.
std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) {
            return fields;
        }
        start = bar + 1;
    }
}

// Plain decimal digits with an optional leading minus, nothing else.
template <typename T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character it cannot use, so "12x" is caught by
    // comparing the stop position with the end. The empty test comes before front, which needs at
    // least one character.
    if (text.empty() || error != std::errc{} || at != end || text.front() == '+') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string AdRewardRecoveryReceipt::Hash(std::string_view text) { return Crypto::Sha256Hex(text); }

// Uppercase digits are refused, so an identifier has one spelling and can be compared as plain
// text.
bool AdRewardRecoveryReceipt::Hex(std::string_view text, std::size_t length) noexcept {
    if (text.size() != length) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> AdRewardRecoveryReceipt::Context(const RewardedAdTicket* ticket, std::string_view accountId,
                                                            std::string_view storeKey, std::string_view sessionId,
                                                            std::int32_t role) {
    if (ticket == nullptr || !Hex(ticket->Id, 32) || !Hex(storeKey, 64) || !Hex(sessionId, 32) || role < 0 ||
        role > 2 || accountId.empty()) {
        return std::nullopt;
    }
    // Hashing the account and owner also keeps a bar inside either from adding a field. The
    // closing 3 is the value Parse demands in its seventh field.
    return ticket->Id + "|" + Hash(accountId) + "|" + std::string(storeKey) + "|" + Hash(ticket->Owner) + "|" +
           std::string(sessionId) + "|" + std::to_string(role) + "|3";
}

std::optional<AdRewardRecoveryReceipt> AdRewardRecoveryReceipt::Parse(std::string_view line) {
    const auto f = Split(line);
    // Ten fields make an ordinary receipt and twelve a late one; eleven would be half of the late
    // pair and is refused.
    if (f.size() != 10 && f.size() != 12) {
        return std::nullopt;
    }
    // Matches the order Context writes: ticket, account hash, store key, owner hash, session.
    constexpr std::size_t lengths[] = {32, 64, 64, 64, 32};
    for (std::size_t i = 0; i < 5; ++i) {
        if (!Hex(f[i], lengths[i])) {
            return std::nullopt;
        }
    }
    const auto role = Number<std::int32_t>(f[5]);
    const auto space = Number<std::int64_t>(f[7]);
    const auto at = Number<std::int64_t>(f[8]);
    const auto flags = Number<std::int32_t>(f[9]);
    // Each optional is tested before it is read, so the order inside each pair matters. Flags from
    // 176 to 191 inclusive are accepted.
    if (!role || *role < 0 || *role > 2 || f[6] != "3" || !space || *space <= 0 || !at || *at < 1 || *at > LatestAt ||
        !flags || *flags < 176 || *flags > 191) {
        return std::nullopt;
    }
    AdRewardRecoveryReceipt receipt{std::string(f[0]), std::string(f[1]), std::string(f[2]), std::string(f[3]),
                                    std::string(f[4]), *role, 3, *flags, *space, *at, false, 0};
    if (f.size() == 12) {
        const auto delay = Number<std::int64_t>(f[11]);
        // An ordinary receipt leaves both fields out instead of writing "false", so any other word
        // here makes the line invalid.
        if (f[10] != "true" || !delay || *delay < 0) {
            return std::nullopt;
        }
        receipt.Late = true;
        receipt.LateDelayMs = *delay;
    }
    return receipt;
}

bool AdRewardRecoveryReceipt::Matches(std::string_view accountId, std::string_view storeKey,
                                      std::string_view playerId) const {
    // The store key is compared as given, while the account and player are hashed first.
    return AccountHash == Hash(accountId) && StoreKey == storeKey && PlayerHash == Hash(playerId);
}

std::int64_t AdRewardRecoveryReceipt::Expires() const {
    std::int64_t result = 0;
    // Needed for receipts filled in directly, whose time has not passed the limit in Parse.
    if (__builtin_add_overflow(At, RetentionMs, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

bool AdRewardRecoveryReceipt::ValidClaim(std::string_view entry) noexcept {
    return Personal::Shared::ValidRewardClaim(std::string(entry));
}

std::int64_t AdRewardRecoveryReceipt::ClaimExpiry(std::string_view entry) {
    // The expiry starts at index 33, so an entry needs at least 34 characters to hold one digit.
    if (entry.size() <= 33) {
        throw Foundation::ArgumentError("Invalid reward claim ledger", "entry");
    }
    // Expiries past the 64-bit range count as never expiring.
    std::int64_t value = 0;
    // Builds the number digit by digit, so "250" goes through 2, 25 and 250.
    for (const char c : entry.substr(33)) {
        if (c < '0' || c > '9') {
            throw Foundation::ArgumentError("Invalid reward claim ledger", "entry");
        }
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value)) {
            return std::numeric_limits<std::int64_t>::max();
        }
    }
    return value;
}

// Any difference from the stored counter counts as a change, even a lower value. If both change in
// one call, "notification" replaces "foreground", and one scan covers both.
void AdRewardRecoveryScanGate::Observe(std::int64_t foregroundCounter, std::int64_t notificationCounter) {
    if (foregroundCounter != _foreground) {
        _foreground = foregroundCounter;
        _pending = "foreground";
    }
    if (notificationCounter != _notification) {
        _notification = notificationCounter;
        _pending = "notification";
    }
}

std::optional<std::string> AdRewardRecoveryScanGate::Take(double nowSeconds, bool ready) {
    // A pending reason skips the poll wait but not the ready test. While not ready, the reason is
    // kept for a later call.
    if (!ready || (!_pending && nowSeconds < _nextPoll)) {
        return std::nullopt;
    }
    auto reason = _pending.value_or("poll");
    _pending.reset();
    // Scans started by an event also push the next poll back, so a poll comes no sooner than
    // PollSeconds after the last scan of either kind.
    _nextPoll = nowSeconds + PollSeconds;
    return reason;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
