#pragma once

// The printed carton labels: one atlas cell per product id of the label list
// (one id a line, in atlas order), laid out in a power-of-two grid.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Session::Inventory {

struct DeliveryLabelRect {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;

    friend bool operator==(const DeliveryLabelRect&, const DeliveryLabelRect&) = default;
};

class DeliveryLabelAtlas {
public:
    DeliveryLabelAtlas() = default;
    // Lines split at carriage returns and line feeds, empty lines dropped. Raises InvalidOperationError
    // "Duplicate carton label id: <id>" for an id listed twice.
    static DeliveryLabelAtlas Parse(std::string_view labelList);

    std::int32_t Columns() const noexcept { return _columns; }
    std::int32_t Rows() const noexcept { return _rows; }
    std::size_t Count() const noexcept { return _rects.size(); }
    // The cell of the product id (ordinal), with a 4% margin on each side; false when unlisted.
    bool TryGet(std::string_view productId, DeliveryLabelRect& rect) const;

private:
    std::int32_t _columns = 0;
    std::int32_t _rows = 0;
    std::map<std::string, DeliveryLabelRect, std::less<>> _rects;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
