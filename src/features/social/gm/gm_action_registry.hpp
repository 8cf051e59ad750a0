#pragma once

// The development game-master (GM) actions and the registry that lists and runs them. An action is a stable
// id, a category, a caption, an optional confirmation or value prompt, a guard saying why it cannot run now,
// and an asynchronous body. The registry orders actions for display and runs at most one at a time.
//
// Main thread only. Only development builds create a registry (BuildAllowsDevelopmentActions); the host
// checks every development command on its own, whatever an action's guard said.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {

using Foundation::Threading::Task;

class GmAction {
public:
    using Body = std::function<Task<void>()>;
    using ValueBody = std::function<Task<void>(const std::optional<std::string>& value)>;
    // Gives the reason the action cannot run now; none or empty text means available.
    using Guard = std::function<std::optional<std::string>()>;
    using LabelFunction = std::function<std::optional<std::string>()>;

    static constexpr std::string_view DefaultSuccessMessage = "操作完成。";

    // A plain action. ArgumentError "GM actions need a stable ID and a label." for a blank id or label;
    // ArgumentNullError "execute" without a body.
    static std::shared_ptr<GmAction> Plain(std::string id, std::string category, std::string label,
                                           std::string description, Body execute,
                                           std::optional<std::string> confirmation = std::nullopt,
                                           Guard guard = nullptr, std::int32_t order = 0);
    // A value action (never a confirmation): the checks of Plain, then ArgumentNullError "inputPrompt" without a
    // prompt and "execute" without a body.
    static std::shared_ptr<GmAction> WithValue(std::string id, std::string category, std::string label,
                                               std::string description, std::optional<std::string> inputPrompt,
                                               std::string inputDefault, ValueBody executeWithInput,
                                               Guard guard = nullptr, std::int32_t order = 0);

    const std::string& Id() const noexcept { return _id; }
    const std::string& Category() const noexcept { return _category; }
    const std::string& Label() const noexcept { return _label; }
    const std::string& Description() const noexcept { return _description; }
    const std::optional<std::string>& Confirmation() const noexcept { return _confirmation; }
    std::int32_t Order() const noexcept { return _order; }
    const std::optional<std::string>& InputPrompt() const noexcept { return _inputPrompt; }
    const std::string& InputDefault() const noexcept { return _inputDefault; }
    bool NeedsConfirmation() const noexcept { return _confirmation && !_confirmation->empty(); }

    // The guard's reason, or the empty text when the action may run.
    std::string UnavailableReason() const;
    // The row's caption: GetLabel's result when it gives one, else Label.
    std::string Caption() const;

    // Settable.
    LabelFunction GetLabel;
    bool AcceptTextInput = false;  // true: free text; false: a decimal number only
    std::string SuccessMessage{DefaultSuccessMessage};

    // Runs the body: ExecuteWithInput with the value for a value action, else Execute.
    Task<void> Run(const std::optional<std::string>& value) const;

private:
    GmAction() = default;

    std::string _id;
    std::string _category;
    std::string _label;
    std::string _description;
    std::optional<std::string> _confirmation;
    std::int32_t _order = 0;
    Guard _guard;
    Body _execute;
    std::optional<std::string> _inputPrompt;
    std::string _inputDefault;
    ValueBody _executeWithInput;
};

class GmActionRegistry {
public:
    // InvalidOperationError "Duplicate GM action ID: <id>" for a taken id (ordinal), ArgumentNullError "action"
    // for none; raises Changed otherwise. Allowed while an action runs.
    void Register(std::shared_ptr<GmAction> action);
    // InvalidOperationError "Cannot remove actions during execution." while busy; Changed only when removed.
    bool Remove(std::string_view id);
    // Sorted by category (ordinal), then order, then id (ordinal).
    std::vector<std::shared_ptr<const GmAction>> GetActions() const;
    void RefreshState() { _changed.Raise(); }
    void ReportProgress(std::string message);

    // Runs one action. Fails (InvalidOperationError, before any change and without Changed) with
    // "另一项 GM 操作正在执行。" while busy, "此 GM 功能已被移除。" for an unknown id, the guard's text, or
    // "请先确认此操作。" for an unconfirmed action that needs confirmation. Otherwise clears Progress, becomes
    // busy and raises Changed, runs the body and, however it ended, becomes idle and raises Changed again; a
    // failure of the body is passed on unchanged. The registry must outlive the returned task.
    Task<void> ExecuteAsync(std::string_view id, bool confirmed = false,
                            std::optional<std::string> input = std::nullopt);

    bool IsBusy() const noexcept { return _busy; }
    const std::string& Progress() const noexcept { return _progress; }
    Foundation::Event<>& Changed() noexcept { return _changed; }

private:
    Task<void> RunAsync(std::shared_ptr<const GmAction> action, std::optional<std::string> input);

    std::map<std::string, std::shared_ptr<GmAction>, std::less<>> _actions;
    bool _busy = false;
    std::string _progress;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Social::Gm
