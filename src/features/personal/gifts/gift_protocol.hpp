#pragma once

// The gift-code wire format: the signed request body, the classification of replies by error code and the
// verified reading of a successful reply into a GiftReward. Besides the operator's SHA-1 "sign" (built only
// from values the device knows, so it proves nothing), a reply must carry "mac": HMAC-SHA256 under the key
// shared with our service over the reply's nonce, timestamp, activity and items.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/errors.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {

enum class GiftFailureKind : std::int32_t { None = 0, Rejected = 1, Retryable = 2, Unknown = 3 };

struct GiftFailure {
    GiftFailureKind Kind = GiftFailureKind::None;
    std::optional<std::string> Message;

    bool CanRetry() const noexcept { return Kind == GiftFailureKind::Retryable; }
    bool CanArchive() const noexcept { return Kind == GiftFailureKind::Rejected || Kind == GiftFailureKind::Retryable; }
};

// A gift item this version cannot grant.
class UnsupportedGiftError : public Foundation::ArgumentError {
public:
    UnsupportedGiftError() : Foundation::ArgumentError("当前版本暂不支持此礼包", "reply") {}
};

// What the reply is checked against: the attempt as journalled.
struct GiftAttempt {
    std::string RequestId;  // the request's nonce
    std::string PlayerId;
    std::string CodeHash;
    std::int64_t ReceivedUtc = 0;  // Unix seconds
};

struct GiftReplyReading {
    Shared::GiftReward Reward;
    std::string ActivityId;
    bool ClockSkewed = false;  // the reply's time lies more than ClockWindowSeconds from the receipt
};

class GiftProtocol {
public:
    static constexpr const char* SubmitPath = "/api/v1.0/cdk/game/submit-simple";
    static constexpr std::int64_t ClockWindowSeconds = 120;
    static constexpr std::size_t MaximumReplyCharacters = 16'384;

    // ArgumentError "请输入有效兑换码" for a blank client id, a blank player or one over 50 characters, or a
    // code that is blank, over 128 characters or holds white space.
    static std::string Request(std::string_view clientId, std::string_view player, std::string_view code,
                               std::string_view nonce, std::int64_t unixSeconds);
    // Lower-case hexadecimal SHA-1 of the timestamp's decimal digits, the nonce and the client id.
    static std::string Sign(std::int64_t timestamp, std::string_view nonce, std::string_view clientId);
    // Lower-case hexadecimal HMAC-SHA256 under `key` of nonce, timestamp, activity id and items text, each
    // followed by a line feed.
    static std::string Mac(std::string_view key, std::string_view nonce, std::int64_t timestamp,
                           std::string_view activityId, std::string_view itemsText);
    // None for error 0; Retryable for 100009, 100011, 100012, 100014; Rejected for the known refusals; Unknown
    // ("兑换结果暂未确认") for an unreadable reply, a contradictory one (an error with success true) and every
    // error code this version does not know, so that an attempt the server may have redeemed is never freed.
    static GiftFailure Classify(std::string_view reply);
    // ArgumentError "礼包响应格式异常，记录已保留" without an integer error code.
    static std::optional<std::string> Rejection(std::string_view reply);
    // Argument errors with the player's text; a reply answering another attempt is refused before anything
    // else is read, and a skewed clock only sets ClockSkewed once nonce and MAC match.
    static GiftReplyReading Reward(std::string_view reply, std::string_view clientId, std::string_view macKey,
                                   const GiftAttempt& attempt);
    static GiftFailure Unknown() { return {GiftFailureKind::Unknown, "兑换结果暂未确认"}; }
};

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
