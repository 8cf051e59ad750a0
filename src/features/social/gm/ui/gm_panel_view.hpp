#pragma once

// The GM panel: the actions of a GmActionRegistry in collapsible display groups, each row with its caption and
// either its description or the reason it cannot run now; a confirmation area for actions that ask for one or for
// a value; the outcome of a run as a tip. The launcher is the small button that asks for the panel. Only
// development builds show either (GmPanelBootstrap). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/gm/gm_action_registry.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {

// One action row (the component at the root of a row template).
class GmActionRowView final : public Engine::Component {
public:
    struct Parts {
        Engine::TextLabel* Category = nullptr;  // always hidden
        Engine::TextLabel* Label = nullptr;
        Engine::TextLabel* Description = nullptr;
        Engine::Button* Button = nullptr;
    };

    void SetParts(Parts parts);
    // Fills the row: the caption (GetLabel's result when it gives one), the guard's reason in place of the
    // description, the button usable only when not busy and available; a click calls `selected`.
    void Bind(const GmAction& action, bool busy, std::function<void()> selected);

    Engine::Button* Button() const noexcept { return _button.Get(); }
    std::string Caption() const;
    std::string DescriptionText() const;

protected:
    void OnDestroy() override { _binding.Reset(); }

private:
    Engine::ObjectRef<Engine::TextLabel> _category;
    Engine::ObjectRef<Engine::TextLabel> _label;
    Engine::ObjectRef<Engine::TextLabel> _description;
    Engine::ObjectRef<Engine::Button> _button;
    Foundation::Subscription _binding;
};

class GmPanelView final : public Ui::UiView {
public:
    static constexpr std::string_view Running = "正在执行，请稍候……";
    static constexpr std::string_view Unfinished = "操作未完成。诊断：";

    // Layout references, set by the template.
    struct Parts {
        Engine::SceneObject* Rows = nullptr;  // parent of the headers and rows
        // A row (a GmActionRowView at its root) and a group header (a button with a "Label" text child).
        std::shared_ptr<const Engine::ObjectTemplate> RowTemplate;
        std::shared_ptr<const Engine::ObjectTemplate> CategoryTemplate;
        Engine::Button* Dismiss = nullptr;
        Engine::TextLabel* Status = nullptr;
        Engine::SceneObject* ConfirmationGroup = nullptr;
        Engine::TextLabel* ConfirmationText = nullptr;
        Engine::Button* Confirm = nullptr;
        Engine::Button* Cancel = nullptr;
        Engine::InputField* ValueInput = nullptr;
    };
    void SetParts(Parts parts);

    // The display group of an action category: "货币"/"营业日"/"玩家数据" → "店铺数据", the event tests, filming,
    // outfits and claw machines each one group, any other non-empty category itself, an empty one "其他".
    static std::string CategoryFor(std::string_view category);

    // Binds the panel (another registry empties the expanded groups; the same one keeps them), then clears the
    // confirmation and the status and rebuilds the rows.
    void Bind(GmActionRegistry* registry);
    GmActionRegistry* Registry() const noexcept { return _registry; }

    // Rebuilds headers and rows from the registry's sorted actions; subscribed to its Changed.
    void RefreshRows();
    // Forgets the selected action and hides the confirmation area (the value keeps its text).
    void ClearConfirmation();
    // A click on a row: asks for confirmation or a value, or runs the action at once. Nothing while busy.
    void Select(std::shared_ptr<const GmAction> action);
    // Runs the action through the registry and shows the outcome as a tip; never fails.
    Task<void> ExecuteAsync(std::shared_ptr<const GmAction> action, bool confirmed, std::optional<std::string> value);
    // The task of the last run started from the panel.
    const Task<void>& RunningAction() const noexcept { return _running; }

    // The rows and headers shown now.
    std::vector<GmActionRowView*> Rows() const;
    std::vector<Engine::Button*> Headers() const;
    const std::set<std::string, std::less<>>& ExpandedCategories() const noexcept { return _expanded; }
    const std::shared_ptr<const GmAction>& Selected() const noexcept { return _selected; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;

private:
    void ReleaseInstance(Engine::SceneObject& object);
    void SetStatus(std::string_view text);
    void Confirm();

    Engine::ObjectRef<Engine::SceneObject> _rows;
    std::shared_ptr<const Engine::ObjectTemplate> _rowTemplate;
    std::shared_ptr<const Engine::ObjectTemplate> _categoryTemplate;
    Engine::ObjectRef<Engine::Button> _dismiss;
    Engine::ObjectRef<Engine::TextLabel> _status;
    Engine::ObjectRef<Engine::SceneObject> _confirmationGroup;
    Engine::ObjectRef<Engine::TextLabel> _confirmationText;
    Engine::ObjectRef<Engine::Button> _confirm;
    Engine::ObjectRef<Engine::Button> _cancel;
    Engine::ObjectRef<Engine::InputField> _valueInput;

    std::vector<Engine::ObjectRef<GmActionRowView>> _instances;
    std::vector<Engine::ObjectRef<Engine::Button>> _headers;
    std::vector<Foundation::Subscription> _headerBindings;
    std::set<std::string, std::less<>> _expanded;
    GmActionRegistry* _registry = nullptr;
    Foundation::Subscription _changed;
    std::shared_ptr<const GmAction> _selected;
    Task<void> _running = Foundation::Threading::CompletedTask();
    // Cleared when the view goes, so a run that ends later shows nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The small button that asks for the GM panel.
class GmLauncherView final : public Ui::UiView {
public:
    void SetOpenButton(Engine::Button* button) noexcept { _open = button; }
    Engine::Button* OpenButton() const noexcept { return _open.Get(); }
    // Raised by a click on the open button.
    Foundation::Event<>& OpenRequested() noexcept { return _openRequested; }

protected:
    void OnInitialized() override;

private:
    Engine::ObjectRef<Engine::Button> _open;
    Foundation::Event<> _openRequested;
};

}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
