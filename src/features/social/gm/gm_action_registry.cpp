/*
 * Holds the GM actions by id and runs one at a time. An action pairs a body with a guard, a
 * caption and optional input or confirmation; the registry asks the guard before each run and
 * raises its change signal when actions, progress or the busy flag change. Refusals to execute
 * come back as faulted tasks, while wrong registration or removal throws.
 */
#include "features/social/gm/gm_action_registry.hpp"

#include <algorithm>
#include <tuple>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Foundation::InvalidOperationError;

// Empty text is blank as well, since the search then finds nothing.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

Task<void> Fail(std::string message) { return Task<void>::FromException(InvalidOperationError(std::move(message))); }

}  // namespace

std::shared_ptr<GmAction> GmAction::Plain(std::string id, std::string category, std::string label,
                                          std::string description, Body execute,
                                          std::optional<std::string> confirmation, Guard guard, std::int32_t order) {
    // When both are blank, the error names the id.
    if (IsBlank(id) || IsBlank(label)) {
        throw Foundation::ArgumentError("GM actions need a stable ID and a label.", IsBlank(id) ? "id" : "label");
    }
    if (!execute) {
        throw Foundation::ArgumentNullError("execute");
    }
    std::shared_ptr<GmAction> action(new GmAction());
    action->_id = std::move(id);
    action->_category = std::move(category);
    action->_label = std::move(label);
    action->_description = std::move(description);
    action->_execute = std::move(execute);
    action->_confirmation = std::move(confirmation);
    action->_guard = std::move(guard);
    action->_order = order;
    return action;
}

std::shared_ptr<GmAction> GmAction::WithValue(std::string id, std::string category, std::string label,
                                              std::string description, std::optional<std::string> inputPrompt,
                                              std::string inputDefault, ValueBody executeWithInput, Guard guard,
                                              std::int32_t order) {
    // Plain does the shared checks and needs a body, so it gets one that does nothing; Run never
    // reaches it once _executeWithInput is set. Value actions are built without a confirmation.
    auto action = Plain(std::move(id), std::move(category), std::move(label), std::move(description),
                        [] { return Foundation::Threading::CompletedTask(); }, std::nullopt, std::move(guard), order);
    if (!inputPrompt) {
        throw Foundation::ArgumentNullError("inputPrompt");
    }
    if (!executeWithInput) {
        throw Foundation::ArgumentNullError("execute");
    }
    action->_inputPrompt = std::move(inputPrompt);
    action->_inputDefault = std::move(inputDefault);
    action->_executeWithInput = std::move(executeWithInput);
    return action;
}

// Empty text means the action can run, whether there is no guard or the guard gives no reason.
std::string GmAction::UnavailableReason() const {
    if (!_guard) {
        return {};
    }
    return _guard().value_or(std::string());
}

// The live label wins; a GetLabel that returns nothing falls back to the fixed one.
std::string GmAction::Caption() const {
    if (GetLabel) {
        if (auto label = GetLabel()) {
            return *label;
        }
    }
    return _label;
}

Task<void> GmAction::Run(const std::optional<std::string>& value) const {
    return _executeWithInput ? _executeWithInput(value) : _execute();
}

void GmActionRegistry::Register(std::shared_ptr<GmAction> action) {
    if (!action) {
        throw Foundation::ArgumentNullError("action");
    }
    // A second action with a known id is refused and the first stays in place; replacing one means
    // removing it beforehand.
    if (_actions.contains(action->Id())) {
        throw InvalidOperationError("Duplicate GM action ID: " + action->Id());
    }
    // std::move is only a cast here, so Id() is still read from a live action in the same call.
    _actions.emplace(action->Id(), std::move(action));
    _changed.Raise();
}

// Throws while an action runs, but an unknown id just returns false and raises no change.
bool GmActionRegistry::Remove(std::string_view id) {
    if (_busy) {
        throw InvalidOperationError("Cannot remove actions during execution.");
    }
    const auto found = _actions.find(id);
    if (found == _actions.end()) {
        return false;
    }
    _actions.erase(found);
    _changed.Raise();
    return true;
}

std::vector<std::shared_ptr<const GmAction>> GmActionRegistry::GetActions() const {
    std::vector<std::shared_ptr<const GmAction>> actions;
    actions.reserve(_actions.size());
    for (const auto& [id, action] : _actions) {
        actions.push_back(action);
    }
    // Ids are unique, so the tuple leaves no ties and the order is the same on each call.
    // Comparing string views goes by bytes, not by the rules of a language.
    std::sort(actions.begin(), actions.end(), [](const auto& left, const auto& right) {
        return std::make_tuple(std::string_view(left->Category()), left->Order(), std::string_view(left->Id())) <
               std::make_tuple(std::string_view(right->Category()), right->Order(), std::string_view(right->Id()));
    });
    return actions;
}

// The text stays after the action has ended and is cleared when the next one starts.
void GmActionRegistry::ReportProgress(std::string message) {
    _progress = std::move(message);
    _changed.Raise();
}

// The order of checks decides which reason the caller sees: busy, unknown id, the guard, then
// confirmation. A refusal at any of them leaves progress and the busy flag as they were.
Task<void> GmActionRegistry::ExecuteAsync(std::string_view id, bool confirmed, std::optional<std::string> input) {
    if (_busy) {
        return Fail("另一项 GM 操作正在执行。");
    }
    const auto found = _actions.find(id);
    if (found == _actions.end()) {
        return Fail("此 GM 功能已被移除。");
    }
    std::shared_ptr<const GmAction> action = found->second;
    if (std::string reason = action->UnavailableReason(); !reason.empty()) {
        return Fail(std::move(reason));
    }
    if (action->NeedsConfirmation() && !confirmed) {
        return Fail("请先确认此操作。");
    }
    _progress.clear();
    // Set before the change is raised, so listeners already see the busy state and a run started
    // from one of them is refused.
    _busy = true;
    _changed.Raise();
    return RunAsync(std::move(action), std::move(input));
}

// Takes its arguments by value, so the coroutine itself keeps the action and its input alive
// across the wait.
Task<void> GmActionRegistry::RunAsync(std::shared_ptr<const GmAction> action, std::optional<std::string> input) {
    std::exception_ptr failure;
    try {
        co_await action->Run(input);
    } catch (...) {
        // Held back so that the busy flag is cleared and the change raised on failure too.
        // Otherwise one failed action would block all later ones.
        failure = std::current_exception();
    }
    _busy = false;
    _changed.Raise();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm
