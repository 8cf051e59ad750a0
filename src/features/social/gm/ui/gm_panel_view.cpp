/*
 * Shows the registry's actions as expandable groups and runs the one that is chosen. Each Changed
 * from the registry rebuilds the headers and rows, so no view state lives in them; the expanded
 * groups are kept by name in the panel. A click goes to Select, which either runs the action or
 * opens the confirmation group, whose Confirm runs it with the entered value. Both end in
 * ExecuteAsync, a coroutine that may outlast the panel and therefore checks a shared flag before
 * it touches the view again. The launcher merely raises an event, and its owner decides what
 * opens.
 */
#include "features/social/gm/ui/gm_panel_view.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {
namespace {

template <class T>
T* Alive(const Engine::ObjectRef<T>& ref) {
    return ref.Get();
}

// A child named "Label" decides even when it has no text component: the result is then null,
// without a search of the other children.
Engine::TextLabel* LabelOf(Engine::SceneObject& object) {
    if (auto* child = object.FindChild("Label")) {
        return child->GetComponent<Engine::TextLabel>();
    }
    return object.GetComponentInChildren<Engine::TextLabel>(true);
}

}  // namespace

// ---- row ----------------------------------------------------------------------------------------------------

void GmActionRowView::SetParts(Parts parts) {
    _category = parts.Category;
    _label = parts.Label;
    _description = parts.Description;
    _button = parts.Button;
}

void GmActionRowView::Bind(const GmAction& action, bool busy, std::function<void()> selected) {
    // Dropped first, so that a row bound again does not also run its former action.
    _binding.Reset();
    // Read once, so that the text and the button's state agree even if the reason changes
    // meanwhile.
    const std::string reason = action.UnavailableReason();
    if (auto* category = Alive(_category)) {
        // The group header already names the category, so the row's own label stays hidden.
        category->Object().SetActive(false);
    }
    if (auto* label = Alive(_label)) {
        label->SetText(action.Caption());
    }
    if (auto* description = Alive(_description)) {
        // The reason takes the description's place, which tells the game master why the button is
        // disabled.
        description->SetText(reason.empty() ? action.Description() : reason);
    }
    if (auto* button = Alive(_button)) {
        button->SetInteractable(!busy && reason.empty());
        _binding = button->OnClick().Subscribe(std::move(selected));
    }
}

std::string GmActionRowView::Caption() const {
    auto* label = Alive(_label);
    return label ? label->Text() : std::string();
}

std::string GmActionRowView::DescriptionText() const {
    auto* description = Alive(_description);
    return description ? description->Text() : std::string();
}

// ---- panel --------------------------------------------------------------------------------------------------

void GmPanelView::SetParts(Parts parts) {
    _rows = parts.Rows;
    _rowTemplate = std::move(parts.RowTemplate);
    _categoryTemplate = std::move(parts.CategoryTemplate);
    _dismiss = parts.Dismiss;
    _status = parts.Status;
    _confirmationGroup = parts.ConfirmationGroup;
    _confirmationText = parts.ConfirmationText;
    _confirm = parts.Confirm;
    _cancel = parts.Cancel;
    _valueInput = parts.ValueInput;
}

// Several categories can share one group: "特殊事件" and "随机事件" both give "事件测试". One that is not in
// the table, such as "经验树", is its own group, and an empty one gives "其他".
std::string GmPanelView::CategoryFor(std::string_view category) {
    struct Group {
        std::string_view Category;
        std::string_view Display;
    };
    static constexpr Group Groups[] = {
        {"货币", "店铺数据"},     {"营业日", "店铺数据"}, {"玩家数据", "店铺数据"}, {"特殊事件", "事件测试"},
        {"清洁", "事件测试"},     {"随机事件", "事件测试"}, {"汽车订单", "事件测试"}, {"拍摄", "拍摄"},
        {"宣传片", "拍摄"},       {"娃娃机", "服装与娃娃机"}, {"服装", "服装与娃娃机"},
    };
    for (const auto& group : Groups) {
        if (group.Category == category) {
            return std::string(group.Display);
        }
    }
    return category.empty() ? std::string("其他") : std::string(category);
}

void GmPanelView::OnInitialized() {
    if (auto* dismiss = Alive(_dismiss)) {
        BindButton(dismiss, [this] {
            // The panel cannot be dismissed during a run; without a registry there is none to wait
            // for.
            if (!_registry || !_registry->IsBusy()) {
                CloseSelf();
            }
        });
    }
    if (auto* cancel = Alive(_cancel)) {
        BindButton(cancel, [this] { ClearConfirmation(); });
    }
    if (auto* confirm = Alive(_confirm)) {
        BindButton(confirm, [this] { Confirm(); });
    }
    ClearConfirmation();
}

void GmPanelView::OnOpened() {
    ClearConfirmation();
    // A run can still be going when the panel opens again; its status text is then kept.
    if (!_registry || !_registry->IsBusy()) {
        SetStatus("");
    }
    RefreshRows();
}

void GmPanelView::OnClosing() { ClearConfirmation(); }

// The flag is shared with running ExecuteAsync coroutines, which find it false and leave the view
// alone. Without the resets, the registry could still call RefreshRows here.
void GmPanelView::OnDestroyed() {
    *_alive = false;
    _headerBindings.clear();
    _changed.Reset();
}

void GmPanelView::Bind(GmActionRegistry* registry) {
    // Expanded groups survive a new binding to the same registry, which happens each time the
    // panel is opened, but not a change of registry.
    if (registry != _registry) {
        _expanded.clear();
    }
    _changed.Reset();
    _registry = registry;
    if (_registry) {
        // Changed covers the busy state as well as the list, because RefreshRows reads both.
        _changed = _registry->Changed().Subscribe([this] { RefreshRows(); });
    }
    ClearConfirmation();
    SetStatus("");
    RefreshRows();
}

void GmPanelView::ClearConfirmation() {
    // Without a selected action Confirm does nothing, so hiding the group and dropping the choice
    // belong together.
    _selected.reset();
    if (auto* input = Alive(_valueInput)) {
        input->Object().SetActive(false);
    }
    if (auto* group = Alive(_confirmationGroup)) {
        group->SetActive(false);
    }
}

void GmPanelView::SetStatus(std::string_view text) {
    if (auto* status = Alive(_status)) {
        status->SetText(text);
    }
}

void GmPanelView::ReleaseInstance(Engine::SceneObject& object) {
    // Hidden first, so that the old object stops showing whenever its destruction takes effect.
    object.SetActive(false);
    object.Destroy();
}

// Rebuilds the whole list from the registry and `_expanded`. Returns early for a destroyed panel
// or one without a registry.
void GmPanelView::RefreshRows() {
    if (!*_alive || !_registry) {
        return;
    }
    const bool busy = _registry->IsBusy();
    if (busy && !_registry->Progress().empty()) {
        SetStatus(_registry->Progress());
    }
    for (auto& row : _instances) {
        if (auto* view = row.Get()) {
            ReleaseInstance(view->Object());
        }
    }
    _instances.clear();
    // The header subscriptions go before their buttons are destroyed.
    _headerBindings.clear();
    for (auto& header : _headers) {
        if (auto* button = header.Get()) {
            ReleaseInstance(button->Object());
        }
    }
    _headers.clear();
    for (auto* button : {Alive(_dismiss), Alive(_confirm), Alive(_cancel)}) {
        if (button) {
            // While an action runs, no confirmation can be given or cancelled and the panel stays
            // open.
            button->SetInteractable(!busy);
        }
    }
    auto* rows = Alive(_rows);
    if (!rows || !_rowTemplate || !_categoryTemplate) {
        return;
    }

    // Groups in the order of their first action; actions in list order inside a group.
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<const GmAction>>>> groups;
    for (auto& action : _registry->GetActions()) {
        std::string group = CategoryFor(action->Category());
        // A linear search over a vector keeps the groups in order of first appearance; a sorted
        // map would lose it.
        auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
        if (found == groups.end()) {
            groups.emplace_back(std::move(group), std::vector<std::shared_ptr<const GmAction>>{});
            // Taken anew, since emplace_back may have moved the vector's storage.
            found = std::prev(groups.end());
        }
        found->second.push_back(std::move(action));
    }

    Engine::EngineInstance& engine = Object().GetEngine();
    for (const auto& [group, actions] : groups) {
        const bool expanded = _expanded.contains(group);
        // Header and rows share one parent, so the order of creation puts each group's rows after
        // its header.
        auto& headerObject = engine.Instantiate(*_categoryTemplate, rows->GetTransform());
        headerObject.SetName("Category." + group);
        headerObject.SetActive(true);
        if (auto* label = LabelOf(headerObject)) {
            // The count covers collapsed rows too: with the two currency grants the header reads
            // "店铺数据", then 2, then the plus sign while collapsed.
            label->SetText(group + "  ·  " + std::to_string(actions.size()) + (expanded ? "    −" : "    ＋"));
        }
        if (auto* header = headerObject.GetComponent<Engine::Button>()) {
            _headers.emplace_back(header);
            // `name` is a copy, because `group` belongs to a local list that is gone when the
            // click comes.
            _headerBindings.push_back(header->OnClick().Subscribe([this, name = group] {
                if (auto found = _expanded.find(name); found != _expanded.end()) {
                    _expanded.erase(found);
                } else {
                    _expanded.insert(name);
                }
                // Comes last because it clears the header bindings, this one among them.
                RefreshRows();
            }));
        }
        BindChildFeedback(headerObject);
        for (const auto& action : actions) {
            auto& rowObject = engine.Instantiate(*_rowTemplate, rows->GetTransform());
            // Rows of a collapsed group are created but inactive, so Rows() returns them as well.
            rowObject.SetActive(expanded);
            auto* row = rowObject.GetComponent<GmActionRowView>();
            // A template without the row component gives no usable row; the instance is removed
            // and the other actions still appear.
            if (!row) {
                ReleaseInstance(rowObject);
                continue;
            }
            // The captured pointer keeps the action alive for as long as the row can be clicked.
            row->Bind(*action, busy, [this, action] { Select(action); });
            BindChildFeedback(rowObject);
            _instances.emplace_back(row);
        }
    }
}

void GmPanelView::Select(std::shared_ptr<const GmAction> action) {
    // Checked again here, since a run may have begun after the row was drawn.
    if (!action || !_registry || _registry->IsBusy()) {
        return;
    }
    if (action->NeedsConfirmation() || action->InputPrompt()) {
        _selected = action;
        if (auto* text = Alive(_confirmationText)) {
            // An action with both texts shows its input prompt; the confirmation text is read for
            // an action without a prompt.
            text->SetText(action->InputPrompt() ? *action->InputPrompt() : *action->Confirmation());
        }
        if (auto* input = Alive(_valueInput)) {
            input->Object().SetActive(action->InputPrompt().has_value());
            input->SetContentType(action->AcceptTextInput ? Engine::InputContentType::Standard
                                                          : Engine::InputContentType::Decimal);
            // Fills in the action's default at each selection, so a value typed for an earlier
            // action is not carried over.
            input->SetText(action->InputDefault());
        }
        if (auto* group = Alive(_confirmationGroup)) {
            group->SetActive(true);
        }
        return;
    }
    // Passed as unconfirmed and without a value, since neither was asked for. `_running` holds the
    // task.
    _running = ExecuteAsync(std::move(action), false, std::nullopt);
}

void GmPanelView::Confirm() {
    if (!_selected || !_registry || _registry->IsBusy()) {
        return;
    }
    // The action and the value are copied out first: ClearConfirmation drops the selection and
    // hides the field.
    auto action = _selected;
    auto* input = Alive(_valueInput);
    std::string value = input ? input->Text() : std::string();
    ClearConfirmation();
    // The field's text is passed on even if the action has no prompt.
    _running = ExecuteAsync(std::move(action), true, std::move(value));
}

Task<void> GmPanelView::ExecuteAsync(std::shared_ptr<const GmAction> action, bool confirmed,
                                     std::optional<std::string> value) {
    // Copies: the view may be destroyed before the run ends.
    const std::shared_ptr<bool> alive = _alive;
    // Fetched before the first wait, because Object() cannot be used once the view is gone.
    const Engine::Logger& log = Object().GetEngine().Log();
    GmActionRegistry* registry = _registry;
    if (!registry) {
        co_return;
    }
    SetStatus(Running);
    // Stored and handled after the handler, so the success and failure paths both run outside the
    // try block.
    std::exception_ptr failure;
    try {
        co_await registry->ExecuteAsync(action->Id(), confirmed, std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The view may have been destroyed during the wait; SetStatus and ShowTip are then
        // skipped.
        if (*alive) {
            SetStatus("");
            if (!action->SuccessMessage.empty()) {
                ShowTip(action->SuccessMessage, Ui::UiTipKind::Success);
            }
        }
        co_return;
    }
    const std::string kind = Ui::ErrorTypeName(failure);
    if (*alive) {
        SetStatus("");
        // An InvalidOperationError carries a text meant for the reader, such as a guard's reason
        // or the host's refusal, and is shown as it is. Any other error shows the general text and
        // its type name.
        const auto* refusal = Foundation::ErrorAs<Foundation::InvalidOperationError>(failure);
        ShowTip(refusal ? std::string(refusal->what()) : std::string(Unfinished) + kind, Ui::UiTipKind::Error);
    }
    // Outside the flag's check, so a failure is logged even after the panel has gone. It names the
    // action and the kind of error, not the entered value.
    log.Warning("GM", "Action failed: " + action->Id() + "/" + kind);
}

// Skips rows whose objects are gone, so the result can be shorter than the list of instances.
std::vector<GmActionRowView*> GmPanelView::Rows() const {
    std::vector<GmActionRowView*> rows;
    for (const auto& row : _instances) {
        if (auto* view = row.Get()) {
            rows.push_back(view);
        }
    }
    return rows;
}

std::vector<Engine::Button*> GmPanelView::Headers() const {
    std::vector<Engine::Button*> headers;
    for (const auto& header : _headers) {
        if (auto* button = header.Get()) {
            headers.push_back(button);
        }
    }
    return headers;
}

// ---- launcher -----------------------------------------------------------------------------------------------

void GmLauncherView::OnInitialized() {
    if (auto* open = _open.Get()) {
        // The launcher knows neither the panel nor the registry; the bootstrap's subscription does
        // the opening.
        BindButton(open, [this] { _openRequested.Raise(); });
    }
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
