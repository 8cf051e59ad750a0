/*
 * Puts the platform's account, social and cloud services behind the application's interfaces,
 * mostly by forwarding. An upload on either cloud adapter first checks its folder, and a failed
 * check comes back as a failed task before the platform is called. The slot adapter also
 * translates: archive records are copied field by field between the slot and account types, and
 * platform refusals pass through one coroutine that raises them again as the slots' own exception.
 * The personal adapter already uses the account types, so it hands uploads on unchanged.
 */
#include "app/services/zadezi_game_adapters.hpp"

#include <exception>
#include <utility>

#include "content/persistence/storage/save_file_tree.hpp"
#include "core/foundation/errors.hpp"
#include "online/zadezi/login_session.hpp"

namespace Quorvane::Pellowick::App::Services {

using Foundation::Threading::Task;
using Networking::ZadEzi::ZadEziStoreCloud;
using Persistence::Cloud::AccountCloudArchive;
namespace ZadEzi = Networking::ZadEzi;
namespace Tree = Persistence::Storage::SaveFileTree;

ZadEziGameAccount::ZadEziGameAccount(ZadEziOptionsProvider options, std::shared_ptr<ZadEzi::ZadEziKitContext> context,
                                     std::shared_ptr<ZadEzi::ZadEziComplianceService> compliance)
    : _options(std::move(options)), _context(std::move(context)), _compliance(std::move(compliance)) {
    // The members are tested, not the parameters, which have been moved from by now.
    if (!_options) throw Foundation::ArgumentNullError("options");
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (!_compliance) throw Foundation::ArgumentNullError("compliance");
}

Task<void> ZadEziGameAccount::LogoutAsync(Foundation::Threading::CancellationToken cancellation) {
    try {
        // The reset runs before the options are asked for, so it has happened even when the
        // provider then throws for lack of a configuration.
        _compliance->Reset();
        return ZadEzi::ZadEziAccountService::LogoutAsync(_context, _options(), std::move(cancellation));
    } catch (...) {
        // This is not a coroutine, so a throw from the reset or the provider would otherwise leave
        // the call itself; in the task, a caller meets it at the await.
        return Task<void>::FromError(std::current_exception());
    }
}

ZadEziGameSocial::ZadEziGameSocial(std::unique_ptr<ZadEzi::ZadEziPlayerSocialService> service)
    : _service(std::move(service)) {
    if (!_service) throw Foundation::ArgumentNullError("service");
}

bool ZadEziGameSocial::IsValidIdentity(const std::string& identity) const {
    return ZadEzi::ZadEziPlayerSocialService::IsValidOpenId(identity);
}

Task<std::optional<std::string>> ZadEziGameSocial::ShowProfileAsync(std::string ownerOpenId, std::string targetOpenId,
                                                                    std::function<bool()> stillCurrent) {
    return _service->ShowProfileAsync(std::move(ownerOpenId), std::move(targetOpenId), std::move(stillCurrent));
}

void CloudUploadFolder::Check() const {
    if (Root.empty()) return;
    // Looked up anew at each upload, because a link can appear between two of them.
    if (Tree::HasLinkBelow(Root, Folder)) throw Foundation::IoError("Cloud upload folder must not be redirected.");
}

namespace {

Slots::StoreCloudArchive ToSlot(const AccountCloudArchive& archive) {
    return Slots::StoreCloudArchive{archive.Id, archive.FileId, archive.Name, archive.Size};
}

AccountCloudArchive ToAccount(const Slots::StoreCloudArchive& archive) {
    return AccountCloudArchive{archive.Id, archive.FileId, archive.Name, archive.Size};
}

// The task's value, a platform refusal raised again as the slots' cloud failure with the platform's code.
template <class T>
Task<T> AsSlotFailure(Task<T> task) {
    // Code and text are copied out because the caught exception ends with its handler, and the new
    // one is thrown after that. A refusal with code 500 leaves as a slot failure with code 500;
    // other exception types are not caught and reach the awaiting caller as they are.
    std::optional<std::int32_t> code;
    std::string message;
    try {
        // A void task has no value to hand back and needs its own branch. Both branches leave the
        // coroutine on success, so the throw at the end is reached only after a refusal.
        if constexpr (std::is_void_v<T>) {
            co_await task;
            co_return;
        } else {
            co_return co_await task;
        }
    } catch (const ZadEzi::StoreCloudException& refused) {
        code = refused.Code();
        message = refused.what();
    }
    throw Slots::StoreCloudException(message, code);
}

// Takes the task by value so that the coroutine frame owns it while it waits. An empty listing
// gives an empty vector.
Task<std::vector<Slots::StoreCloudArchive>> Listed(Task<std::vector<AccountCloudArchive>> listing) {
    std::vector<Slots::StoreCloudArchive> archives;
    for (const auto& archive : co_await AsSlotFailure(std::move(listing))) archives.push_back(ToSlot(archive));
    co_return archives;
}

}  // namespace

ZadEziSlotCloud::ZadEziSlotCloud(std::shared_ptr<ZadEziStoreCloud> cloud, CloudUploadFolder uploads)
    : _cloud(std::move(cloud)), _uploads(std::move(uploads)) {
    if (!_cloud) throw Foundation::ArgumentNullError("cloud");
}

Task<std::vector<Slots::StoreCloudArchive>> ZadEziSlotCloud::ListAsync() { return Listed(_cloud->ListAsync()); }

Task<std::vector<std::uint8_t>> ZadEziSlotCloud::DownloadAsync(const Slots::StoreCloudArchive& archive) {
    return AsSlotFailure(_cloud->DownloadAsync(ToAccount(archive)));
}

Task<void> ZadEziSlotCloud::UploadAsync(const std::string& name, const std::string& title,
                                        const std::vector<std::uint8_t>& bytes,
                                        const std::optional<Slots::StoreCloudArchive>& previous) {
    try {
        _uploads.Check();
    } catch (...) {
        // The check's IoError is passed on without the slot translation. A caller that catches
        // IoError handles both kinds, since Slots::StoreCloudException derives from it.
        return Task<void>::FromError(std::current_exception());
    }
    std::optional<AccountCloudArchive> replaced;
    if (previous) replaced = ToAccount(*previous);
    return AsSlotFailure(_cloud->UploadAsync(name, title, bytes, replaced));
}

ZadEziPersonalCloud::ZadEziPersonalCloud(std::shared_ptr<ZadEziStoreCloud> cloud, CloudUploadFolder uploads)
    : _cloud(std::move(cloud)), _uploads(std::move(uploads)) {
    if (!_cloud) throw Foundation::ArgumentNullError("cloud");
}

Task<void> ZadEziPersonalCloud::UploadAsync(const std::string& name, const std::string& title,
                                            const std::vector<std::uint8_t>& bytes,
                                            const std::optional<AccountCloudArchive>& previous) {
    try {
        _uploads.Check();
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
    return _cloud->UploadAsync(name, title, bytes, previous);
}

}  // namespace Quorvane::Pellowick::App::Services
