#pragma once

// The local player's personal session as the features that spend, earn or record through it see it: whether it
// is ready, who and where it belongs to, the personal file and its operation journal, the local profile, saving
// and staging an operation. The personal progress wiring answers it (StoreDayServices::PersonalSession); without
// one every read answers as a device without a personal session: busy, nothing imported or failed, no session,
// store key, file, journal or profile, nothing saved or sent, and the system's UTC time. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "features/personal/shared/profile.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
class PersonalProgressStore;
}
namespace Quorvane::Pellowick::Features::Personal::Sync {
class PersonalOperationJournal;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class IPersonalSession {
public:
    using Profile = Features::Personal::Shared::PersonalProgressProfile;
    using Store = Features::Personal::Storage::PersonalProgressStore;
    using Journal = Features::Personal::Sync::PersonalOperationJournal;

    virtual ~IPersonalSession() = default;

    // Busy while the session is closed or departing, the profile is not imported, loading or saving failed, an
    // operation is pending or the client is not ready.
    virtual bool PersonalBusy() const = 0;
    // The profile was imported by the host; loading or the last save failed; the session was closed for leaving.
    virtual bool Imported() const noexcept = 0;
    virtual bool LoadFailed() const noexcept = 0;
    virtual bool SaveFailed() const noexcept = 0;
    virtual bool SessionClosed() const noexcept = 0;
    // The coupon view of the same import and load.
    virtual bool CouponImported() const noexcept = 0;
    virtual bool CouponLoadFailed() const noexcept = 0;
    // The personal session opened in the file, and the career ledger's store key (empty: none).
    virtual const std::optional<std::string>& SessionId() const noexcept = 0;
    virtual const std::string& CareerStoreKey() const noexcept = 0;
    // The personal file and its operation journal (null: none on this device).
    virtual Store* PersonalStore() const noexcept = 0;
    virtual Journal* OperationJournal() const noexcept = 0;
    // The local player's profile in the replica.
    virtual std::optional<Profile> LocalProgress() const = 0;
    // The same profile read in place, for a caller that reads it every frame: valid until the replica next
    // changes; null when LocalProgress has none.
    virtual const Profile* FindLocalProgress() const = 0;
    // Writes the local profile to the personal file when its revision changed; true when the file holds it.
    virtual bool SavePersonalProgress(double now) = 0;
    // Sends a staged personal operation (journalled in the personal file first); false when nothing was sent.
    virtual bool StagePersonalIntent(std::uint16_t typeId, const std::string& requestId, std::uint64_t sequence,
                                     const std::string& payload) = 0;
    // UTC milliseconds of the advert clock.
    virtual std::int64_t AdUtcNow() const = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
