#pragma once

#include <memory>
#include <string>

namespace Quorvane::Pellowick::DataTables {

// A packaged JSON text of one balance table, as the asset system hands it out.
struct TableTextResource {
    std::string Name;  // the resource's name, e.g. its file name
    std::string Text;
};

using TableText = std::shared_ptr<const TableTextResource>;

inline TableText MakeTableText(std::string name, std::string text) {
    return std::make_shared<const TableTextResource>(TableTextResource{std::move(name), std::move(text)});
}

}  // namespace Quorvane::Pellowick::DataTables
