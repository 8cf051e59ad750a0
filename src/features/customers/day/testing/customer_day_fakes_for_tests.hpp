/*
 * Lets tests run a customer day on known input. A catalog built from the default table, a demand
 * source with a fixed offer and optional event rules go into a day authority, which the rig wraps
 * in a started module. Tests then drive the day through the rig's step and change the public
 * fields of the fakes to script what the authority gets to see.
 */
#pragma once

// Balance data, a scripted demand source and scripted event rules for tests of the customer day.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/customers/day/customer_day_runtime_module.hpp"
#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"
#include "content/data_tables/table_text_resource.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {

namespace Tables = DataTables::Testing;

// The default "customers" table, edited when an edit is given.
inline std::shared_ptr<Shared::CustomerBalanceCatalog> MakeCatalog(
    const std::function<void(Json::Value& row)>& edit = {}) {
    auto catalog = std::make_shared<Shared::CustomerBalanceCatalog>();
    // The edit receives the table's row, not the whole document. Edited and default text are bound
    // by the same call, so an edited value passes through the same reading as a default one.
    const std::string text = edit ? Tables::Edited("customers", [&](Json::Value& document) { edit(Tables::Row(document)); })
                                  : Tables::DefaultText("customers");
    catalog->BindJson(DataTables::MakeTableText("customers.json", text));
    return catalog;
}

inline void SetNumber(Json::Value& row, std::string_view name, const std::string& value) {
    Tables::Set(row, name, Tables::Number(value));
}

// The parameters are ordered by how often a test sets them, not as in the constructor, which takes
// the category before the price and the group last.
inline CustomerDemandCandidate Product(const std::string& id, std::int32_t weight = 10, std::int32_t price = 500,
                                       ProductConsumptionGroup group = ProductConsumptionGroup::Everyday,
                                       std::string category = "1") {
    return CustomerDemandCandidate(id, weight, std::move(category), price, group);
}

// `count` everyday products "p00", "p01", ... with prices 100, 200, ...
inline std::vector<std::optional<CustomerDemandCandidate>> Products(int count) {
    std::vector<std::optional<CustomerDemandCandidate>> products;
    for (int i = 0; i < count; ++i) {
        // Products(3) yields p00 with weight 5 and price 100, p01 with 6 and 200, and p02 with 7
        // and 300. The padding zero keeps text order equal to creation order up to 100 products.
        products.emplace_back(Product((i < 10 ? "p0" : "p") + std::to_string(i), 5 + i, 100 * (i + 1)));
    }
    return products;
}

// Returns a copy of the current offer and counts how often it was asked, so a test can change the
// offer between captures and check when the day reads it. An entry may be an empty optional, which
// lets a test offer a missing candidate.
class FakeDemandSource final : public ICustomerDemandCandidateSource {
public:
    std::vector<std::optional<CustomerDemandCandidate>> CaptureDemandCandidates() override {
        ++Captures;
        return Offered;
    }
    std::vector<std::optional<CustomerDemandCandidate>> Offered = Products(6);
    int Captures = 0;
};

// One thief event "event.thief"; no planned events unless PlannedEvents maps an index.
class FakeEventRules final : public RandomEventRules {
public:
    // An unknown id throws instead of yielding a default, so a test notices when the day asks for
    // an event that was never scripted.
    RandomEventDefinition Get(std::string_view eventId) const override {
        if (eventId != ThiefEventId) {
            throw Foundation::InvalidOperationError("Unknown random event: " + std::string(eventId));
        }
        return Thief;
    }
    ThiefEventDefinition GetThief(std::string_view eventId) const override {
        if (eventId != ThiefEventId) {
            throw Foundation::InvalidOperationError("Unknown thief event: " + std::string(eventId));
        }
        return ThiefData;
    }
    bool CanOccurOnDay(std::string_view eventId, std::int32_t businessDay) const override {
        // Called only for its exception on an unknown id; the definition itself is not used.
        Get(eventId);
        return businessDay >= ThiefData.FirstArrivalDay;
    }
    std::optional<std::vector<std::int32_t>> ThiefWaveSizes() const override { return Waves; }
    std::int32_t ThiefMemberIntervalMilliseconds() const override { return MemberInterval; }
    // Returns one entry per arrival time and ignores the seed, so the outcome depends only on the
    // script. Committed events win over planned ones: with four times, two committed events and
    // PlannedThieves {1, 3}, entries 0 and 1 repeat the committed ones, 2 stays empty and 3
    // becomes the thief if the day allows it. Committed events beyond the number of times are
    // ignored.
    std::vector<std::string> Plan(std::uint64_t, const std::vector<std::int32_t>& times, std::int32_t businessDay,
                                  const std::vector<std::string>& committed) const override {
        std::vector<std::string> events(times.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (i < committed.size()) {
                events[i] = committed[i];
            } else if (std::find(PlannedThieves.begin(), PlannedThieves.end(), i) != PlannedThieves.end() &&
                       CanOccurOnDay(ThiefEventId, businessDay)) {
                events[i] = ThiefEventId;
            }
        }
        return events;
    }

    RandomEventDefinition Thief{std::string(ThiefEventId), RandomEventKind::Thief, true, 10000, 30000, 480000,
                                60000, 3};
    ThiefEventDefinition ThiefData{900, 2500, 2};
    std::optional<std::vector<std::int32_t>> Waves;
    std::int32_t MemberInterval = 5000;
    // Zero-based positions in the list of arrival times, not times or days.
    std::vector<std::size_t> PlannedThieves;
};

// A fixed step of `seconds`.
inline Foundation::Lifecycle::RuntimeTickContext FixedStep(double seconds = 0.05, std::int64_t tick = 1) {
    // The total time is computed from the tick number rather than accumulated: a step of 0.05 at
    // tick 4 gives 0.2. It equals the sum of the steps only when they all have the same length.
    return Foundation::Lifecycle::RuntimeTickContext(tick, tick, seconds, seconds * static_cast<double>(tick), true,
                                                     0.0);
}

// A started module over a fresh authority.
struct CustomerDayRig {
    // The authority is given the member Catalog, because the parameter has been moved from by
    // then. Null rules are passed on as they are.
    explicit CustomerDayRig(std::shared_ptr<Shared::CustomerBalanceCatalog> catalog = MakeCatalog(),
                            std::shared_ptr<const RandomEventRules> rules = nullptr)
        : Catalog(std::move(catalog)),
          Authority(std::make_shared<CustomerDayAuthorityRuntime>(Catalog, Source, std::move(rules))),
          Module(std::make_shared<CustomerDayRuntimeModule>(Authority)) {
        (void)Module->InitializeAsync({});
        (void)Module->StartAsync({});
    }

    void Step(double seconds = 0.05) {
        // The counter is raised first, so the first step carries tick 1, and ticks increase by one
        // whatever the step length.
        Module->Tick(Foundation::Lifecycle::RuntimePhase::ServerFixedTick, FixedStep(seconds, ++Ticks));
    }

    // Must stay declared before Authority: members are initialized in declaration order, and the
    // authority's initializer already uses this source.
    std::shared_ptr<FakeDemandSource> Source = std::make_shared<FakeDemandSource>();
    std::shared_ptr<Shared::CustomerBalanceCatalog> Catalog;
    std::shared_ptr<CustomerDayAuthorityRuntime> Authority;
    std::shared_ptr<CustomerDayRuntimeModule> Module;
    std::int64_t Ticks = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
