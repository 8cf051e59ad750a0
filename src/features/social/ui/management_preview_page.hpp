#pragma once

// A self-contained tablet page with a fixed list of entries, each a button with a title and a description;
// choosing one shows its texts in the detail area and tints its button. It needs no binding: the buttons are
// bound the first time the page is shown, and the first entry is chosen then. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/tablet/management_page_view.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

struct ManagementPreviewEntry {
    Engine::Button* Button = nullptr;
    std::string Title;
    std::string Description;
};

class ManagementPreviewPageView final : public Tablet::ManagementPageView {
public:
    static constexpr Engine::Vec4 ChosenColor{0.85f, 0.91f, 0.77f, 1.0f};
    static constexpr Engine::Vec4 OtherColor{1.0f, 0.996f, 0.98f, 1.0f};

    ManagementPreviewPageView() = default;

    // Template
    void SetParts(std::vector<ManagementPreviewEntry> entries, Engine::TextLabel* title,
                  Engine::TextLabel* description);

    // Shows the entry's texts and tints the buttons (normal and selected colours only); nothing out of range.
    void Select(std::int32_t index);
    // The chosen entry; -1 before the first showing or without entries.
    std::int32_t Selected() const noexcept { return _selected; }

protected:
    void OnEnable() override;
    void OnDestroy() override { _bindings.clear(); }

private:
    struct Entry {
        Engine::ObjectRef<Engine::Button> Button;
        std::string Title;
        std::string Description;
    };

    std::vector<Entry> _entries;
    Engine::ObjectRef<Engine::TextLabel> _title;
    Engine::ObjectRef<Engine::TextLabel> _description;
    std::vector<std::unique_ptr<Ui::UiButtonBinding>> _bindings;
    std::int32_t _selected = -1;
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
