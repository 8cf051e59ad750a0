#pragma once

// A RawImage shows a texture as it is over its rectangle: a decoded picture, or a render texture a camera
// draws into (an off-screen preview). Without a texture it draws its colour like any graphic.

#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/graphic.hpp"

namespace Quorvane::Pellowick::Engine {

class RawImage final : public Graphic {
public:
    const std::shared_ptr<Engine::Texture>& Texture() const noexcept { return _texture; }
    void SetTexture(std::shared_ptr<Engine::Texture> texture);

private:
    std::shared_ptr<Engine::Texture> _texture;
};

}  // namespace Quorvane::Pellowick::Engine
