#pragma once

// A template: a named object tree made by a C++ builder, instantiated any number
// of times with EngineInstance::Instantiate. The builder gets the new root (named
// after the template) and adds components and children; the components are
// created and enabled only once the whole tree is built. A template can be added
// to the asset database to be found by path.

#include <functional>
#include <string>

#include "engine/core/assets.hpp"

namespace Quorvane::Pellowick::Engine {

class SceneObject;

class ObjectTemplate final : public Asset {
public:
    using Builder = std::function<void(SceneObject& root)>;

    // Raises ArgumentNullError naming "builder" for a missing builder.
    ObjectTemplate(std::string name, Builder builder);

    const std::string& Name() const noexcept { return _name; }
    void Build(SceneObject& root) const { _builder(root); }

private:
    std::string _name;
    Builder _builder;
};

}  // namespace Quorvane::Pellowick::Engine
