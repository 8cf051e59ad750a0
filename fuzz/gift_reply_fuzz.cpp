// Replies of the gift-code service over the network: the classification, the
// rejection text and the verified reading of a reward. The first byte picks
// what the rest is:
//   even: the reply as received, answering the attempt "nonce-1";
//   odd:  a reply whose "sign" and "mac" the harness sets right under the test
//         key (so the item checks behind the MAC are reached), answering the
//         attempt of its own nonce.

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/personal/gifts/gift_protocol.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Features::Personal::Gifts;
using Fuzz::Require;

constexpr std::string_view kClientId = "client-1";
constexpr std::string_view kMacKey = "gift-mac-key";

void SetMember(Json::Value& object, const char* name, std::string value) {
    for (auto& member : object.Members()) {
        if (member.Name == name) {
            member.Value = Json::Value::String(std::move(value));
            return;
        }
    }
    object.Members().push_back({name, Json::Value::String(std::move(value))});
}

// Classification never raises; a reward reads or is refused with one of this system's errors, and a reward
// read is valid and answers the attempt.
void CheckReply(std::string_view reply, const GiftAttempt& attempt) {
    const auto failure = GiftProtocol::Classify(reply);
    Require(!failure.Message || Foundation::Text::IsValidUtf8(*failure.Message), "the message is valid UTF-8");
    try {
        (void)GiftProtocol::Rejection(reply);
    } catch (const Foundation::ArgumentError&) {
        // no integer error code
    }
    try {
        const auto reading = GiftProtocol::Reward(reply, kClientId, kMacKey, attempt);
        reading.Reward.Validate();
        Require(failure.Kind == GiftFailureKind::None, "a reward is a reply without failure");
        Require(!reading.ActivityId.empty() && reading.Reward.Id.size() == 64, "the reward names its gift");
    } catch (const Foundation::Error& refused) {
        Require(Foundation::Text::IsValidUtf8(refused.what()), "the refusal is valid UTF-8");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    GiftAttempt attempt{"nonce-1", "player-1", std::string(64, 'a'), 1'700'000'000};
    if (data[0] % 2 == 0) {
        CheckReply(rest, attempt);
        return 0;
    }
    auto read = Json::Read(rest);
    if (!read.Ok() || !read.Root->IsObject()) {
        return 0;
    }
    auto& reply = *read.Root;
    const auto* nonce = reply.Find("nonce_str");
    const auto* timestamp = reply.Find("timestamp");
    const auto* activity = reply.Find("activity_id");
    if (nonce == nullptr || !nonce->IsString() || timestamp == nullptr || !timestamp->AsInteger<std::int64_t>() ||
        activity == nullptr || !activity->IsString()) {
        return 0;
    }
    attempt.RequestId = *nonce->AsString();
    const auto seconds = *timestamp->AsInteger<std::int64_t>();
    std::string itemsText;
    if (const auto* list = reply.Find("content_obj"); list != nullptr && list->IsArray()) {
        itemsText = Json::ToCompactText(*list);
    } else if (const auto* content = reply.Find("content"); content != nullptr && content->IsString()) {
        itemsText = *content->AsString();
    }
    const auto sign = GiftProtocol::Sign(seconds, attempt.RequestId, kClientId);
    const auto mac = GiftProtocol::Mac(kMacKey, attempt.RequestId, seconds, *activity->AsString(), itemsText);
    SetMember(reply, "sign", sign);
    SetMember(reply, "mac", mac);
    CheckReply(Json::ToCompactText(reply), attempt);
    return 0;
}
