// Cameras, renderers' materials, meshes and image decoding.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using RenderModelTest = Testing::EngineTest;

// An unrotated camera looks along +Z with +X to the right and +Y up. Screen y grows upwards, and
// the returned z is the distance ahead: from z = -5 to z = 0 is 5.
TEST_F(RenderModelTest, CameraProjectsTheWorldInTheEnginesAxes) {
    Camera& camera = _engine.CreateObject("Camera").AddComponent<Camera>();
    camera.GetTransform().SetPosition({0, 1, -5});
    auto centre = camera.WorldToScreenPoint({0, 1, 0}, 800, 600);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 400.0f, 1e-3f);
    EXPECT_NEAR(centre->y, 300.0f, 1e-3f);
    EXPECT_NEAR(centre->z, 5.0f, 1e-4f);
    auto rightUp = camera.WorldToScreenPoint({1, 2, 0}, 800, 600);
    ASSERT_TRUE(rightUp);
    EXPECT_GT(rightUp->x, 400.0f);
    EXPECT_GT(rightUp->y, 300.0f);
    EXPECT_FALSE(camera.WorldToScreenPoint({0, 1, -6}, 800, 600));  // behind

    camera.GetTransform().SetLocalEulerAngles({0, 90, 0});  // turned right: now looking along +X
    // A yaw of 90 degrees turns +Z into +X, so a point 5 further along x lands in the middle
    // column again.
    auto ahead = camera.WorldToScreenPoint({5, 1, -5}, 800, 600);
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(ahead->x, 400.0f, 1e-2f);
    // The second plane must not lie nearer than the first.
    EXPECT_THROW(camera.SetClipPlanes(1.0f, 0.5f), Foundation::ArgumentOutOfRangeError);
}

// Two renderers share one material, so a change that leaks out of the first one's instance would
// show in the shared material or in the second renderer.
TEST_F(RenderModelTest, InstanceMaterialIsThisRenderersOwnCopy) {
    auto shader = std::make_shared<Shader>("Lit");
    auto shared = std::make_shared<Material>(shader, "Accent");
    shared->SetColor(Material::ColorProperty, {1, 1, 1, 1});
    SceneObject& a = _engine.CreateObject("A");
    SceneObject& b = _engine.CreateObject("B");
    auto& first = a.AddComponent<MeshRenderer>();
    auto& second = b.AddComponent<MeshRenderer>();
    first.SetSharedMaterial(shared);
    second.SetSharedMaterial(shared);

    auto instance = first.InstanceMaterial();
    EXPECT_EQ(first.InstanceMaterial(), instance);  // made once
    EXPECT_EQ(instance->Name(), "Accent (Instance)");
    instance->SetColor(Material::ColorProperty, {1, 0, 0, 1});
    EXPECT_EQ(shared->GetColor(Material::ColorProperty), Vec4(1, 1, 1, 1));
    EXPECT_EQ(second.SharedMaterials().front(), shared);
    // The local pointer still holds the old instance, so its address cannot be reused and the
    // inequality below really proves a new copy.
    first.SetSharedMaterial(shared);  // restored: a later instance is a fresh copy
    EXPECT_NE(first.InstanceMaterial(), instance);
}

// Checks what the generators promise, then the argument checks of the index accessors.
TEST(MeshTest, PrimitivesAreWellFormedAndTrianglesAreChecked) {
    for (const auto& mesh : {Mesh::Box(), Mesh::Plane(), Mesh::Sphere()}) {
        const auto& triangles = mesh->GetTriangles(0);
        ASSERT_FALSE(triangles.empty());
        EXPECT_EQ(triangles.size() % 3, 0u);
        EXPECT_EQ(mesh->Normals().size(), mesh->Vertices().size());
        for (std::size_t i = 0; i < mesh->Normals().size(); ++i) {
            // Matching counts alone prove little, because SetVertices fills missing normals with
            // zeros; the unit length shows that real ones were supplied.
            EXPECT_NEAR(glm::length(mesh->Normals()[i]), 1.0f, 1e-4f) << mesh->Name();
        }
    }
    auto box = Mesh::Box();
    // Two indices make no whole triangle, 99 lies beyond the box's vertices, and submesh 1 does
    // not exist because a box has only submesh 0.
    EXPECT_THROW(box->SetTriangles(0, {0, 1}), Foundation::ArgumentError);
    EXPECT_THROW(box->SetTriangles(0, {0, 1, 99}), Foundation::ArgumentError);
    EXPECT_THROW(box->GetTriangles(1), Foundation::ArgumentOutOfRangeError);
}

// Encodes tightly packed RGBA pixels, 4 bytes each with the top row first, into an in-memory PNG.
std::vector<std::byte> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::byte> bytes;
    // The writer takes a plain function pointer, so the lambda captures nothing and the output
    // vector travels through the context pointer. Inserting at the end keeps the bytes in order
    // however many pieces arrive.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::byte>*>(context);
        const auto* begin = static_cast<const std::byte*>(data);
        out->insert(out->end(), begin, begin + size);
    };
    // The last argument is the bytes per row: 8 for a width of 2.
    stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4);
    return bytes;
}

// Each failure is reported as an error value of the result, and each bad input below is built to
// reach a different check.
TEST(DecodeImageTest, DecodesPngAndRefusesBadInputWithoutThrowing) {
    // Four pixels, two of them with alpha below 255, so the exact comparison also shows that
    // colours are not multiplied by alpha.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 40};
    auto png = EncodePng(2, 2, rgba);
    ImageDecodeResult decoded = DecodeImage(png);
    ASSERT_EQ(decoded.Error, ImageDecodeError::None);
    EXPECT_EQ(decoded.Image->Width(), 2);
    EXPECT_EQ(decoded.Image->Height(), 2);
    EXPECT_EQ(decoded.Image->Pixels(), rgba);

    EXPECT_EQ(DecodeImage({}).Error, ImageDecodeError::Empty);
    std::vector<std::byte> text(16, std::byte{'x'});
    EXPECT_EQ(DecodeImage(text).Error, ImageDecodeError::UnknownFormat);
    // 40 bytes keep the 8-byte signature and the 25-byte IHDR chunk but end inside the next
    // chunk's header, so the format is recognised and the decoding fails.
    std::vector<std::byte> truncated(png.begin(), png.begin() + 40);
    EXPECT_EQ(DecodeImage(truncated).Error, ImageDecodeError::Malformed);
    // These bytes open like a JPEG, so the answer is Malformed and not UnknownFormat.
    std::vector<std::byte> jpegHead{std::byte{0xFF}, std::byte{0xD8}, std::byte{0xFF}, std::byte{0x00}};
    EXPECT_EQ(DecodeImage(jpegHead).Error, ImageDecodeError::Malformed);

    // A header that declares 5000 x 2 pixels is refused before decoding.
    auto wide = png;
    // PNG stores numbers big-endian: 0x1388 is 5000.
    const unsigned char width[4] = {0x00, 0x00, 0x13, 0x88};
    // The width sits at offset 16, after the signature (8), the chunk length (4) and the chunk
    // type (4).
    std::memcpy(wide.data() + 16, width, 4);
    EXPECT_EQ(DecodeImage(wide).Error, ImageDecodeError::TooLarge);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
