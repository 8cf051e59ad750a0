/*
 * Stores a template's name and builder, refusing an empty builder at construction so that Build
 * can call it unchecked.
 */
#include "engine/core/object_template.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

ObjectTemplate::ObjectTemplate(std::string name, Builder builder)
    : _name(std::move(name)), _builder(std::move(builder)) {
    if (!_builder) {
        throw Foundation::ArgumentNullError("builder");
    }
}

}  // namespace Quorvane::Pellowick::Engine
