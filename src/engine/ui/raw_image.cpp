#include "engine/ui/raw_image.hpp"

namespace Quorvane::Pellowick::Engine {

void RawImage::SetTexture(std::shared_ptr<Engine::Texture> texture) {
    if (texture == _texture) return;
    _texture = std::move(texture);
    SetVerticesDirty();
}

}  // namespace Quorvane::Pellowick::Engine
