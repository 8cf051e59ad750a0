#pragma once

// The icons a rich label draws for its inline sprite tags (<sprite name="coin" tint=0>): each a few flat shapes
// in a unit square, (0,0) its top-left corner and (1,1) its bottom-right, drawn one em square on the text's line.
// A label holds its set (RichTextLabel::SetInlineSprites); a name the set lacks leaves its square empty. A shape
// of a sprite tagged tint=1 takes the label's colour in place of its own. An icon may be a picture instead (a
// texture drawn or read for it), shown over the whole square.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine {

struct InlineSpriteShape {
    enum class Kind {
        Disc,  // filled circle: centre From, Radius
        Ring,  // circle outline: centre From, Radius, Thickness
        Line,  // From to To, Thickness
        Arc,   // circle part: centre From, Radius, from angle To.x to To.y (radians, 0 along +x, clockwise on screen)
    };
    Kind Shape = Kind::Disc;
    Vec2 From{0.5f};
    Vec2 To{0.5f};
    float Radius = 0.5f;
    float Thickness = 0.08f;
    Vec4 Color{1.0f};
};

class InlineSpriteSet {
public:
    // Adds or replaces the icon `name`.
    void Add(std::string name, std::vector<InlineSpriteShape> shapes);
    // The icon's shapes, or null for a name the set lacks (or holds as a picture).
    const std::vector<InlineSpriteShape>* Find(std::string_view name) const;
    // Adds or replaces the icon `name` as a picture (rows top to bottom); a null picture removes it.
    void AddPicture(std::string name, std::shared_ptr<Texture2D> picture);
    // The icon's picture, or null for a name the set holds no picture for.
    std::shared_ptr<Texture2D> FindPicture(std::string_view name) const;
    // Every name, in order.
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::vector<InlineSpriteShape>, std::less<>> _sprites;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> _pictures;
};

}  // namespace Quorvane::Pellowick::Engine
