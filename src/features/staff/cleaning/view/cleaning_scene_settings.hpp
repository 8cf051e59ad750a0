#pragma once

// The gameplay scene's map from litter content ids to their view templates (each a root with a LitterView).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/service_rows.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_template.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::View {

class CleaningSceneSettings final : public Engine::Component {
public:
    struct Binding {
        std::string ContentId;
        std::shared_ptr<const Engine::ObjectTemplate> Template;
    };

    void SetBindings(std::optional<std::vector<Binding>> bindings) { _bindings = std::move(bindings); }

    // The template of the first binding of `contentId` that has one; raises InvalidOperationError
    // "Missing litter visual binding: <id>" otherwise.
    std::shared_ptr<const Engine::ObjectTemplate> GetTemplate(std::string_view contentId) const;
    // At scene bind: raises "Missing litter bindings." without bindings, "Invalid litter binding." for a binding
    // without template or a repeated content id, and GetTemplate's error for a rules kind without a template.
    void Validate(const DataTables::CleaningRuleData& rules) const;

private:
    std::optional<std::vector<Binding>> _bindings;
};

}  // namespace Quorvane::Pellowick::Features::Cleaning::View
