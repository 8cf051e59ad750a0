/*
 * Narrows a product list by licence group and by search text. The dropdown keeps one chosen index
 * and a pool of option buttons; the filter view derives the groups from the bound catalogue,
 * offers them as options and reads the index back in Matches. SetParts must come before Bind. A
 * new choice or an edited search raises Changed, which tells listeners that the results of Matches
 * may differ.
 */
#include "features/progression/ui/product_license_filter_view.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

constexpr float OptionHeight = 40.0f;

}  // namespace

void LicenseDropdown::SetParts(Engine::Button* caption, Engine::TextLabel* captionLabel, Engine::SceneObject* list) {
    _caption = caption;
    _captionLabel = captionLabel;
    _list = list;
    // Reset even when the new caption is null, so a former caption can no longer open the list.
    _captionClick.Reset();
    if (caption != nullptr) {
        _captionClick = caption->OnClick().Subscribe([this] { IsExpanded() ? Hide() : Show(); });
    }
    Hide();
}

void LicenseDropdown::SetOptions(std::vector<std::string> options) {
    _options = std::move(options);
    // An index that still fits is kept, otherwise it falls back to the first option: 5 with three
    // options becomes 0. Neither case raises the event or updates the caption, so the caller
    // follows with RefreshShownValue.
    if (_value >= _options.size()) {
        _value = 0;
    }
    BuildOptions();
    Hide();
}

void LicenseDropdown::BuildOptions() {
    auto* list = _list.Get();
    if (list == nullptr) {
        return;
    }
    // Reused buttons are subscribed again below; with the old subscriptions left in place one
    // click would run several handlers.
    _optionClicks.clear();
    for (std::size_t i = 0; i < _options.size(); ++i) {
        // A slot whose button has been destroyed is filled again in place, which keeps slot and
        // option index equal.
        if (i >= _optionButtons.size() || !_optionButtons[i]) {
            // The centre of the option's line, counted downwards: with a height of 40, option 0
            // sits at -20 and option 1 at -60.
            const auto y = -OptionHeight * (static_cast<float>(i) + 0.5f);
            auto& button = Engine::UiBuild::Button(*list, "Option " + std::to_string(i), "",
                                                   Engine::Vec2(220.0f, OptionHeight), Engine::Vec2(0.0f, y));
            if (i < _optionButtons.size()) {
                _optionButtons[i] = &button;
            } else {
                _optionButtons.emplace_back(&button);
            }
        }
        auto* button = _optionButtons[i].Get();
        button->Object().SetActive(true);
        if (auto* label = button->Object().FindChild("Label"); label != nullptr) {
            label->GetComponent<Engine::TextLabel>()->SetText(_options[i]);
        }
        _optionClicks.push_back(button->OnClick().Subscribe([this, i] {
            // The list closes first, so listeners to the new value already find the dropdown
            // collapsed.
            Hide();
            SetValue(i);
        }));
    }
    // Surplus buttons of a longer earlier list are hidden and kept for later use.
    for (std::size_t i = _options.size(); i < _optionButtons.size(); ++i) {
        if (auto* button = _optionButtons[i].Get()) {
            button->Object().SetActive(false);
        }
    }
}

// Stops at the current options, so the hidden surplus buttons are left out.
std::vector<Engine::Button*> LicenseDropdown::OptionButtons() const {
    std::vector<Engine::Button*> buttons;
    for (std::size_t i = 0; i < _options.size() && i < _optionButtons.size(); ++i) {
        buttons.push_back(_optionButtons[i].Get());
    }
    return buttons;
}

void LicenseDropdown::SetValue(std::size_t value) {
    // Choosing the current option again raises nothing, and an index out of range is ignored.
    if (value >= _options.size() || value == _value) {
        return;
    }
    _value = value;
    // The caption is updated before the event, so listeners see text and value in agreement.
    RefreshShownValue();
    _valueChanged.Raise(value);
}

// Leaves the caption as it was; RefreshShownValue brings it up to date.
void LicenseDropdown::SetValueWithoutNotify(std::size_t value) {
    if (value < _options.size()) {
        _value = value;
    }
}

void LicenseDropdown::RefreshShownValue() {
    if (auto* label = _captionLabel.Get()) {
        label->SetText(_value < _options.size() ? _options[_value] : std::string());
    }
}

void LicenseDropdown::SetInteractable(bool interactable) {
    if (auto* caption = _caption.Get()) {
        caption->SetInteractable(interactable);
    }
    // An open list would otherwise still take clicks, since only the caption is disabled.
    if (!interactable) {
        Hide();
    }
}

bool LicenseDropdown::IsExpanded() const {
    const auto* list = _list.Get();
    return list != nullptr && list->ActiveSelf();
}

void LicenseDropdown::Show() {
    // A dropdown without a caption can still be opened from code; one with a caption opens only
    // while that is interactable.
    if (auto* list = _list.Get(); list != nullptr && (!_caption || _caption->IsInteractable())) {
        list->SetActive(true);
    }
}

void LicenseDropdown::Hide() {
    if (auto* list = _list.Get()) {
        list->SetActive(false);
    }
}

void ProductLicenseFilterView::SetParts(std::shared_ptr<LicenseCatalog> catalog, LicenseDropdown* dropdown,
                                        Engine::InputField* search, Engine::Button* clearSearch) {
    _catalog = std::move(catalog);
    _dropdown = dropdown;
    _search = search;
    _clearSearch = clearSearch;
    // Forgetting the catalogue makes the next Bind run in full, even for the same one, so the new
    // controls get their options and handlers.
    _products.reset();
}

void ProductLicenseFilterView::Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog) {
    // Binding the same catalogue again keeps the chosen option and the search. A null catalogue
    // passes this test and is refused below.
    if (catalog && catalog == _products) {
        return;
    }
    auto* dropdown = _dropdown.Get();
    if (!_catalog || dropdown == nullptr || !catalog) {
        throw Foundation::InvalidOperationError("Product license filter is not configured.");
    }
    std::vector<std::string> productIds;
    for (const auto& product : catalog->Products()) {
        productIds.push_back(product->ProductId());
    }
    const auto rules = _catalog->CreateRules(productIds);
    _selectionChanged.Reset();
    _groups = LicenseFilterGroups(rules->Entries());
    dropdown->SetOptions(_groups.Options());
    // SetOptions may have kept an index that now means a different group, so the choice goes back
    // to the first option, without an event.
    dropdown->SetValueWithoutNotify(0);
    dropdown->RefreshShownValue();
    _selectionChanged = dropdown->ValueChanged().Subscribe([this](std::size_t) { Changed().Raise(); });
    _searchChanged.Reset();
    if (auto* search = _search.Get()) {
        _searchChanged = search->OnValueChanged().Subscribe([this](const std::string&) {
            RefreshClearButton();
            Changed().Raise();
        });
    }
    _clearClicked.Reset();
    if (auto* clear = _clearSearch.Get()) {
        _clearClicked = clear->OnClick().Subscribe([this] {
            if (auto* search = _search.Get()) {
                search->SetText("");
            }
        });
    }
    // Stored last: if building the rules throws, the catalogue does not count as bound and a
    // repeated call is not skipped.
    _products = std::move(catalog);
    RefreshClearButton();
}

// A product must pass both the group and the search. The group comes first, so a product outside
// it fails whatever the text; without a dropdown option 0 applies.
bool ProductLicenseFilterView::Matches(std::string_view productId) const {
    const auto* dropdown = _dropdown.Get();
    const std::size_t option = dropdown != nullptr ? dropdown->Value() : 0;
    if (!_groups.InOption(option, productId)) {
        return false;
    }
    const std::string_view text =
        _search ? Foundation::Text::Trim(_search->Text()) : std::string_view();
    // Blank input counts as no search, because the text is trimmed first.
    if (text.empty()) {
        return true;
    }
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    // The text may stand anywhere in the name: " 面包 " finds 吐司面包. With a search active, an id the
    // catalogue does not know never matches.
    return _products && _products->TryGet(productId, product) && ContainsIgnoringCase(product->DisplayName(), text);
}

void ProductLicenseFilterView::SetInteractable(bool interactable) {
    if (auto* dropdown = _dropdown.Get()) {
        dropdown->SetInteractable(interactable);
    }
    if (auto* search = _search.Get()) {
        search->SetInteractable(interactable);
    }
    if (auto* clear = _clearSearch.Get()) {
        clear->SetInteractable(interactable);
    }
}

void ProductLicenseFilterView::RefreshClearButton() {
    if (auto* clear = _clearSearch.Get()) {
        // Looks at the untrimmed text, so a search of spaces filters nothing yet can still be
        // cleared.
        clear->Object().SetActive(_search && !_search->Text().empty());
    }
}

// Keeps the list from still being open when the view is shown again.
void ProductLicenseFilterView::OnDisable() {
    if (auto* dropdown = _dropdown.Get()) {
        dropdown->Hide();
    }
}

void ProductLicenseFilterView::OnDestroy() {
    // The handlers hold this, and the controls they listen to may outlive the view.
    _selectionChanged.Reset();
    _searchChanged.Reset();
    _clearClicked.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
