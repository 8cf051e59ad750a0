/*
 * Turns a text list of product ids into texture rectangles. Parse collects the non-empty lines,
 * sizes a grid from their number and gives each id the cell at its position in the list, left to
 * right and top to bottom. TryGet then looks an id up in the resulting map.
 */
#include "features/inventory/ui/delivery/delivery_label_atlas.hpp"

#include <cmath>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

// Gives the smallest power of two that is not below the value: 3 becomes 4, 4 stays 4, and 0 or 1
// gives 1.
std::int32_t NextPowerOfTwo(std::int64_t value) {
    std::int32_t power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

}  // namespace

DeliveryLabelAtlas DeliveryLabelAtlas::Parse(std::string_view labelList) {
    std::vector<std::string_view> ids;
    std::size_t start = 0;
    while (start <= labelList.size()) {
        const auto end = labelList.find_first_of("\r\n", start);
        const auto line = labelList.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The pair \r\n yields an empty piece between its two characters, which is dropped here
        // with the blank lines.
        if (!line.empty()) {
            ids.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    DeliveryLabelAtlas atlas;
    if (ids.empty()) {
        return atlas;
    }
    const auto count = static_cast<std::int64_t>(ids.size());
    // Five ids have a root of about 2.24, rounded up to 3 and then to 4 columns; they need 2 rows.
    atlas._columns = NextPowerOfTwo(static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count)))));
    atlas._rows = NextPowerOfTwo((count + atlas._columns - 1) / atlas._columns);
    const auto columns = static_cast<float>(atlas._columns);
    const auto rows = static_cast<float>(atlas._rows);
    for (std::int64_t k = 0; k < count; ++k) {
        const auto cellColumn = static_cast<float>(k % atlas._columns);
        const auto cellRow = static_cast<float>(k / atlas._columns);
        // Y runs upwards, so list row 0 is the top row: with two rows its Y is 1 - 0.96 / 2 =
        // 0.52.
        const DeliveryLabelRect rect{(cellColumn + 0.04f) / columns, 1.0f - (cellRow + 0.96f) / rows, 0.92f / columns,
                                     0.92f / rows};
        if (!atlas._rects.emplace(std::string(ids[static_cast<std::size_t>(k)]), rect).second) {
            throw Foundation::InvalidOperationError("Duplicate carton label id: " +
                                                    std::string(ids[static_cast<std::size_t>(k)]));
        }
    }
    return atlas;
}

bool DeliveryLabelAtlas::TryGet(std::string_view productId, DeliveryLabelRect& rect) const {
    const auto found = _rects.find(productId);
    if (found == _rects.end()) {
        // The caller's rect is left as it was.
        return false;
    }
    rect = found->second;
    return true;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
