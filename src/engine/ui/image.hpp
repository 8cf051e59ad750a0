#pragma once

// Pictures: a Sprite is a named picture asset, with the picture itself when one
// was made or read for it (the icons); an Image draws one, whole or filled up to
// a fraction (bars and rings). A sprite without a picture draws the image's
// colour.

#include <memory>
#include <string>

#include "engine/core/assets.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/graphic.hpp"

namespace Quorvane::Pellowick::Engine {

class Sprite final : public Asset {
public:
    explicit Sprite(std::string name, Vec2 size = Vec2(0.0f)) : _name(std::move(name)), _size(size) {}
    // A sprite showing `picture` (its size the picture's, in pixels); a null picture gives a size of 0.
    Sprite(std::string name, std::shared_ptr<Texture2D> picture)
        : _name(std::move(name)),
          _size(picture ? Vec2(static_cast<float>(picture->Width()), static_cast<float>(picture->Height()))
                        : Vec2(0.0f)),
          _picture(std::move(picture)) {}
    const std::string& Name() const noexcept { return _name; }
    Vec2 Size() const noexcept { return _size; }
    // The picture the backend draws for an image of this sprite; null for a sprite that is only a name.
    const std::shared_ptr<Texture2D>& Picture() const noexcept { return _picture; }

private:
    std::string _name;
    Vec2 _size;
    std::shared_ptr<Texture2D> _picture;
};

enum class ImageType { Simple, Filled };

class Image : public Graphic {
public:
    Image() = default;

    const std::shared_ptr<const Engine::Sprite>& Sprite() const noexcept { return _sprite; }
    void SetSprite(std::shared_ptr<const Engine::Sprite> sprite);
    ImageType Type() const noexcept { return _type; }
    void SetType(ImageType type);
    // 0..1 (clamped), the drawn part of a Filled image, left to right.
    float FillAmount() const noexcept { return _fillAmount; }
    void SetFillAmount(float amount);

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    std::shared_ptr<const Engine::Sprite> _sprite;
    ImageType _type = ImageType::Simple;
    float _fillAmount = 1.0f;
};

}  // namespace Quorvane::Pellowick::Engine
