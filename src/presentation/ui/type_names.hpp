#pragma once

// Readable C++ type names for messages: the full name
// ("Quorvane::Pellowick::Ui::UiTipQueueView") and the unqualified one
// ("UiTipQueueView"), also of a held error ("IoError").

#include <exception>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace Quorvane::Pellowick::Ui {

std::string FullTypeName(const std::type_info& type);
std::string FullTypeName(std::type_index type);
std::string ShortTypeName(const std::type_info& type);
// The unqualified type name of the error object; "unknown" for a non-standard one.
std::string ErrorTypeName(const std::exception_ptr& error);
// The full type name of the error object; "unknown" for none or a non-standard one.
std::string FullErrorTypeName(const std::exception_ptr& error);

}  // namespace Quorvane::Pellowick::Ui
