#pragma once

// The boss's phone in the running store. On the host the phone authority over the store's day, its preparation,
// the content that opens (boards, claw machines, cleaning, thieves, curbside, then the employee roles in table
// order), the players near the scene's phone (2.8 m from the player's last admitted pose) and the rescue's
// duration; its conversation clock on every simulation step (changes queued as the system plan "boss-phone", one
// at a time, measured against the commit limit first), its normal clock on every normal admissions step, and the
// store's opening refused with "先接一下老板的电话。" while a mandatory call waits; every device the phone replica
// and the scene's phone device answering through command 760, the HUD line, the call panel and the host's refusals of
// phone requests as tips on the scene's UI root; save section 226. Switched by the begging section's rescue time
// (RescueMilliseconds above 0).
//
// A scene without a phone cannot answer a call, so there the calls never hold the opening back (the store would
// never open). A host whose calls are off (SetCallsEnabled) makes none: no device rings or sends its players to
// the phone. The store is never stranded until the construction gives its rescue-facility query. A saved
// store without the phone section counts the intro as heard.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/progression/guidance/client/boss_phone_client.hpp"
#include "features/progression/guidance/client/boss_phone_replica.hpp"
#include "features/progression/guidance/server/boss_phone_authority.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class BossPhoneWiring final : public IStoreDayFeatureWiring {
public:
    static constexpr std::string_view CauseId = "boss-phone";
    static constexpr std::string_view OpeningBlocked = "先接一下老板的电话。";
    // A coupon rescue asked for on another business day than the phone's.
    static constexpr std::string_view RescueDayChanged = "救助日期已更新";
    // The HUD line while a call rings or waits.
    static constexpr std::string_view RingingLine = "老板来电 · 到杂物间接听";
    // The notices of the local player's rescue call and of the begging time.
    static constexpr std::string_view KeptRescue = "已经能周转了，这次救助先留着。";
    static constexpr std::string_view BeggingEnded = "乞讨时间结束。老板：钱难挣屎难吃，省着点花。";
    static constexpr std::string_view BeggingStarted = "老板：给了机会就赶紧干，我要看进账。";
    static constexpr std::string_view NeedsCoupons = "还差一点，准备好了再来。";
    // The phone's sounds on the device's interface audio: the ring, at most once every RingSeconds while a call
    // rings or waits, and the pick-up or hang-up as the call's owner changes.
    static constexpr double RingSeconds = 8.0;
    static constexpr float RingVolume = 0.35f;
    static constexpr float HandsetVolume = 0.45f;

    explicit BossPhoneWiring(StoreDayContext& session);
    ~BossPhoneWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::BossPhone; }
    // The authority's own errors ("duration" outside 1..3,600,000).
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid boss phone save." for a section that is not a phone save; the state's own checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // InvalidOperationError "Duplicate boss phone device." for a second phone in the scene.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    // Every device, every presented frame with a UI root in the scene: the HUD line (RingingLine while a call
    // rings or waits), the call panel (the line the call is on, typed out, then a rescue call's offer), the
    // begging time's notices.
    void TickPresentation(double seconds) override;
    void Dispose() override;

    // Every device: the phone wants its call answered before anything else (its introduction is due, or a
    // mandatory call is on the line or waits) and this device's scene has the phone to answer it at.
    bool CallDue() const;
    // Every device, after the call: the phone has introduced the business board (topic "board"), the tree runs
    // and is open from the store-day replica's day on, and its replica asks for the guided first unlock of
    // "tree.root" and has not unlocked it: the tutorial sends the player to the board for the agreement.
    bool BoardAgreementDue() const;
    // Every device: the call on the line is a rescue call that has been answered and heard to the end of its last
    // line, so its offer stands (the call panel shows it, AcceptRescue takes it).
    bool RescueOffered() const;
    // The offer's accept: the first rescue is free, later ones are bought with advert coupons (without enough,
    // the panel says so).
    void AcceptRescue();

    // Host, before ConfigureAuthority: off, the boss never calls (the intro counts as heard, nothing rings or is
    // offered on any device, nothing holds the opening back). On by default.
    void SetCallsEnabled(bool enabled) noexcept { _callsEnabled = enabled; }

    // Host: the cost of the cheapest fixtures still needed to sell a product (-1: it cannot be sold) and the refund
    // of the fixtures it does not need; installed by the construction session.
    void ConfigureRescueFacilities(std::function<std::pair<std::int64_t, std::int64_t>(std::string_view productId)> query);

    // Host: the phone is within reach of the player (its last admitted pose); false without a phone or a pose.
    bool PhoneNear(std::string_view playerId) const;
    // Host: the content openings of the day, in the fixed order.
    std::vector<Features::Tutorial::Shared::ContentOpening> Openings() const;
    // Every device: sends Answer when a call rings or waits (the device's answer action); a second tap within
    // RequestSpacing sends nothing.
    bool Answer();
    static constexpr std::chrono::milliseconds RequestSpacing{150};

    // Host: the authority (null on a guest and before configuration).
    Features::Tutorial::Server::BossPhoneAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Tutorial::Client::BossPhoneReplica>& Replica() const noexcept { return _replica; }
    // The scene's phone, or null.
    Features::Tutorial::Client::BossPhoneDevice* Device() const noexcept { return _device.Get(); }

    // Host: no restart option of a product the store may order is paid by its cash and surplus fixtures, nor by
    // those with its stock, goods in transit and receivables (boss_phone_stranded.cpp); false without the fixtures'
    // costs (ConfigureRescueFacilities, else the services' RescueFacilities), the orders or the inventory.
    // OverflowError for sums beyond 64 bits.
    bool Stranded() const;

private:
    std::int32_t Day() const;
    void Tick(std::int32_t milliseconds);
    bool Send(Features::Tutorial::Shared::PhoneAction action);
    void BindPresentation(StoreDaySceneContext& scene);
    void UnbindPresentation();
    void Present();
    void PresentPanel(Ui::InGameUiRoot& root, const Features::Tutorial::Shared::BossPhoneState& state);
    void Notice(std::string_view text);
    // The ring and the handset's sounds of this frame's state (before the owner seen last frame is replaced).
    void PlayPhoneSounds(Ui::InGameUiRoot& root, const Features::Tutorial::Shared::BossPhoneState& state);
    void PhoneResult(const Pellowick::Client::Entry::ClientCommandResultNotification& result);

    StoreDayContext& _session;
    std::shared_ptr<Features::Tutorial::Client::BossPhoneReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Tutorial::Server::BossPhoneAuthority> _authority;
    std::unique_ptr<Features::Tutorial::Client::BossPhoneClient> _client;
    std::function<std::pair<std::int64_t, std::int64_t>(std::string_view)> _rescueFacilities;
    Engine::ObjectRef<Features::Tutorial::Client::BossPhoneDevice> _device;
    Foundation::Subscription _tick;
    Foundation::Subscription _stale;
    bool _queued = false;  // a "boss-phone" plan waits for its commit
    bool _callsEnabled = true;
    // The pending customer step's normal-admission observer before this one, and the rescue count at its start.
    std::function<void(std::int32_t)> _stepBefore;
    std::int32_t _stepRescues = 0;
    std::chrono::steady_clock::time_point _nextRequest{};
    // The presentation: the scene's UI root, the root the views' catalog went to, and what the last frame saw.
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::ObjectRef<Ui::InGameUiRoot> _catalogRoot;
    Foundation::Subscription _results;
    std::int32_t _lastBuff = -1;  // begging milliseconds left; -1: no frame seen since binding
    std::string _lastOwner;
    double _nextRing = 0.0;  // the phone clock's earliest time for the next ring
    std::optional<Features::Tutorial::Shared::BossPhoneState> _previous;
    bool _needsCoupons = false;
    std::string _dismissedOffer;  // the call whose offer the local player set aside
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
