#pragma once

// The licence drop-down and search field that the ordering and inventory pages put above their product lists,
// and the small drop-down control it is made of.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/ui/licenses/product_license_filter.hpp"
#include "features/progression/client/license_client_runtime.hpp"
#include "features/progression/client/license_list_query.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

// A button showing the chosen option that opens a list of option buttons under a "List" child it builds.
class LicenseDropdown final : public Engine::Component {
public:
    void SetParts(Engine::Button* caption, Engine::TextLabel* captionLabel, Engine::SceneObject* list);

    // Keeps the value when it is still an option, else 0; closes the list.
    void SetOptions(std::vector<std::string> options);
    const std::vector<std::string>& Options() const noexcept { return _options; }
    std::size_t Value() const noexcept { return _value; }
    // Chooses an option and raises ValueChanged when it changed; out-of-range values are ignored.
    void SetValue(std::size_t value);
    void SetValueWithoutNotify(std::size_t value);
    void RefreshShownValue();
    void SetInteractable(bool interactable);
    bool IsExpanded() const;
    void Show();
    void Hide();
    Foundation::Event<std::size_t>& ValueChanged() noexcept { return _valueChanged; }
    // The option buttons made so far, in option order.
    std::vector<Engine::Button*> OptionButtons() const;

protected:
    void OnDisable() override { Hide(); }

private:
    void BuildOptions();

    Engine::ObjectRef<Engine::Button> _caption;
    Engine::ObjectRef<Engine::TextLabel> _captionLabel;
    Engine::ObjectRef<Engine::SceneObject> _list;
    std::vector<std::string> _options;
    std::vector<Engine::ObjectRef<Engine::Button>> _optionButtons;
    std::vector<Foundation::Subscription> _optionClicks;
    Foundation::Subscription _captionClick;
    std::size_t _value = 0;
    Foundation::Event<std::size_t> _valueChanged;
};

class ProductLicenseFilterView final : public ProductLicenseFilter {
public:
    // The search field and the clear button may be missing.
    void SetParts(std::shared_ptr<LicenseCatalog> catalog, LicenseDropdown* dropdown, Engine::InputField* search,
                  Engine::Button* clearSearch);

    // Nothing when already bound to `catalog`; InvalidOperationError "Product license filter is not configured."
    // without the licence catalogue, the drop-down or the product catalogue. The licence catalogue's errors
    // propagate.
    void Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog) override;
    bool Matches(std::string_view productId) const override;
    void SetInteractable(bool interactable);

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    void RefreshClearButton();

    std::shared_ptr<LicenseCatalog> _catalog;
    Engine::ObjectRef<LicenseDropdown> _dropdown;
    Engine::ObjectRef<Engine::InputField> _search;
    Engine::ObjectRef<Engine::Button> _clearSearch;
    std::shared_ptr<Inventory::Shared::ProductCatalog> _products;
    LicenseFilterGroups _groups;
    Foundation::Subscription _selectionChanged;
    Foundation::Subscription _searchChanged;
    Foundation::Subscription _clearClicked;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
