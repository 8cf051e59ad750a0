#pragma once

// The cross-field rules the loader checks after every row passed: store
// begging, flyer and dog ranges, product box rules, and the customer row's
// ranges, archetypes, traffic phases and price bands.

#include "core/json/value.hpp"

#include <string_view>

namespace Quorvane::Pellowick::DataTables {

// Raises InvalidDataError "<table or product path>: <problem>" for the first broken rule.
void ValidateDomainRules(const Json::Value& document, std::string_view tableId);

}  // namespace Quorvane::Pellowick::DataTables
