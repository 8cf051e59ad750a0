#pragma once

// A RawImage shows a texture over its rectangle: a decoded picture, or a render texture a camera draws into (an
// off-screen preview). Without a texture it draws its colour like any graphic. The UV rectangle picks the part of
// the texture that is shown (texture coordinates 0..1 from the bottom-left corner; the whole texture by default),
// for example the centred square of a portrait.

#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Engine {

class RawImage final : public Graphic {
public:
    static constexpr UiRectArea WholeTexture{0.0f, 0.0f, 1.0f, 1.0f};

    const std::shared_ptr<Engine::Texture>& Texture() const noexcept { return _texture; }
    void SetTexture(std::shared_ptr<Engine::Texture> texture);

    // The shown part of the texture, kept as given (beyond 0..1 the desktop backend repeats the edge pixels).
    // Non-finite members count as the whole texture.
    const UiRectArea& UvRect() const noexcept { return _uvRect; }
    void SetUvRect(UiRectArea uvRect);

protected:
    // The base quad with its texture coordinates spread over the UV rectangle.
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    std::shared_ptr<Engine::Texture> _texture;
    UiRectArea _uvRect = WholeTexture;
};

}  // namespace Quorvane::Pellowick::Engine
