#pragma once

// The begging stalls in the running store. The construction session hands over the stall sites and registers each
// placed stall's view; an occupied stall cannot be moved or removed (PlanMoveBeggingStall). The other features ask
// through the store's services: the authority (Stalls) from ConfigureAuthority to Dispose, and the end of a seat
// while the wiring lives; knock-downs and positions come from there too. On the host the begging
// authority (command 297, event 397, snapshot 497, save 190) runs over the nested BeggingWorld (the store open,
// the stall sites with a registered view and a prayer length, the standing players' positions, the passers-by and
// the store's cash) on every simulation step; a step is told only of the passers-by that matter to it (near a
// seated player, or noticed by one before and still around). A pedestrian watching a performance stops walking,
// and customers already inside when the store starts or is restored never react. Every device registers the
// begging replica, turns a stall interaction into a request (one every 0.4 s, refused locally with the feature's
// texts), shows the host's refusals, income and reactions as tips, and seats the local player at the stall it owns
// while it is not knocked down (input blocked, controller off, the avatar at the stall's operator anchor, the held
// entity hidden, the whole body shown kneeling or dancing, the view orbiting the stall and the stall's seat HUD
// on the screen); leaving, a knock-down or the stall going away stands it up again. A team-mate seated at a stall
// is shown there in the same pose. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/renderer.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/events/client/begging_replica.hpp"
#include "features/events/server/begging_authority.hpp"
#include "features/events/ui/begging_seat_hud.hpp"
#include "features/events/ui/begging_seat_pose.hpp"
#include "features/events/ui/begging_stall_view.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class BeggingWiring final : public IStoreDayFeatureWiring {
public:
    using Site = Features::Begging::Server::BeggingStallSite;
    using StallView = Features::Begging::Client::BeggingStallView;

    static constexpr std::string_view OccupiedStall = "有人正在摆摊，请先收摊再移动或拆除。";
    static constexpr std::string_view NoCash = "店铺资金尚未就绪。";
    static constexpr std::string_view StallMoving = "摊位正在移动，请稍后再摆摊。";
    static constexpr std::string_view TeamMateSeated = "队友正在摆摊，一次只能一人使用。";
    static constexpr std::string_view OpenFirst = "请先开店再摆摊。";
    static constexpr std::string_view LeaveFirst = "请先离开当前摊位。";
    static constexpr std::string_view BadSign = "请输入1–48字，最多3行，不含特殊控制字符或尖括号。";
    static constexpr std::string_view RequestFailed = "摆摊操作失败，请重试。";
    static constexpr std::string_view StoodUp = "已收摊。";
    static constexpr std::string_view ClownOutfit = "outfit-clown";
    static constexpr double IntentSeconds = 0.4;

    explicit BeggingWiring(StoreDayContext& session);
    ~BeggingWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Begging; }
    // Host: the authority, the street's pause while a pedestrian watches, the tick and the loaded customers.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid begging save." for a section that is not the save record; the record's own checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    // The saved signs, then the customers the save brought back never react.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // The scene's last PlayerFeatureRoot (its presentation tick, else the engine's frame), PlayerCarrySlot and
    // InGameUiRoot.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // The construction session: the host's stall sites and whether a stall exists and is not being moved.
    void ConfigureBeggingConstruction(std::function<std::vector<Site>()> sites,
                                      std::function<bool(std::string_view stallId)> available);
    // A placed stall's view, given its interaction target (the stall's id, "创业摊位", within InteractionMeters), and
    // the length of its praying clip: 0 takes the view's own clip, rounded up to whole milliseconds (a stall without
    // one cannot be used).
    void RegisterBeggingStall(const std::string& stallId, StallView* view, std::int32_t prayerMilliseconds = 0);
    void UnregisterBeggingStall(StallView* view);
    // Host, before the construction authority moves or removes a stall: rejected as a conflict while it is occupied.
    Plan PlanMoveBeggingStall(std::string_view stallId) const;
    // Host: every active customer's visit is marked as already handled.
    void SuppressLoadedBeggingVisits();
    // A customer's visit id: "loaded:" + id for one already inside, else that of the pedestrian it came from.
    std::string CustomerVisitId(const Features::Customers::Shared::CustomerEntityStateDto& customer) const;
    static std::string PedestrianVisitId(std::string_view pedestrianId, std::uint64_t visualSeed);

    // Local player: occupies a free stall or leaves its own; false when refused (shown as a Warning tip) or not sent.
    bool SubmitBegging(std::string_view stallId);
    // Local player, owning a stall: a written sign (masked) or a random one; false when refused or not sent.
    bool SubmitBeggingSign(const std::optional<std::string>& text, bool random);
    // Ends the local seat of `owner` (standing where it was before when `restorePosition`).
    void EndBeggingSeatFor(std::string_view owner, bool restorePosition);
    // One presentation frame: performances age, the cooldown runs, the seat follows the replica, reactions and
    // income are shown, the stall views are presented.
    void TickBeggingPresentation(double deltaSeconds);
    bool IsClownPerformer(std::string_view playerId) const;

    Features::Begging::Server::BeggingAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Begging::Client::BeggingReplica>& Replica() const noexcept { return _replica; }
    Features::Begging::Server::IBeggingWorld& World() const noexcept;
    const std::string& SeatedStall() const noexcept { return _localStallId; }
    bool IsSeated() const noexcept { return !_seatedOwner.empty(); }
    // While the local player sits: the stall's seat HUD (none without a UI root or a HUD template) and the body's
    // pose (none when the body or the stall's clip is missing).
    Features::Begging::Client::BeggingSeatHud* SeatHud() const noexcept { return _seatHud.Get(); }
    const Features::Begging::Client::BeggingSeatPose* SeatPose() const noexcept { return _seatPose.get(); }
    // The seated view's orbit round the stall, in degrees (yaw 0..360, pitch -10..65) and metres.
    Engine::Vec3 SeatOrbit() const noexcept { return {_orbitYaw, _orbitPitch, _orbitDistance}; }
    // The team-mates shown seated at a stall on this device.
    std::size_t RemoteSeatCount() const noexcept { return _remoteSeats.size(); }
    // The last tip shown (or that would be shown without a UI root).
    const std::string& LastTip() const noexcept { return _lastTip; }

private:
    class BeggingWorld;
    struct StallEntry {
        Engine::ObjectRef<StallView> View;
        std::int32_t PrayerMilliseconds = 0;
    };

    bool Available(std::string_view stallId) const;
    bool ClientReady() const;
    std::string OwnedStall(std::string_view playerId) const;
    bool LocalKnockedDown() const;
    void Tip(std::string_view text, Ui::UiTipKind kind);
    bool Send(const Features::Begging::Shared::BeggingRequest& request);
    void HandleBeggingResult(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    void TickBeggingSeat(float deltaSeconds);
    void BeginBeggingSeat(const std::string& owner, const std::string& stallId);
    void EndBeggingSeat(bool restorePosition);
    void OpenSeatHud(StallView& view);
    void TickSeatView(StallView& view);
    void TickRemoteBeggingSeats(float deltaSeconds);
    void EndRemoteBeggingSeat(const std::string& owner);
    std::unique_ptr<Features::Begging::Client::BeggingSeatPose> MakeSeatPose(Engine::SceneObject& body,
                                                                               StallView& view, bool dancing);
    void ShowReactions();
    void PresentStalls();
    void UnbindBegging();

    StoreDayContext& _session;
    std::shared_ptr<BeggingWorld> _world;
    std::shared_ptr<Features::Begging::Client::BeggingReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to it.
    std::unique_ptr<Features::Begging::Server::BeggingAuthority> _authority;
    Foundation::Subscription _tick;
    Foundation::Subscription _completed;

    std::function<std::vector<Site>()> _constructionSites;
    std::function<bool(std::string_view)> _replicaAvailable;
    std::map<std::string, StallEntry, std::less<>> _stalls;
    std::set<std::string, std::less<>> _loadedCustomers;
    // Host: the passers-by who came within reach of a seated player (each may hold an encounter, so the steps keep
    // listing them while they are around) and whether the authority's step is asking.
    struct Noticed {
        std::string Id;
        bool Pedestrian = false;
    };
    std::vector<Noticed> _noticed;
    std::vector<Noticed> _noticing;
    bool _stepping = false;

    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _player;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _carry;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    PresentationFrames _presentation;
    bool _bound = false;
    std::string _shownOwner;
    double _intentCooldown = 0.0;
    std::string _lastTip;

    // The local seat.
    std::string _seatedOwner;
    std::string _localStallId;
    bool _dancing = false;
    Engine::Vec3 _standingPosition{0.0f};
    Engine::Quat _standingRotation = Engine::IdentityRotation();
    bool _controllerEnabled = true;
    bool _socketActive = true;
    std::vector<std::pair<Engine::ObjectRef<Engine::Renderer>, bool>> _carryVisibility;
    std::unique_ptr<Features::Begging::Client::BeggingSeatPose> _seatPose;
    Engine::ObjectRef<Features::Begging::Client::BeggingSeatHud> _seatHud;
    Engine::ObjectRef<Engine::SceneObject> _seatHudObject;
    struct StandingView {
        Engine::Vec3 Position{0.0f};
        Engine::Quat Rotation = Engine::IdentityRotation();
        float FieldOfView = 60.0f;
    };
    std::optional<StandingView> _standingView;
    float _orbitYaw = 0.0f;
    float _orbitPitch = 0.0f;
    float _orbitDistance = 2.0f;

    // Team-mates seated at a stall, by player id.
    struct RemoteSeat {
        std::string StallId;
        Engine::ObjectRef<Features::Player::Client::RemotePlayerPresenter> Presenter;
        std::unique_ptr<Features::Begging::Client::BeggingSeatPose> Pose;
        Engine::ObjectRef<Engine::SceneObject> Socket;
        bool SocketActive = true;
        bool Dancing = false;
    };
    std::map<std::string, RemoteSeat, std::less<>> _remoteSeats;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
