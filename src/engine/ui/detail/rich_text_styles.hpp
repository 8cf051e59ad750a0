#pragma once

// The open style tags while rich text is read: <color=#RRGGBB[AA]>, <b>, <s>, <size=N%> and <size=N> with their
// closing tags. Each open tag is kept with its value; the current style folds them in order, so nested tags of one
// name take the innermost value and closing one uncovers the one outside it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Engine::Detail {

class RichTextStyleStack {
public:
    // Reads one style tag at the start of `text` (which starts with '<'): on a match, calls `beforeChange` (the
    // text so far ends its run), opens or closes the tag and returns the tag's length; 0 when it is no style tag
    // or closes nothing open.
    std::size_t Match(std::string_view text, const std::function<void()>& beforeChange);
    TextStyle Current() const;

private:
    struct Open {
        std::string Name;
        TextStyle Applied;  // only the member the tag sets
        bool SetsColor = false;
        bool SetsSize = false;
    };
    std::vector<Open> _open;
};

}  // namespace Quorvane::Pellowick::Engine::Detail
