/*
 * Holds the quality level inside the range of the named levels and records each real change of it.
 */
#include "engine/core/graphics_settings.hpp"

#include <algorithm>
#include <utility>

namespace Quorvane::Pellowick::Engine {

GraphicsSettings::GraphicsSettings(std::vector<std::string> qualityLevelNames)
    : _qualityNames(std::move(qualityLevelNames)) {
    if (_qualityNames.empty()) {
        _qualityNames = {"Low", "Medium", "High"};
    }
    _qualityLevel = QualityLevelCount() - 1;
}

void GraphicsSettings::SetQualityLevel(std::int32_t level, bool applyExpensiveChanges) {
    level = std::clamp(level, 0, QualityLevelCount() - 1);
    // Compared after clamping: with three levels, asking for 7 while at 2 changes neither the
    // count nor the expensive flag.
    if (level == _qualityLevel) {
        return;
    }
    _qualityLevel = level;
    _lastExpensive = applyExpensiveChanges;
    ++_qualityChanges;
}

}  // namespace Quorvane::Pellowick::Engine
