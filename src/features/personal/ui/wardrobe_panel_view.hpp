#pragma once

// The wardrobe panel: a grid of outfit cards, the selected outfit's preview area, ability text, career block
// and the equip and train buttons. It copies a WardrobePanelPresentation into its widgets; taps are ignored
// while a request is under way, and no request is raised for an outfit that is not owned.

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"
#include "features/personal/ui/wardrobe_preview.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

struct WardrobeCardParts {
    Engine::Button* Button = nullptr;
    Engine::Image* Background = nullptr;
    Engine::Image* Frame = nullptr;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Rarity = nullptr;
    Engine::Image* StatusBadge = nullptr;
    Engine::SceneObject* Selection = nullptr;
    Engine::SceneObject* Mystery = nullptr;
    std::vector<Engine::Image*> Stars;
};

struct WardrobePanelParts {
    Engine::SceneObject* Content = nullptr;  // holds the cards
    std::vector<WardrobeCardParts> Cards;    // one per catalog entry
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* State = nullptr;
    Engine::TextLabel* Collection = nullptr;
    Engine::TextLabel* OutfitValue = nullptr;
    Engine::TextLabel* HeadwearValue = nullptr;
    Engine::TextLabel* Empty = nullptr;
    Engine::Image* QualityBadge = nullptr;
    Engine::TextLabel* QualityLabel = nullptr;
    WardrobePreview* Preview = nullptr;
    std::shared_ptr<const Engine::Animation::AnimatorController> PreviewController;
    Engine::SceneObject* MysteryPreview = nullptr;
    Engine::TextLabel* AbilityTitle = nullptr;
    Engine::TextLabel* AbilityText = nullptr;
    Engine::SceneObject* CareerRoot = nullptr;
    Engine::TextLabel* Progress = nullptr;
    Engine::Image* ProgressFill = nullptr;
    Engine::TextLabel* NextTitle = nullptr;
    Engine::TextLabel* NextDescription = nullptr;
    std::vector<Engine::Image*> TierStars;
    Engine::Button* Train = nullptr;
    Engine::TextLabel* TrainLabel = nullptr;
    Engine::Button* Action = nullptr;
    Engine::TextLabel* ActionLabel = nullptr;
};

class WardrobePanelView final : public Engine::Component {
public:
    void Bind(std::shared_ptr<const WardrobePanelModel> model, WardrobePanelParts parts);

    // Open: the worn outfit selected; Close: the submitted flag cleared.
    void Open();
    void Close();
    bool IsOpen() const noexcept { return _open; }

    void Present(const WardrobeDisplayState& state);
    void SelectItem(const std::string& id);
    // The action button: raises EquipRequested for an owned selection.
    void Submit();
    // The train button: raises TrainRequested for an owned selection whose career can train.
    void SubmitTraining();

    Foundation::Event<const std::string&>& EquipRequested() noexcept { return _equipRequested; }
    Foundation::Event<const std::string&>& TrainRequested() noexcept { return _trainRequested; }

    const std::string& Selected() const noexcept { return _selected; }
    const WardrobePanelPresentation& Shown() const noexcept { return _shown; }
    // The widgets, and the model with the catalog in card order.
    const WardrobePanelParts& Parts() const noexcept { return _parts; }
    const WardrobePanelModel& Model() const noexcept { return *_model; }

private:
    void Refresh(bool withModel);
    bool Busy() const noexcept { return _state.Pending || _submitted; }

    std::shared_ptr<const WardrobePanelModel> _model;
    WardrobePanelParts _parts;
    WardrobeDisplayState _state;
    WardrobePanelPresentation _shown;
    std::string _selected = "player-beggar";
    bool _submitted = false;
    bool _open = false;
    Foundation::Event<const std::string&> _equipRequested;
    Foundation::Event<const std::string&> _trainRequested;
    std::vector<Foundation::Subscription> _clicks;
};

// Builds the panel (1180 × 680) under `parent` with one card per catalog entry, bound to `model`; the preview
// animates with `controller`.
WardrobePanelView& BuildWardrobePanel(
    Engine::SceneObject& parent, std::shared_ptr<const WardrobePanelModel> model,
    std::shared_ptr<const Engine::Animation::AnimatorController> controller = nullptr);

}  // namespace Quorvane::Pellowick::Features::Personal::Client
