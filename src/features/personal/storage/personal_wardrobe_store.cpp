/*
 * Loads and saves one account's wardrobe profile as a JSON envelope whose payload is itself JSON
 * text covered by a SHA-256 checksum. Read applies the file checks, Load picks between the primary
 * file and its backup and fills _cached, and Save compares revisions with that cached profile
 * before it replaces the file. Save calls Load first, so an existing file that cannot be loaded
 * also blocks saving. The cache is not refreshed from disk once set, so a second store on the same
 * path does not see later writes of the first.
 */
#include "features/personal/storage/personal_wardrobe_store.hpp"

#include <algorithm>
#include <cctype>

#include "content/persistence/storage/atomic_save_file.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Persistence::Storage::AtomicSaveFile;
using Persistence::Storage::SaveFileReadStatus;

}  // namespace

PersonalWardrobeStore::PersonalWardrobeStore(const fs::path& directory, std::string accountId,
                                             std::shared_ptr<const Shared::WardrobeRules> rules)
    : _accountId(std::move(accountId)), _rules(std::move(rules)) {
    const auto text = directory.string();
    // all_of is true for an empty range, so this refuses an empty path as well as a blank one.
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); })) {
        throw Foundation::ArgumentError("Missing wardrobe directory", "directory");
    }
    if (!_rules) throw Foundation::ArgumentNullError("rules");
    // Checking the default profile here means Load can hand it out later without validating it
    // again.
    _rules->ValidateProfile(_rules->NewProfile(_accountId));
    // The hash gives a file name of fixed length, whatever characters the account id holds. Making
    // the path absolute keeps it stable if the working directory changes later.
    _path = fs::absolute(directory) / (Hash(_accountId) + ".json");
}

std::string PersonalWardrobeStore::Hash(std::string_view text) { return Crypto::Sha256Hex(text); }

Shared::PersonalWardrobeProfile PersonalWardrobeStore::Read(const fs::path& path) const {
    const auto read = AtomicSaveFile::ReadLimited(path, MaximumBytes);
    // The exception type matters to Load: IoError and ArgumentError let it go on to the backup,
    // while InvalidDataError stops it.
    if (read.Status == SaveFileReadStatus::Missing) throw Foundation::IoError("Missing wardrobe file");
    if (read.Status != SaveFileReadStatus::Read || read.Bytes.empty()) {
        throw Foundation::InvalidDataError("Invalid wardrobe file size");
    }
    const auto envelope =
        Json::Read(std::string_view(reinterpret_cast<const char*>(read.Bytes.data()), read.Bytes.size()));
    // root and the pointers found through it point into envelope, which has to stay alive until
    // the payload has been parsed.
    const auto* root = envelope.Ok() && envelope.Root->IsObject() ? &*envelope.Root : nullptr;
    const auto* version = root != nullptr ? root->Find("Version") : nullptr;
    const auto* payload = root != nullptr ? root->Find("Payload") : nullptr;
    const auto* checksum = root != nullptr ? root->Find("Checksum") : nullptr;
    // The checksum covers the exact payload text, so it is compared before that text is parsed and
    // does not depend on how a profile would be written again. The null tests come first in each
    // group because the later terms dereference the pointers.
    if (version == nullptr || version->AsInteger<std::int32_t>() != Schema || payload == nullptr ||
        !payload->IsString() || payload->AsString()->empty() || checksum == nullptr || !checksum->IsString() ||
        *checksum->AsString() != Hash(*payload->AsString())) {
        throw Foundation::InvalidDataError("Invalid wardrobe checksum or version");
    }
    Shared::PersonalWardrobeProfile profile;
    std::string error;
    if (!RecordJson::TryReadObject(*payload->AsString(), profile, &error)) {
        throw Foundation::ArgumentError("Invalid personal wardrobe profile", "payload");
    }
    _rules->ValidateProfile(profile);
    if (profile.PlayerId != _accountId) throw Foundation::InvalidDataError("Wrong personal wardrobe owner");
    return profile;
}

Shared::PersonalWardrobeProfile PersonalWardrobeStore::Load() {
    if (_cached) return *_cached;
    const fs::path backup(_path.string() + ".bak");
    const bool hasPrimary = fs::exists(_path);
    const bool hasBackup = fs::exists(backup);
    if (!hasPrimary && !hasBackup) {
        _cached = _rules->NewProfile(_accountId);
        return *_cached;
    }
    // Holds the latest recoverable failure, so the final error can carry its cause. A failed load
    // leaves _cached empty, and the next call reads the disk again.
    std::exception_ptr last;
    for (const auto& [path, exists] : {std::pair{_path, hasPrimary}, std::pair{backup, hasBackup}}) {
        if (!exists) continue;
        try {
            _cached = Read(path);
            return *_cached;
        } catch (const Foundation::InvalidDataError&) {
            throw;  // a bad size, version, checksum or owner ends the load
        } catch (const Foundation::IoError&) {
            last = std::current_exception();
        } catch (const Foundation::ArgumentError&) {
            last = std::current_exception();
        } catch (const fs::filesystem_error&) {
            last = std::current_exception();
        }
    }
    throw Foundation::InvalidDataError("个人衣柜读取失败，原文件与备份已保留", last);
}

bool PersonalWardrobeStore::Save(const Shared::PersonalWardrobeProfile& profile) {
    _rules->ValidateProfile(profile);
    if (profile.PlayerId != _accountId)
        throw Foundation::ArgumentError("Cannot save another player's wardrobe", "profile");
    // Loading before the comparison sets the revision that the new profile must beat, even on a
    // store that has not been read yet.
    const auto cached = Load();
    const auto text = RecordJson::Write(profile);
    if (profile.Revision < cached.Revision) return false;
    // With revision 5 cached, saving 4 returns false, a different 5 throws, an identical 5 writes
    // only if the primary file is missing, and 6 is written. The missing-file case covers the
    // first save of a default profile and a primary lost while its backup remains.
    if (profile.Revision == cached.Revision) {
        const bool same = text == RecordJson::Write(cached);
        if (!same) throw Foundation::InvalidOperationError("Conflicting personal wardrobe revision");
        if (fs::exists(_path)) return false;
    }
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("Version").Int(Schema);
    writer.Key("Payload").String(text);
    writer.Key("Checksum").String(Hash(text));
    writer.EndObject();
    const auto& bytes = writer.Text();
    // Read refuses files over the same limit, so an oversized profile is stopped before it touches
    // the disk.
    if (bytes.size() > MaximumBytes) throw Foundation::InvalidDataError("Personal wardrobe exceeds file budget");
    const fs::path temporary(_path.string() + ".tmp");
    AtomicSaveFile::WriteVerified(temporary, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    // Reading the temporary file back runs the checksum, rules and owner checks on what was really
    // written. A throw here leaves the primary and the backup as they were.
    Read(temporary);
    // The backup has to be taken before Commit, while _path still holds the previous version.
    if (fs::exists(_path)) AtomicSaveFile::Backup(_path, fs::path(_path.string() + ".bak"));
    AtomicSaveFile::Commit(temporary, _path);
    // Set last, so a failed write leaves the cache at the old revision and the same save can be
    // tried again.
    _cached = profile;
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
