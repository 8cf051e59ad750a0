/*
 * Keeps one pair of random keys, the seal, as an archive in the account's own cloud, so that
 * devices of one account can read each other's copies. Loading finds the seal by name and can
 * create it when absent; an adapter lets an account store use the same routine as the slot cloud.
 * AccountSealedCloud wraps an account store and treats one archive name specially: uploads are
 * opened with the device's protection and sealed again with the shared keys, and downloads go the
 * opposite way. Other names pass through untouched.
 */
#include "app/slots/store_cloud_seal.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/crypto/random.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::App::Slots {
namespace {

using Persistence::Serialization::SaveFileProtection;
using Protection = std::shared_ptr<const SaveFileProtection>;
constexpr std::size_t KeyBytes = SaveFileProtection::KeyBytes;
constexpr const char* InvalidSeal = "云存档密钥无效。";

// If several archives bear the seal's name, the first in listing order wins.
std::optional<StoreCloudArchive> FirstSeal(const std::vector<StoreCloudArchive>& archives) {
    for (const auto& archive : archives) {
        if (archive.Name == StoreCloudSeal::ArchiveName) return archive;
    }
    return std::nullopt;
}

// A missing member, one that is not a string, bad Base64 and a wrong length all end in the same
// error.
std::vector<std::uint8_t> Key(const Json::Value& root, const char* name) {
    const auto* member = root.Find(name);
    const auto* text = member != nullptr ? member->AsString() : nullptr;
    auto bytes = text != nullptr ? Crypto::TryBase64Decode(*text) : std::nullopt;
    if (!bytes || bytes->size() != KeyBytes) throw Foundation::InvalidDataError(InvalidSeal);
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// {"Format":1,"Encryption":"<Base64>","Authentication":"<Base64>"}, two different keys.
Protection Parse(const std::vector<std::uint8_t>& bytes) {
    const auto parsed = Json::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed.Root || !parsed.Root->IsObject()) throw Foundation::InvalidDataError(InvalidSeal);
    const auto* format = parsed.Root->Find("Format");
    // A missing or non-integer Format compares unequal to 1 just as another number does, so a seal
    // with Format 2 is refused.
    if (format == nullptr || format->AsInteger<std::int32_t>() != std::optional<std::int32_t>(1)) {
        throw Foundation::InvalidDataError(InvalidSeal);
    }
    auto encryption = Key(*parsed.Root, "Encryption");
    auto authentication = Key(*parsed.Root, "Authentication");
    if (encryption == authentication) throw Foundation::InvalidDataError(InvalidSeal);
    auto seal = std::make_shared<const SaveFileProtection>(encryption, authentication);
    std::fill(encryption.begin(), encryption.end(), 0);
    std::fill(authentication.begin(), authentication.end(), 0);
    return seal;
}

std::vector<std::uint8_t> NewSealText() {
    std::array<std::uint8_t, KeyBytes> encryption{};
    std::array<std::uint8_t, KeyBytes> authentication{};
    // Both keys are drawn again if they come out equal, because Parse refuses such a seal and the
    // account could not use it.
    do {
        Crypto::FillRandom(encryption);
        Crypto::FillRandom(authentication);
    } while (encryption == authentication);
    // Member names and the format number must stay in step with what Parse looks for.
    const auto text = Json::ToCompactText(Json::Value::Object(
        {Json::Member{"Format", Json::Value::Integer(1)},
         Json::Member{"Encryption", Json::Value::String(Crypto::Base64Encode(encryption))},
         Json::Member{"Authentication", Json::Value::String(Crypto::Base64Encode(authentication))}}));
    encryption.fill(0);
    authentication.fill(0);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The account's archives as the slot library's cloud sees them, for the one seal of both.
class AccountArchives final : public IStoreCloud {
public:
    explicit AccountArchives(Persistence::Cloud::IAccountCloudStore& cloud) : _cloud(cloud) {}
    Foundation::Threading::Task<std::vector<StoreCloudArchive>> ListAsync() override {
        std::vector<StoreCloudArchive> archives;
        for (const auto& archive : co_await _cloud.ListAsync()) {
            archives.push_back({archive.Id, archive.FileId, archive.Name, archive.Size});
        }
        co_return archives;
    }
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(const StoreCloudArchive& archive) override {
        return _cloud.DownloadAsync({archive.Id, archive.FileId, archive.Name, archive.Size});
    }
    Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  const std::optional<StoreCloudArchive>& previous) override {
        std::optional<Persistence::Cloud::AccountCloudArchive> replaced;
        if (previous) replaced = Persistence::Cloud::AccountCloudArchive{previous->Id, previous->FileId,
                                                                         previous->Name, previous->Size};
        return _cloud.UploadAsync(name, title, bytes, replaced);
    }

private:
    // Not owned: the store must outlive the adapter and the tasks it starts.
    Persistence::Cloud::IAccountCloudStore& _cloud;
};

}  // namespace

Foundation::Threading::Task<Protection> StoreCloudSeal::LoadAsync(Persistence::Cloud::IAccountCloudStore& cloud,
                                                                  bool create) {
    // The adapter lives in this coroutine's frame, and awaiting here rather than returning the
    // inner task keeps it alive until loading ends.
    AccountArchives archives(cloud);
    co_return co_await LoadAsync(archives, create);
}

AccountSealedCloud::AccountSealedCloud(std::shared_ptr<Persistence::Cloud::IAccountCloudStore> inner,
                                       std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> device,
                                       std::string name, std::size_t maximumPlainBytes)
    : _inner(std::move(inner)), _device(std::move(device)), _name(std::move(name)), _maximum(maximumPlainBytes) {
    if (!_inner) throw Foundation::ArgumentNullError("inner");
    if (!_device) throw Foundation::ArgumentNullError("device");
}

Foundation::Threading::Task<Protection> AccountSealedCloud::Seal(bool create) {
    // Only a found seal is remembered in effect: a null from a lookup without creation leaves the
    // member empty, so the next call asks the cloud again. With `create` true the result is never
    // null, since loading then either parses a seal or throws.
    if (!_seal) _seal = co_await StoreCloudSeal::LoadAsync(*_inner, create);
    co_return _seal;
}

Foundation::Threading::Task<std::vector<Persistence::Cloud::AccountCloudArchive>> AccountSealedCloud::ListAsync() {
    return _inner->ListAsync();
}

Foundation::Threading::Task<std::vector<std::uint8_t>> AccountSealedCloud::DownloadAsync(
    const Persistence::Cloud::AccountCloudArchive& archive) {
    auto bytes = co_await _inner->DownloadAsync(archive);
    // `archive` is a reference read after the await, so the caller must keep it alive until the
    // task ends. Bytes that bear no protection are handed back as they came.
    if (archive.Name != _name || !SaveFileProtection::IsProtected(bytes)) co_return bytes;
    // A download never creates a seal; without one the bytes go back unchanged.
    const auto seal = co_await Seal(false);
    if (!seal) co_return bytes;
    std::vector<std::uint8_t> plain;
    try {
        bool legacy = false;
        plain = seal->UnprotectOrLegacy(bytes, _maximum, legacy);
    } catch (const Foundation::InvalidDataError&) {
        co_return bytes;  // sealed with a device's own keys: only that device reads it
    }
    // The caller expects a copy in this device's own protection, as if it had been written here,
    // so the shared seal does not show outside this class.
    auto local = _device->Protect(plain, _maximum);
    std::fill(plain.begin(), plain.end(), 0);
    co_return local;
}

Foundation::Threading::Task<void> AccountSealedCloud::UploadAsync(
    const std::string& name, const std::string& title, const std::vector<std::uint8_t>& bytes,
    const std::optional<Persistence::Cloud::AccountCloudArchive>& previous) {
    // The seal archive itself is among the names that skip the sealing, unless this object was
    // given that very name.
    if (name != _name) {
        co_await _inner->UploadAsync(name, title, bytes, previous);
        co_return;
    }
    bool legacy = false;
    auto plain = _device->UnprotectOrLegacy(bytes, _maximum, legacy);
    // Refused before the seal is requested, so an unprotected copy neither reaches the cloud nor
    // causes a seal to be created.
    if (legacy) throw Foundation::InvalidDataError("Unprotected cloud copy.");
    const auto seal = co_await Seal(true);
    const auto sealed = seal->Protect(plain, _maximum);
    // Cleared before the upload is awaited, so the plain bytes do not stay in the frame during the
    // transfer.
    std::fill(plain.begin(), plain.end(), 0);
    co_await _inner->UploadAsync(name, title, sealed, previous);
}

Foundation::Threading::Task<void> AccountSealedCloud::DeleteAsync(const Persistence::Cloud::AccountCloudArchive& archive) {
    // Deletion is a separate interface that the inner store may lack, hence the run-time query.
    // This is not a coroutine, so the error leaves the call itself and not the task.
    auto* cleanup = dynamic_cast<Persistence::Cloud::IAccountCloudCleanup*>(_inner.get());
    if (cleanup == nullptr) throw Foundation::InvalidOperationError("The account cloud offers no deletion.");
    return cleanup->DeleteAsync(archive);
}

Foundation::Threading::Task<Protection> StoreCloudSeal::LoadAsync(IStoreCloud& cloud, bool create) {
    auto found = FirstSeal(co_await cloud.ListAsync());
    if (!found) {
        // Null means that the account has no seal yet; a broken seal throws instead.
        if (!create) co_return nullptr;
        auto text = NewSealText();
        co_await cloud.UploadAsync(ArchiveName, ArchiveTitle, text, std::nullopt);
        std::fill(text.begin(), text.end(), 0);
        // The list is read again because the upload returns no archive record to download by. The
        // seal used is therefore the one the cloud lists first, even if another device stored its
        // own in the meantime, and not necessarily the text just made.
        found = FirstSeal(co_await cloud.ListAsync());
        if (!found) throw Foundation::InvalidDataError(InvalidSeal);
    }
    co_return Parse(co_await cloud.DownloadAsync(*found));
}

}  // namespace Quorvane::Pellowick::App::Slots
