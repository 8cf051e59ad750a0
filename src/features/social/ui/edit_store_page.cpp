/*
 * Lets a player edit the store's title and palette as a draft and hands it over as a request,
 * without changing any store state itself. SetParts must come before Bind, which wires the buttons
 * and fills the draft from the captured state; enabling the page fills it again and drops unsaved
 * input.
 */
#include "features/social/ui/edit_store_page.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

void EditStorePage::SetParts(EditStorePageParts parts) {
    _title = parts.Title;
    _palettes.assign(parts.Palettes.begin(), parts.Palettes.end());
    _selection.assign(parts.Selection.begin(), parts.Selection.end());
    _save = parts.Save;
    _saveLabel = parts.SaveLabel;
}

void EditStorePage::Bind(Capture capture, Submit submit) {
    Unbind();
    const auto missing = [](const auto& refs) {
        return std::any_of(refs.begin(), refs.end(), [](const auto& ref) { return !ref; });
    };
    // More buttons or markers than palettes are accepted, but none of them may be empty. The old
    // binding is already gone here, so a failed Bind leaves the page unbound.
    if (!_title || !_save || !_saveLabel || _palettes.size() < Ids.size() || _selection.size() < Ids.size() ||
        missing(_palettes) || missing(_selection)) {
        throw Foundation::InvalidOperationError("Edit store page controls are missing.");
    }
    _capture = std::move(capture);
    _submit = std::move(submit);
    for (std::size_t i = 0; i < Ids.size(); ++i) {
        // Copies i, so each button keeps its own index.
        _bindings.push_back(Ui::UiButtonBinding::Bind(
            _palettes[i].Get(), [this, i] { Choose(static_cast<std::int32_t>(i)); }, false));
    }
    _bindings.push_back(Ui::UiButtonBinding::Bind(
        _save.Get(), [this] { SubmitDraft(); }, false));
    _bound = true;
    ResetDraft();
}

void EditStorePage::Unbind() {
    if (!_bound) {
        return;
    }
    _bindings.clear();
    _capture = nullptr;
    _submit = nullptr;
    _bound = false;
}

void EditStorePage::OnEnable() {
    if (_bound) {
        ResetDraft();
    }
}

void EditStorePage::ResetDraft() {
    if (!_capture) {
        return;
    }
    const auto state = _capture();
    // Fixed when the draft is filled and not when it is saved: if the store moves from 3 to 4
    // meanwhile, the request still says 3 and the host can tell that it is stale.
    _revision = state.Revision;
    if (auto* title = _title.Get()) {
        title->SetTextWithoutNotify(Shared::StoreAppearanceRules::DisplayTitle(state.Title));
    }
    // A palette that is not in the list selects the first button.
    const auto found = std::find(Ids.begin(), Ids.end(), state.Palette);
    Choose(found == Ids.end() ? 0 : static_cast<std::int32_t>(found - Ids.begin()));
}

void EditStorePage::Choose(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(Ids.size())) {
        return;
    }
    _palette = index;
    // Goes through all markers, so exactly the chosen one is active and surplus ones are off.
    for (std::size_t i = 0; i < _selection.size(); ++i) {
        if (auto* marker = _selection[i].Get()) {
            marker->SetActive(static_cast<std::int32_t>(i) == index);
        }
    }
}

void EditStorePage::PresentAvailability(bool ready, bool allowed, bool pending) {
    const bool usable = ready && allowed && !pending;
    if (auto* title = _title.Get()) {
        title->SetInteractable(usable);
    }
    for (auto& palette : _palettes) {
        if (auto* button = palette.Get()) {
            button->SetInteractable(usable);
        }
    }
    if (auto* save = _save.Get()) {
        save->SetInteractable(usable);
    }
    if (auto* label = _saveLabel.Get()) {
        // The first match wins: pending before not ready, and the missing right last.
        label->SetText(pending ? SavingText : !ready ? SyncingText : allowed ? SaveText : NoRightText);
    }
}

void EditStorePage::SubmitDraft() {
    if (!_submit || !_title) {
        return;
    }
    Shared::EditStoreRequest request;
    // Sent as typed, without trimming or checking here.
    request.Title = _title->Text();
    // Choose stores only indexes inside Ids, which keeps this lookup in range.
    request.Palette = std::string(Ids[static_cast<std::size_t>(_palette)]);
    request.ExpectedRevision = _revision;
    _submit(request);
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
