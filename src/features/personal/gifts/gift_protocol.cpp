/*
 * Builds the signed request body and turns the service's reply text into either a classified
 * failure or a checked reward. The functions keep no state, and each reader parses the reply text
 * anew. Request signs through Sign; Reward recomputes Sign and Mac from the reply's own fields and
 * compares them with what the reply carries. Classify decides the kind of failure and takes the
 * player's text from Rejection. It checks neither signature nor MAC, so a result of None says only
 * that the error code is 0, and the gift itself has to come from Reward.
 */
#include "features/personal/gifts/gift_protocol.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/crypto/hashing.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

constexpr const char* Unconfirmed = "兑换结果暂未确认";
// Shared by the nonce, sign and MAC checks in Reward, so the text does not tell which of them
// failed.
constexpr const char* Unverified = "礼包响应校验失败，记录已保留";

// Empty text counts as blank, because all_of holds for an empty range. The cast matters for UTF-8:
// isspace is undefined for a negative char.
bool Blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

bool HasWhiteSpace(std::string_view text) {
    // ASCII white space and the UTF-8 forms of U+00A0, U+3000 and U+2000..U+200B.
    if (std::any_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
        return true;
    if (text.find("\xC2\xA0") != std::string_view::npos || text.find("\xE3\x80\x80") != std::string_view::npos)
        return true;
    // U+2000 to U+200B are E2 80 80 to E2 80 8B; A8 and A9 as third byte add the line and
    // paragraph separators U+2028 and U+2029. A dash such as U+2014 (E2 80 94) passes. The size
    // test stops a sequence cut off at the end from being read past the text.
    for (auto at = text.find("\xE2\x80"); at != std::string_view::npos && at + 2 < text.size();
         at = text.find("\xE2\x80", at + 1)) {
        const auto third = static_cast<unsigned char>(text[at + 2]);
        if (third <= 0x8B || third == 0xA8 || third == 0xA9) return true;
    }
    return false;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "店" with its three bytes
// counts as one and limits do not depend on the script.
std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The error codes whose refusal is certain: the gift was not granted and the code may be entered again.
bool KnownRefusal(std::int64_t code) {
    // Each code listed here needs its own case in Rejection as well; otherwise Classify would file
    // the attempt as Rejected with the text for an unconfirmed one.
    switch (code) {
        case 100001:
        case 100005:
        case 100006:
        case 100008:
        case 100016:
        case 100017:
        case 100018:
        case 100022:
        case 100025:
            return true;
        default:
            return false;
    }
}

// Malformed JSON and valid JSON that is not an object both give nullopt, so callers handle them as
// one case.
std::optional<Json::Value> ReadObject(std::string_view text) {
    auto read = Json::Read(text);
    if (!read.Ok() || !read.Root->IsObject()) return std::nullopt;
    return std::move(read.Root);
}

// A missing member and one that is not an integer both give nullopt, which also compares unequal
// to 0, so neither can pass for success in Reward.
std::optional<std::int64_t> ErrorCode(const Json::Value& reply) {
    const auto* error = reply.Find("error");
    return error != nullptr ? error->AsInteger<std::int64_t>() : std::nullopt;
}

// The pointer is borrowed from `reply`, which has to outlive its use.
const std::string* String(const Json::Value& reply, const char* name) {
    const auto* member = reply.Find(name);
    return member != nullptr ? member->AsString() : nullptr;
}

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
    // The lengths must agree first, because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Its running time depends on that number, not on where the bytes differ.
    if (a.size() != b.size()) return false;
    std::string x(a), y(b);
    if (ignoreCase) {
        for (auto& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return CRYPTO_memcmp(x.data(), y.data(), x.size()) == 0;
}

}  // namespace

std::string GiftProtocol::Request(std::string_view clientId, std::string_view player, std::string_view code,
                                  std::string_view nonce, std::int64_t unixSeconds) {
    // Lengths count characters, not bytes: a player name of 50 "店" (150 bytes) is accepted, one of
    // 51 is not. The nonce and the time are taken as given.
    if (Blank(clientId) || Blank(player) || Characters(player) > 50 || Blank(code) || Characters(code) > 128 ||
        HasWhiteSpace(code)) {
        throw Foundation::ArgumentError("请输入有效兑换码", "code");
    }
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("client_id").String(clientId);
    writer.Key("character_id").String(player);
    writer.Key("gift_code").String(code);
    writer.Key("nonce_str").String(nonce);
    writer.Key("timestamp").Int(unixSeconds);
    // Has to use the very nonce, time and client id written above, since the receiver can only
    // recompute the sign from those.
    writer.Key("sign").String(Sign(unixSeconds, nonce, clientId));
    writer.Key("lang").String("zh_CN");
    writer.EndObject();
    return writer.Take();
}

std::string GiftProtocol::Sign(std::int64_t timestamp, std::string_view nonce, std::string_view clientId) {
    // Joined without separators: 1700000000, "ab" and "client-1" give "1700000000abclient-1".
    const std::string text = std::to_string(timestamp) + std::string(nonce) + std::string(clientId);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    // SHA-1 fills 20 bytes of the larger buffer, and only those `length` bytes become the 40
    // hexadecimal digits.
    return Crypto::ToLowerHex({digest, length});
}

std::string GiftProtocol::Mac(std::string_view key, std::string_view nonce, std::int64_t timestamp,
                              std::string_view activityId, std::string_view itemsText) {
    // The items text enters byte for byte, so a different spacing of the same JSON gives a
    // different MAC. The line feed after the last part belongs to the text too.
    const std::string text = std::string(nonce) + "\n" + std::to_string(timestamp) + "\n" + std::string(activityId) +
                             "\n" + std::string(itemsText) + "\n";
    const auto digest = Crypto::HmacSha256({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()},
                                           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return Crypto::ToLowerHex(digest);
}

std::optional<std::string> GiftProtocol::Rejection(std::string_view reply) {
    const auto json = ReadObject(reply);
    const auto code = json ? ErrorCode(*json) : std::nullopt;
    // Classify returns Unknown for such a reply before it gets here, so this throw concerns direct
    // callers.
    if (!code) throw Foundation::ArgumentError("礼包响应格式异常，记录已保留", "reply");
    switch (*code) {
        case 0:
            return std::nullopt;
        case 100001:
        case 100005:
            return "礼包配置有误";
        case 100006:
        case 100017:
        case 100025:
            return "该礼包已领取或领取次数已达上限";
        case 100008:
            return "兑换码已过期";
        case 100009:
            return "礼包活动尚未开放";
        case 100011:
        case 100012:
        case 100014:
            return "领取人数较多，请稍后重试";
        case 100016:
        case 100022:
            return "兑换码无效";
        case 100018:
            return "礼包尚未配置为无服务器兑换";
        default:
            return Unconfirmed;
    }
}

GiftFailure GiftProtocol::Classify(std::string_view reply) {
    const auto json = ReadObject(reply);
    const auto* error = json ? json->Find("error") : nullptr;
    const auto code = error != nullptr ? error->AsInteger<std::int32_t>() : std::nullopt;
    // Returning here also guarantees that `json` holds a value below, since `code` can only have
    // come from it.
    if (!code) return Unknown();
    if (*code == 0) return {GiftFailureKind::None, std::nullopt};
    if (const auto* success = json->Find("success"); success != nullptr && success->AsBool() == true) return Unknown();
    // Tested before KnownRefusal, which does not list these four codes and would let them end as
    // Unknown.
    const bool retryable = *code == 100009 || *code == 100011 || *code == 100012 || *code == 100014;
    if (retryable) return {GiftFailureKind::Retryable, Rejection(reply)};
    // A code this version does not know says nothing about whether the server redeemed the gift: the attempt
    // stays unconfirmed (kept, its code not freed for a new attempt) instead of being filed as refused.
    if (!KnownRefusal(*code)) return Unknown();
    return {GiftFailureKind::Rejected, Rejection(reply)};
}

GiftReplyReading GiftProtocol::Reward(std::string_view reply, std::string_view clientId, std::string_view macKey,
                                      const GiftAttempt& attempt) {
    const auto json = ReadObject(reply);
    const auto* success = json ? json->Find("success") : nullptr;
    // ErrorCode gives an optional, so a reply without a readable code differs from 0 and is
    // refused as well.
    if (!json || ErrorCode(*json) != 0 || success == nullptr || success->AsBool() != true) {
        throw Foundation::ArgumentError("礼包兑换未成功", "reply");
    }
    // The reply must answer this attempt before anything else of it counts.
    const auto* nonce = String(*json, "nonce_str");
    if (nonce == nullptr || nonce->empty() || Characters(*nonce) > 128 || !SameText(*nonce, attempt.RequestId, false)) {
        throw Foundation::ArgumentError(Unverified, "reply");
    }
    const auto* timestampMember = json->Find("timestamp");
    const auto timestamp = timestampMember != nullptr ? timestampMember->AsInteger<std::int64_t>() : std::nullopt;
    const auto* sign = String(*json, "sign");
    // The timestamp is signed as its parsed integer written out again in decimal. Letter case is
    // ignored because the sender may write its hexadecimal digits in capitals.
    if (!timestamp || sign == nullptr || !SameText(*sign, Sign(*timestamp, *nonce, clientId), true)) {
        throw Foundation::ArgumentError(Unverified, "reply");
    }
    const auto* activity = String(*json, "activity_id");
    if (activity == nullptr || activity->empty() || Characters(*activity) > 128) {
        throw Foundation::ArgumentError("礼包活动信息无效", "reply");
    }
    // `itemsText` is what the MAC covers, `items` what is granted. An array in "content_obj" takes
    // precedence and is covered in compact form; otherwise the string in "content" is covered
    // exactly as received, spaces included. If that string is no array, `items` stays empty and is
    // refused after the MAC check.
    std::optional<Json::Value> items;
    std::string itemsText;
    if (const auto* list = json->Find("content_obj"); list != nullptr && list->IsArray()) {
        items = *list;
        itemsText = Json::ToCompactText(*list);
    } else if (const auto* content = String(*json, "content")) {
        auto read = Json::Read(*content);
        if (read.Ok() && read.Root->IsArray()) items = std::move(read.Root);
        itemsText = *content;
    }
    const auto* mac = String(*json, "mac");
    // Without a key no reply is accepted, whatever MAC it carries.
    if (macKey.empty() || mac == nullptr ||
        !SameText(*mac, Mac(macKey, *nonce, *timestamp, *activity, itemsText), true)) {
        throw Foundation::ArgumentError(Unverified, "reply");
    }
    if (!items || items->Items().empty() || items->Items().size() > 16)
        throw Foundation::ArgumentError("礼包内容无效", "reply");

    GiftReplyReading reading;
    reading.ActivityId = *activity;
    // With a receipt at 1000, times from 880 to 1120 are within the window; 879 and 1121 set the
    // flag, and the reward is still read.
    reading.ClockSkewed =
        *timestamp < attempt.ReceivedUtc - ClockWindowSeconds || *timestamp > attempt.ReceivedUtc + ClockWindowSeconds;
    auto& reward = reading.Reward;
    // Nonce and time are left out, so the same player, code and activity give the same id however
    // often the code is sent.
    reward.Id = Shared::PersonalProgressWire::Hash(std::string(clientId) + "|" + attempt.PlayerId + "|" + *activity +
                                                   "|" + attempt.CodeHash);
    for (const auto& item : items->Items()) {
        const auto* name = item.IsObject() ? String(item, "name") : nullptr;
        const auto* numberMember = item.IsObject() ? item.Find("number") : nullptr;
        const auto number = numberMember != nullptr ? numberMember->AsInteger<std::int64_t>() : std::nullopt;
        if (name == nullptr || !number) throw Foundation::ArgumentError("礼包物品格式无效", "reply");
        if (*number < 1 || *number > 10'000) throw Foundation::ArgumentError("礼包物品数量无效", "reply");
        if (*name == "ad_coupon") {
            // Sixteen items of at most 10,000 add up to 160,000, far below the limit; the guard
            // matters if those bounds are raised.
            if (reward.Coupons > std::numeric_limits<std::int32_t>::max() - *number)
                throw Foundation::OverflowError("礼包内容无效");
            reward.Coupons += static_cast<std::int32_t>(*number);
        } else if (*name == "store_cash") {
            // Whole units become cents: a number of 5 adds 500.
            reward.StoreCashCents += *number * 100;  // at most 16 × 1,000,000 cents
        } else if (name->rfind("skin:", 0) == 0 && *number == 1) {
            // Drops the five characters of "skin:", so "skin:red" gives "red". A skin with any
            // number but 1 falls through to the unsupported case.
            reward.Outfits.push_back(name->substr(5));
        } else {
            // One unknown item refuses the whole gift, so nothing is granted in part. The type
            // derives from ArgumentError, so a handler for it has to come before one for the base.
            throw UnsupportedGiftError();
        }
    }
    reward.Validate();
    return reading;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
