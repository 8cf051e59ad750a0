#pragma once

// Draws an engine's scene with OpenGL 3.3 core; needs the window's GL context
// current. Every enabled camera renders in ascending depth into its target (a
// render texture, or the screen): the renderers its culling mask takes, lit by
// the scene light (ReadSceneLight: sun, ambient, fog, the indoor box and the point
// lights nearest the camera, at most MostPointLights), over the scene's sky (a game or
// scene-view camera that is no overlay, when the render settings have a sky material:
// drawn after the opaque geometry where it left the far plane, so only the sky's
// own pixels are shaded), then the passes of the pipeline's
// features at their events. Each camera target keeps colour, view normals and
// depth (with stencil); the screen's colour is copied to the window at the end.
// The ink outline's edges are found at half resolution into the target's ink
// texture, which is then blended over the colour; when the outline is the last
// draw into the screen's colour, that blend is drawn during the copy instead
// (one full-screen pass fewer).
// Highlight materials (mask, fills, interior) draw with their own programs; a
// mesh without a material draws lit in DefaultMaterialColor. Ghost materials
// (Shaders::GhostName, of mesh and skinned renderers alike) are the translucent
// pass: after all opaque geometry, farthest first, blended over it with the
// depth test on and depth and normal writes off.
// Skinned renderers are skinned on the CPU once a frame into a stream buffer
// (world space) and then draw like mesh renderers.
// Mesh renderers go through a DrawList per camera: off-screen ones are culled,
// repeated geometry is uploaded once (GeometryRegistry) and drawn instanced,
// nearest first; the lit program is compiled per variant (lit or unlit,
// textured, fog, trilight, normals), and the normals are written only when a
// pass of the camera reads them (PassInput::Normal).

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/desktop/gl_shaders.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/geometry_registry.hpp"
#include "engine/render/render_pipeline.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
class Logger;
class Camera;
class Mesh;
class MeshRenderer;
class RenderTexture;
class SkinnedMeshRenderer;
class Texture2D;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Engine::Desktop {

struct SceneLight;
struct ScenePointLight;
struct SceneSky;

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
    // Whether the window's own framebuffer has 24 depth and 8 stencil bits: then, while no pass of a
    // screen camera reads the camera's textures, the screen's cameras draw straight into it. Off by default.
    void SetWindowDepthStencil(bool available) noexcept { _windowDepthStencil = available; }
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
        std::int32_t Instances = 0;  // mesh copies drawn by the batches
        std::int32_t Culled = 0;     // mesh renderers left out as off screen
        std::int32_t Translucent = 0;  // draws of the translucent pass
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
        GLuint InkOnly = 0;  // the ink texture alone
        GLuint Ink = 0;      // the outline's ink (red), half the size each way
        std::int32_t InkWidth = 0;
        std::int32_t InkHeight = 0;
    };
    struct GpuMesh {
        std::weak_ptr<Mesh> Source;  // skins only
        std::uint64_t Version = 0;   // the mesh's version, or the geometry's revision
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

    // What one camera's draws share.
    struct CameraPass {
        Mat4 View{1.0f};
        Mat4 Projection{1.0f};
        const GlRenderer::Target* Target = nullptr;
        unsigned FrameBits = 0;  // the fog, trilight and normals bits of the lit variants
        const SceneLight* Light = nullptr;
        const std::vector<ScenePointLight>* PointLights = nullptr;  // the camera's nearest, at most MostPointLights
    };
    // A skinned renderer's lit or unlit material, drawn as one instance.
    struct SkinDraw {
        const GpuMesh* Mesh = nullptr;
        std::pair<std::uint32_t, std::uint32_t> Range;
        const Engine::Material* Material = nullptr;
        bool Batched = false;  // a lit or unlit material; else a highlight's
        bool Lit = true;
        GLuint Texture = 0;
        std::uint32_t Instance = 0;
    };
    // A draw of the translucent pass: one submesh with a ghost material, as one instance.
    struct TranslucentDraw {
        const GpuMesh* Mesh = nullptr;
        std::pair<std::uint32_t, std::uint32_t> Range;
        const Engine::Material* Material = nullptr;
        GLuint Texture = 0;  // its "_BaseMap"
        std::uint32_t Instance = 0;
        float Distance = 0.0f;  // from the camera, for the order back to front
    };
    // A batch's uploaded geometry and main texture.
    struct BatchGpu {
        const GpuMesh* Mesh = nullptr;
        GLuint Texture = 0;
    };

    Program Compile(const char* vertex, const char* fragment, const char* name);
    // The lit fragment program's source for the variant `bits`.
    static std::string LitFragmentSource(unsigned bits);
    // The variant that draws `bits`: unlit ones ignore fog and trilight.
    static unsigned LitVariantFor(unsigned bits);
    void EnsureTarget(Target& target, std::int32_t width, std::int32_t height);
    static void Release(Target& target);
    // The GPU copy of a registered geometry, uploaded again when its revision moves on; null without content.
    GpuMesh* UploadGeometry(std::uint32_t id);
    // Fills the buffers with interleaved vertices (8 floats each) and the mesh's submesh indices.
    // The vertex array also gets the instance attributes (EnableInstanceAttributes).
    void WriteGeometry(GpuMesh& gpu, const Mesh& mesh, const std::vector<float>& vertices, GLenum usage);
    // Enables the bound vertex array's instance attributes, one step per instance.
    void EnableInstanceAttributes();
    // Skins the renderer once per frame; shares the geometry's index layout.
    GpuMesh* UploadSkin(const SkinnedMeshRenderer& renderer);
    // Binds the lit program of `bits` (LitVariant) with the camera's uniforms set, compiling it on first use;
    // false (logged once) when it does not build.
    bool UseLit(unsigned bits, const CameraPass& pass);
    // Appends one instance (model, normal matrix, colour) to the frame's instance data.
    void AppendInstance(const Mat4& model, Vec4 color);
    // Points the bound vertex array's instance attributes at instance `first` of the instance buffer.
    void BindInstances(std::uint32_t first);
    GLuint MainTextureId(const Material& material);
    // Draws one camera's mesh renderers and skinned renderers: the opaque ones, then the sky if any (where they
    // left the far plane), the highlights and the translucent pass.
    void DrawScene(const Camera& camera, const CameraPass& pass, std::span<MeshRenderer* const> renderers,
                   std::span<SkinnedMeshRenderer* const> skinned, const SceneSky* sky);
    // Keeps a ghost-material draw for the translucent pass, its instance appended (model, "_BaseColor").
    void AddTranslucent(const GpuMesh* mesh, std::pair<std::uint32_t, std::uint32_t> range, const Material& material,
                        const Mat4& model, float distance);
    // Draws the kept translucent draws back to front over the camera's opaque scene; compiles the ghost program
    // first (a failure is logged once and the ghosts are left out).
    void DrawTranslucent(const CameraPass& pass, Vec3 eye);
    // Draws the sky over the bound target where its depth is the far plane's; compiles its program first.
    void DrawSky(const SceneSky& sky, const CameraPass& pass);
    void DrawFullScreen(const Material& material, const Target& target, const class Camera& camera);
    // Whether DrawFullScreen can draw `material` during the final copy (DrawFinalCopy) instead.
    static bool CompositesInFinalCopy(const Material& material);
    // The ink program's source; `composite` reads the camera's colour and writes it with the ink over it.
    static std::string OutlineFragmentSource(bool composite);
    // Finds the outline material's edges in the target's depth and normals and writes them into its ink texture;
    // the framebuffer and viewport bound before stay bound.
    void DrawInk(const Material& material, const Target& target, const class Camera& camera);
    // Binds `program` with the material's ink colour and the target's ink texture (unit 0).
    void UseInk(Program& program, const Material& material, const Target& target);
    // Copies the screen's colour to the window, with the deferred outline (_finalOutline) drawn over it if any.
    void DrawFinalCopy(std::int32_t width, std::int32_t height);
    // Draws one submesh with a highlight material; false for other shaders.
    bool DrawHighlight(const Material& material, const Mat4& model, const Mat4& view, const Mat4& projection,
                       const Target& target, std::pair<std::uint32_t, std::uint32_t> range);
    void Collect();

    RenderPipeline& _pipeline;
    Program _lit[Shaders::LitVariantCount];
    std::uint64_t _litCamera[Shaders::LitVariantCount] = {};  // the camera serial each variant's uniforms are for
    bool _litFailed[Shaders::LitVariantCount] = {};
    std::uint64_t _cameraSerial = 0;
    const Logger* _log = nullptr;  // the engine being rendered
    Program _outlineEdges;      // the edges into the ink texture
    Program _outline;           // the ink blended over a target's colour
    Program _outlineComposite;  // the ink drawn during the final copy
    // The outline draw left for the final copy this frame (no material: a plain copy).
    struct FinalOutline {
        const Engine::Material* Material = nullptr;
        const GlRenderer::Target* Target = nullptr;
        const Engine::Camera* Camera = nullptr;
    } _finalOutline;
    Program _highlight;
    Program _ghost;             // compiled on the first frame with a translucent draw
    bool _ghostFailed = false;  // it did not build (logged once): no ghost is drawn
    std::vector<TranslucentDraw> _translucent;
    Program _sky;             // compiled on the first frame with a sky
    bool _skyFailed = false;  // it did not build (logged once): no sky is drawn
    std::vector<ScenePointLight> _pointLights;  // the camera's chosen ones
    std::shared_ptr<Material> _defaultMaterial;
    GLuint _emptyVao = 0;
    Target _screen;
    std::unordered_map<const RenderTexture*, std::pair<std::weak_ptr<RenderTexture>, Target>> _textureTargets;
    GeometryRegistry _registry;
    DrawList _drawList;
    std::unordered_map<std::uint32_t, GpuMesh> _geometry;
    std::vector<std::uint32_t> _released;
    GLuint _instanceBuffer = 0;
    std::vector<float> _instanceData;
    std::vector<SkinDraw> _skinDraws;
    std::vector<BatchGpu> _batchGpu;
    std::vector<Camera*> _cameras;
    std::vector<std::vector<ScriptableRenderPass*>> _cameraPasses;
    bool _windowDepthStencil = false;
    std::vector<MeshRenderer*> _renderers;
    std::vector<SkinnedMeshRenderer*> _skinned;
    std::unordered_map<const Texture2D*, GpuTexture> _textures;
    std::unordered_map<const SkinnedMeshRenderer*, GpuSkin> _skins;
    std::vector<float> _skinScratch;
    std::uint64_t _frame = 0;
    std::unique_ptr<Context> _context;
    Stats _stats;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
