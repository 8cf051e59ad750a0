/*
 * Finds the view template for a litter content id by scanning the bindings in order, and checks
 * those bindings against the cleaning rules. After Validate passes, GetTemplate succeeds for each
 * kind in those rules until SetBindings replaces the list.
 */
#include "features/staff/cleaning/view/cleaning_scene_settings.hpp"

#include <set>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::View {

std::shared_ptr<const Engine::ObjectTemplate> CleaningSceneSettings::GetTemplate(std::string_view contentId) const {
    if (_bindings) {
        for (const auto& binding : *_bindings) {
            if (binding.ContentId == contentId && binding.Template) {
                return binding.Template;
            }
        }
    }
    throw Foundation::InvalidOperationError("Missing litter visual binding: " + std::string(contentId));
}

void CleaningSceneSettings::Validate(const DataTables::CleaningRuleData& rules) const {
    if (!_bindings) {
        throw Foundation::InvalidOperationError("Missing litter bindings.");
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& binding : *_bindings) {
        if (!binding.Template || !seen.insert(binding.ContentId).second) {
            throw Foundation::InvalidOperationError("Invalid litter binding.");
        }
    }
    for (const auto& kind : rules.Kinds) {
        // Called only for its throw; the template is discarded. Bindings for ids outside the rules
        // are allowed.
        GetTemplate(kind.ContentId);
    }
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::View
