#pragma once

// The wardrobe in the running store. On the host the wardrobe authority (commands 300, 301 and 303, event 510,
// snapshot 610, save 160) over the store's wardrobe rows, with its equip test (nobody changes clothes at a claw
// machine, knocked down, at a begging stall, holding something or at a counter), the claw duplicates' cash of the
// store balance, the outfit effects every other feature asks for (a bare-handed arrest, a shorter recovery, the
// begging bonuses, a double scan, discarding an empty box anywhere), the next-day restore of the claw claims and
// the count of customers received, joined to every store progression plan.
// Every device registers the replica; with the scene bound it gives the scene's interaction runtime the outfit's
// reach and the discard-anywhere held action, the local avatar its move and carry bonuses every frame, shows every
// player's outfit on its body (the tycoon's with its gold aura), opens the wardrobe panel from the scene's
// cabinets, presents it whenever what it shows changed, and sends the local player's equip requests (command 301)
// one at a time. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class WardrobeWiring final : public IStoreDayFeatureWiring {
public:
    using Effects = DataTables::WardrobeItemData;

    // No target is usable from further away, whatever the outfit.
    static constexpr float MaximumReachMeters = 8.0f;
    static constexpr std::string_view HeldActionText = "丢垃圾";
    // The equip test's reasons, in the order they are asked.
    static constexpr std::string_view AtClawMachine = "请先离开抓娃娃机";
    static constexpr std::string_view KnockedDown = "倒地时不能换装";
    static constexpr std::string_view AtBeggingStall = "请先结束摆摊";
    static constexpr std::string_view Holding = "请先放下手持物品";
    static constexpr std::string_view AtCheckout = "请先离开收银台";
    // The local player's tips.
    static constexpr std::string_view AwaitSync = "请等待个人衣柜同步完成";
    static constexpr std::string_view NotSubmitted = "操作未提交，请稍后重试";
    static constexpr std::string_view Changed = "已更换穿搭";
    // A duplicate claw prize refused because the store has no till to pay its cash into.
    static constexpr std::string_view DuplicateCashUnavailable = "奖品服装无效";
    // What a body shows for a hidden outfit (and for one without a model), and the outfit that wears the aura.
    static constexpr std::string_view FallbackModel = "player-beggar";
    static constexpr std::string_view TycoonOutfit = "player-tycoon";
    static constexpr const char* AuraName = "PlayerTycoonGoldAura";

    // What the host knows of a player when it changes clothes.
    struct EquipFacts {
        bool AtClawMachine = false;
        bool KnockedDown = false;
        bool AtBeggingStall = false;
        bool Holding = false;
        bool AtCheckout = false;
    };

    // The rules of the session's wardrobe rows; without rows the feature is off. The rules' own errors. Fills the
    // store's services with the replica and, with rows, the outfit effects (the authority from ConfigureAuthority),
    // emptied by Dispose.
    explicit WardrobeWiring(StoreDayContext& session);
    ~WardrobeWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Wardrobe; }
    // Host: the authority registered with the server, the inventory's discard-anywhere test, the double scan
    // and the store day's next-day transition.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid wardrobe save." for a section that is not a wardrobe save; the save's own checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    // The saved wardrobe, or a new store observed at the saved day with its entered customers.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // The scene's trash bins (by bin id, ordinal), its first interaction runtime (the outfit's reach and the held
    // action), its last player root, carry slot and UI root.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    // An interaction runtime made after the scene was bound (the room's, once its local player stands in the
    // store) takes the outfit's reach and the held action as BindScene gives them; its carry slot is the one the
    // held action uses when the scene had none.
    void BindInteraction(Features::Interaction::PlayerInteractionSceneRuntime& runtime);
    void TickPresentation(double) override { TickWardrobe(); }
    void Dispose() override;

    // Host. The first reason that applies, in the order of EquipFacts; none: the player may change clothes.
    static std::optional<std::string> EquipBlock(const EquipFacts& facts);
    EquipFacts AuthorityEquipFacts(std::string_view actor) const;
    std::optional<std::string> CanEquipWardrobe(std::string_view actor) const;
    // The effects of the outfit the player wears on the host; null without one.
    const Effects* AuthorityWardrobeEffects(std::string_view actor) const;
    // Not at a begging stall and nothing carried.
    bool AuthorityHandsEmpty(std::string_view actor) const;
    // An arrest without a broom: empty hands and an outfit that allows it.
    bool CanArrestAuthority(std::string_view actor) const;
    // max(1, milliseconds × (100 − the outfit's recovery reduction) / 100), unchanged without effects.
    static std::int32_t WardrobeDuration(const Effects* effects, std::int32_t milliseconds);
    // Whether the player's outfit, or its career at the player's experience, lets it sweep without a broom: as the
    // host holds it, or as this device mirrors it.
    bool CleansBarehanded(const std::string& actor, bool host) const;
    // The local player's sweep hold: its career's, else 2 s.
    float LocalCleaningHoldSeconds() const;
    static constexpr float DefaultCleaningHoldSeconds = 2.0f;
    // The claw claims of every Ready peer restored for the next day; accepted without change without an authority.
    Plan PlanWardrobeNextDay();
    // The store's count of customers received brought up to the customers entered on `day` so far (the services'
    // CustomersReceived); accepted without change without an authority or on another day than the store's.
    Plan PlanCustomersReceived(std::int32_t day) const;

    // Every device: the effects of the outfit a player wears as the replica has it; null before it is ready.
    const Effects* ReplicaWardrobeEffects(std::string_view actor) const;
    const Effects* LocalWardrobeEffects() const;
    // A target's reach: its maximum distance, grown by the reach bonus for product boxes and shelf lanes, and at
    // most 8 m for every target.
    static float InteractionReach(float maxDistance, bool bonusApplies, std::int32_t bonusPercent);
    static bool ReachBonusApplies(const Features::Interaction::InteractionTarget& target);
    float WardrobeInteractionReach(const Features::Interaction::InteractionTarget& target) const;
    // The local player holds an empty product box, its outfit lets it be thrown away anywhere and a bin is usable.
    bool CanDiscardLocalEmptyBox() const;
    // The local player's move and carry bonus percents now (the carry one only with a product box in hand).
    std::pair<std::int32_t, std::int32_t> LocalBonuses() const;

    // The local player's equip request (command 301); false when nothing was sent.
    bool EquipWardrobe(std::string_view itemId);
    bool RequestInFlight() const noexcept { return _requestPayload.has_value(); }
    // One presentation frame: the local bonuses; the request in flight is forgotten while the client is not ready.
    void TickWardrobe();
    // The last tip shown to the local player (also given to the scene's UI root).
    const std::string& LastTip() const noexcept { return _lastTip; }

    // The scene's cabinets open the panel: with rules, the art catalog and a UI root, the client and the replica
    // ready. False when nothing opened.
    bool OpenWardrobe();
    // The panel the UI root made (the first one subscribes the equip and train requests).
    void OnWardrobeView(Ui::UiView& view);
    // What the panel shows now: the local look, whether a request or the synchronisation is under way, and one item
    // per wardrobe row (owned, available, the source or lock text, the career).
    Features::Personal::Client::WardrobeDisplayState DisplayState() const;
    // The coupon source of an outfit ("ZadEzi 七日签到奖励", "福利累计 N 次领取"); none for the others.
    std::optional<std::string> CouponOutfitSource(std::string_view outfitId) const;
    // The model a body shows for a look: the fallback for a hidden outfit.
    std::string ModelIdFor(std::string_view outfitId) const;
    // The gold aura on a body, or none.
    static void UpdateTycoonAura(Engine::EngineInstance& engine, Engine::SceneObject& body,
                                 const Engine::ObjectTemplate* aura, bool enabled);
    // The outfit model a player's body shows (empty before one was put on it).
    std::string ShownModel(std::string_view playerId) const;
    Features::Personal::Client::WardrobePanelView* Panel() const { return _panel.Get(); }

    const std::shared_ptr<const Features::Personal::Shared::WardrobeRules>& Rules() const noexcept { return _rules; }
    Features::Personal::Server::WardrobeAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Personal::Client::WardrobeReplica>& Replica() const noexcept { return _replica; }

private:
    // Empties the store's wardrobe services (the wiring is disposed or destroyed).
    void ForgetServices();
    // The outfit a player wears as the host holds it, or as this device mirrors it.
    std::string WornOutfit(const std::string& actor, bool host) const;
    bool ClientReady() const;
    void Tip(std::string_view text, Ui::UiTipKind kind);
    void Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    void BindEffects(Features::Interaction::PlayerInteractionSceneRuntime* runtime);
    bool UseHeldAction();
    Features::Inventory::Client::TrashBinEntity* UsableBin() const;
    // wardrobe_wiring_presentation.cpp: the panel's template and cabinets, the bodies' models, the panel's stamp.
    void BindPresentation(StoreDaySceneContext& context);
    void UnbindPresentation();
    bool Synchronised() const;
    void PresentModels();
    void PresentPanel();
    std::string PanelStamp() const;
    // The pool level the lock texts go by: the store's mirrored level.
    std::int32_t PoolLevel() const;
    const Engine::SceneObject* OutfitInstance(const std::string& modelId);

    struct ShownBody {
        Engine::ObjectRef<Engine::Component> Body;  // a RemotePlayerPresenter
        std::string Model;
        Engine::ObjectRef<Engine::SceneObject> Aura;
    };

    StoreDayContext& _session;
    std::shared_ptr<const Features::Personal::Shared::WardrobeRules> _rules;
    std::shared_ptr<Features::Personal::Client::WardrobeReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Personal::Server::WardrobeAuthority> _authority;
    Foundation::Subscription _completed;

    std::vector<Engine::ObjectRef<Features::Inventory::Client::TrashBinEntity>> _bins;
    Engine::ObjectRef<Features::Interaction::PlayerInteractionSceneRuntime> _interaction;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _players;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _carry;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    std::optional<std::string> _requestPayload;
    std::string _lastTip;

    Engine::EngineInstance* _engine = nullptr;
    Engine::ObjectRef<Features::Personal::Client::WardrobeVisualCatalog> _catalog;
    std::vector<Engine::ObjectRef<Features::Personal::Client::WardrobeCabinet>> _cabinets;
    Engine::ObjectRef<Features::Personal::Client::WardrobePanelView> _panel;
    std::vector<Foundation::Subscription> _panelRequests;
    Foundation::Subscription _viewCreated;
    std::optional<std::string> _uiStamp;
    // By player id: the body, the model it shows and its aura.
    std::map<std::string, ShownBody, std::less<>> _shown;
    // One copy of each outfit model, kept under an inactive holder, that bodies take their parts from.
    Engine::ObjectRef<Engine::SceneObject> _modelHolder;
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>, std::less<>> _instances;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
