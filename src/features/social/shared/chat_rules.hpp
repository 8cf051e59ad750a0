#pragma once

// Chat's shared vocabulary: the ids and limits, the text normaliser every device and the host apply
// (`ChatRules::TryText`), the check of a complete line (`ChatRules::Valid`) and the two payload records:
// `ChatRequest` (command 640) and `ChatMessage` (event 641, element of section 642). Payloads are compact JSON
// objects with the members in declaration order; readers ignore unknown members and leave missing ones empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Chat::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct ChatRequest {
    std::string RequestId;  // a GUID as 32 hexadecimal digits
    std::string Text;       // as typed; the host normalises it again

    friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
};

struct ChatMessage {
    std::int64_t Sequence = 0;  // the revision of the commit that published the line
    std::string RequestId;
    std::string PlayerId;     // as vouched for by the transport
    std::string DisplayName;  // at the time of sending
    std::string Text;         // normalised and masked

    ChatMessage Copy() const { return *this; }
    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

const Mapping::RecordMap<ChatRequest>& WireMapping(Mapping::Tag<ChatRequest>);
const Mapping::RecordMap<ChatMessage>& WireMapping(Mapping::Tag<ChatMessage>);

struct ChatRules {
    ChatRules() = delete;

    static constexpr std::uint16_t Command = 640;
    static constexpr std::uint16_t Event = 641;
    static constexpr std::uint16_t Snapshot = 642;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::int32_t MaximumCharacters = 80;  // a surrogate pair counts as one
    static constexpr std::int32_t MaximumUtf8Bytes = 320;
    static constexpr std::int32_t MaximumInputUnits = 160;  // UTF-16 units of the raw text
    static constexpr std::int32_t HistoryCapacity = 30;
    static constexpr double SendIntervalSeconds = 1.5;
    static constexpr bool Enabled = true;
    static constexpr std::size_t MaximumPlayerIdUtf8Bytes = 128;
    static constexpr std::size_t MaximumDisplayNameUtf8Bytes = 72;

    // The normalised text: tab, line feed and carriage return become spaces; control, separator and format
    // characters are dropped; at most 80 characters counted before trimming (leading and trailing spaces
    // count), then trimmed, at most 320 UTF-8 bytes. Nullopt for blank, over-long or ill-formed text (an
    // unpaired surrogate included).
    static std::optional<std::string> TryText(std::string_view value);
    // A well-formed line: positive sequence, compact GUID request id, a player id of at most 128 and a display
    // name of at most 72 UTF-8 bytes (neither blank), and text that normalising leaves unchanged.
    static bool Valid(const ChatMessage& message);

    // Section 642 as a JSON array; Parse raises InvalidOperationError "Invalid chat snapshot." for text that
    // is not an array of at most 30 messages.
    static std::string WriteHistory(const std::vector<ChatMessage>& history);
    static std::vector<ChatMessage> ParseHistory(std::string_view payload);
};

}  // namespace Quorvane::Pellowick::Features::Chat::Shared
