// The customers' seasonal looks: chosen per character from its visual seed while the seasonal event shows, and
// the themed lines of a pumpkin-headed customer.

#include "engine/core/engine_instance.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

// The first look of kind T on `object` that is not being destroyed: a look taken off this frame stays on the
// object until the frame ends, and one put on in its place comes after it.
template <class T>
T* LivingLook(const Engine::SceneObject& object) {
    for (auto* look : object.GetComponents<T>()) {
        if (!look->IsDestroyRequested()) {
            return look;
        }
    }
    return nullptr;
}

}  // namespace

// The event is stored even while the root is unbound; views are refreshed only when bound, so an
// early call takes effect with a later refresh.
void CustomerPresentationSceneRoot::SetSeasonalEvent(std::string_view runId, int startHour, int pumpkinPercent,
                                                     int ghostPercent) {
    _seasonal.SetEvent(runId, startHour, pumpkinPercent, ghostPercent);
    if (IsBound()) {
        Guard("the seasonal looks", [&] { RefreshSeasonalAppearance(); });
    }
}

void CustomerPresentationSceneRoot::SetSeasonalHour(float hour) {
    _seasonal.SetHour(hour);
    if (IsBound()) {
        Guard("the seasonal looks", [&] { RefreshSeasonalAppearance(); });
    }
}

// Clears the seasonal state only. Looks already on the characters are not touched here; they are
// settled by the next refresh.
void CustomerPresentationSceneRoot::ResetSeasonal() { _seasonal.Reset(); }

void CustomerPresentationSceneRoot::RefreshSeasonalAppearance() {
    const auto* profile = _settings.SeasonalProfile.get();
    // Refresh stands first in the condition so that it runs even when there are no bubbles. It
    // must also come before the street and the views, which read the state it updates.
    if (_seasonal.Refresh(profile, profile != nullptr && profile->EventEnabled) && _bubbles) {
        _bubbles->InvalidateThemed(std::nullopt);
    }
    // The street's passers-by wear the same looks by the same roll, so a pedestrian keeps its look as it comes in.
    if (auto* street = _settings.StreetPopulation) {
        street->SetSeasonalAppearance(_settings.SeasonalProfile, _seasonal.Active(), _seasonal.PumpkinPercent(),
                                      _seasonal.GhostPercent());
    }
    for (auto& [id, view] : _views) {
        RefreshSeasonalView(*view);
    }
    // Retiring customers are refreshed too, so one on its way out does not keep a look that no
    // longer applies.
    for (auto& view : _retiringViews) {
        RefreshSeasonalView(*view);
    }
}

// Brings one view to its chosen look: first takes off what no longer fits, then puts on what is
// missing. A ghost that now rolls a pumpkin head changes over in a single call, and a view already
// right is left alone, so repeated calls are harmless.
void CustomerPresentationSceneRoot::RefreshSeasonalView(CustomerView& view) {
    const auto* profile = _settings.SeasonalProfile.get();
    const bool qualifies = IsActiveAndEnabled() && _seasonal.Active() && view.SeasonalEligible && profile != nullptr;
    const auto ghostMaterial = profile != nullptr ? profile->GhostMaterial : nullptr;
    const auto headTemplate = profile != nullptr ? profile->HeadTemplate : nullptr;
    const auto look = _seasonal.Choose(view.SeasonalSeed, qualifies, ghostMaterial != nullptr);
    // A look also goes when its source changed: a ghost made with another material is removed here
    // and rebuilt below with the current one.
    if (auto* ghost = view.Ghost.Get();
        ghost != nullptr && (look != CustomerSeasonalLook::Ghost || ghost->Template() != ghostMaterial)) {
        // Destroy takes effect only at the end of the frame, so the appearance is undone at once
        // and the reference cleared, which lets a new look be added in the same call.
        ghost->DisposeAppearance();
        ghost->Destroy();
        view.Ghost.Reset();
    }
    if (auto* pumpkin = view.Pumpkin.Get();
        pumpkin != nullptr && (look != CustomerSeasonalLook::PumpkinHead || view.SeasonalTemplate != headTemplate)) {
        pumpkin->DisposeAppearance();
        pumpkin->Destroy();
        view.Pumpkin.Reset();
        view.SeasonalTemplate.reset();
        if (_bubbles) {
            // Comes after the pumpkin reference is cleared, because SeasonalPhrases gives no
            // themed lines to a view without a head.
            _bubbles->InvalidateThemed(view.EntityId);
        }
    }
    auto* character = view.Transform.Get();
    if (character == nullptr) {
        return;
    }
    const bool animate = GetEngine().App().IsPlaying();
    if (look == CustomerSeasonalLook::Ghost && !view.Ghost) {
        auto& ghost = character->AddComponent<CustomerGhostAppearance>();
        ghost.Initialize(ghostMaterial, view.Animator.Get(), animate);
        view.Ghost = &ghost;
    }
    if (look == CustomerSeasonalLook::PumpkinHead && !view.Pumpkin) {
        auto& pumpkin = character->AddComponent<CustomerPumpkinHead>();
        // The view remembers the template so that the next refresh can tell whether the profile's
        // head has changed.
        view.SeasonalTemplate = headTemplate;
        pumpkin.Initialize(headTemplate, view.Animator.Get());
        pumpkin.SetVisible(true, animate);
        view.Pumpkin = &pumpkin;
        // The new head has just been made visible, so a customer that is currently hidden needs
        // its visibility applied again.
        if (!view.DisplayVisible) {
            ApplyDisplayVisibility(view);
        }
    }
}

// A character may arrive already dressed, as a passer-by from the street does. Its living look is
// adopted before the refresh; otherwise the refresh would find empty references and add a second
// one.
void CustomerPresentationSceneRoot::AddSeasonalAppearance(CustomerView& view, std::uint64_t seed) {
    view.SeasonalSeed = seed;
    view.SeasonalEligible = true;
    if (auto* character = view.Transform.Get()) {
        view.Ghost = LivingLook<CustomerGhostAppearance>(*character);
        view.Pumpkin = LivingLook<CustomerPumpkinHead>(*character);
        if (view.Pumpkin && _settings.SeasonalProfile) {
            // Without this an adopted head would not match the profile's template, and the refresh
            // would replace it.
            view.SeasonalTemplate = _settings.SeasonalProfile->HeadTemplate;
        }
    }
    RefreshSeasonalView(view);
}

// An empty result means there are no themed lines for this customer: no event, no resolver, or no
// pumpkin head visible on an active view.
std::optional<std::vector<std::string>> CustomerPresentationSceneRoot::SeasonalPhrases(
    std::string_view id, Shared::CustomerFeedbackReason reason, int hits, bool recovery) const {
    const auto* profile = _settings.SeasonalProfile.get();
    const auto* view = FindActive(id);
    const auto* pumpkin = view != nullptr ? view->Pumpkin.Get() : nullptr;
    if (profile == nullptr || !profile->EventEnabled || !profile->Resolve || pumpkin == nullptr ||
        !pumpkin->IsVisible()) {
        return std::nullopt;
    }
    return profile->Resolve(reason, hits, recovery);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
