#pragma once

// The text two devices compare before one joins the other's store (the runtime
// launch options' asset catalog hash): the balance tables' content hash, the
// rule generations of chat, room players and store appearance, and the local
// text filter's compatibility tag. A change of any of them makes two builds
// incompatible.

#include <string>
#include <string_view>

#include "content/data_tables/table_set_catalog.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

inline constexpr std::string_view RuleGenerations = ":chat1:roomplayers4:appearance2";

// InvalidOperationError "Missing balance table manifest" for a catalog without one.
std::string StoreDayBalanceHash(const DataTables::TableSetCatalog& tables);

}  // namespace Quorvane::Pellowick::Session::StoreDay
