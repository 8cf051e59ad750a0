/*
 * Checks GM commands and passes them to an injected submit function. A currency action registered
 * here calls GrantCurrencyAsync, which turns the typed text into a request and hands it to
 * SendAsync, which adds the schema version. The registry doubles as the mark of a development
 * build: without it, grants and sends fail and registration does nothing.
 */
#include "features/social/gm/gm_panel_controller.hpp"

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "features/social/gm/gm_money_entry.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Economy::Shared::EconomyCurrencyId;
using Foundation::InvalidOperationError;

// Returns a faulted task instead of throwing, so GrantCurrencyAsync, which is no coroutine,
// reports its refusals through the task as SendAsync does.
Task<void> Fail(std::string_view message) {
    return Task<void>::FromException(InvalidOperationError(std::string(message)));
}

}  // namespace

GmPanelController::GmPanelController(bool developmentBuild, SubmitFunction submit, RequestIdFunction requestId,
                                     GmAction::Guard baseGuard)
    : _submit(std::move(submit)), _requestId(std::move(requestId)), _baseGuard(std::move(baseGuard)) {
    if (!_submit) {
        throw Foundation::ArgumentNullError("submit");
    }
    if (!_requestId) {
        throw Foundation::ArgumentNullError("requestId");
    }
    if (developmentBuild) {
        _registry = std::make_unique<GmActionRegistry>();
    }
}

// Types not listed go out as version 1, so a command with any other schema version needs its own
// case here.
std::uint16_t GmPanelController::SchemaVersionFor(std::uint16_t commandTypeId) noexcept {
    switch (commandTypeId) {
        case 298:
            return 12;
        case 302:
        case 730:
            return 4;
        case 663:
            return 6;
        default:
            return 1;
    }
}

Task<void> GmPanelController::GrantCurrencyAsync(EconomyCurrencyId currency, std::string value) {
    if (!_registry) {
        return Fail(ReleaseRefusal);
    }
    // Asked before the text is parsed, so an unavailable action reports that reason even when the
    // amount is also invalid.
    if (_baseGuard) {
        if (auto reason = _baseGuard(); reason && !reason->empty()) {
            return Fail(*reason);
        }
    }
    const GmMoneyEntry entry = ParseGmMoneyEntry(currency, value);
    if (!entry.Ok()) {
        return Fail(entry.Error);
    }
    // The request id is drawn only after the amount has parsed, so a refused entry uses none. The
    // amount is in the smallest unit: "12.34" in Primary is sent as 1234.
    const Economy::Shared::GrantCurrencyRequestDto request{_requestId(), currency, entry.Amount};
    return SendAsync(Economy::Shared::EconomyWireContract::GrantCurrencyCommandTypeId,
                     Economy::Shared::EconomyJson::Write(request));
}

Task<void> GmPanelController::SendAsync(std::uint16_t commandTypeId, std::string payload) {
    if (!_registry) {
        // Awaiting the faulted task throws, so nothing below runs; the same holds for the next
        // check.
        co_await Fail(ReleaseRefusal);
    }
    if (auto reason = BaseUnavailableReason()) {
        co_await Fail(*reason);
    }
    co_await _submit(commandTypeId, SchemaVersionFor(commandTypeId), std::move(payload));
}

void GmPanelController::RegisterCurrencyGrant(EconomyCurrencyId currency, std::string label, std::string prompt,
                                              std::string defaultValue) {
    if (!_registry) {
        return;
    }
    const bool primary = currency == EconomyCurrencyId::Primary;
    // The body keeps a plain pointer to this controller, which must therefore outlive a running
    // grant.
    auto action = GmAction::WithValue(
        primary ? "economy.grant.Primary" : "economy.grant.Secondary", "货币", std::move(label),
        "发放到当前店铺共享余额，不计入销售额。", std::move(prompt), std::move(defaultValue),
        [this, currency](const std::optional<std::string>& value) {
            // A missing value becomes the empty text, which the parser refuses as no positive
            // amount.
            return GrantCurrencyAsync(currency, value.value_or(std::string()));
        },
        _baseGuard, primary ? 1 : 2);
    _registry->Register(std::move(action));
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm
