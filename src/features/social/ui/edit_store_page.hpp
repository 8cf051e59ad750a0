#pragma once

// The tablet page on which a player with the management right renames the store and picks one of its twelve
// palettes. It keeps a draft (title, palette, the revision it was taken from) from the mirrored appearance and
// hands a finished request to its host, which checks and sends it; the page sends nothing itself. Showing the
// page again while bound starts a new draft from the newest state. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/shared/store_appearance_rules.hpp"
#include "presentation/tablet/management_page_view.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

struct EditStorePageParts {
    Engine::InputField* Title = nullptr;
    std::vector<Engine::Button*> Palettes;        // one per palette id, in the rules' order
    std::vector<Engine::SceneObject*> Selection;  // one marker per palette button
    Engine::Button* Save = nullptr;
    Engine::TextLabel* SaveLabel = nullptr;
};

class EditStorePage final : public Tablet::ManagementPageView {
public:
    using Capture = std::function<Shared::StoreAppearanceState()>;
    using Submit = std::function<void(const Shared::EditStoreRequest&)>;

    static constexpr auto& Ids = Shared::StoreAppearanceRules::PaletteIds;
    static constexpr std::string_view SavingText = "保存中…";
    static constexpr std::string_view SaveText = "保存";
    static constexpr std::string_view NoRightText = "需要经营管理权限";
    static constexpr std::string_view SyncingText = "正在同步…";

    EditStorePage() = default;

    // Template. InvalidOperationError "Edit store page controls are missing." at Bind when a part is missing
    // or there are fewer palette buttons or markers than palettes.
    void SetParts(EditStorePageParts parts);

    // Unbinds first, binds the palette and save buttons (one handler each) and starts a draft.
    void Bind(Capture capture, Submit submit);
    void Unbind();
    bool IsBound() const noexcept { return _bound; }

    // A new draft from the captured state: its revision, its display title (no change notification) and its
    // palette (index 0 when unknown). Nothing without a capture callback.
    void ResetDraft();
    // Shows only the marker of palette `index` (0 to 11) and keeps it.
    void Choose(std::int32_t index);
    // Controls are usable only when ready, allowed and not pending; the save label tells why not.
    void PresentAvailability(bool ready, bool allowed, bool pending);

    std::int32_t ChosenPalette() const noexcept { return _palette; }
    std::int64_t DraftRevision() const noexcept { return _revision; }

protected:
    void OnEnable() override;
    void OnDestroy() override { Unbind(); }

private:
    void SubmitDraft();

    Engine::ObjectRef<Engine::InputField> _title;
    std::vector<Engine::ObjectRef<Engine::Button>> _palettes;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _selection;
    Engine::ObjectRef<Engine::Button> _save;
    Engine::ObjectRef<Engine::TextLabel> _saveLabel;

    Capture _capture;
    Submit _submit;
    std::vector<std::unique_ptr<Ui::UiButtonBinding>> _bindings;
    std::int64_t _revision = 0;
    std::int32_t _palette = 0;
    bool _bound = false;
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
