#pragma once

// The licence page of the store management tablet: every product licence with its price, required store level
// and products, and the purchase of a licence for the whole store. Rows and product cards are built from their
// templates and reused; one purchase is pending at a time and settles when the licence shows as owned (tip
// "已解锁商品"), when the host refuses it (tip "购买失败：" + reason) or when the intent cannot be queued.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/progression/client/license_client_runtime.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/progression/ui/management_tablet_page.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

// Lays its card children out two to a line: each cell is half the inner width (at least 1), the height kept.
class LicenseProductGrid final : public Engine::UiBehaviour {
public:
    void SetCellHeight(float height) noexcept { _cellHeight = height; }
    void SetSpacing(Engine::Vec2 spacing) noexcept { _spacing = spacing; }
    void SetPadding(float horizontal, float top) noexcept {
        _paddingX = horizontal;
        _paddingTop = top;
    }
    float CellWidth() const;
    // Places the active children in reading order and sizes the grid to them.
    void ApplyLayout();

protected:
    void OnRectTransformDimensionsChange() override { ApplyLayout(); }

private:
    float _cellHeight = 96.0f;
    Engine::Vec2 _spacing{12.0f, 12.0f};
    float _paddingX = 12.0f;
    float _paddingTop = 12.0f;
};

struct LicenseRowParts {
    Engine::Button* Select = nullptr;
    Engine::Image* Icon = nullptr;
    Engine::SceneObject* Selection = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::RichTextLabel* Meta = nullptr;
    Engine::RichTextLabel* Price = nullptr;
    Engine::TextLabel* State = nullptr;
};

class LicenseRowView final : public Engine::Component {
public:
    static constexpr Engine::Vec4 SelectedTint{217.0f / 255.0f, 231.0f / 255.0f, 197.0f / 255.0f, 1.0f};

    void SetParts(const LicenseRowParts& parts);
    Engine::Button* Button() const noexcept { return _select.Get(); }
    void Render(std::shared_ptr<const Engine::Sprite> icon, std::string_view name, std::string_view meta,
                std::string_view price, std::string_view state, bool selected, bool owned);
    const std::string& StateText() const;

private:
    Engine::ObjectRef<Engine::Button> _select;
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::SceneObject> _selection;
    Engine::ObjectRef<Engine::TextLabel> _name;
    Engine::ObjectRef<Engine::RichTextLabel> _meta;
    Engine::ObjectRef<Engine::RichTextLabel> _price;
    Engine::ObjectRef<Engine::TextLabel> _state;
};

struct LicenseProductParts {
    Engine::Image* Icon = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Storage = nullptr;
};

class LicenseProductView final : public Engine::Component {
public:
    void SetParts(const LicenseProductParts& parts);
    void Render(const Inventory::Shared::ProductDefinition& product);
    // "常温货架" / "冷藏柜" for drinks; "常温", "冷藏", "冷冻" for the rest.
    static std::string StorageText(const Inventory::Shared::ProductDefinition& product);

private:
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::TextLabel> _name;
    Engine::ObjectRef<Engine::TextLabel> _storage;
};

// The fifteen references of the page's scene.
struct LicenseManagementPageParts {
    Engine::ScrollRect* List = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> RowTemplate;  // a root with a LicenseRowView
    Engine::TextLabel* Summary = nullptr;
    Engine::TextLabel* EmptyList = nullptr;
    Engine::SceneObject* DetailRoot = nullptr;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Details = nullptr;
    Engine::RichTextLabel* Price = nullptr;
    Engine::RichTextLabel* RequiredLevel = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::ScrollRect* ProductScroll = nullptr;
    LicenseProductGrid* ProductContent = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> ProductTemplate;  // a root with a LicenseProductView
    Engine::Button* Purchase = nullptr;
    Engine::TextLabel* PurchaseLabel = nullptr;
};

class LicenseManagementPage final : public Progression::Client::UI::ManagementTabletPage {
public:
    static constexpr Engine::Vec4 ReachedColor{33.0f / 255.0f, 98.0f / 255.0f, 75.0f / 255.0f, 1.0f};
    static constexpr Engine::Vec4 UnreachedColor{155.0f / 255.0f, 64.0f / 255.0f, 46.0f / 255.0f, 1.0f};
    static constexpr Engine::Vec4 OwnedStateColor{100.0f / 255.0f, 117.0f / 255.0f, 108.0f / 255.0f, 1.0f};

    void SetParts(const LicenseManagementPageParts& parts);

    // InvalidOperationError "Missing license page controls." when a reference is missing. The same replica and
    // client bound again only refresh.
    void Bind(std::shared_ptr<const Shared::LicenseRules> rules, std::shared_ptr<Inventory::Shared::ProductCatalog> products,
              std::shared_ptr<LicenseReplica> replica, ILicensePurchases* client,
              std::shared_ptr<Economy::Client::EconomyReplica> economy);
    void Unbind();
    void BindAudio(Audio::IAudioPlayback* audio) override;

    // Selects the licence of that row (table order) and refreshes.
    void Select(std::size_t row);
    // The purchase button's action.
    void Purchase();
    void Refresh();

    std::size_t SelectedRow() const noexcept { return _selected; }
    const std::optional<std::string>& PendingRequest() const noexcept { return _pendingRequest; }
    // The rows in table order and the product cards made so far.
    std::vector<LicenseRowView*> Rows() const;
    std::vector<LicenseProductView*> ProductCards() const;

protected:
    void OnDestroy() override;

private:
    void OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    LicenseProductView* CardAt(std::size_t index);
    std::string NewRequestId();
    void ApplyAudio();

    LicenseManagementPageParts _parts;
    Engine::ObjectRef<Engine::ScrollRect> _list;
    Engine::ObjectRef<Engine::TextLabel> _summary;
    Engine::ObjectRef<Engine::TextLabel> _emptyList;
    Engine::ObjectRef<Engine::SceneObject> _detailRoot;
    Engine::ObjectRef<Engine::TextLabel> _title;
    Engine::ObjectRef<Engine::TextLabel> _details;
    Engine::ObjectRef<Engine::RichTextLabel> _price;
    Engine::ObjectRef<Engine::RichTextLabel> _requiredLevel;
    Engine::ObjectRef<Engine::TextLabel> _status;
    Engine::ObjectRef<Engine::ScrollRect> _productScroll;
    Engine::ObjectRef<LicenseProductGrid> _productContent;
    Engine::ObjectRef<Engine::Button> _purchase;
    Engine::ObjectRef<Engine::TextLabel> _purchaseLabel;
    bool _partsSet = false;

    std::vector<Engine::ObjectRef<LicenseRowView>> _rows;
    std::vector<Engine::ObjectRef<LicenseProductView>> _productViews;
    std::vector<std::unique_ptr<Ui::UiButtonBinding>> _bindings;
    std::vector<DataTables::ProductLicenseData> _entries;
    std::shared_ptr<const Shared::LicenseRules> _rules;
    std::shared_ptr<Inventory::Shared::ProductCatalog> _products;
    std::shared_ptr<LicenseReplica> _replica;
    ILicensePurchases* _client = nullptr;
    std::shared_ptr<Economy::Client::EconomyReplica> _economy;
    std::size_t _selected = 0;
    std::optional<std::string> _pendingRequest;
    std::optional<std::string> _pendingLicense;
    Foundation::Subscription _replicaChanged;
    Foundation::Subscription _economySnapshot;
    Foundation::Subscription _economyCommit;
    Foundation::Subscription _commandCompleted;
    std::mt19937_64 _random{std::random_device{}()};
};

// "¥" + yuan as "0.##": 1500 → "¥15", 1505 → "¥15.05".
std::string LicenseMoney(std::int64_t cents);

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
