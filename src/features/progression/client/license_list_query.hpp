#pragma once

// The licence list of the licence page and the licence groups of the product filter, without widgets.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/progression_rows.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

// "Contains, ignoring case" as the lists search: ordinal, ASCII letters folded.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

struct LicenseListQuery {
    enum class Filter : std::int32_t { All = 0, Buyable = 1, NotOwned = 2, Owned = 3 };

    using OwnedPredicate = std::function<bool(std::string_view licenseId)>;
    // A product's display name; "" for an unknown product.
    using ProductNameLookup = std::function<std::string(std::string_view productId)>;

    // Indices into `entries` of the rows that pass the filter and the trimmed search (a row matches by its name
    // or one of its products' names), ordered by price then level with `priceFirst`, else by level then price,
    // remaining ties by licence id (ordinal).
    static std::vector<std::size_t> Select(const std::vector<DataTables::ProductLicenseData>& entries,
                                           const OwnedPredicate& owned, std::int32_t level, std::int64_t balance,
                                           bool ready, Filter filter, std::string_view search,
                                           const ProductNameLookup& productName, bool priceFirst);
};

// The groups behind a licence drop-down: option 0 "全部", then one option per licence ordered by required level
// (equal levels keep table order), each with its set of product ids.
class LicenseFilterGroups {
public:
    static constexpr std::string_view AllOption = "全部";

    LicenseFilterGroups() = default;
    explicit LicenseFilterGroups(const std::vector<DataTables::ProductLicenseData>& entries);

    // "全部" followed by the licence names in drop-down order.
    const std::vector<std::string>& Options() const noexcept { return _options; }
    std::size_t GroupCount() const noexcept { return _groups.size(); }
    // Option 0 matches every product; option k above 0 the products of group k (none when there are fewer).
    bool InOption(std::size_t option, std::string_view productId) const;

private:
    std::vector<std::string> _options{std::string(AllOption)};
    std::vector<std::set<std::string, Foundation::Text::Utf16OrdinalLess>> _groups;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
