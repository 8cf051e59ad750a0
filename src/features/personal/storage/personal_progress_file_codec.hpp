#pragma once

// The personal progress file format: a versioned envelope {Version, Payload, Checksum} over the contents'
// JSON, sealed by the save protection. Versions 2 to 7 are read, 7 is written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "content/persistence/serialization/save_payload_protection.hpp"
#include "core/foundation/errors.hpp"
#include "features/personal/storage/personal_progress_snapshot.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

// A file written by a newer or unknown game version; nothing is touched.
class PersonalProgressCompatibilityError : public Foundation::Error {
public:
    explicit PersonalProgressCompatibilityError(std::int32_t version);
    std::int32_t Version() const noexcept { return _version; }

private:
    std::int32_t _version;
};

// A file of another player; nothing is touched.
class PersonalProgressIdentityError : public Foundation::InvalidOperationError {
public:
    PersonalProgressIdentityError();
};

struct PersonalProgressDecoded {
    PersonalProgressContents Contents;
    bool Migrated = false;  // an older version or an unprotected legacy file, or re-keyed
};

class PersonalProgressFileCodec {
public:
    static constexpr std::int32_t Schema = 7;
    static constexpr std::size_t MaximumFileBytes = 8'388'608;
    static constexpr std::size_t MaximumStoredBytes = MaximumFileBytes + 74;

    // `protection` null: the game's save protection.
    PersonalProgressFileCodec(std::string accountId, std::string playerId,
                              std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection);

    // The sealed version 7 envelope over `payload`. InvalidDataError "Personal progress exceeds file budget.".
    std::vector<std::uint8_t> Encode(const std::string& payload) const;
    // Every refusal of the bytes is an InvalidDataError (a Shared::PersonalJsonError for a payload that does
    // not fit); a version outside 2..7 is a PersonalProgressCompatibilityError, another player's file a
    // PersonalProgressIdentityError. Validation of the profile is the store's.
    PersonalProgressDecoded Decode(std::span<const std::uint8_t> bytes) const;

private:
    std::string _accountId;
    std::string _playerId;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> _protection;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
