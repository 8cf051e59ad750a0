#pragma once

// The built-in schema of the balance tables, compiled into the program: its
// enums, records (fields with type, required flag, bounds and display label)
// and the fourteen tables with their files, row records, row counts and keys.

#include <string_view>

namespace Quorvane::Pellowick::DataTables {

struct GeneratedTableSchema {
    static const std::string_view Json;
};

}  // namespace Quorvane::Pellowick::DataTables
