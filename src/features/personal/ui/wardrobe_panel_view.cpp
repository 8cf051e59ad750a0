/*
 * Keeps the latest display state and a selected id, has the model turn them into a presentation,
 * and writes that into the widgets. Opening, a new state while open, and an accepted tap each
 * settle the selection first and then refresh. A submit marks the panel busy, repaints it and
 * raises its event; the next state passed in clears that mark. Bind has to come first, since the
 * other steps use the model without checking it.
 */
#include "features/personal/ui/wardrobe_panel_view.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

using WardrobeColors::Hex;

// A null part is skipped, so optional widgets need no check at the call.
void Show(Engine::SceneObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

template <class Widget>
void Show(Widget* widget, bool shown) {
    if (widget != nullptr) widget->Object().SetActive(shown);
}

// Stars fill from the front: with `filled` at 2, indices 0 and 1 get the filled colour and the
// rest the empty one.
void SetStars(const std::vector<Engine::Image*>& stars, std::int32_t filled) {
    for (std::size_t i = 0; i < stars.size(); ++i) {
        stars[i]->SetColor(
            Hex(static_cast<std::int32_t>(i) < filled ? WardrobeColors::FilledStar : WardrobeColors::EmptyStar));
    }
}

}  // namespace

void WardrobePanelView::Bind(std::shared_ptr<const WardrobePanelModel> model, WardrobePanelParts parts) {
    _model = std::move(model);
    _parts = std::move(parts);
    // Handles from an earlier Bind are dropped before new ones are added, so they do not pile up.
    _clicks.clear();
    // Cards and catalog entries pair up by index, and the shorter list ends the loop. Each handler
    // keeps its own copy of the id.
    for (std::size_t i = 0; i < _parts.Cards.size() && i < _model->Catalog().size(); ++i) {
        const auto id = _model->Catalog()[i].Id;
        _clicks.push_back(_parts.Cards[i].Button->OnClick().Subscribe([this, id] { SelectItem(id); }));
    }
    if (_parts.Action != nullptr) _clicks.push_back(_parts.Action->OnClick().Subscribe([this] { Submit(); }));
    if (_parts.Train != nullptr) _clicks.push_back(_parts.Train->OnClick().Subscribe([this] { SubmitTraining(); }));
}

void WardrobePanelView::Open() {
    _open = true;
    // Cleared before the refresh, so a request left from an earlier opening does not paint the
    // panel as busy.
    _submitted = false;
    _selected = _model->ValidSelection(_state, _state.OutfitId);
    Refresh(true);
}

// The selection and the widgets stay as they are; the next Open chooses and paints again.
void WardrobePanelView::Close() {
    if (_parts.Preview != nullptr) _parts.Preview->Release();
    _open = false;
    _submitted = false;
}

// While closed, the state is only stored, and Open later paints from it. While open, the current
// selection is kept if the model still accepts it with the new state.
void WardrobePanelView::Present(const WardrobeDisplayState& state) {
    _state = state;
    _submitted = false;
    if (_open) {
        _selected = _model->ValidSelection(_state, _selected);
        Refresh(true);
    }
}

void WardrobePanelView::SelectItem(const std::string& id) {
    if (Busy()) return;
    const auto* entry = _model->Find(id);
    if (entry == nullptr || !WardrobePanelModel::Visible(_state, *entry)) return;
    _selected = id;
    Refresh(true);
}

void WardrobePanelView::Submit() {
    // The button's last painted state is checked here and ownership is checked again in the state
    // itself, so a direct call obeys the same limits as a tap.
    if (Busy() || !_shown.ActionInteractable) return;
    if (_model->Find(_selected) == nullptr || !WardrobePanelModel::Item(_state, _selected).Owned) return;
    // The mark is set before the event goes out, so a second call is ignored. A handler that
    // answers at once through Present can clear it; setting it after Raise would leave the panel
    // busy until another state came.
    _submitted = true;
    Refresh(false);
    _equipRequested.Raise(_selected);
}

void WardrobePanelView::SubmitTraining() {
    if (_parts.Train == nullptr || Busy() || !_shown.Career.TrainInteractable) return;
    // Ownership and the career flags are read from the state again, as the shown button alone does
    // not decide.
    const auto item = WardrobePanelModel::Item(_state, _selected);
    if (!item.Owned || !item.Career || !item.Career->Enabled || !item.Career->CanTrain) return;
    _submitted = true;
    Refresh(false);
    _trainRequested.Raise(_selected);
}

void WardrobePanelView::Refresh(bool withModel) {
    // Whether anyone listens is sampled here, so a subscriber added later affects the buttons only
    // from the next refresh.
    _shown =
        _model->Present(_state, _selected, Busy(), _equipRequested.HasSubscribers(), _trainRequested.HasSubscribers());
    for (std::size_t i = 0; i < _parts.Cards.size() && i < _shown.Cards.size(); ++i) {
        const auto& card = _shown.Cards[i];
        const auto& parts = _parts.Cards[i];
        parts.Button->Object().SetActive(card.Visible);
        parts.Button->SetInteractable(card.Interactable);
        parts.Background->SetColor(WardrobeColors::CardBackground(card.Rarity));
        parts.Frame->SetColor(card.Rarity == 0
                                  ? Hex(0xFFFFFA)
                                  : WardrobeColors::Lighten(WardrobeColors::QualityColor(card.Rarity), 0.65f));
        parts.Title->SetText(card.Title);
        parts.Rarity->SetText(WardrobeColors::RarityName(card.Rarity));
        parts.Rarity->SetColor(WardrobeColors::QualityColor(card.Rarity));
        Show(parts.Rarity, !card.Concealed);
        parts.StatusBadge->SetColor(WardrobeColors::StatusBadge(card.Status));
        Show(parts.StatusBadge, !card.Concealed);
        Show(parts.Selection, card.Selected);
        // The marker's tint is optional: a selection object without an image is still shown and
        // hidden.
        if (auto* marker = parts.Selection->GetComponent<Engine::Image>()) {
            marker->SetColor(card.Rarity == 0 ? Hex(0x3875A2) : WardrobeColors::QualityColor(card.Rarity));
        }
        Show(parts.Mystery, card.Concealed);
        // Hiding the parent of the first star hides the whole row, so the stars must share one
        // parent that holds nothing else to be kept visible.
        Show(parts.Stars.empty() ? nullptr : parts.Stars.front()->Object().Parent(), card.StarsShown);
        SetStars(parts.Stars, card.Stars);
    }
    // Moving each card to the end in turn leaves them in display order: for 2, 0, 1 the last three
    // siblings end up as 2, 0, 1. Entries are card indices, so the card list itself is not
    // reordered.
    for (const auto index : _shown.Order) _parts.Cards[index].Button->Object().GetTransform().SetAsLastSibling();
    _parts.Collection->SetText(_shown.Collection);
    Show(_parts.Empty, _shown.EmptyShown);
    _parts.OutfitValue->SetText(_shown.OutfitValue);
    _parts.HeadwearValue->SetText(_shown.HeadwearValue);
    _parts.Title->SetText(_shown.Title);
    _parts.State->SetText(_shown.StateLabel);
    _parts.QualityBadge->SetColor(WardrobeColors::BadgeColor(_shown.QualityRarity));
    _parts.QualityLabel->SetText(WardrobeColors::RarityName(_shown.QualityRarity));
    _parts.QualityLabel->SetColor(WardrobeColors::QualityColor(_shown.QualityRarity));
    Show(_parts.QualityBadge, _shown.QualityShown);
    Show(_parts.MysteryPreview, _shown.MysteryShown);
    // Submitting passes false because the selection has not changed. A presentation without a
    // model still goes through, which empties the preview.
    if (withModel && _parts.Preview != nullptr)
        _parts.Preview->ShowModel(_shown.PreviewModel, _parts.PreviewController, false);
    _parts.AbilityTitle->SetText(_shown.AbilityTitle);
    _parts.AbilityText->SetText(_shown.AbilityText);
    Show(_parts.AbilityTitle, !_shown.MysteryShown);
    const auto& career = _shown.Career;
    Show(_parts.CareerRoot, career.Shown);
    // While the block is hidden its widgets keep their old contents; they are rewritten when it is
    // shown again.
    if (career.Shown) {
        SetStars(_parts.TierStars, career.Stars);
        _parts.NextTitle->SetText(career.NextTitle);
        Show(_parts.NextTitle, !career.Full);
        _parts.NextDescription->SetText(career.NextDescription);
        _parts.Progress->SetText(career.Progress);
        Show(_parts.Progress, !career.Granted);
        _parts.ProgressFill->SetFillAmount(career.Fill);
        Show(_parts.ProgressFill, !career.Granted && career.Fill > 0.0f);
        _parts.TrainLabel->SetText(career.TrainLabel);
        Show(_parts.Train, !career.Granted);
        _parts.Train->SetInteractable(career.TrainInteractable);
    }
    Show(_parts.Action, _shown.ActionShown);
    _parts.ActionLabel->SetText(_shown.ActionLabel);
    _parts.Action->SetInteractable(_shown.ActionInteractable);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
