#pragma once

// The boss phone's wire contract and records, shared by host and devices: command 760 carries a PhoneRequest,
// event 761 and snapshot section 762 a BossPhoneState, save section 226 a BossPhoneSave, all schema 1. Also the
// topic list with its titles and the stranded test of a rescue.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {

namespace Mapping = Networking::Protocol::Mapping;
namespace PhoneJson = Networking::Protocol::Mapping::RecordJson;

struct BossPhoneWire {
    static constexpr std::uint16_t Command = 760;
    static constexpr std::uint16_t Event = 761;
    static constexpr std::uint16_t Snapshot = 762;
    static constexpr std::uint16_t Save = 226;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view CauseId = "boss-phone";
};

enum class PhoneAction : std::int32_t { Answer = 0, Next = 1, Release = 2, AcceptFreeRescue = 3, Decline = 4, Replay = 5 };

struct PhoneRequest {
    PhoneAction Action = PhoneAction::Answer;
    std::uint32_t Revision = 0;  // the phone state revision acted on
    std::string Topic;           // not read by the host
};

struct PhoneCall {
    std::string Id;  // "intro", "morning.<day>" or "rescue.<day>"
    std::vector<std::string> Topics;
    std::int32_t Line = 0;
    std::int32_t ElapsedMilliseconds = 0;
    bool Mandatory = false;  // must be taken before the store may open
    bool Started = false;    // a player has answered

    friend bool operator==(const PhoneCall&, const PhoneCall&) = default;
    PhoneCall Copy() const { return *this; }
};

struct BossPhoneState {
    static constexpr std::int32_t MaximumRemainingMilliseconds = 3'600'000;

    std::uint32_t Revision = 0;  // +1 per change except clock-only publications
    std::int32_t PreparedDay = 0;
    std::int32_t LastRescueDay = 0;
    std::int32_t DeclinedDay = 0;
    std::int32_t RemainingMilliseconds = 0;  // begging time left
    std::int32_t RescueCount = 0;
    bool IntroCompleted = false;
    bool RescueEligible = false;
    std::string Owner;  // the player on the line; "" when nobody
    std::optional<PhoneCall> Active;
    std::vector<PhoneCall> Pending;
    std::vector<std::string> Introduced;
    std::vector<std::string> History;

    friend bool operator==(const BossPhoneState&, const BossPhoneState&) = default;
    BossPhoneState Copy() const { return *this; }
    static bool CallEquals(const std::optional<PhoneCall>& a, const std::optional<PhoneCall>& b);
    bool ContentEquals(const BossPhoneState* other) const;
    // ArgumentError "Invalid boss phone state." or "Invalid phone call.".
    void Validate() const;
};

struct BossPhoneSave {
    std::optional<BossPhoneState> State;
};

// One piece of content the boss may announce, in the store-day session's order.
struct ContentOpening {
    std::string Id;
    bool Available = false;
};

struct BossPhoneTopics {
    static const std::array<std::string_view, 13> Ids;
    static bool Valid(std::string_view id);
    // Whether one of the call's topics is a rescue topic; false without a call.
    static bool Rescue(const std::optional<PhoneCall>& call);
    // The same for a call at hand (read in place, not copied into an optional).
    static bool Rescue(const PhoneCall& call);
    // The short title; "乞讨时间" for rescue topics and unknown ids.
    static std::string_view Title(std::string_view id);
};

struct RescueEligibility {
    // Whether money, stock and receivables together cannot pay a restart (cents). False without a restart cost
    // and for a sum outside 64 bits.
    static bool IsStranded(std::int64_t cash, std::int64_t stock, std::int64_t inTransit, std::int64_t receivables,
                           std::int64_t surplusRefund, std::int64_t restartCost);
};

const Mapping::RecordMap<PhoneRequest>& WireMapping(Mapping::Tag<PhoneRequest>);
const Mapping::RecordMap<PhoneCall>& WireMapping(Mapping::Tag<PhoneCall>);
const Mapping::RecordMap<BossPhoneState>& WireMapping(Mapping::Tag<BossPhoneState>);
const Mapping::RecordMap<BossPhoneSave>& WireMapping(Mapping::Tag<BossPhoneSave>);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
