#include "features/customers/scene/customer_bubble_icons.hpp"

#include <numbers>
#include <string>
#include <vector>

#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::InlineSpriteShape;
using Engine::Vec2;
using Engine::Vec4;
using Kind = InlineSpriteShape::Kind;

constexpr float Pi = std::numbers::pi_v<float>;
constexpr Vec4 Face{1.0f, 0.8f, 0.2f, 1.0f};
constexpr Vec4 Ink{0.25f, 0.16f, 0.08f, 1.0f};
constexpr Vec4 Red{0.85f, 0.2f, 0.15f, 1.0f};
constexpr Vec4 Water{0.3f, 0.6f, 0.95f, 1.0f};

InlineSpriteShape Disc(Vec2 centre, float radius, Vec4 color) { return {Kind::Disc, centre, centre, radius, 0.0f, color}; }
InlineSpriteShape Ring(Vec2 centre, float radius, Vec4 color) { return {Kind::Ring, centre, centre, radius, 0.07f, color}; }
InlineSpriteShape Line(Vec2 from, Vec2 to) { return {Kind::Line, from, to, 0.0f, 0.08f, Ink}; }
// Angles in half turns: 0 along +x, 0.5 straight down.
InlineSpriteShape Arc(Vec2 centre, float radius, float from, float to) {
    return {Kind::Arc, centre, {from * Pi, to * Pi}, radius, 0.08f, Ink};
}

std::vector<InlineSpriteShape> FaceWith(std::vector<InlineSpriteShape> features, Vec4 face = Face) {
    std::vector<InlineSpriteShape> shapes{Disc({0.5f, 0.5f}, 0.46f, face)};
    shapes.insert(shapes.end(), features.begin(), features.end());
    return shapes;
}

InlineSpriteShape LeftEye() { return Disc({0.34f, 0.4f}, 0.06f, Ink); }
InlineSpriteShape RightEye() { return Disc({0.66f, 0.4f}, 0.06f, Ink); }
InlineSpriteShape Smile() { return Arc({0.5f, 0.5f}, 0.24f, 0.15f, 0.85f); }
InlineSpriteShape Frown() { return Arc({0.5f, 0.86f}, 0.22f, 1.2f, 1.8f); }

std::shared_ptr<const Engine::InlineSpriteSet> Build() {
    auto set = std::make_shared<Engine::InlineSpriteSet>();
    const std::vector<std::vector<InlineSpriteShape>> faces = {
        // happy
        FaceWith({LeftEye(), RightEye(), Smile()}),
        // waiting: a flat mouth and eyes to the side
        FaceWith({Disc({0.3f, 0.4f}, 0.06f, Ink), Disc({0.62f, 0.4f}, 0.06f, Ink), Line({0.36f, 0.7f}, {0.64f, 0.7f})}),
        // shocked: round eyes and an open mouth
        FaceWith({Ring({0.34f, 0.38f}, 0.08f, Ink), Ring({0.66f, 0.38f}, 0.08f, Ink), Disc({0.5f, 0.7f}, 0.1f, Ink)}),
        // sad
        FaceWith({LeftEye(), RightEye(), Frown()}),
        // angry: slanted brows on a red face
        FaceWith({Line({0.22f, 0.26f}, {0.42f, 0.34f}), Line({0.78f, 0.26f}, {0.58f, 0.34f}), LeftEye(), RightEye(),
                  Frown()},
                 {0.95f, 0.45f, 0.25f, 1.0f}),
        // confused: one brow up, a crooked mouth
        FaceWith({Line({0.24f, 0.24f}, {0.42f, 0.3f}), LeftEye(), RightEye(), Line({0.36f, 0.72f}, {0.66f, 0.64f})}),
        // sweating: a drop at the brow
        FaceWith({LeftEye(), RightEye(), Line({0.38f, 0.7f}, {0.62f, 0.7f}), Disc({0.8f, 0.26f}, 0.08f, Water)}),
        // crying: tears under the eyes
        FaceWith({LeftEye(), RightEye(), Frown(), Disc({0.3f, 0.56f}, 0.06f, Water), Disc({0.7f, 0.56f}, 0.06f, Water)}),
        // smug: half-shut eyes and a side smile
        FaceWith({Line({0.26f, 0.4f}, {0.42f, 0.4f}), Line({0.58f, 0.4f}, {0.74f, 0.4f}),
                  Arc({0.58f, 0.52f}, 0.18f, 0.1f, 0.6f)}),
        // disgusted: a green face, squeezed eyes, a wavy mouth
        FaceWith({Line({0.26f, 0.36f}, {0.42f, 0.42f}), Line({0.74f, 0.36f}, {0.58f, 0.42f}),
                  Line({0.34f, 0.72f}, {0.44f, 0.66f}), Line({0.44f, 0.66f}, {0.56f, 0.72f}),
                  Line({0.56f, 0.72f}, {0.66f, 0.66f})},
                 {0.65f, 0.8f, 0.3f, 1.0f}),
        // dizzy: crossed eyes
        FaceWith({Line({0.28f, 0.34f}, {0.4f, 0.46f}), Line({0.4f, 0.34f}, {0.28f, 0.46f}), Line({0.6f, 0.34f}, {0.72f, 0.46f}),
                  Line({0.72f, 0.34f}, {0.6f, 0.46f}), Ring({0.5f, 0.7f}, 0.08f, Ink)}),
        // panicked: wide eyes, a wide open mouth, a red flush
        FaceWith({Ring({0.34f, 0.36f}, 0.1f, Ink), Ring({0.66f, 0.36f}, 0.1f, Ink), Disc({0.5f, 0.7f}, 0.14f, Red)}),
    };
    for (std::size_t index = 0; index < CustomerBubbleEmoji::Names.size(); ++index) {
        set->Add(std::string(CustomerBubbleEmoji::Names[index]), faces[index]);
    }
    return set;
}

}  // namespace

std::shared_ptr<const Engine::InlineSpriteSet> CustomerBubbleIcons::Set() {
    static const std::shared_ptr<const Engine::InlineSpriteSet> set = Build();
    return set;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
