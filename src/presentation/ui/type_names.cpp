/*
 * Turns type_info into readable names by demangling, then optionally cutting the qualifier off.
 * The error variants rethrow the held exception to reach its type, and give "unknown" when there
 * is nothing to name.
 */
#include "presentation/ui/type_names.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Quorvane::Pellowick::Ui {

namespace {

std::string Demangle(const char* mangled) {
    int status = 0;
    // The demangler allocates with malloc, so the buffer is released with std::free. If demangling
    // fails, the mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string FullTypeName(const std::type_info& type) { return Demangle(type.name()); }

std::string FullTypeName(std::type_index type) { return Demangle(type.name()); }

std::string ShortTypeName(const std::type_info& type) {
    std::string full = FullTypeName(type);
    // The last component outside template arguments.
    int depth = 0;
    // Start moves past each "::" at depth 0: "A::Box<B::Item>" sets it to 3 and gives
    // "Box<B::Item>".
    std::size_t start = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<') {
            ++depth;
        } else if (full[i] == '>') {
            --depth;
        } else if (depth == 0 && full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
        }
    }
    return full.substr(start);
}

std::string ErrorTypeName(const std::exception_ptr& error) {
    if (!error) {
        return "unknown";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on the caught reference gives the thrown type, not std::exception.
        return ShortTypeName(typeid(e));
    } catch (...) {
        return "unknown";
    }
}

std::string FullErrorTypeName(const std::exception_ptr& error) {
    if (!error) {
        return "unknown";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return FullTypeName(typeid(e));
    } catch (...) {
        return "unknown";
    }
}

}  // namespace Quorvane::Pellowick::Ui
