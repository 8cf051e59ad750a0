#pragma once

// The signed-in player's personal progress as the controller's sign-in drives it: whether it is ready, a conflict
// between the device's copy and the cloud's, the status message, preparing again and settling a conflict. The
// store choice creates it per account and player; `ZadEziPersonalProgressAccount` is the one over the personal
// progress service. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/foundation/threading/task.hpp"
#include "features/personal/sync/account_gift_service.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

namespace Quorvane::Pellowick::App::Controller {

class IZadEziPersonalAccount {
public:
    virtual ~IZadEziPersonalAccount() = default;
    // Prepared and in step with the cloud (or the device's copy is the only one).
    virtual bool Ready() const = 0;
    // The two copies that disagree, or none.
    virtual std::optional<Features::Personal::Sync::PersonalSaveConflict> Conflict() const = 0;
    // The status text shown with the personal save question.
    virtual std::string Message() const = 0;
    // Reads the device's copy and the cloud's again.
    virtual Foundation::Threading::Task<void> PrepareAsync() = 0;
    // Settles a conflict: `useLocal` keeps the device's copy; the hashes name the two copies the player saw.
    virtual Foundation::Threading::Task<void> ResolveCloudAsync(bool useLocal, std::string localHash,
                                                                std::string otherHash) = 0;
    virtual void Dispose() = 0;
    // The personal progress is held by a room (gift codes wait for the lobby); set while a store is on screen.
    virtual bool InRoom() const { return false; }
    virtual void SetInRoom(bool /*inRoom*/) {}
    // The account's gift-code service, or null.
    virtual Features::Personal::Sync::AccountGiftService* Gifts() const { return nullptr; }
    // Brings the cloud's copy in step with the device's (after a departure saved the progress locally).
    virtual Foundation::Threading::Task<void> SynchronizeAsync() { return Foundation::Threading::CompletedTask(); }
    // Reconciles the device's copy with the room's (`cached`: the profile the room holds, none when it holds
    // none; `storeKey`: the room's store). True when they are in step (a newer room copy is taken into the file,
    // the file's copy kept beside it); false when they diverged (Conflict then names the room's copy) or the
    // progress is held by a room.
    virtual bool ReconcileRoom(const std::optional<Features::Personal::Shared::PersonalProgressProfile>& /*cached*/,
                               const std::string& /*storeKey*/) {
        return true;
    }
    // Settles a conflict with the room's copy: `useLocal` keeps the device's; the hashes name the two copies the
    // player saw, `current` is the room's copy now. Raises when the room's copy changed meanwhile (the conflict
    // then names the new one) or nothing is to settle; the file is unchanged then.
    virtual void ResolveRoom(bool /*useLocal*/, const std::string& /*localHash*/, const std::string& /*roomHash*/,
                             const std::optional<Features::Personal::Shared::PersonalProgressProfile>& /*current*/) {}
    // The personal progress service behind this account, which a room's store is bound to; null: none.
    virtual std::shared_ptr<Features::Personal::Sync::PersonalProgressService> ProgressService() const {
        return nullptr;
    }

protected:
    IZadEziPersonalAccount() = default;
    IZadEziPersonalAccount(const IZadEziPersonalAccount&) = default;
    IZadEziPersonalAccount& operator=(const IZadEziPersonalAccount&) = default;
};

// The personal progress service of one account as the controller's personal account.
class ZadEziPersonalProgressAccount final : public IZadEziPersonalAccount {
public:
    // ArgumentNullError "service". `gifts`: the account's gift-code service, or none.
    explicit ZadEziPersonalProgressAccount(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service,
                                           std::shared_ptr<Features::Personal::Sync::AccountGiftService> gifts = {});

    bool Ready() const override { return _service->Ready(); }
    std::optional<Features::Personal::Sync::PersonalSaveConflict> Conflict() const override {
        return _service->Conflict();
    }
    std::string Message() const override { return _service->Message(); }
    Foundation::Threading::Task<void> PrepareAsync() override { return _service->PrepareAsync(); }
    Foundation::Threading::Task<void> ResolveCloudAsync(bool useLocal, std::string localHash,
                                                        std::string otherHash) override {
        return _service->ResolveCloudAsync(useLocal, std::move(localHash), std::move(otherHash));
    }
    void Dispose() override { _service->Dispose(); }
    bool InRoom() const override { return _service->InRoom(); }
    void SetInRoom(bool inRoom) override { _service->SetInRoom(inRoom); }
    Foundation::Threading::Task<void> SynchronizeAsync() override { return _service->SynchronizeAsync(); }
    Features::Personal::Sync::AccountGiftService* Gifts() const override { return _gifts.get(); }
    bool ReconcileRoom(const std::optional<Features::Personal::Shared::PersonalProgressProfile>& cached,
                       const std::string& storeKey) override {
        return _service->ReconcileRoom(cached, storeKey);
    }
    void ResolveRoom(bool useLocal, const std::string& localHash, const std::string& roomHash,
                     const std::optional<Features::Personal::Shared::PersonalProgressProfile>& current) override {
        _service->ResolveRoom(useLocal, localHash, roomHash, current);
    }
    const std::shared_ptr<Features::Personal::Sync::PersonalProgressService>& Service() const noexcept {
        return _service;
    }
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> ProgressService() const override {
        return _service;
    }

private:
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> _service;
    std::shared_ptr<Features::Personal::Sync::AccountGiftService> _gifts;
};

}  // namespace Quorvane::Pellowick::App::Controller
