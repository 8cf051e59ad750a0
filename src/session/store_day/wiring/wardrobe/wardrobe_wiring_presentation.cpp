// The wardrobe's presentation on every device: the scene's cabinets open the panel, the panel is presented whenever
// what it shows changed, and every player's body wears the model of its look (the tycoon's with its gold aura).

#include <algorithm>
#include <exception>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/core/transform.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Personal::Client::WardrobeCabinet;
using Features::Personal::Client::WardrobeDisplayState;
using Features::Personal::Client::WardrobeItemState;
using Features::Personal::Client::WardrobePanelScreen;
using Features::Personal::Client::WardrobeVisualCatalog;
using Features::Player::Client::RemotePlayerPresenter;

// Binds the presentation to a loaded scene. Without rules or an art catalog it returns early with
// no cabinet bound, and the other methods here stay idle because they test _catalog, _rules or
// _uiRoot first.
void WardrobeWiring::BindPresentation(StoreDaySceneContext& context) {
    auto scene = context.GameplayScene();
    _engine = &context.EngineInstance();
    auto* catalog = scene.FindLastComponent<WardrobeVisualCatalog>();
    if (!_rules || catalog == nullptr) {
        return;
    }
    // Every row needs its art; a scene without it shows no outfits and opens no panel (the store goes on).
    for (const auto& row : _rules->Entries()) {
        if (catalog->Find(row.Id) == nullptr) {
            _session.LogWarning("[Wardrobe] Missing wardrobe visual: " + row.Id);
            return;
        }
    }
    // Set only once every row has passed the check above. OpenWardrobe, OutfitInstance and
    // PresentModels all test this reference, so leaving it empty is what turns outfits and panel
    // off for a scene with incomplete art.
    _catalog = catalog;
    auto& holder = scene.CreateObject("[WardrobeModels]");
    // Deactivated before any model is put under it, so the copies OutfitInstance makes here serve
    // as a source of parts and are not active in the scene themselves.
    holder.SetActive(false);
    _modelHolder = &holder;
    if (auto* root = _uiRoot.Get()) {
        try {
            root->AddCatalog(std::make_shared<Ui::UiViewCatalog>(
                "StoreDayWardrobe", std::vector<Ui::UiViewCatalog::Entry>{
                                        {Features::Personal::Client::WardrobePanelTemplate(*catalog), false}}));
        } catch (const Foundation::InvalidOperationError&) {
            // The root has the panel's template already (it was bound before).
        }
        _viewCreated = root->ViewCreated().Subscribe([this](Ui::UiView& view) { OnWardrobeView(view); });
        // A panel the root made before the subscription above would not reach the handler, so it
        // is looked up and adopted here. If both paths deliver the same panel, OnWardrobeView
        // ignores the second.
        WardrobePanelScreen* screen = nullptr;
        if (root->TryGet(screen)) {
            OnWardrobeView(*screen);
        }
    }
    for (auto* cabinet : scene.FindComponents<WardrobeCabinet>()) {
        // Both callbacks capture this wiring, so a cabinet must not keep them past
        // UnbindPresentation. The first is evaluated when the cabinet asks, so it follows the
        // replica, the client and the UI root as they change.
        cabinet->Bind([this] { return _replica->IsReady() && ClientReady() && _uiRoot.Get() != nullptr; },
                      [this] { return OpenWardrobe(); });
        _cabinets.emplace_back(cabinet);
    }
}

// Undoes BindPresentation and drops what later frames added. Every reference is tested before use,
// since the scene may already have destroyed the object behind it, and a second call finds nothing
// left to do.
void WardrobeWiring::UnbindPresentation() {
    for (auto& ref : _cabinets) {
        if (auto* cabinet = ref.Get()) {
            cabinet->Unbind();
        }
    }
    _cabinets.clear();
    for (auto& [player, shown] : _shown) {
        if (auto* aura = shown.Aura.Get()) {
            aura->Destroy();
        }
    }
    _shown.clear();
    _panelRequests.clear();
    _viewCreated = {};
    _panel.Reset();
    // These entries refer to children of the holder, so they are dropped together with it; a later
    // bind then makes its copies anew under its own holder.
    _instances.clear();
    if (auto* holder = _modelHolder.Get()) {
        holder->Destroy();
    }
    _modelHolder.Reset();
    _catalog.Reset();
    _uiStamp.reset();
    _engine = nullptr;
}

// Returns true only when the screen was shown. The conditions repeat the cabinet's usability test
// and add the rules and the catalog, because a caller may come here without having asked that
// test.
bool WardrobeWiring::OpenWardrobe() {
    auto* root = _uiRoot.Get();
    if (!_rules || _catalog.Get() == nullptr || root == nullptr || !_replica->IsReady() || !ClientReady()) {
        return false;
    }
    try {
        auto& screen = root->Show<WardrobePanelScreen>();
        // Adopts the panel in case the creation event has not done so; for a panel already held
        // this changes nothing.
        OnWardrobeView(screen);
    } catch (const Foundation::KeyNotFoundError&) {
        _session.LogWarning("[Wardrobe] The wardrobe panel has no template.");
        return false;
    }
    // Forgetting the stamp makes the next PresentPanel fill the panel even if nothing it shows has
    // changed since the last time it was open.
    _uiStamp.reset();
    TickWardrobe();
    return true;
}

void WardrobeWiring::OnWardrobeView(Ui::UiView& view) {
    auto* screen = dynamic_cast<WardrobePanelScreen*>(&view);
    auto* panel = screen != nullptr ? screen->Panel() : nullptr;
    // A view of another kind, a screen without a panel and the panel already held all end here, so
    // one panel's requests are never subscribed twice.
    if (panel == nullptr || panel == _panel.Get()) {
        return;
    }
    _panel = panel;
    // Subscriptions to an earlier panel go before the new ones are added, so one request from the
    // player is handled once.
    _panelRequests.clear();
    _panelRequests.push_back(panel->EquipRequested().Subscribe([this](const std::string& id) { EquipWardrobe(id); }));
    _panelRequests.push_back(panel->TrainRequested().Subscribe([this](const std::string& id) {
        if (const auto& train = _session.Services().TrainCareer) {
            train(id);
        }
        // Training may leave every part of the stamp as it was, so the stamp is cleared to have
        // the panel presented again in any case.
        _uiStamp.reset();
        TickWardrobe();
    }));
    _uiStamp.reset();
}

bool WardrobeWiring::Synchronised() const {
    // The host holds the player's wardrobe once it has been brought to this store; it checks the personal session
    // of every request itself. A personal file that failed to load holds the panel.
    const auto* personal = _session.Services().PersonalSession;
    return _replica->IsReady() && _replica->Snapshot().Profile(_session.LocalPlayerId()) != nullptr &&
           (personal == nullptr || !personal->LoadFailed());
}

// An empty id, which stands for no outfit, also gives the fallback model. Without rules no outfit
// counts as hidden and any other id is returned unchanged.
std::string WardrobeWiring::ModelIdFor(std::string_view outfitId) const {
    if (outfitId.empty() || (_rules && _rules->IsHidden(outfitId))) {
        return std::string(FallbackModel);
    }
    return std::string(outfitId);
}

std::string WardrobeWiring::ShownModel(std::string_view playerId) const {
    const auto found = _shown.find(playerId);
    return found != _shown.end() ? found->second.Model : std::string();
}

// Returns the shared copy of a model, made on first use and reused for every body that wears it.
// The holder's hierarchy owns the copy, so callers must not destroy it or keep the pointer past
// UnbindPresentation. Null means that neither the model nor the fallback has art, or that no scene
// is bound.
const Engine::SceneObject* WardrobeWiring::OutfitInstance(const std::string& modelId) {
    const auto* catalog = _catalog.Get();
    auto* holder = _modelHolder.Get();
    if (catalog == nullptr || holder == nullptr || _engine == nullptr) {
        return nullptr;
    }
    // A cached entry whose object has since been destroyed counts as missing and is replaced
    // below.
    if (const auto found = _instances.find(modelId); found != _instances.end() && found->second.Get() != nullptr) {
        return found->second.Get();
    }
    const auto* entry = catalog->Find(modelId);
    if (entry == nullptr || !entry->Model) {
        entry = catalog->Find(FallbackModel);
    }
    if (entry == nullptr || !entry->Model) {
        return nullptr;
    }
    auto& copy = _engine->Instantiate(*entry->Model, holder->GetTransform());
    // Stored under the requested id even when the fallback's art was used, so the next request for
    // that id is answered from the map without another catalog search.
    _instances[modelId] = &copy;
    return &copy;
}

void WardrobeWiring::UpdateTycoonAura(Engine::EngineInstance& engine, Engine::SceneObject& body,
                                      const Engine::ObjectTemplate* aura, bool enabled) {
    // The aura is found by the name given to the copy below. Removing it first means that repeated
    // calls do not stack auras, and that a call with enabled false simply takes the aura off.
    if (auto* existing = body.FindChild(AuraName)) {
        existing->Destroy();
        existing->SetActive(false);
    }
    if (!enabled || aura == nullptr) {
        return;
    }
    auto& copy = engine.Instantiate(*aura, body.GetTransform());
    copy.SetName(AuraName);
    copy.GetTransform().SetLocalPosition(Engine::Vec3(0.0f));
    copy.GetTransform().SetLocalRotation(Engine::IdentityRotation());
}

// Compares every look in the replica's snapshot with what was last put on that player's body and
// changes only the differences, so a frame without changes instantiates nothing.
void WardrobeWiring::PresentModels() {
    auto* players = _players.Get();
    const auto* catalog = _catalog.Get();
    if (players == nullptr || catalog == nullptr || _engine == nullptr) {
        return;
    }
    // Forget the bodies that went away.
    for (auto it = _shown.begin(); it != _shown.end();) {
        // erase returns the following entry, which keeps the iterator valid while entries are
        // removed.
        it = it->second.Body.Get() == nullptr ? _shown.erase(it) : std::next(it);
    }
    const auto& snapshot = _replica->Snapshot();
    for (const auto& look : snapshot.Looks) {
        RemotePlayerPresenter* body = nullptr;
        if (!players->TryGetPlayerBody(look.PlayerId, body) || body == nullptr) {
            continue;
        }
        const auto model = ModelIdFor(look.OutfitId);
        // This may create an entry with no body. If no outfit is found below, the entry stays that
        // way and the loop above removes it on the next pass.
        auto& shown = _shown[look.PlayerId];
        // Both must match. A player who gets a new body while keeping the same outfit has an
        // unchanged model id, yet the new body still has to be dressed.
        if (shown.Body.Get() == body && shown.Model == model) {
            continue;
        }
        const auto* outfit = OutfitInstance(model);
        if (outfit == nullptr) {
            continue;  // no art for it: the body keeps what it wears
        }
        try {
            auto* avatar = players->LocalPlayer();
            if (avatar != nullptr && avatar->Body() == body) {
                avatar->ReplaceOutfit(*outfit);
            } else {
                body->ReplaceOutfit(*outfit);
            }
        } catch (const std::exception& error) {
            // A body whose rig does not take the outfit keeps its model until the look changes.
            _session.LogWarning("[Wardrobe] " + look.PlayerId + " cannot wear " + model + ": " + error.what());
        }
        shown.Body = Engine::ObjectRef<Engine::Component>(body);
        // Recorded after a failed replacement too; otherwise the test above would fail on every
        // frame and the warning would be logged each time.
        shown.Model = model;
        UpdateTycoonAura(*_engine, body->Object(), catalog->TycoonAura.get(), look.OutfitId == TycoonOutfit);
    }
}

// Never below 1: a mirrored level of 0 gives 1, and a level of 4 stays 4.
std::int32_t WardrobeWiring::PoolLevel() const { return std::max(1, _session.Services().MirroredLevel()); }

std::optional<std::string> WardrobeWiring::CouponOutfitSource(std::string_view outfitId) const {
    if (outfitId == "outfit-skeleton") {
        return std::string("ZadEzi 七日签到奖励");
    }
    if (const auto* coupons = _session.Services().CouponRules) {
        // The first milestone that grants the outfit wins. With Views at 30 the text is "福利累计 30
        // 次领取".
        for (const auto& milestone : coupons->Data().MilestoneRewards) {
            if (milestone.OutfitId == outfitId) {
                return "福利累计 " + std::to_string(milestone.Views) + " 次领取";
            }
        }
    }
    return std::nullopt;
}

// Builds the whole panel state afresh from the replica, the rules and the services. It
// dereferences _rules, so callers must have checked them, as PresentPanel does.
WardrobeDisplayState WardrobeWiring::DisplayState() const {
    WardrobeDisplayState state;
    const auto& snapshot = _replica->Snapshot();
    const auto local = snapshot.Look(_session.LocalPlayerId());
    state.OutfitId = ModelIdFor(local.OutfitId);
    state.HeadwearId = local.HeadwearId;
    // Pending covers a request still unanswered, a client that is not ready and a wardrobe not yet
    // synchronised.
    state.Pending = _requestPayload.has_value() || !ClientReady() || !Synchronised();
    const auto* profile = snapshot.Profile(_session.LocalPlayerId());
    const std::int32_t level = PoolLevel();
    const auto& expansions = _session.Services().OpenedExpansionCount;
    // Without an expansion service the count is 0; PanelStamp uses the same value, so stamp and
    // contents agree.
    const std::int32_t opened = expansions ? expansions() : 0;
    const auto& career = _session.Services().WardrobeCareer;
    for (const auto& row : _rules->Entries()) {
        WardrobeItemState item;
        item.Id = row.Id;
        if (career) {
            item.Career = career(row.Id);
        }
        item.Owned = profile != nullptr && profile->Owns(row.Id);
        const auto source = CouponOutfitSource(row.Id);
        // A coupon source lifts the beta lock in both branches that set it, but does not make the
        // item available. Only a row that is available and not beta locked is measured by level:
        // with RequiredLevel 5, pool level 4 gives false and 5 gives true.
        if (!row.Available) {
            item.BetaUnlockLocked = row.BetaUnlockLocked && !source;
        } else if (row.BetaUnlockLocked) {
            item.BetaUnlockLocked = !source;
        } else {
            item.Available = level >= row.RequiredLevel;
        }
        item.Hidden = _rules->IsHidden(row.Id);
        item.Rarity = row.Rarity;
        item.RequiredLevel = row.RequiredLevel;
        item.MoveSpeedBonusPercent = row.MoveSpeedBonusPercent;
        item.CarrySpeedBonusPercent = row.CarrySpeedBonusPercent;
        item.SourceDescription =
            source ? *source
                   : Features::Personal::Shared::WardrobeRules::LockReason(row, level, snapshot.Customers, opened);
        state.Items.push_back(std::move(item));
    }
    return state;
}

// Joins the changing inputs of DisplayState into one string, so a single comparison tells whether
// to present again. Anything new the panel shows that can change needs a part here, or the panel
// goes stale. Revision 12, pool level 3, two expansions, no request, client ready, imported and
// progress revision 7 give "12|3|2|-c-i-|7".
std::string WardrobeWiring::PanelStamp() const {
    const auto& personal = _session.Services().Personal();
    const auto& expansions = _session.Services().OpenedExpansionCount;
    std::string stamp = std::to_string(_replica->Snapshot().Revision);
    stamp += '|' + std::to_string(PoolLevel());
    stamp += '|' + std::to_string(expansions ? expansions() : 0);
    stamp += _requestPayload ? "|r" : "|-";
    stamp += ClientReady() ? "c" : "-";
    stamp += personal.PersonalBusy() ? "b" : "-";
    stamp += personal.Imported() ? "i" : "-";
    stamp += personal.LoadFailed() ? "f" : "-";
    // Missing progress adds no part, so its first arrival changes the stamp as well.
    if (const auto progress = personal.LocalProgress()) {
        stamp += '|' + std::to_string(progress->Revision);
    }
    return stamp;
}

void WardrobeWiring::PresentPanel() {
    auto* panel = _panel.Get();
    if (panel == nullptr || !_rules) {
        return;
    }
    auto stamp = PanelStamp();
    // An empty stamp never matches, which is how the other methods force a presentation by
    // resetting it.
    if (_uiStamp && *_uiStamp == stamp) {
        return;
    }
    _uiStamp = std::move(stamp);
    panel->Present(DisplayState());
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
