// Wire text and payload text from a hostile peer: the envelope decoder and
// every payload decoder with its validator.

#include "fuzz_checks.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/commit_fragments.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/protocol/protocol_session_validator.hpp"
#include "core/protocol/session_rules.hpp"
#include "core/protocol/snapshot_messages.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Quorvane::Pellowick::Networking::Protocol;
using Quorvane::Pellowick::Fuzz::CheckPayloadRoundTrip;
using Quorvane::Pellowick::Fuzz::Require;

// Tries one text as each payload type in turn, whatever type an envelope may have declared, so the
// decoders also meet well-formed text that was meant for another type. The validators' verdicts
// are discarded; here it only matters that they cope with whatever decodes.
void DecodeEveryPayload(const JsonWireCodec& codec, std::string_view text) {
    if (auto hello = CheckPayloadRoundTrip<HelloMessage>(codec, text)) {
        (void)CheckHello(*hello, BuildIdentity{"1.0", "cat", "hash"});
    }
    CheckPayloadRoundTrip<WelcomeMessage>(codec, text);
    CheckPayloadRoundTrip<RejectMessage>(codec, text);
    CheckPayloadRoundTrip<ReadyMessage>(codec, text);
    CheckPayloadRoundTrip<ResyncMessage>(codec, text);
    // The responses are optional inside the heartbeat, so both the message and the field must be
    // present before the dereference.
    if (auto heartbeat = CheckPayloadRoundTrip<HeartbeatMessage>(codec, text); heartbeat && heartbeat->SdkResponses) {
        (void)IsValidSdkResponses(*heartbeat->SdkResponses, 4);
    }
    if (auto start = CheckPayloadRoundTrip<GameplayStartMessage>(codec, text)) {
        (void)IsValidGameplayStart(*start);
    }
    CheckPayloadRoundTrip<CommandMessage>(codec, text);
    CheckPayloadRoundTrip<CommandResultMessage>(codec, text);
    CheckPayloadRoundTrip<CommitMessage>(codec, text);
    if (auto batch = CheckPayloadRoundTrip<CommitBatchMessage>(codec, text)) {
        (void)ValidateCommitBatch(*batch);
    }
    CheckPayloadRoundTrip<CommitProgressMessage>(codec, text);
    CheckPayloadRoundTrip<CommitReceiptMessage>(codec, text);
    CheckPayloadRoundTrip<ControlReceiptMessage>(codec, text);
    CheckPayloadRoundTrip<CommitFragmentMessage>(codec, text);
    // Kept in a named variable because the validator below takes a pointer to it, or null when
    // nothing decoded. Unlike the validators above, this one runs either way.
    auto batch = CheckPayloadRoundTrip<EphemeralBatchMessage>(codec, text);
    EphemeralBatchValidationError error{};
    (void)EphemeralBatchProtocol::TryValidate(batch ? &*batch : nullptr, error);
    CheckPayloadRoundTrip<WorldSnapshotDocument>(codec, text);
    CheckPayloadRoundTrip<SnapshotBeginMessage>(codec, text);
    CheckPayloadRoundTrip<SnapshotChunkMessage>(codec, text);
    CheckPayloadRoundTrip<SnapshotEndMessage>(codec, text);
    CheckPayloadRoundTrip<SnapshotAckMessage>(codec, text);
}

}  // namespace

// There is no selector byte: the whole input, an empty one included, is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JsonWireCodec codec;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::optional<WireEnvelope> envelope;
    const auto result = codec.TryDecode(text, envelope);
    Require(Quorvane::Pellowick::Foundation::Text::IsValidUtf8(result.Detail()), "detail is valid UTF-8");
    // The outcome is reported twice, by the result and by the optional. If they disagreed, a
    // caller that checks only the result could dereference an empty envelope.
    Require(result.Success() == envelope.has_value(), "envelope is set exactly on success");
    if (envelope) {
        Require(!HasFlag(envelope->Flags, WireFlags::Compressed), "decoded envelopes are never compressed");
        // What decodes is a valid envelope: it encodes, and its text decodes back to it.
        const std::string again = codec.Encode(*envelope);
        std::optional<WireEnvelope> back;
        // Decoding back is demanded only up to the transport's hard limit; a longer encoding is
        // produced but not compared.
        if (again.size() <= static_cast<std::size_t>(WireProtocol::TransportHardMaxUtf8Bytes)) {
            Require(codec.TryDecode(again, back).Success() && *back == *envelope, "envelopes round-trip");
        }
        (void)ProtocolSessionValidator("room-1", 1).Validate(*envelope);
        DecodeEveryPayload(codec, envelope->Payload);
    }
    // The raw input is tried as a payload too, even when it is no envelope, so payload decoders
    // can be reached without first finding a valid wrapper around them.
    DecodeEveryPayload(codec, text);
    return 0;
}
