#pragma once

// Pictures: a Sprite is a named picture asset; an Image draws one, whole or
// filled up to a fraction (bars and rings).

#include <memory>
#include <string>

#include "engine/core/assets.hpp"
#include "engine/ui/graphic.hpp"

namespace Quorvane::Pellowick::Engine {

class Sprite final : public Asset {
public:
    explicit Sprite(std::string name, Vec2 size = Vec2(0.0f)) : _name(std::move(name)), _size(size) {}
    const std::string& Name() const noexcept { return _name; }
    Vec2 Size() const noexcept { return _size; }

private:
    std::string _name;
    Vec2 _size;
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
