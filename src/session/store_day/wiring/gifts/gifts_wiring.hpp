#pragma once

// Gifts in the running store. The settings panel's gift tab lists the account's gift records (in a store codes
// are never redeemed); the host player claims a gift's store cash for this store, which is bound to the store,
// paid by the economy's gift-cash command (224, schema 11, attempts every 3 s; the command pays only what
// ResolveGiftCash answers: the local host player's record bound here and not yet claimed) and confirmed once a
// saved store checkpoint holds its receipt (at most 10 s a try, one at a time). A personal gift claim left in the
// personal file is completed once the host has applied its reward. Works every 0.25 s from the HUD tick. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/object_ref.hpp"
#include "features/personal/shared/wire.hpp"
#include "presentation/settings/settings_panel_view.hpp"
#include "presentation/ui/ui_tips.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/gifts/account_gifts.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
class PersonalProgressStore;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

// What the gifts read of the local player's personal progress; set from the personal progress wiring by default.
struct GiftPersonalReads {
    std::function<bool()> Busy;
    std::function<bool()> Imported;
    std::function<bool()> Departing;
    std::function<std::string()> CareerStoreKey;
    // The gift receipts of the local profile in the replica; none without one.
    std::function<std::optional<std::vector<std::string>>()> ProfileGiftReceipts;
    // Writes the local profile to the personal file; true when the file holds it.
    std::function<bool(double now)> SaveProfile;
    std::function<Features::Personal::Storage::PersonalProgressStore*()> PersonalFile;
};

class GiftsWiring final : public IStoreDayFeatureWiring {
public:
    using Clock = std::function<double()>;  // unscaled seconds
    using SaveCheckpoint = std::function<Foundation::Threading::Task<bool>(const std::string& giftId)>;
    using Reward = Features::Personal::Shared::GiftReward;

    static constexpr double TickSeconds = 0.25;
    static constexpr double RetrySeconds = 3.0;
    static constexpr double ConfirmSeconds = 10.0;
    static constexpr std::uint16_t GiftCashCommand = 224;
    static constexpr std::uint16_t GiftCashSchema = 11;

    explicit GiftsWiring(StoreDayContext& session, Clock clock = {});
    ~GiftsWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Gifts; }
    void UnbindScene() override { UnbindGifts(); }
    void TickPresentation(double) override { TickGifts(); }
    void Dispose() override;

    // The platform client id (kept for the personal claim); the request transport stays with the lobby.
    void ConfigureGifts(std::function<std::string()> clientId) { _clientId = std::move(clientId); }
    void ConfigureGiftCheckpoint(std::string storeTitle, SaveCheckpoint save);
    // The account's gift records (the lobby's gift service); none: the tab is hidden and nothing is paid.
    void ConfigureAccountGifts(std::shared_ptr<IAccountGifts> gifts) { _gifts = std::move(gifts); }
    // The unscaled clock the ticks are paced by (a steady clock unless replaced).
    void UseClock(Clock clock) { _clock = std::move(clock); }
    // The settings panel of the store's UI; none: the scene's last one.
    std::function<Settings::SettingsPanelView*()> FindPanel;
    GiftPersonalReads Personal;

    void TickGifts();
    void UnbindGifts();
    void ClaimStoreGift(const std::string& requestId);
    // Host: the store-cash step, at most every 3 s.
    void TickStoreGifts();
    // The economy's question: the cents this actor's gift may pay into this store, or none.
    std::optional<std::int64_t> ResolveGiftCash(std::string_view actor, std::string_view giftId);
    // The personal gift reward verified on this device, when it has that id (for the host's personal authority).
    std::optional<Reward> VerifiedGift(const std::string& giftId) const;

    const std::string& Status() const noexcept { return _status; }
    const std::string& StoreTitle() const noexcept { return _storeTitle; }
    bool Confirming() const noexcept { return _confirming.has_value(); }
    bool CanClaim() const;
    // Every success tip, whether or not a UI root shows it.
    Foundation::Event<std::string_view>& SucceededTip() noexcept { return _succeeded; }

private:
    struct Confirmation {
        Foundation::Threading::Task<bool> Save;
        double Deadline = 0;
        std::string RequestId;
    };

    bool IsHost() const;
    bool PersonalBusy() const { return Personal.Busy && Personal.Busy(); }
    std::string StoreKey() const { return Personal.CareerStoreKey ? Personal.CareerStoreKey() : std::string(); }
    double Now() const { return _clock(); }
    void StartConfirmation(const IAccountGifts::Record& record);
    void PollConfirmation();
    void TickPersonalClaim();
    void Succeed(std::string text);
    void FollowTitle();

    StoreDayContext& _session;
    Clock _clock;
    std::function<std::string()> _clientId;
    SaveCheckpoint _save;
    std::shared_ptr<IAccountGifts> _gifts;
    std::string _storeTitle;
    Engine::ObjectRef<Settings::SettingsPanelView> _view;
    Foundation::Subscription _claim;
    std::optional<Reward> _verified;
    std::optional<Confirmation> _confirming;
    bool _disposed = false;
    double _tickAt = 0;
    double _retryAt = 0;
    std::string _status;
    Foundation::Event<std::string_view> _succeeded;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
