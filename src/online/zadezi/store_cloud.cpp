/*
 * Lists, downloads, uploads and deletes one account's cloud archives. Requests go through a queue:
 * Run enqueues them, and Checked confirms that the expected owner is signed in before the kit
 * operation starts. Kit errors leave as StoreCloudException with their code, while ownership, size
 * and data errors keep their own types. Requests refused for their arguments never enter the queue
 * and come back as failed tasks.
 */
#include "online/zadezi/store_cloud.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/crypto/random.hpp"
#include "online/zadezi/deadline.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;
using Persistence::Cloud::AccountCloudRequestQueue;

namespace {

// Covers the space and the control characters from tab to carriage return. Empty text counts as
// blank too, since all_of holds for an empty range.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The parameters are taken by value because the coroutine keeps using them after the caller's
// expression has ended.
Task<void> EnsureOwner(std::shared_ptr<ZadEziKitContext> context, std::string owner) {
    const auto account = co_await context->Kit().Login->CurrentAccountAsync();
    if (!account || account->OpenId != owner) throw Foundation::InvalidOperationError("Cloud account changed.");
}

// Runs one operation after the owner check; a kit refusal becomes a StoreCloudException with its code.
template <class T>
Task<T> Checked(std::shared_ptr<ZadEziKitContext> context, std::string owner, std::function<Task<T>()> operation) {
    std::optional<std::int32_t> code;
    // The owner check sits inside the try, so a kit error while reading the account is converted
    // as well. A different owner raises InvalidOperationError, which passes through unchanged.
    try {
        co_await EnsureOwner(context, owner);
        if constexpr (std::is_void_v<T>) {
            // The operation is held in this coroutine's frame, and that keeps a lambda's captures
            // alive while its own coroutine is suspended. Passing it by reference would leave
            // those captures dangling.
            co_await operation();
            co_return;
        } else {
            co_return co_await operation();
        }
    } catch (const Kit::KitError& error) {
        code = error.Code();
    }
    // Reached only from the catch above, as both success paths have already returned; the code is
    // therefore set.
    throw StoreCloudException(code);
}

// The owner check is part of the queued work, so it looks at the account signed in when the
// request runs, not when it was queued. The write flag is true for uploads and deletions and false
// for reads.
template <class T>
Task<T> Run(AccountCloudRequestQueue& queue, std::shared_ptr<ZadEziKitContext> context, std::string owner,
            std::function<Task<T>()> operation, bool write) {
    return queue.RunAsync<T>(
        [context, owner, operation](CancellationToken) { return Checked<T>(context, owner, operation); }, write);
}

// A missing listing is an error, while an empty one is a valid answer. Treating them alike would
// make DeleteAsync take an unanswered listing for an archive already gone.
Task<std::vector<Kit::KitArchive>> Listing(Kit::IKitCloud* cloud) {
    auto listing = co_await cloud->ListArchivesAsync();
    if (!listing) throw Foundation::InvalidDataError("Cloud returned no archive listing.");
    co_return std::move(*listing);
}

Task<void> Upload(Kit::IKitCloud* cloud, std::filesystem::path directory, Kit::KitArchiveMetadata metadata,
                  std::vector<std::uint8_t> bytes, std::optional<std::string> previousId) {
    std::filesystem::create_directories(directory);
    // The kit is given a path, not bytes. A random name keeps uploads that use the same directory
    // from overwriting each other's file.
    const auto file = directory / (Crypto::NewGuidHex() + ".upload");
    std::exception_ptr failure;
    try {
        {
            // The enclosing block closes the stream before the kit gets the path; otherwise
            // buffered bytes might not be in the file yet.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw Foundation::IoError("Cloud upload file could not be written.");
        }
        // With a previous id that archive is updated in place, otherwise a new one is created.
        if (previousId) {
            co_await cloud->UpdateArchiveAsync(*previousId, metadata, file.string());
        } else {
            co_await cloud->CreateArchiveAsync(metadata, file.string());
        }
    } catch (...) {
        // Held back so that the temporary file is removed after failure as well as success.
        failure = std::current_exception();
    }
    // The error_code overload does not throw for a failed removal, which would otherwise hide the
    // upload's own outcome.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    // A kit error continues from here to Checked, which turns it into a StoreCloudException.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

ZadEziStoreCloud::ZadEziStoreCloud(std::shared_ptr<ZadEziKitContext> context, std::string owner,
                                   std::filesystem::path temporaryDirectory,
                                   std::shared_ptr<AccountCloudRequestQueue> queue)
    : _context(std::move(context)),
      _owner(std::move(owner)),
      _temporaryDirectory(std::move(temporaryDirectory)),
      _queue(std::move(queue)) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (_context->Kit().Cloud == nullptr) throw Foundation::ArgumentNullError("cloud");
    // Stores given the same queue share its ordering. Without one the store makes its own, and
    // that needs a dispatcher at construction.
    if (!_queue) _queue = std::make_shared<AccountCloudRequestQueue>(Internal::RequireDispatcher());
}

// Tests whether the name ends with the suffix. The length comparison must come first: for a
// shorter name the subtraction would wrap around and compare would throw.
std::string ZadEziStoreCloud::TagFor(const std::string& name) {
    const std::string suffix = PersonalSuffix;
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0
               ? PersonalTag
               : SlotsTag;
}

Task<std::vector<ZadEziStoreCloud::Archive>> ZadEziStoreCloud::ListAsync() {
    auto* cloud = _context->Kit().Cloud;
    return Run<std::vector<Archive>>(
        *_queue, _context, _owner,
        [cloud]() -> Task<std::vector<Archive>> {
            std::vector<Archive> archives;
            for (const auto& listed : co_await Listing(cloud)) {
                archives.push_back(Archive{listed.Uuid, listed.FileId, listed.Name, listed.Size});
            }
            co_return archives;
        },
        false);
}

Task<std::vector<std::uint8_t>> ZadEziStoreCloud::DownloadAsync(const Archive& archive) {
    // Refused before queueing, on the listed size alone, so an oversized or negative entry costs
    // no kit call.
    if (archive.Size < 0 || archive.Size > MaxArchiveBytes) {
        return Task<std::vector<std::uint8_t>>::FromException(Foundation::InvalidDataError("Cloud save is too large."));
    }
    auto* cloud = _context->Kit().Cloud;
    return Run<std::vector<std::uint8_t>>(
        *_queue, _context, _owner,
        [cloud, archive]() -> Task<std::vector<std::uint8_t>> {
            auto bytes = co_await cloud->ReadArchiveDataAsync(archive.Id, archive.FileId);
            // More than was listed, or than any archive may hold: not the archive that was asked for.
            if (static_cast<std::int64_t>(bytes.size()) > std::min(archive.Size, MaxArchiveBytes)) {
                throw Foundation::InvalidDataError("Cloud save is too large.");
            }
            co_return bytes;
        },
        false);
}

Task<void> ZadEziStoreCloud::UploadAsync(const std::string& name, const std::string& title,
                                         const std::vector<std::uint8_t>& bytes,
                                         const std::optional<Archive>& previous) {
    // An upload the download would refuse is refused here, so the previous archive stays readable.
    if (static_cast<std::int64_t>(bytes.size()) > MaxArchiveBytes) {
        return Task<void>::FromException(Foundation::InvalidDataError("Cloud save is too large."));
    }
    Kit::KitArchiveMetadata metadata;
    metadata.Name = name;
    // A title of nothing but whitespace would leave the archive without a readable summary, so the
    // default takes its place.
    metadata.Summary = Blank(title) ? DefaultSummary : title;
    metadata.Extra = TagFor(name);
    metadata.PlayTime = 0;
    std::optional<std::string> previousId;
    if (previous) previousId = previous->Id;
    auto* cloud = _context->Kit().Cloud;
    // The lambda owns copies of the metadata, the bytes and the id, so the caller may change or
    // free its buffers while the upload is still queued.
    return Run<void>(
        *_queue, _context, _owner,
        [cloud, directory = _temporaryDirectory, metadata, bytes, previousId] {
            return Upload(cloud, directory, metadata, bytes, previousId);
        },
        true);
}

Task<void> ZadEziStoreCloud::DeleteAsync(const Archive& archive) {
    // Id and name are both needed below, to find the archive and to confirm it is still the one
    // observed.
    if (archive.Id.empty() || archive.Name.empty()) {
        return Task<void>::FromException(Foundation::ArgumentError("An observed archive is required.", "archive"));
    }
    auto* cloud = _context->Kit().Cloud;
    return Run<void>(
        *_queue, _context, _owner,
        [cloud, archive, context = _context, owner = _owner]() -> Task<void> {
            const auto listing = co_await Listing(cloud);
            const auto found = std::find_if(listing.begin(), listing.end(),
                                            [&](const Kit::KitArchive& listed) { return listed.Uuid == archive.Id; });
            // Already gone counts as deleted, so repeating a deletion succeeds quietly.
            if (found == listing.end()) co_return;
            // The same id may carry new content by now. If the observed file id was A and the
            // listing shows B, deleting would remove a save the caller has never seen.
            if (found->Name != archive.Name || found->FileId != archive.FileId) {
                throw Foundation::InvalidOperationError("Archive changed during cleanup.");
            }
            // The listing was awaited since Checked confirmed the owner, and the login can change
            // during that wait, so it is confirmed again right before the deletion.
            co_await EnsureOwner(context, owner);
            co_await cloud->DeleteArchiveAsync(archive.Id);
        },
        true);
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
