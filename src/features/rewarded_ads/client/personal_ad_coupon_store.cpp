/*
 * Keeps one account's coupon profile in a JSON file, wrapped in an envelope with a version and a
 * checksum, next to a backup of the previous file. Load reads the disk until it succeeds once and
 * then answers from memory. Save compares against that loaded state, writes a temporary file,
 * reads it back, copies the current file to the backup and finally renames the new one into place.
 * The kind of exception thrown while reading decides whether Load goes on to the backup or stops.
 */
#include "features/rewarded_ads/client/personal_ad_coupon_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {

namespace {

namespace fs = std::filesystem;
namespace Mapping = Networking::Protocol::Mapping;
namespace RecordJson = Mapping::RecordJson;

struct CouponEnvelope {
    std::int32_t Version = 0;
    std::string Payload;
    std::string Checksum;
};

const Mapping::RecordMap<CouponEnvelope>& WireMapping(Mapping::Tag<CouponEnvelope>) {
    using T = CouponEnvelope;
    // These keys are the stored format, so renaming one affects files already on disk.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Version>("Version").Add<&T::Payload>("Payload").Add<&T::Checksum>("Checksum");
    return map;
}

// A JSON or I/O failure lets the next file be tried; format failures do not.
struct Unreadable : Foundation::IoError {
    using Foundation::IoError::IoError;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Unreadable("Cannot read coupon file");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteDurably(const fs::path& path, const std::string& bytes) {
    // O_EXCL makes the call fail if the file exists, so the caller must remove a leftover first.
    // Mode 0600 limits access to the owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw Foundation::IoError("Cannot create coupon file");
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked: if 6 of 10 go out, the next round starts at offset 6
    // with 4 left.
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            ::close(fd);
            throw Foundation::IoError("Cannot write coupon file");
        }
        written += static_cast<std::size_t>(n);
    }
    // The result is held so that the descriptor is closed on both paths before any throw.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        throw Foundation::IoError("Cannot flush coupon file");
    }
}

}  // namespace

PersonalAdCouponStore::PersonalAdCouponStore(const std::string& directory, std::string accountId,
                                             std::shared_ptr<const Shared::AdCouponRules> rules)
    : _accountId(std::move(accountId)), _rules(std::move(rules)) {
    // True for an empty string as well as a blank one. The unsigned char parameter matters because
    // isspace is undefined for negative values.
    if (std::all_of(directory.begin(), directory.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
        throw Foundation::ArgumentError("Missing coupon directory", "directory");
    }
    if (!_rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    // Runs the validator on a fresh profile so that an account id it refuses fails here, not at
    // the first save.
    Personal::Shared::ValidateCouponProfile(Shared::AdCouponProfile::New(_accountId));
    // Hashing gives a fixed-length name free of path separators whatever the id contains. The
    // absolute path keeps the file in place if the working directory changes later.
    _path = fs::absolute(directory) / (Hash(_accountId) + ".json");
}

std::string PersonalAdCouponStore::Hash(const std::string& text) { return Crypto::Sha256Hex(std::string_view(text)); }

Shared::AdCouponProfile PersonalAdCouponStore::Read(const fs::path& path) const {
    const auto bytes = ReadAll(path);
    if (bytes.empty() || bytes.size() > MaximumBytes) {
        throw Foundation::InvalidDataError("Invalid coupon file size");
    }
    std::optional<CouponEnvelope> envelope;
    if (!RecordJson::TryRead(bytes, envelope)) {
        throw Unreadable("Unreadable coupon envelope");
    }
    // The checksum covers the payload text exactly as stored, and the payload is parsed only once
    // it matches.
    if (!envelope || envelope->Version != Schema || envelope->Payload.empty() ||
        envelope->Checksum != Hash(envelope->Payload)) {
        throw Foundation::InvalidDataError("Invalid coupon checksum or version");
    }
    Shared::AdCouponProfile profile;
    if (!RecordJson::TryReadObject(envelope->Payload, profile)) {
        throw Unreadable("Unreadable coupon profile");
    }
    Personal::Shared::ValidateCouponProfile(profile);
    // Catches an intact file that belongs to another account, which the checksum alone would
    // accept.
    if (profile.PlayerId != _accountId) {
        throw Foundation::InvalidDataError("Wrong personal coupon owner");
    }
    return profile;
}

Shared::AdCouponProfile PersonalAdCouponStore::Load() {
    if (_loaded) {
        return *_loaded;
    }
    auto backup = _path;
    backup += ".bak";
    // Only when both files are absent does the account start fresh; the new profile is held in
    // memory and not written until Save.
    if (!fs::exists(_path) && !fs::exists(backup)) {
        _loaded = Shared::AdCouponProfile::New(_accountId);
        return *_loaded;
    }
    std::exception_ptr last;
    for (const auto& candidate : {_path, backup}) {
        if (!fs::exists(candidate)) {
            continue;
        }
        try {
            _loaded = Read(candidate);
            return *_loaded;
        } catch (const Unreadable&) {
            last = std::current_exception();
        } catch (const Foundation::InvalidDataError&) {
            // A wrong checksum, version, size or owner stops here without trying the backup,
            // whereas a file that cannot be parsed moves on to it.
            throw;
        } catch (const Foundation::ArgumentError&) {
            last = std::current_exception();
        }
    }
    throw Foundation::InvalidDataError("个人广告券读取失败，原文件与备份已保留", last);
}

bool PersonalAdCouponStore::Save(const Shared::AdCouponProfile& profile) {
    Personal::Shared::ValidateCouponProfile(profile);
    if (profile.PlayerId != _accountId) {
        throw Foundation::ArgumentError("Cannot save another player's coupon", "profile");
    }
    // Loading first means that unreadable existing data makes the save throw before anything is
    // written.
    const auto loaded = Load();
    if (profile.Revision < loaded.Revision) {
        throw Foundation::InvalidOperationError("Personal coupon revision moved backwards");
    }
    const auto text = RecordJson::Write(profile);
    // With revision 5 loaded, saving 4 throws, 5 with the same content returns false, 5 with other
    // content throws, and 6 is written. Identical content is still written if the main file is
    // absent, as for a new profile.
    if (profile.Revision == loaded.Revision) {
        const bool same = text == RecordJson::Write(loaded);
        if (same && fs::exists(_path)) {
            return false;
        }
        if (!same) {
            throw Foundation::InvalidOperationError("Conflicting personal coupon revision");
        }
    }
    const auto bytes = RecordJson::Write(CouponEnvelope{Schema, text, Hash(text)});
    // Read applies the same limit, so a larger file could never be loaded again.
    if (bytes.size() > MaximumBytes) {
        throw Foundation::InvalidDataError("Personal coupon exceeds file budget");
    }
    fs::create_directories(_path.parent_path());
    auto temp = _path;
    temp += ".tmp";
    auto backup = _path;
    backup += ".bak";
    // An interrupted save may have left this file, and WriteDurably refuses to open an existing
    // one.
    fs::remove(temp);
    WriteDurably(temp, bytes);
    // Reads the new file back through the full set of checks; a failure throws while the main file
    // and backup are still untouched.
    Read(temp);
    if (fs::exists(_path)) {
        // A copy, not a move, so the main file stays in place until the rename replaces it.
        fs::copy_file(_path, backup, fs::copy_options::overwrite_existing);
    }
    // Both paths share a directory, so the rename swaps the file in one step and a reader sees
    // either the old or the new content.
    fs::rename(temp, _path);
    // Updated last, so a save that throws leaves the remembered profile as it was.
    _loaded = profile;
    return true;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
