#pragma once

// The installation's key settings files: "NAME=value" lines, blank lines and '#' comments, a CR before the line
// end ignored, each name at most once.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace Quorvane::Pellowick::Game::Persistence {

// Fills values[i] from the line naming names[i]. The number of the first line that is not understood (no '=', an
// unknown name, a name given twice), or none when every line is.
inline std::optional<std::size_t> ReadSettingsLines(std::string_view text, std::span<const std::string_view> names,
                                                    std::span<std::optional<std::string_view>> values) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return lineNumber;
        }
        std::size_t index = 0;
        while (index < names.size() && names[index] != line.substr(0, equals)) {
            ++index;
        }
        if (index == names.size() || values[index].has_value()) {
            return lineNumber;
        }
        values[index] = line.substr(equals + 1);
    }
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Game::Persistence
