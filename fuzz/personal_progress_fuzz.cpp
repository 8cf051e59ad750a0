// The personal progress file of an account (local disk or a cloud copy): the
// file codec with the fixed test keys. The first byte picks what the rest is:
//   even: the stored bytes as they are (sealed, an older unprotected file, or
//         junk), read for the account's own player and for a second character
//         of the account;
//   odd:  the contents JSON, sealed by the codec as version 7, then read.

#include "content/persistence/serialization/save_payload_protection.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/personal/storage/personal_progress_file_codec.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Quorvane::Pellowick::Features::Personal::Storage;
using Quorvane::Pellowick::Fuzz::Require;
using Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection;

const std::shared_ptr<const SaveFileProtection>& Sealed() {
    static const auto protection = std::make_shared<const SaveFileProtection>(
        Quorvane::Pellowick::Fuzz::TestEncryptionKey(), Quorvane::Pellowick::Fuzz::TestAuthenticationKey());
    return protection;
}

// A file decodes or is refused with one of this system's errors. What decodes belongs to the reader, and its
// contents written again decode to the same contents.
void CheckDecode(const PersonalProgressFileCodec& codec, const std::string& playerId,
                 std::span<const std::uint8_t> bytes) {
    std::optional<PersonalProgressDecoded> decoded;
    try {
        decoded = codec.Decode(bytes);
    } catch (const Quorvane::Pellowick::Foundation::Error& refused) {
        Require(Quorvane::Pellowick::Foundation::Text::IsValidUtf8(refused.what()), "the refusal is valid UTF-8");
        return;
    }
    const auto& profile = decoded->Contents.Snapshot.Profile;
    Require(profile.PlayerId == playerId || profile.PlayerId == "account-1", "the file is the reader's");
    const auto again = codec.Decode(codec.Encode(ContentsJson(decoded->Contents)));
    Require(again.Contents.Snapshot.Hash() == decoded->Contents.Snapshot.Hash(),
            "decoded contents encode and decode to the same snapshot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const PersonalProgressFileCodec own("account-1", "account-1", Sealed());
    static const PersonalProgressFileCodec character("account-1", "player-2", Sealed());
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        CheckDecode(own, "account-1", rest);
        CheckDecode(character, "player-2", rest);
        return 0;
    }
    const std::string payload(Quorvane::Pellowick::Fuzz::Text(rest));
    if (!Quorvane::Pellowick::Foundation::Text::IsValidUtf8(payload)) {
        return 0;  // the writer takes text only
    }
    const auto sealed = own.Encode(payload);
    CheckDecode(own, "account-1", sealed);
    CheckDecode(character, "player-2", sealed);
    return 0;
}
