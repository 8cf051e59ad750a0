#pragma once

// One product box to be made from goods a curbside order hands back.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Features::Inventory::Server {

struct InventoryReturnedGoodsBox {
    std::string BoxEntityId;
    std::string ProductId;
    std::int32_t Quantity = 0;
    float X = 0.0f;  // metres
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const InventoryReturnedGoodsBox&, const InventoryReturnedGoodsBox&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
