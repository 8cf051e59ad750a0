#pragma once

// Joins the store expansion page to the running store: binds a page once when it appears (rules, required levels,
// daily rent), presents it every frame while the tablet shows it with the replica's progress, readiness, the
// purchase in flight, the last error, the block reason and the store level, and turns its purchase requests into
// purchases.

#include <functional>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

struct StoreExpansionPageSources {
    StoreExpansionPageModel::RequiredLevel RequiredLevel;
    std::function<std::optional<std::int64_t>()> DailyRentCents;
    std::function<std::optional<Shared::StoreExpansionProgress>()> Progress;
    std::function<bool()> Ready;
    std::function<bool()> Pending;
    std::function<std::string()> LastError;
    std::function<std::string()> BlockReason;
    std::function<std::int32_t()> StoreLevel;
    // Sends the purchase of step `number`.
    std::function<void(std::int32_t number)> Purchase;
};

class StoreExpansionPageBinding {
public:
    StoreExpansionPageBinding(const Shared::StoreExpansionRules& rules, StoreExpansionPageSources sources)
        : _rules(&rules), _sources(std::move(sources)) {}

    // The frame step with the page the tablet shows now (null: none).
    void Present(StoreExpansionPageView* page);

private:
    const Shared::StoreExpansionRules* _rules;
    StoreExpansionPageSources _sources;
    StoreExpansionPageView* _page = nullptr;
    Foundation::Subscription _purchase;
};

}  // namespace Quorvane::Pellowick::Construction::Ui
