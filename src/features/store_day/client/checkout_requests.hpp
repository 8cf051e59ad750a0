#pragma once

// The checkout's client requests, commands 232 to 235. The checkout decides
// them on the host; the store-day client runtime only builds and sends them.
// The records and their JSON are the checkout's own.

#include <cstdint>

#include "features/checkout/shared/checkout_records.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

struct CheckoutCommandContract {
    static constexpr std::uint16_t CheckoutCustomerCommandTypeId = 232;
    static constexpr std::uint16_t CheckoutCustomerSchemaVersion = 6;
    static constexpr std::uint16_t CheckoutLeaseCommandTypeId =
        Customers::Shared::CheckoutStationWireContract::CommandTypeId;
    static constexpr std::uint16_t CheckoutLeaseSchemaVersion =
        Customers::Shared::CheckoutStationWireContract::SchemaVersion;
    static constexpr std::uint16_t CheckoutScanCommandTypeId = 234;
    static constexpr std::uint16_t CheckoutScanSchemaVersion = 1;
    static constexpr std::uint16_t CheckoutPaymentInteractionCommandTypeId = 235;
    static constexpr std::uint16_t CheckoutPaymentInteractionSchemaVersion = 1;
};

using Customers::Shared::CheckoutCustomerRequestDto;
using Customers::Shared::CheckoutLeaseAction;
using Customers::Shared::CheckoutLeaseRequestDto;
using Customers::Shared::CheckoutPaymentDto;
using Customers::Shared::CheckoutPaymentInteractionDto;
using Customers::Shared::CheckoutPaymentMethod;
using Customers::Shared::CheckoutScanRequestDto;

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
