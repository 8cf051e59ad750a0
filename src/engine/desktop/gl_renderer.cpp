/*
 * Renders each active camera of an engine with OpenGL and puts the result in the window. Render
 * drives the frame: it drops stale GPU copies, gathers cameras and renderers, asks the pipeline
 * for passes, then for each camera prepares a target, draws the scene and lets Context run the
 * passes' command buffers. Cameras without a texture share one screen target, copied to the window
 * at the end, or draw straight into the window when they have no passes. Textures, skins and
 * targets are cached by address next to a weak pointer or frame number, so reuse and removal can
 * be decided. A current GL context is needed throughout, in the constructor and destructor too.
 */
#include "engine/desktop/gl_renderer.hpp"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/gl_shaders.hpp"
#include "engine/desktop/gl_skinning.hpp"
#include "engine/desktop/scene_light.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/comic_outline_feature.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

// Asks the driver once per name and remembers the answer, including the -1 it gives for a uniform
// the program lacks. GL ignores uploads to location -1, so callers may set a uniform that was
// optimised away.
GLint GlRenderer::Program::Uniform(const std::string& name) {
    auto found = Uniforms.find(name);
    if (found != Uniforms.end()) {
        return found->second;
    }
    const GLint location = glGetUniformLocation(Id, name.c_str());
    Uniforms.emplace(name, location);
    return location;
}

// Carries out the command buffers of the pipeline's passes for one camera.
class GlRenderer::Context final : public IRenderContext {
public:
    explicit Context(GlRenderer& renderer) : _renderer(renderer) {}
    // Has to come before a camera's passes run. Both arguments are kept as bare pointers, so they
    // must stay alive until the last pass of that camera and, if an outline is left pending, until
    // DrawFinalCopy.
    void Begin(const Target& target, const Camera& camera) {
        _target = &target;
        _camera = &camera;
        _lastIntoScreen = false;
    }
    // Whether the next buffer holds the last draws into the screen's colour before the final copy.
    void SetLastIntoScreen(bool last) noexcept { _lastIntoScreen = last; }
    // Replays the commands in order. SetRenderTarget binds the current camera's target, and a draw
    // goes to whatever framebuffer is bound at that moment, so a buffer is expected to set its
    // target before it draws.
    void ExecuteCommandBuffer(const CommandBuffer& buffer) override {
        const auto& commands = buffer.Commands();
        if (const auto& pending = _renderer._finalOutline; pending.Material != nullptr && !commands.empty()) {
            // A later buffer of the same pass: the outline left for the copy is drawn first after all.
            glBindFramebuffer(GL_FRAMEBUFFER, pending.Target->ColorOnly);
            glViewport(0, 0, pending.Target->Width, pending.Target->Height);
            _renderer.DrawFullScreen(*pending.Material, *pending.Target, *pending.Camera);
            _renderer._finalOutline = {};
        }
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const CommandBuffer::Command& command = commands[i];
            if (command.Type == CommandBuffer::Command::Kind::SetRenderTarget) {
                // This framebuffer has the colour texture as its one attachment, so the clear and
                // full-screen draws leave the normals and depth intact for DrawInk to sample.
                glBindFramebuffer(GL_FRAMEBUFFER, _target->ColorOnly);
                glViewport(0, 0, _target->Width, _target->Height);
                if (command.Clear) {
                    glClearColor(0, 0, 0, 0);
                    glClear(GL_COLOR_BUFFER_BIT);
                }
            } else if (command.DrawMaterial) {
                // Only the very last command may wait for the final copy, because anything after
                // it would have to be drawn over the outline. With two commands, a target and a
                // draw, i = 1 qualifies and i = 0 does not.
                if (_lastIntoScreen && i + 1 == commands.size() &&
                    GlRenderer::CompositesInFinalCopy(*command.DrawMaterial)) {
                    _renderer._finalOutline = {command.DrawMaterial.get(), _target, _camera};
                } else {
                    _renderer.DrawFullScreen(*command.DrawMaterial, *_target, *_camera);
                }
            }
        }
    }
    CommandBufferPool& CommandBuffers() override { return _pool; }

private:
    GlRenderer& _renderer;
    CommandBufferPool _pool;
    const Target* _target = nullptr;
    const Camera* _camera = nullptr;
    bool _lastIntoScreen = false;
};

// Builds and links a program and hands its id to the caller, who must delete it. A failure throws
// with the driver's log, and by then the GL objects made here have been deleted or marked for
// deletion. The name serves just the error message.
GlRenderer::Program GlRenderer::Compile(const char* vertex, const char* fragment, const char* name) {
    auto stage = [name](GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            glDeleteShader(shader);
            throw Foundation::InvalidOperationError(std::string("The shader '") + name + "' did not compile: " + log);
        }
        return shader;
    };
    const GLuint vs = stage(GL_VERTEX_SHADER, vertex);
    GLuint fs = 0;
    try {
        fs = stage(GL_FRAGMENT_SHADER, fragment);
    } catch (...) {
        // The vertex shader already exists when the fragment stage throws, and nobody else holds
        // its id.
        glDeleteShader(vs);
        throw;
    }
    Program program;
    program.Id = glCreateProgram();
    glAttachShader(program.Id, vs);
    glAttachShader(program.Id, fs);
    glLinkProgram(program.Id);
    // Deleting an attached shader only marks it. GL frees it together with the program, so this is
    // right whether or not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.Id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program.Id, sizeof log, nullptr, log);
        glDeleteProgram(program.Id);
        throw Foundation::InvalidOperationError(std::string("The shader '") + name + "' did not link: " + log);
    }
    return program;
}

GlRenderer::GlRenderer(RenderPipeline& pipeline) : _pipeline(pipeline), _context(std::make_unique<Context>(*this)) {
    // The plain lit variant now, so a broken program shows at start-up; the other variants on first use.
    _lit[Shaders::LitBit] = Compile(Shaders::MeshVertex, LitFragmentSource(Shaders::LitBit).c_str(), Shaders::LitName);
    // The destructor does not run for an object whose constructor throws, so the programs built so
    // far are deleted here. Those not reached still have id 0, which glDeleteProgram ignores.
    try {
        _outlineEdges =
            Compile(Shaders::FullScreenVertex, Shaders::OutlineEdgesFragment, Rendering::ComicOutlineFeature::ShaderName);
        _outline = Compile(Shaders::FullScreenVertex, OutlineFragmentSource(false).c_str(),
                           Rendering::ComicOutlineFeature::ShaderName);
        _outlineComposite = Compile(Shaders::FullScreenVertex, OutlineFragmentSource(true).c_str(),
                                    Rendering::ComicOutlineFeature::ShaderName);
        _highlight = Compile(Shaders::HighlightVertex, Shaders::HighlightFragment, Shaders::HighlightFillName);
    } catch (...) {
        glDeleteProgram(_lit[Shaders::LitBit].Id);
        glDeleteProgram(_outlineEdges.Id);
        glDeleteProgram(_outline.Id);
        glDeleteProgram(_outlineComposite.Id);
        glDeleteProgram(_highlight.Id);
        throw;
    }
    // Full-screen triangles take no vertex attributes, but the core profile still refuses to draw
    // without a bound vertex array, so an empty one is kept for them.
    glGenVertexArrays(1, &_emptyVao);
    glGenBuffers(1, &_instanceBuffer);
    for (const char* name : {Shaders::HighlightMaskName, Shaders::HighlightFillName, Shaders::HighlightInteriorName}) {
        _pipeline.Shaders().Register(name);
    }
    _defaultMaterial = std::make_shared<Material>(_pipeline.Shaders().Register(Shaders::LitName), "Default");
    _defaultMaterial->SetColor(Material::ColorProperty, DefaultMaterialColor);
    _pipeline.Shaders().Register(Shaders::UnlitName);
    _pipeline.Shaders().Register(Shaders::GhostName);
    _pipeline.Shaders().Register(Rendering::ComicOutlineFeature::ShaderName);
}

// Frees every GL object the caches and programs still hold. Programs built on first use, such as
// the sky, may still have id 0, which GL skips.
GlRenderer::~GlRenderer() {
    Release(_screen);
    for (auto& [key, entry] : _textureTargets) {
        Release(entry.second);
    }
    for (auto& [key, mesh] : _geometry) {
        glDeleteVertexArrays(1, &mesh.Vao);
        glDeleteBuffers(2, mesh.Buffers);
    }
    for (auto& [key, texture] : _textures) {
        glDeleteTextures(1, &texture.Id);
    }
    for (auto& [key, skin] : _skins) {
        glDeleteVertexArrays(1, &skin.Mesh.Vao);
        glDeleteBuffers(2, skin.Mesh.Buffers);
    }
    glDeleteVertexArrays(1, &_emptyVao);
    glDeleteBuffers(1, &_instanceBuffer);
    for (const Program& program : _lit) {
        glDeleteProgram(program.Id);
    }
    glDeleteProgram(_outlineEdges.Id);
    glDeleteProgram(_outline.Id);
    glDeleteProgram(_outlineComposite.Id);
    glDeleteProgram(_highlight.Id);
    glDeleteProgram(_sky.Id);
    glDeleteProgram(_ghost.Id);
}

// Fills the background after the geometry, so the depth test can skip the covered pixels. It
// expects the camera's target to be bound, and puts the depth and colour masks and the depth
// function back to what the scene uses.
void GlRenderer::DrawSky(const SceneSky& sky, const CameraPass& pass) {
    // The program is built when a sky is first drawn. The failure flag keeps a broken shader from
    // being compiled and logged again in every frame.
    if (_sky.Id == 0 && !_skyFailed) {
        try {
            _sky = Compile(Shaders::FarScreenVertex, Shaders::SkyFragment, "Pellowick/Sky");
        } catch (const std::exception& error) {
            _skyFailed = true;  // the clear colour shows instead; said once
            if (_log != nullptr) {
                _log->Error("GlRenderer", error.what());
            }
        }
    }
    if (_sky.Id == 0) {
        return;
    }
    // Reducing the view to its 3 x 3 part drops the camera's translation, so the sky turns with
    // the camera but does not shift as it moves. The inverse then takes a point on the screen back
    // to a direction in the world.
    const Mat4 rotation(glm::mat3(pass.View));
    const Mat4 ray = glm::inverse(pass.Projection * rotation);
    glUseProgram(_sky.Id);
    glUniformMatrix4fv(_sky.Uniform("u_Ray"), 1, GL_FALSE, glm::value_ptr(ray));
    // Six vectors are read starting at the first, so the faces must lie next to each other in
    // memory.
    glUniform3fv(_sky.Uniform("u_Faces"), 6, glm::value_ptr(sky.Faces[0]));
    glUniform3fv(_sky.Uniform("u_SunColor"), 1, glm::value_ptr(sky.SunColor));
    glUniform1f(_sky.Uniform("u_SunVisibility"), sky.SunVisibility);
    glUniform3fv(_sky.Uniform("u_SunDirection"), 1, glm::value_ptr(sky.SunDirection));
    glUniform1f(_sky.Uniform("u_Aurora"), sky.Aurora);
    // Only where the depth is still the cleared far plane's: the pixels no geometry covers.
    glEnable(GL_DEPTH_TEST);
    // The sky lies at the far plane, at the same depth as the cleared buffer. With the scene's
    // GL_LESS that equal depth would fail and no sky would appear.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);  // no geometry there: the normals stay cleared
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    ++_stats.DrawCalls;
}

// Deletes the framebuffers and textures and resets the struct to its empty state, so EnsureTarget
// sees no framebuffer and rebuilds. Releasing an empty target does nothing, since GL ignores id 0.
void GlRenderer::Release(Target& target) {
    glDeleteFramebuffers(1, &target.Framebuffer);
    glDeleteFramebuffers(1, &target.ColorOnly);
    glDeleteFramebuffers(1, &target.InkOnly);
    const GLuint textures[4] = {target.Color, target.Normal, target.Depth, target.Ink};
    glDeleteTextures(4, textures);
    target = Target{};
}

// Keeps the target when its size is unchanged and otherwise rebuilds all of it, losing the old
// picture. After a rebuild framebuffer 0 is bound, so the caller must bind the target itself
// before drawing. On failure the target is left empty and an exception is thrown.
void GlRenderer::EnsureTarget(Target& target, std::int32_t width, std::int32_t height) {
    if (target.Framebuffer != 0 && target.Width == width && target.Height == height) {
        return;
    }
    Release(target);
    target.Width = width;
    target.Height = height;
    auto texture = [&](GLint internal, GLenum format, GLenum type) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    };
    target.Color = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The helper leaves its new texture bound, so these calls change the colour texture alone. The
    // normals and depth keep nearest filtering, as blended values across an edge would belong to
    // neither surface.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    target.Normal = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    target.Depth = texture(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    glGenFramebuffers(1, &target.Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, target.Normal, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, target.Depth, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    // The check applies to the framebuffer bound now, so it has to happen before the next one is
    // bound. The throw waits until everything is made, and one Release then frees it all.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenFramebuffers(1, &target.ColorOnly);
    glBindFramebuffer(GL_FRAMEBUFFER, target.ColorOnly);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Color, 0);
    // The outline's ink, one texel for each 2 x 2 block of pixels, read through linear filtering.
    target.InkWidth = (width + 1) / 2;
    // Rounding up gives an odd last row its own texel: 361 pixels make 181 rows. A height of 1
    // still makes 1, so the ink texture is not empty.
    target.InkHeight = (height + 1) / 2;
    glGenTextures(1, &target.Ink);
    glBindTexture(GL_TEXTURE_2D, target.Ink);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, target.InkWidth, target.InkHeight, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &target.InkOnly);
    glBindFramebuffer(GL_FRAMEBUFFER, target.InkOnly);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Ink, 0);
    const bool inkComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || !inkComplete) {
        Release(target);
        throw Foundation::InvalidOperationError("The camera's render target could not be created.");
    }
}

// Uploads a mesh into a vertex array and two buffers that must already exist. The vertices come
// separately from the mesh so that UploadSkin can pass skinned ones, while the triangles are taken
// from the mesh.
void GlRenderer::WriteGeometry(GpuMesh& gpu, const Mesh& mesh, const std::vector<float>& vertices, GLenum usage) {
    std::vector<std::uint32_t> indices;
    gpu.SubMeshes.clear();
    // All submeshes share one index buffer, and each is remembered as its first index and its
    // count. Submeshes of 6 and 12 indices become (0, 6) and (6, 12); DrawHighlight turns a first
    // index of 6 into a byte offset of 24.
    for (std::int32_t s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& triangles = mesh.GetTriangles(s);
        gpu.SubMeshes.emplace_back(static_cast<std::uint32_t>(indices.size()),
                                   static_cast<std::uint32_t>(triangles.size()));
        indices.insert(indices.end(), triangles.begin(), triangles.end());
    }
    // The vertex array stores the index buffer binding and the attribute layout, so it must be
    // bound before both are set and unbound only after the instance attributes are enabled.
    glBindVertexArray(gpu.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    // One vertex is eight packed floats, 32 bytes, split 3 + 3 + 2, so the attributes start at
    // bytes 0, 12 and 24. The vertices passed in must follow this layout.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    EnableInstanceAttributes();
    glBindVertexArray(0);
}

// Gives the GPU copy of a renderer's skinned mesh, posed at most once in a frame. The renderer
// must have a mesh, which Render checks when it gathers them. The result belongs to the skin cache
// and ends when Collect drops the entry.
GlRenderer::GpuMesh* GlRenderer::UploadSkin(const SkinnedMeshRenderer& renderer) {
    GpuSkin& skin = _skins[&renderer];
    GpuMesh& gpu = skin.Mesh;
    // A second camera in the same frame reuses the vertices posed for the first.
    if (gpu.Vao != 0 && skin.Frame == _frame) {
        return &gpu;
    }
    skin.Frame = _frame;
    const std::shared_ptr<Mesh>& mesh = renderer.SharedMesh();
    SkinVertices(renderer, _skinScratch);
    if (gpu.Vao == 0) {
        glGenVertexArrays(1, &gpu.Vao);
        glGenBuffers(2, gpu.Buffers);
    }
    // A different or edited mesh may have other triangles, so indices and submeshes are written
    // anew. Comparing through the weak pointer also catches a new mesh placed at the address of a
    // freed one.
    if (gpu.Source.lock() != mesh || gpu.Version != mesh->Version()) {
        gpu.Source = mesh;
        gpu.Version = mesh->Version();
        WriteGeometry(gpu, *mesh, _skinScratch, GL_STREAM_DRAW);
        return &gpu;
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Buffers[0]);
    // With the same mesh only the vertices change. The vertex array already refers to this buffer,
    // so it need not be bound, and the size is given again so that GL can replace the storage as a
    // whole.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_skinScratch.size() * sizeof(float)), _skinScratch.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return &gpu;
}

// Returns the GL texture for an image, uploading it when it is new or its version has changed, or
// 0 for no texture. An upload leaves the texture bound to the active unit, which callers that rely
// on that binding must allow for.
std::uint32_t GlRenderer::TextureId(const std::shared_ptr<Texture2D>& texture) {
    if (!texture) {
        return 0;
    }
    GpuTexture& gpu = _textures[texture.get()];
    // The cache key is an address, which a new texture may reuse after the old one is gone. The
    // expired source then forces an upload even if both versions are equal.
    if (gpu.Id != 0 && gpu.Version == texture->Version() && !gpu.Source.expired()) {
        return gpu.Id;
    }
    if (gpu.Id == 0) {
        glGenTextures(1, &gpu.Id);
    }
    gpu.Source = texture;
    gpu.Version = texture->Version();
    glBindTexture(GL_TEXTURE_2D, gpu.Id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows top to bottom: the first row lands at v = 0, which the uvs of our meshes and UI images expect.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return gpu.Id;
}

// Entries are made when Render draws a camera into the texture, so the answer is 0 until then.
std::uint32_t GlRenderer::TextureId(const RenderTexture& texture) const {
    auto found = _textureTargets.find(&texture);
    return found == _textureTargets.end() ? 0 : found->second.second.Color;
}

// The comic outline is the one full-screen material handled here. DrawFullScreen uses the same
// test and skips materials with another shader.
bool GlRenderer::CompositesInFinalCopy(const Material& material) {
    return material.GetShader()->Name() == Rendering::ComicOutlineFeature::ShaderName;
}

// GLSL wants the version line first, so the define goes between it and the shared body. One source
// thus yields two programs: one blended over the colour, and one that also reads the colour and
// writes the finished picture.
std::string GlRenderer::OutlineFragmentSource(bool composite) {
    return std::string("#version 330 core\n") + (composite ? "#define COMPOSITE\n" : "") + Shaders::OutlineInkBody;
}

// Finds the edges from depth and normals and stores them in the smaller ink texture, the first
// half of an outline. The caller's framebuffer and viewport are put back, but depth test, blending
// and depth writes stay off and the empty vertex array stays bound. The callers draw next and then
// turn depth writes on again.
void GlRenderer::DrawInk(const Material& material, const Target& target, const Camera& camera) {
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, target.InkOnly);
    glViewport(0, 0, target.InkWidth, target.InkHeight);
    glUseProgram(_outlineEdges.Id);
    for (const char* name : {"_InkColor", "_EdgeSettings", "_Fade"}) {
        const Vec4 value = material.GetVector(name).value_or(Vec4(0.0f));
        glUniform4fv(_outlineEdges.Uniform(name), 1, glm::value_ptr(value));
    }
    // The texels a nearest-filtered read `width` texels either side of a pixel's centre lands on.
    const float width = std::max(material.GetVector("_EdgeSettings").value_or(Vec4(0.0f)).x, 0.0f);
    // A pixel's centre is at 0.5, so stepping by the width and rounding down gives the texel
    // reached on either side. Width 1 gives 1 and -1, width 0.5 gives 1 and 0, and width 0 gives 0
    // for both.
    glUniform2i(_outlineEdges.Uniform("u_Steps"), static_cast<GLint>(std::floor(0.5f + width)),
                static_cast<GLint>(std::floor(0.5f - width)));
    glUniform2f(_outlineEdges.Uniform("u_Clip"), camera.NearClip(), camera.FarClip());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.Depth);
    glUniform1i(_outlineEdges.Uniform("u_Depth"), 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, target.Normal);
    glUniform1i(_outlineEdges.Uniform("u_Normal"), 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Both units are emptied, ending with unit 0 active, so that the depth and normals are not
    // still bound for reading when the target is next drawn into.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    ++_stats.DrawCalls;
}

// Selects a program that shows the ink and binds the ink to unit 0, where it stays until the
// caller unbinds it. DrawInk must have run for the same target first, or old ink would be shown.
void GlRenderer::UseInk(Program& program, const Material& material, const Target& target) {
    glUseProgram(program.Id);
    const Vec4 color = material.GetVector("_InkColor").value_or(Vec4(0.0f));
    glUniform4fv(program.Uniform("_InkColor"), 1, glm::value_ptr(color));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.Ink);
    glUniform1i(program.Uniform("u_Ink"), 0);
}

// Draws the outline over the framebuffer the caller has bound: first the ink into its own texture,
// then the ink blended on top. That counts as two draw calls.
void GlRenderer::DrawFullScreen(const Material& material, const Target& target, const Camera& camera) {
    if (!CompositesInFinalCopy(material)) {
        return;  // no full-screen program of that name
    }
    DrawInk(material, target, camera);
    UseInk(_outline, material, target);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // GL's depth clear obeys this mask. If it stayed off, Render could not clear the depth for the
    // next camera.
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++_stats.DrawCalls;
}

// Brings the screen target into the window, whose framebuffer and viewport must already be set. A
// pending outline of the same size is merged with the copy into one full-screen draw; otherwise
// the outline, if there is one, is drawn into its target first and the colour is then blitted.
void GlRenderer::DrawFinalCopy(std::int32_t width, std::int32_t height) {
    if (_finalOutline.Material == nullptr || _finalOutline.Target != &_screen || _screen.Width != width ||
        _screen.Height != height) {
        if (_finalOutline.Material != nullptr) {  // not the screen's own size: drawn over it first
            glBindFramebuffer(GL_FRAMEBUFFER, _finalOutline.Target->ColorOnly);
            glViewport(0, 0, _finalOutline.Target->Width, _finalOutline.Target->Height);
            DrawFullScreen(*_finalOutline.Material, *_finalOutline.Target, *_finalOutline.Camera);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _screen.Framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBlitFramebuffer(0, 0, _screen.Width, _screen.Height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return;
    }
    DrawInk(*_finalOutline.Material, _screen, *_finalOutline.Camera);
    // This draw takes the place of the blit. The program receives the scene's colour as a texture
    // and writes every pixel, so blending stays off.
    UseInk(_outlineComposite, *_finalOutline.Material, _screen);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _screen.Color);
    glUniform1i(_outlineComposite.Uniform("u_Color"), 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++_stats.DrawCalls;
}

namespace {
// Maps a material's stored comparison number to GL's. Numbers without a case of their own are
// treated as less-or-equal.
GLenum DepthFunction(std::int32_t compare) {
    switch (static_cast<CompareFunction>(compare)) {
        case CompareFunction::Never:
            return GL_NEVER;
        case CompareFunction::Less:
            return GL_LESS;
        case CompareFunction::Equal:
            return GL_EQUAL;
        case CompareFunction::Greater:
            return GL_GREATER;
        case CompareFunction::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual:
            return GL_GEQUAL;
        case CompareFunction::Always:
            return GL_ALWAYS;
        case CompareFunction::LessEqual:
        default:
            return GL_LEQUAL;
    }
}
}  // namespace

// Draws one submesh of a highlight and returns true, or returns false before touching any GL state
// when the shader is not one of the three. The mesh's vertex array must be bound. The mask has to
// be drawn before the fill, because the fill reads the stencil the mask leaves.
bool GlRenderer::DrawHighlight(const Material& material, const Mat4& model, const Mat4& view, const Mat4& projection,
                               const Target& target, std::pair<std::uint32_t, std::uint32_t> range) {
    const std::string& shader = material.GetShader()->Name();
    const bool mask = shader == Shaders::HighlightMaskName;
    const bool fill = shader == Shaders::HighlightFillName;
    const bool interior = shader == Shaders::HighlightInteriorName;
    if (!mask && !fill && !interior) {
        return false;
    }
    glUseProgram(_highlight.Id);
    glUniformMatrix4fv(_highlight.Uniform("u_Model"), 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(_highlight.Uniform("u_View"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(_highlight.Uniform("u_Projection"), 1, GL_FALSE, glm::value_ptr(projection));
    Vec2 offset(0.0f);
    Vec4 color(0.0f);
    if (fill) {
        const Vec4 direction = material.GetVector("_HighlightDirection").value_or(Vec4(0.0f));
        const float width = material.GetFloat("_HighlightWidth").value_or(0.0f);
        // Turns a width in pixels into clip units, which span 2 across the target. A width of 3
        // along (1, 0) in a target 640 wide gives 3 * 2 / 640 = 0.009375.
        offset = Vec2(direction.x, direction.y) * width * 2.0f /
                 Vec2(static_cast<float>(target.Width), static_cast<float>(target.Height));
        color = material.GetColor("_HighlightColor").value_or(Vec4(1.0f));
    } else if (interior) {
        color = material.GetColor("_InteriorColor").value_or(Vec4(0.0f));
    }
    glUniform2fv(_highlight.Uniform("u_Offset"), 1, glm::value_ptr(offset));
    glUniform4fv(_highlight.Uniform("u_Color"), 1, glm::value_ptr(color));
    glDepthMask(GL_FALSE);
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);  // the normals stay the scene's
    // The interior covers the object's own surface at the depth the scene has already stored, so
    // equal depth has to pass.
    glDepthFunc(interior ? GL_LEQUAL : DepthFunction(material.GetInt("_ZTest").value_or(4)));
    glEnable(GL_STENCIL_TEST);
    if (mask) {
        // The mask leaves no colour, just the value 1 in the stencil. GL_REPLACE stands in the
        // last place, so pixels that fail the depth test keep their old value.
        glColorMaski(0, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else {
        // The shifted fill is kept out of the pixels marked 1, so what remains is the rim around
        // the object. The interior ignores the mark.
        glStencilFunc(fill ? GL_NOTEQUAL : GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.second), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(range.first) * sizeof(std::uint32_t)));
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    return true;
}

// Frees GPU copies whose owners are gone. It must run before Render advances the frame number: at
// this point a skin drawn last frame still matches it, while after the step every skin would look
// unused and be rebuilt.
void GlRenderer::Collect() {
    // Skins not drawn last frame (their renderer may be gone) are dropped; drawing again rebuilds them.
    for (auto it = _skins.begin(); it != _skins.end();) {
        if (it->second.Frame != _frame) {
            glDeleteVertexArrays(1, &it->second.Mesh.Vao);
            glDeleteBuffers(2, it->second.Mesh.Buffers);
            it = _skins.erase(it);
        } else {
            ++it;
        }
    }
    _released.clear();
    _registry.Collect(_released);
    for (const std::uint32_t id : _released) {
        // A released id may have no geometry here, so a miss is skipped.
        auto found = _geometry.find(id);
        if (found != _geometry.end()) {
            glDeleteVertexArrays(1, &found->second.Vao);
            glDeleteBuffers(2, found->second.Buffers);
            _geometry.erase(found);
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second.Source.expired()) {
            glDeleteTextures(1, &it->second.Id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textureTargets.begin(); it != _textureTargets.end();) {
        if (it->second.first.expired()) {
            Release(it->second.second);
            it = _textureTargets.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws one whole frame and leaves it in the window's framebuffer, with no program in use. The
// order matters: clean up, gather, collect the passes of all cameras, choose where the screen's
// cameras draw, then draw them.
void GlRenderer::Render(EngineInstance& engine, std::int32_t width, std::int32_t height) {
    _stats = {};
    // The pending outline holds bare pointers to a material, target and camera, so it must not
    // carry over from one frame to the next.
    _finalOutline = {};
    _log = &engine.Log();
    Collect();
    // A window of size 0 would give empty textures and a division by zero in the aspect ratio.
    width = std::max(width, 1);
    height = std::max(height, 1);

    _cameras.clear();
    for (Camera* camera : engine.FindComponents<Camera>()) {
        if (camera->IsActiveAndEnabled()) {
            _cameras.push_back(camera);
        }
    }
    // Lower depths are drawn first, so later cameras land on top. The stable sort keeps cameras of
    // equal depth in the order they were found.
    std::stable_sort(_cameras.begin(), _cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    _renderers.clear();
    for (MeshRenderer* renderer : engine.FindComponents<MeshRenderer>()) {
        if (renderer->IsActiveAndEnabled() && renderer->SharedMesh() &&
            renderer->Shadows() != ShadowMode::ShadowsOnly) {
            _renderers.push_back(renderer);
        }
    }
    // Advanced after Collect and before any skin is uploaded, so UploadSkin poses each skin afresh
    // in this frame.
    ++_frame;
    _skinned.clear();
    for (SkinnedMeshRenderer* renderer : engine.FindComponents<SkinnedMeshRenderer>()) {
        if (renderer->IsActiveAndEnabled() && renderer->SharedMesh() &&
            renderer->Shadows() != ShadowMode::ShadowsOnly && !renderer->Options().ForceRenderingOff) {
            _skinned.push_back(renderer);
        }
    }
    const SceneLight lighting = ReadSceneLight(engine);

    // The passes of every camera first: while no camera drawing to the screen has a pass, the screen's
    // cameras draw straight into the window (no target of textures, no copy at the end).
    _cameraPasses.resize(_cameras.size());
    bool screenPasses = false;
    for (std::size_t c = 0; c < _cameras.size(); ++c) {
        Camera* camera = _cameras[c];
        const auto& texture = camera->TargetTexture();
        RenderingData data;
        const std::int32_t targetWidth = texture ? texture->Width() : width;
        const std::int32_t targetHeight = texture ? texture->Height() : height;
        data.CameraInfo = {camera, camera->Kind(), camera->IsOverlay(), targetWidth, targetHeight};
        _cameraPasses[c] = _pipeline.CollectPasses(data);
        screenPasses = screenPasses || (!texture && !_cameraPasses[c].empty());
    }
    // Drawing straight into the window needs the window's own depth and stencil, since the scene
    // tests depth and the highlights use the stencil.
    const bool direct = _windowDepthStencil && !screenPasses;
    // The last camera drawing into the screen: its last pass's last draw may go into the final copy.
    std::size_t lastScreenCamera = _cameras.size();
    // Ends at the last camera without a texture: for screen, texture, screen, texture it holds 0,
    // 0, 2, 2. With no such camera it keeps the camera count, which matches no index.
    for (std::size_t c = 0; c < _cameras.size(); ++c) {
        lastScreenCamera = _cameras[c]->TargetTexture() ? lastScreenCamera : c;
    }
    Target window;
    window.Width = width;
    window.Height = height;

    bool screenDrawn = false;
    for (std::size_t c = 0; c < _cameras.size(); ++c) {
        Camera* camera = _cameras[c];
        Target* target = &_screen;
        if (const auto& texture = camera->TargetTexture()) {
            // The weak pointer is set anew each time, so an entry found under a reused address
            // belongs to the present texture and Collect does not drop it.
            auto& entry = _textureTargets[texture.get()];
            entry.first = texture;
            target = &entry.second;
            EnsureTarget(*target, texture->Width(), texture->Height());
        } else if (direct) {
            target = &window;
            screenDrawn = true;
        } else {
            EnsureTarget(_screen, width, height);
            screenDrawn = true;
        }
        ++_stats.Cameras;
        RenderingData data;
        data.CameraInfo = {camera, camera->Kind(), camera->IsOverlay(), target->Width, target->Height};
        const auto& passes = _cameraPasses[c];
        bool normals = false;
        for (const ScriptableRenderPass* pass : passes) {
            normals = normals || HasInput(pass->Inputs(), PassInput::Normal);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer);
        glViewport(0, 0, target->Width, target->Height);
        // The normals attachment is drawn (and cleared) only when a pass of this camera reads it.
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        // The window's framebuffer has no numbered colour attachments, so its back buffer is named
        // instead.
        if (target->Framebuffer == 0) {
            glDrawBuffer(GL_BACK);
        } else {
            glDrawBuffers(normals ? 2 : 1, buffers);
        }
        const Vec4 clear = camera->ClearColor();
        const GLfloat noNormal[4] = {0, 0, 0, 0};
        // An overlay keeps the colour of the cameras before it. Depth and stencil are cleared for
        // it all the same, so its objects are not hidden behind the earlier scene.
        if (!camera->IsOverlay()) {
            glClearBufferfv(GL_COLOR, 0, glm::value_ptr(clear));
        }
        if (normals) {
            glClearBufferfv(GL_COLOR, 1, noNormal);
        }
        glClearStencil(0);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The state is set for every camera because the full-screen draws of the previous camera's
        // passes leave the depth test off.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);

        CameraPass pass;
        const float aspect = static_cast<float>(target->Width) / static_cast<float>(target->Height);
        pass.View = camera->ViewMatrix();
        pass.Projection = camera->ProjectionMatrix(aspect);
        pass.Target = target;
        // These bits hold for everything the camera draws. The normals bit goes with the second
        // draw buffer enabled above, so both follow from the same flag.
        pass.FrameBits = (lighting.FogEnabled ? Shaders::FogBit : 0u) | (lighting.Trilight ? Shaders::TrilightBit : 0u) |
                         (normals ? Shaders::NormalsBit : 0u);
        pass.Light = &lighting;
        // The list is refilled for each camera from its position and far distance, so the pass
        // must be drawn before the next camera is handled.
        SelectPointLights(lighting.PointLights, camera->GetTransform().Position(), camera->FarClip(),
                          MostPointLights, _pointLights);
        pass.PointLights = &_pointLights;
        ++_cameraSerial;
        // A sky under an overlay would fill the pixels it leaves open and hide the cameras below.
        const bool sky = lighting.Sky.Present && !camera->IsOverlay() &&
                         (camera->Kind() == CameraKind::Game || camera->Kind() == CameraKind::SceneView);
        DrawScene(*camera, pass, _renderers, _skinned, sky ? &lighting.Sky : nullptr);

        _context->Begin(*target, *camera);
        for (std::size_t p = 0; p < passes.size(); ++p) {
            ScriptableRenderPass* renderPass = passes[p];
            // An outline may be left for the final copy if nothing can be drawn into the screen
            // after it: the shared screen target, its last camera and that camera's last pass.
            _context->SetLastIntoScreen(target == &_screen && c == lastScreenCamera && p + 1 == passes.size());
            renderPass->Execute(*_context, data);
            ++_stats.Passes;
            // A pass may leave the colour-only framebuffer bound, so the next one starts again
            // from the camera's full target.
            glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer);
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // There are three outcomes: the screen target is copied, the window already holds the picture,
    // or no camera drew to the screen and the window is cleared to black so it does not show old
    // contents.
    if (screenDrawn && !direct) {
        DrawFinalCopy(width, height);
    } else if (!screenDrawn) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glUseProgram(0);
}

// Returns the window's pixels as RGBA bytes, top row first. Call it after Render and before the
// buffers are swapped, because the back buffer's contents are undefined after a swap.
std::vector<std::uint8_t> GlRenderer::ReadScreen(std::int32_t width, std::int32_t height) const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom to top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Rows are swapped in pairs up to the middle. With a height of 5, row 0 trades with 4 and 1
    // with 3, while row 2 stays where it is.
    for (std::int32_t y = 0; y < height / 2; ++y) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    return pixels;
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
