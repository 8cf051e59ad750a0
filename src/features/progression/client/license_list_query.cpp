/*
 * Filters, searches and sorts licence rows for a list, and groups product ids by licence for a
 * drop-down. The list query keeps no state and returns indices into the caller's rows, so these
 * hold only while that vector stays unchanged. The groups copy what they need when built and don't
 * depend on the rows afterwards.
 */
#include "features/progression/client/license_list_query.hpp"

#include <algorithm>
#include <tuple>

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

// Folds A to Z alone, independent of locale; other bytes, including those of Chinese text in
// UTF-8, are compared exactly.
char Fold(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return true;
    }
    if (part.size() > text.size()) {
        return false;
    }
    // The last start still leaves room for the whole part: with 5 bytes of text and a part of 3,
    // it tries 0, 1 and 2.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < part.size() && Fold(text[at + i]) == Fold(part[i])) {
            ++i;
        }
        if (i == part.size()) {
            return true;
        }
    }
    return false;
}

std::vector<std::size_t> LicenseListQuery::Select(const std::vector<DataTables::ProductLicenseData>& entries,
                                                  const OwnedPredicate& owned, std::int32_t level,
                                                  std::int64_t balance, bool ready, Filter filter,
                                                  std::string_view search, const ProductNameLookup& productName,
                                                  bool priceFirst) {
    // A search of nothing but whitespace becomes empty here and filters nothing out.
    const std::string_view text = Foundation::Text::Trim(search);
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& row = entries[i];
        // Without a predicate, no row counts as owned.
        const bool isOwned = owned && owned(row.LicenseId);
        bool passes = true;
        switch (filter) {
            case Filter::All:
                break;
            case Filter::Buyable:
                // Both limits are inclusive: level 3 with a balance of 500 passes a row that needs
                // level 3 and costs 500. Until the data is ready, nothing is buyable.
                passes = !isOwned && ready && row.RequiredLevel <= level && row.PriceCents <= balance;
                break;
            case Filter::NotOwned:
                passes = !isOwned;
                break;
            case Filter::Owned:
                passes = isOwned;
                break;
        }
        if (passes && !text.empty()) {
            // Product names are looked up only when the licence name doesn't match. An unknown
            // product's empty name can't match, since the search text isn't empty here.
            passes = ContainsIgnoringCase(row.DisplayName, text) ||
                     std::any_of(row.ProductIds.begin(), row.ProductIds.end(), [&](const std::string& product) {
                         return productName && ContainsIgnoringCase(productName(product), text);
                     });
        }
        if (passes) {
            selected.push_back(i);
        }
    }
    std::sort(selected.begin(), selected.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = entries[a];
        const auto& y = entries[b];
        // The level is widened to 64 bits so that both orders yield the same tuple type. Given A
        // (price 500, level 3) and B (price 300, level 5), B leads by price and A leads by level.
        const auto first = priceFirst ? std::make_tuple(x.PriceCents, static_cast<std::int64_t>(x.RequiredLevel))
                                      : std::make_tuple(static_cast<std::int64_t>(x.RequiredLevel), x.PriceCents);
        const auto second = priceFirst ? std::make_tuple(y.PriceCents, static_cast<std::int64_t>(y.RequiredLevel))
                                       : std::make_tuple(static_cast<std::int64_t>(y.RequiredLevel), y.PriceCents);
        if (first != second) {
            return first < second;
        }
        // std::sort doesn't keep the order of equal elements, so the id settles ties and makes the
        // result repeatable.
        return Foundation::Text::Utf16OrdinalCompare(x.LicenseId, y.LicenseId) < 0;
    });
    return selected;
}

LicenseFilterGroups::LicenseFilterGroups(const std::vector<DataTables::ProductLicenseData>& entries) {
    std::vector<const DataTables::ProductLicenseData*> ordered;
    for (const auto& row : entries) {
        ordered.push_back(&row);
    }
    // Stability keeps table order within a level: rows with levels 3, 1, 3 come out as rows 1, 0,
    // 2.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->RequiredLevel < b->RequiredLevel; });
    for (const auto* row : ordered) {
        // The options already start with the "all" entry, so both pushes together keep option k in
        // step with group k - 1.
        _options.push_back(row->DisplayName);
        _groups.emplace_back(row->ProductIds.begin(), row->ProductIds.end());
    }
}

bool LicenseFilterGroups::InOption(std::size_t option, std::string_view productId) const {
    if (option == 0) {
        return true;
    }
    // An option equal to the group count is still valid: with two groups, option 2 reads the
    // second and option 3 matches nothing.
    if (option > _groups.size()) {
        return false;
    }
    return _groups[option - 1].contains(productId);
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
