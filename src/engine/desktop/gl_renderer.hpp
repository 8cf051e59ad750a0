#pragma once

// Draws an engine's scene with OpenGL 3.3 core; needs the window's GL context
// current. Every enabled camera renders in ascending depth into its target (a
// render texture, or the screen): the renderers its culling mask takes, lit by
// the scene light (ReadSceneLight: sun, ambient, fog), then the passes of the pipeline's
// features at their events. Each camera target keeps colour, view normals and
// depth (with stencil); the screen's colour is copied to the window at the end.
// Highlight materials (mask, fills, interior) draw with their own programs; a
// mesh without a material draws lit in DefaultMaterialColor.
// Skinned renderers are skinned on the CPU once a frame into a stream buffer
// (world space) and then draw like mesh renderers.

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/render_pipeline.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
class Mesh;
class RenderTexture;
class SkinnedMeshRenderer;
class Texture2D;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Engine::Desktop {

class GlRenderer {
public:
    // The lit colour of meshes drawn without a material (a renderer with none, or an empty slot).
    static constexpr Vec4 DefaultMaterialColor{0.72f, 0.72f, 0.72f, 1.0f};

    // Compiles the built-in programs and registers their shaders in the pipeline's
    // library. Raises InvalidOperationError with the GL log when one fails.
    explicit GlRenderer(RenderPipeline& pipeline);
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer();

    // Renders every camera; the screen is `width` x `height` pixels.
    void Render(EngineInstance& engine, std::int32_t width, std::int32_t height);
    // The colour texture a camera drew into this render texture (0 before that).
    std::uint32_t TextureId(const RenderTexture& texture) const;
    // The GL texture of an image, uploaded on first use.
    std::uint32_t TextureId(const std::shared_ptr<Texture2D>& texture);
    // The window's pixels, RGBA rows top to bottom.
    std::vector<std::uint8_t> ReadScreen(std::int32_t width, std::int32_t height) const;

    struct Stats {
        std::int32_t Cameras = 0;
        std::int32_t DrawCalls = 0;
        std::int32_t Passes = 0;
    };
    const Stats& LastFrame() const noexcept { return _stats; }

private:
    struct Program {
        GLuint Id = 0;
        std::unordered_map<std::string, GLint> Uniforms;
        GLint Uniform(const std::string& name);
    };
    struct Target {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        GLuint Framebuffer = 0;  // colour, normals and depth
        GLuint ColorOnly = 0;    // colour alone, for passes that read the normals and depth
        GLuint Color = 0;
        GLuint Normal = 0;
        GLuint Depth = 0;
    };
    struct GpuMesh {
        std::weak_ptr<Mesh> Source;
        std::uint64_t Version = 0;
        GLuint Vao = 0;
        GLuint Buffers[2] = {0, 0};
        std::vector<std::pair<std::uint32_t, std::uint32_t>> SubMeshes;  // first index, count
    };
    // A skinned renderer's world-space vertices and its mesh's indices.
    struct GpuSkin {
        GpuMesh Mesh;
        std::uint64_t Frame = 0;  // the frame its vertices were last skinned in
    };
    struct GpuTexture {
        std::weak_ptr<Texture2D> Source;
        std::uint64_t Version = 0;
        GLuint Id = 0;
    };
    class Context;

    Program Compile(const char* vertex, const char* fragment, const char* name);
    void EnsureTarget(Target& target, std::int32_t width, std::int32_t height);
    static void Release(Target& target);
    GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
    // Fills the buffers with interleaved vertices (8 floats each) and the mesh's submesh indices.
    static void WriteGeometry(GpuMesh& gpu, const Mesh& mesh, const std::vector<float>& vertices, GLenum usage);
    // Skins the renderer once per frame; shares Upload's index layout.
    GpuMesh* UploadSkin(const SkinnedMeshRenderer& renderer);
    // Draws every material of one renderer (lit program bound, camera uniforms set).
    void DrawMaterials(const GpuMesh& mesh, const Mat4& model, const std::vector<std::shared_ptr<Material>>& materials,
                       const Mat4& view, const Mat4& projection, const Target& target);
    void DrawFullScreen(const Material& material, const Target& target, const class Camera& camera);
    // Draws one submesh with a highlight material; false for other shaders.
    bool DrawHighlight(const Material& material, const Mat4& model, const Mat4& view, const Mat4& projection,
                       const Target& target, std::pair<std::uint32_t, std::uint32_t> range);
    void Collect();

    RenderPipeline& _pipeline;
    Program _lit;
    Program _outline;
    Program _highlight;
    std::shared_ptr<Material> _defaultMaterial;
    GLuint _emptyVao = 0;
    Target _screen;
    std::unordered_map<const RenderTexture*, std::pair<std::weak_ptr<RenderTexture>, Target>> _textureTargets;
    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    std::unordered_map<const Texture2D*, GpuTexture> _textures;
    std::unordered_map<const SkinnedMeshRenderer*, GpuSkin> _skins;
    std::vector<float> _skinScratch;
    std::uint64_t _frame = 0;
    std::unique_ptr<Context> _context;
    Stats _stats;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
