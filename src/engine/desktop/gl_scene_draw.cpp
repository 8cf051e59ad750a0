// The scene part of a camera's frame: the draw list's instanced batches and the skinned renderers, the sky where
// they left the far plane, the highlights, then the translucent pass.

#include "engine/desktop/gl_renderer.hpp"

#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <glm/gtc/type_ptr.hpp>
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/scene_light.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

namespace {

// Per instance: the model matrix (16 floats), the normal matrix's columns (3 x 4, the fourth unused), the colour (4).
constexpr std::size_t InstanceFloats = 32;
// 32 floats of 4 bytes make 128 bytes from one instance to the next.
constexpr GLsizei InstanceStride = InstanceFloats * sizeof(float);
// A matrix attribute takes one location per column, so the model matrix fills 3 to 6, the normal
// matrix 7 to 9 and the colour 10. EnableInstanceAttributes loops from the first to the last, so
// the three must stay without gaps.
constexpr GLuint ModelAttribute = 3;
constexpr GLuint NormalMatrixAttribute = 7;
constexpr GLuint ColorAttribute = 10;

// With a buffer object bound, GL reads the pointer argument of attribute and element calls as a
// byte offset into that buffer, hence the cast from a plain number.
const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Ghosts are told apart by shader name alone. The material must have a shader, as the result of
// GetShader is dereferenced without a check.
bool IsGhost(const Material& material) { return material.GetShader()->Name() == Shaders::GhostName; }

constexpr std::string_view BaseColor = "_BaseColor";
constexpr std::string_view BaseMap = "_BaseMap";

}  // namespace

// GLSL wants #version ahead of everything else, and the defines must precede the shared text that
// tests them. LitBit with FogBit gives the version line, "#define LIT", "#define FOG", then the
// inputs and the body.
std::string GlRenderer::LitFragmentSource(unsigned bits) {
    std::string source = "#version 330 core\n";
    const std::pair<unsigned, const char*> defines[] = {{Shaders::LitBit, "LIT"},
                                                        {Shaders::TexturedBit, "TEXTURED"},
                                                        {Shaders::FogBit, "FOG"},
                                                        {Shaders::TrilightBit, "TRILIGHT"},
                                                        {Shaders::NormalsBit, "NORMALS"}};
    for (const auto& [bit, name] : defines) {
        if ((bits & bit) != 0) {
            source += std::string("#define ") + name + "\n";
        }
    }
    return source + Shaders::MeshFragmentInputs + Shaders::LitFragmentBody;
}

// Folds requests that would draw the same onto one variant, so no duplicate program is compiled:
// textured, fog and trilight without LitBit becomes textured alone. The normals bit is kept either
// way, because it decides what is written and not how it is lit.
unsigned GlRenderer::LitVariantFor(unsigned bits) {
    return (bits & Shaders::LitBit) != 0 ? bits : bits & ~(Shaders::FogBit | Shaders::TrilightBit);  // unlit: neither
}

// Works in three steps: build the variant if it has no program yet, bind it, then set the camera's
// uniforms if they belong to another camera. On false no program has been bound, so the caller
// must skip its draw.
bool GlRenderer::UseLit(unsigned bits, const CameraPass& pass) {
    bits = LitVariantFor(bits);
    Program& program = _lit[bits];
    // A throw from Compile leaves Id at 0. Without the failed flag, every later draw of this
    // variant would compile and log again.
    if (program.Id == 0 && !_litFailed[bits]) {
        try {
            program = Compile(Shaders::MeshVertex, LitFragmentSource(bits).c_str(), Shaders::LitName);
        } catch (const std::exception& error) {
            _litFailed[bits] = true;  // its draws are left out; said once
            if (_log != nullptr) {
                _log->Error("GlRenderer", error.what());
            }
        }
    }
    if (program.Id == 0) {
        return false;
    }
    glUseProgram(program.Id);
    // Uniform values live in the program object and survive switching to another one, so each
    // variant needs them once per camera. Both serials start at 0, so _cameraSerial has to move on
    // before the first camera draws and again for each camera after it; otherwise a variant keeps
    // the old view and lights.
    if (_litCamera[bits] != _cameraSerial) {
        _litCamera[bits] = _cameraSerial;
        const SceneLight& light = *pass.Light;
        glUniformMatrix4fv(program.Uniform("u_View"), 1, GL_FALSE, glm::value_ptr(pass.View));
        glUniformMatrix4fv(program.Uniform("u_Projection"), 1, GL_FALSE, glm::value_ptr(pass.Projection));
        glUniform3fv(program.Uniform("u_LightDirection"), 1, glm::value_ptr(light.Direction));
        glUniform3fv(program.Uniform("u_LightColor"), 1, glm::value_ptr(light.Color));
        glUniform3fv(program.Uniform("u_Ambient"), 1, glm::value_ptr(light.AmbientSky));
        glUniform3fv(program.Uniform("u_AmbientEquator"), 1, glm::value_ptr(light.AmbientEquator));
        glUniform3fv(program.Uniform("u_AmbientGround"), 1, glm::value_ptr(light.AmbientGround));
        glUniform3fv(program.Uniform("u_FogColor"), 1, glm::value_ptr(light.FogColor));
        // The density is sent even when fog is off, since FogBit in the variant decides whether
        // fog is compiled in at all.
        glUniform1f(program.Uniform("u_FogDensity"), light.FogDensity);
        glUniform1i(program.Uniform("u_MainTex"), 0);
        const std::vector<ScenePointLight>& points = *pass.PointLights;
        // The arrays below have a fixed size, so a longer list is cut off here and not written
        // past their end.
        const auto count = static_cast<GLsizei>(std::min(points.size(), MostPointLights));
        std::array<Vec4, MostPointLights> positions{};
        std::array<Vec3, MostPointLights> colors{};
        for (GLsizei i = 0; i < count; ++i) {
            const ScenePointLight& point = points[static_cast<std::size_t>(i)];
            // The range travels in the w component, which saves a third uniform array.
            positions[static_cast<std::size_t>(i)] = Vec4(point.Position, point.Range);
            colors[static_cast<std::size_t>(i)] = point.Color;
        }
        // Sent even when it is 0, or the program would go on using the count of the camera before.
        // The arrays can then stay stale, as no light is counted.
        glUniform1i(program.Uniform("u_PointCount"), count);
        if (count > 0) {
            glUniform4fv(program.Uniform("u_PointPosition"), count, glm::value_ptr(positions[0]));
            glUniform3fv(program.Uniform("u_PointColor"), count, glm::value_ptr(colors[0]));
        }
        const SceneIndoor& indoor = light.Indoor;
        glUniform3fv(program.Uniform("u_IndoorMin"), 1, glm::value_ptr(indoor.Min));
        glUniform3fv(program.Uniform("u_IndoorMax"), 1, glm::value_ptr(indoor.Max));
        glUniform3f(program.Uniform("u_Indoor"), indoor.SunShare, indoor.PointShare, indoor.Enabled ? 1.0f : 0.0f);
    }
    return true;
}

// The normal matrix is the inverse transpose of the model's upper 3x3, which keeps normals
// perpendicular to a surface under uneven scale: a scale of (2, 1, 1) gives (0.5, 1, 1). That 3x3
// must be invertible. Each call adds exactly InstanceFloats values (16 + 12 + 4), so the size
// divided by InstanceFloats just before a call is the new instance's index.
void GlRenderer::AppendInstance(const Mat4& model, Vec4 color) {
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    const float* m = glm::value_ptr(model);
    _instanceData.insert(_instanceData.end(), m, m + 16);
    for (int column = 0; column < 3; ++column) {
        // The zero pads each column to 4 floats, placing the columns at floats 16, 20 and 24 and
        // the colour at 28, where BindInstances looks for them.
        _instanceData.insert(_instanceData.end(), {normal[column].x, normal[column].y, normal[column].z, 0.0f});
    }
    _instanceData.insert(_instanceData.end(), {color.r, color.g, color.b, color.a});
}

// OpenGL 3.3 has no instanced draw with a base instance, so the attributes are moved instead. For
// `first` = 5 the base is 640 bytes and the colour lies at 640 + 112 = 752. The pointers are
// stored in the bound vertex array, so bind the mesh's array before calling this.
void GlRenderer::BindInstances(std::uint32_t first) {
    const std::size_t base = static_cast<std::size_t>(first) * InstanceStride;
    // glVertexAttribPointer records whichever buffer is bound here at the time of the call, so
    // this bind must come first.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(ModelAttribute + column, 4, GL_FLOAT, GL_FALSE, InstanceStride,
                              Offset(base + column * 4 * sizeof(float)));
    }
    for (GLuint column = 0; column < 3; ++column) {
        glVertexAttribPointer(NormalMatrixAttribute + column, 3, GL_FLOAT, GL_FALSE, InstanceStride,
                              Offset(base + (16 + column * 4) * sizeof(float)));
    }
    glVertexAttribPointer(ColorAttribute, 4, GL_FLOAT, GL_FALSE, InstanceStride, Offset(base + 28 * sizeof(float)));
}

void GlRenderer::EnableInstanceAttributes() {
    // A divisor of 1 moves these attributes on once per instance; with the default of 0 they would
    // advance with every vertex.
    for (GLuint location = ModelAttribute; location <= ColorAttribute; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribDivisor(location, 1);
    }
    BindInstances(0);  // a valid first instance for the draws that read none
}

// 0 means no texture, and the caller then picks a variant without TexturedBit. That is also the
// answer for a render texture no camera has drawn into yet and for other texture types.
GLuint GlRenderer::MainTextureId(const Material& material) {
    auto texture = material.GetTexture(Material::MainTextureProperty);
    if (!texture) {
        return 0;
    }
    if (auto image = std::dynamic_pointer_cast<Texture2D>(texture)) {
        return TextureId(image);
    }
    if (auto target = std::dynamic_pointer_cast<RenderTexture>(texture)) {
        return TextureId(*target);
    }
    return 0;
}

// The returned pointer goes into _batchGpu, the translucent draws and similar lists while more
// geometry is uploaded. That works because std::unordered_map keeps its elements in place when it
// grows; a container that moves them would break those pointers.
GlRenderer::GpuMesh* GlRenderer::UploadGeometry(std::uint32_t id) {
    const Mesh* content = _registry.Content(id);
    if (content == nullptr) {
        return nullptr;
    }
    GpuMesh& gpu = _geometry[id];
    const std::uint64_t revision = _registry.Revision(id);
    // A vertex array of 0 marks an entry that was never filled. Otherwise only a changed revision
    // leads to another upload, into the same GL objects.
    if (gpu.Vao != 0 && gpu.Version == revision) {
        return &gpu;
    }
    if (gpu.Vao == 0) {
        glGenVertexArrays(1, &gpu.Vao);
        glGenBuffers(2, gpu.Buffers);
    }
    gpu.Version = revision;
    // A shared scratch buffer: clearing keeps its capacity, so later uploads seldom allocate. Its
    // contents count only until WriteGeometry returns.
    _skinScratch.clear();
    _skinScratch.reserve(content->Vertices().size() * 8);
    for (std::size_t i = 0; i < content->Vertices().size(); ++i) {
        const Vec3 p = content->Vertices()[i];
        // Normals and texture coordinates are read with the vertex index, so registered content
        // needs one of each per vertex.
        const Vec3 n = content->Normals()[i];
        const Vec2 uv = content->Uvs()[i];
        _skinScratch.insert(_skinScratch.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    WriteGeometry(gpu, *content, _skinScratch, GL_STATIC_DRAW);
    return &gpu;
}

// Runs in two phases. First it gathers batches, ghosts and skins, each adding its instances to
// _instanceData, and uploads that data once; then it draws, reading instances by index. An
// instance appended after the upload would not reach the GPU for this camera.
void GlRenderer::DrawScene(const Camera& camera, const CameraPass& pass, std::span<MeshRenderer* const> renderers,
                           std::span<SkinnedMeshRenderer* const> skinned, const SceneSky* sky) {
    const Target& target = *pass.Target;
    const float aspect = static_cast<float>(target.Width) / static_cast<float>(target.Height);
    _drawList.Build(camera, aspect, renderers, _registry, {Shaders::LitName, Shaders::UnlitName}, *_defaultMaterial);
    _stats.Culled += _drawList.Culled();

    // Everything uploaded (geometry, skins, textures) before drawing, so the draws below only bind.
    _instanceData.clear();
    _batchGpu.clear();
    for (const DrawBatch& batch : _drawList.Batches()) {
        GpuMesh* mesh = UploadGeometry(batch.Geometry);
        // An entry is pushed even when there is no geometry, because the draw loop pairs
        // _batchGpu[b] with batch b by position.
        _batchGpu.push_back({mesh, mesh != nullptr ? MainTextureId(*batch.Material) : 0});
    }
    // These must be the first instances appended after the clear: a batch's FirstInstance counts
    // within the draw list's own instances, so anything added earlier would shift every batch.
    for (const DrawInstance& instance : _drawList.Instances()) {
        AppendInstance(instance.Model, instance.Color);
    }
    const Vec3 eye = camera.GetTransform().Position();
    _translucent.clear();
    for (const DrawSingle& single : _drawList.Singles()) {
        // Highlight singles are uploaded here too, though only ghosts are kept; the highlight loop
        // further down merely looks their geometry up.
        const GpuMesh* mesh = UploadGeometry(single.Geometry);
        if (mesh != nullptr && IsGhost(*single.Material) &&
            static_cast<std::size_t>(single.SubMesh) < mesh->SubMeshes.size()) {
            // The fourth column of the model matrix is its translation, so the distance runs from
            // the eye to the object's origin, not to its nearest surface.
            AddTranslucent(mesh, mesh->SubMeshes[static_cast<std::size_t>(single.SubMesh)], *single.Material,
                           single.Model, glm::length(Vec3(single.Model[3]) - eye));
        }
    }
    _skinDraws.clear();
    const std::uint32_t mask = camera.CullingMask();
    for (SkinnedMeshRenderer* renderer : skinned) {
        // One mask bit per layer: mask 5 (binary 101) takes layers 0 and 2, while layer 1 gives 5
        // & 2 = 0 and is skipped.
        if ((mask & (1u << renderer->Layer())) == 0) {
            continue;
        }
        const GpuMesh* mesh = UploadSkin(*renderer);
        if (mesh->SubMeshes.empty()) {
            continue;
        }
        // A renderer without materials draws each submesh with the default one; a missing slot draws it too.
        const auto& materials = renderer->SharedMaterials();
        // With materials present, their number decides the draws. Three materials on two submeshes
        // draw submeshes 0, 1 and 1 again, through the clamp below; two materials on three
        // submeshes leave the third undrawn.
        const std::size_t count = materials.empty() ? mesh->SubMeshes.size() : materials.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Material* material = i < materials.size() ? materials[i].get() : nullptr;
            if (material == nullptr) {
                material = _defaultMaterial.get();
            }
            const auto range = mesh->SubMeshes[std::min(i, mesh->SubMeshes.size() - 1)];
            if (IsGhost(*material)) {
                // Skinned vertices are already in world space, so the model matrix is the identity
                // and holds no position to sort by. The root bone, or the renderer's own transform
                // without one, supplies it.
                const Transform& placed =
                    renderer->RootBone() != nullptr ? *renderer->RootBone() : renderer->GetTransform();
                AddTranslucent(mesh, range, *material, Mat4(1.0f), glm::length(placed.Position() - eye));
                continue;
            }
            SkinDraw draw;
            draw.Mesh = mesh;
            draw.Range = range;
            draw.Material = material;
            const std::string& shader = material->GetShader()->Name();
            // Lit and unlit materials read the instance data; any other shader goes to
            // DrawHighlight later and gets no instance of its own.
            draw.Batched = shader == Shaders::LitName || shader == Shaders::UnlitName;
            draw.Lit = shader == Shaders::LitName;
            if (draw.Batched) {
                // Taken before AppendInstance, when the size still counts only the instances ahead
                // of this one.
                draw.Instance = static_cast<std::uint32_t>(_instanceData.size() / InstanceFloats);
                draw.Texture = MainTextureId(*material);
                AppendInstance(Mat4(1.0f), material->GetColor(Material::ColorProperty).value_or(Vec4(1.0f)));
            }
            _skinDraws.push_back(draw);
        }
    }
    if (_instanceData.empty()) {
        AppendInstance(Mat4(1.0f), Vec4(1.0f));  // the first instance single draws point at
    }
    // One upload holds every instance of this camera. Replacing the whole store, and not writing
    // into it, lets the driver keep the old one for queued draws that still read it.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceData.size() * sizeof(float)), _instanceData.data(),
                 GL_STREAM_DRAW);

    // Neither value can be a real one, so the first draw binds both. Texture 0 would not do as the
    // start value, since it stands for an untextured draw.
    unsigned boundBits = ~0u;
    bool bound = false;
    GLuint boundTexture = ~0u;
    glActiveTexture(GL_TEXTURE0);
    // Binds the variant and texture a draw needs; false when that variant could not be built.
    auto useLit = [&](bool lit, GLuint texture) {
        const unsigned bits =
            pass.FrameBits | (lit ? Shaders::LitBit : 0u) | (texture != 0 ? Shaders::TexturedBit : 0u);
        if (bits != boundBits) {
            bound = UseLit(bits, pass);
            boundBits = bits;
        }
        if (texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, texture);
            boundTexture = texture;
        }
        return bound;
    };
    // GL wants the start as a byte offset: a range starting at index 36 begins at byte 144.
    auto drawElements = [](std::pair<std::uint32_t, std::uint32_t> range, std::uint32_t instances) {
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.second), GL_UNSIGNED_INT,
                                Offset(static_cast<std::size_t>(range.first) * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(instances));
    };
    for (std::size_t b = 0; b < _drawList.Batches().size(); ++b) {
        const DrawBatch& batch = _drawList.Batches()[b];
        const GpuMesh* mesh = _batchGpu[b].Mesh;
        if (mesh == nullptr || static_cast<std::size_t>(batch.SubMesh) >= mesh->SubMeshes.size()) {
            continue;
        }
        if (!useLit(batch.Lit, _batchGpu[b].Texture)) {
            continue;
        }
        glBindVertexArray(mesh->Vao);
        BindInstances(batch.FirstInstance);
        drawElements(mesh->SubMeshes[static_cast<std::size_t>(batch.SubMesh)], batch.InstanceCount);
        ++_stats.DrawCalls;
        _stats.Instances += static_cast<std::int32_t>(batch.InstanceCount);
    }
    for (const SkinDraw& draw : _skinDraws) {
        if (!draw.Batched || !useLit(draw.Lit, draw.Texture)) {
            continue;
        }
        glBindVertexArray(draw.Mesh->Vao);
        BindInstances(draw.Instance);
        drawElements(draw.Range, 1);
        ++_stats.DrawCalls;
    }
    // The sky has to come before the ghosts. They write no depth, so a sky drawn after them would
    // still find the far plane behind them and cover them.
    if (sky != nullptr) {
        DrawSky(*sky, pass);
    }
    // The highlights over the opaque scene and its sky.
    for (const SkinDraw& draw : _skinDraws) {
        if (draw.Batched) {
            continue;
        }
        glBindVertexArray(draw.Mesh->Vao);
        // The model matrix goes in as a uniform argument, yet the array's instance attributes stay
        // enabled and may still point at a high index from an earlier draw. Instance 0 exists for
        // every camera.
        BindInstances(0);
        if (DrawHighlight(*draw.Material, Mat4(1.0f), pass.View, pass.Projection, target, draw.Range)) {
            ++_stats.DrawCalls;
        }
    }
    for (const DrawSingle& single : _drawList.Singles()) {
        if (IsGhost(*single.Material)) {
            continue;  // drawn in the translucent pass
        }
        // A plain lookup, as the gathering phase has done the uploads; geometry without an entry
        // is skipped.
        auto found = _geometry.find(single.Geometry);
        if (found == _geometry.end() || static_cast<std::size_t>(single.SubMesh) >= found->second.SubMeshes.size()) {
            continue;
        }
        glBindVertexArray(found->second.Vao);
        BindInstances(0);
        if (DrawHighlight(*single.Material, single.Model, pass.View, pass.Projection, target,
                          found->second.SubMeshes[static_cast<std::size_t>(single.SubMesh)])) {
            ++_stats.DrawCalls;
        }
    }
    // Without ghosts this is skipped entirely, so the ghost program is not compiled until one
    // appears.
    if (!_translucent.empty()) {
        DrawTranslucent(pass, eye);
    }
    // Unbinding keeps later buffer binds from changing the last mesh's vertex array, which records
    // its element buffer.
    glBindVertexArray(0);
    glUseProgram(0);
}

// Keeps bare pointers to the mesh and material, which must live until this camera's
// DrawTranslucent. Call it before the instance buffer is uploaded.
void GlRenderer::AddTranslucent(const GpuMesh* mesh, std::pair<std::uint32_t, std::uint32_t> range,
                                const Material& material, const Mat4& model, float distance) {
    TranslucentDraw draw;
    draw.Mesh = mesh;
    draw.Range = range;
    draw.Material = &material;
    // A missing map or one that is not a Texture2D, such as a render texture, leaves Texture at 0,
    // and the ghost draws untextured.
    if (auto image = std::dynamic_pointer_cast<Texture2D>(material.GetTexture(BaseMap))) {
        draw.Texture = TextureId(image);
    }
    draw.Instance = static_cast<std::uint32_t>(_instanceData.size() / InstanceFloats);
    draw.Distance = distance;
    AppendInstance(model, material.GetColor(BaseColor).value_or(Vec4(1.0f)));
    _translucent.push_back(draw);
}

// Sorts _translucent in place; each draw carries its own instance index, so the instance data need
// not follow the new order. The draws go out one by one, because grouping them by mesh would break
// the order.
void GlRenderer::DrawTranslucent(const CameraPass& pass, Vec3 eye) {
    if (_ghost.Id == 0 && !_ghostFailed) {
        try {
            const std::string fragment =
                std::string("#version 330 core\n") + Shaders::MeshFragmentInputs + Shaders::GhostFragmentBody;
            _ghost = Compile(Shaders::MeshVertex, fragment.c_str(), Shaders::GhostName);
        } catch (const std::exception& error) {
            _ghostFailed = true;  // the ghosts are left out; said once
            if (_log != nullptr) {
                _log->Error("GlRenderer", error.what());
            }
        }
    }
    if (_ghost.Id == 0) {
        return;
    }
    // Farthest first, so each ghost blends over what lies behind it; ties keep the order met.
    std::stable_sort(_translucent.begin(), _translucent.end(),
                     [](const TranslucentDraw& a, const TranslucentDraw& b) { return a.Distance > b.Distance; });
    const SceneLight& light = *pass.Light;
    // Set on every call with no serial check as in UseLit, since this runs at most once per
    // DrawScene.
    glUseProgram(_ghost.Id);
    glUniformMatrix4fv(_ghost.Uniform("u_View"), 1, GL_FALSE, glm::value_ptr(pass.View));
    glUniformMatrix4fv(_ghost.Uniform("u_Projection"), 1, GL_FALSE, glm::value_ptr(pass.Projection));
    glUniform3fv(_ghost.Uniform("u_Eye"), 1, glm::value_ptr(eye));
    glUniform3fv(_ghost.Uniform("u_LightDirection"), 1, glm::value_ptr(light.Direction));
    glUniform3fv(_ghost.Uniform("u_LightColor"), 1, glm::value_ptr(light.Color));
    glUniform3fv(_ghost.Uniform("u_Ambient"), 1, glm::value_ptr(light.AmbientSky));
    glUniform3fv(_ghost.Uniform("u_FogColor"), 1, glm::value_ptr(light.FogColor));
    // There is a single ghost program with no fog variant, so fog that is off is passed as a
    // density of 0.
    glUniform1f(_ghost.Uniform("u_FogDensity"), light.FogEnabled ? light.FogDensity : 0.0f);
    glUniform3fv(_ghost.Uniform("u_IndoorMin"), 1, glm::value_ptr(light.Indoor.Min));
    glUniform3fv(_ghost.Uniform("u_IndoorMax"), 1, glm::value_ptr(light.Indoor.Max));
    glUniform3f(_ghost.Uniform("u_Indoor"), light.Indoor.SunShare, light.Indoor.PointShare,
                light.Indoor.Enabled ? 1.0f : 0.0f);
    glUniform1i(_ghost.Uniform("u_BaseMap"), 0);
    glEnable(GL_BLEND);
    // Alpha gets its own source factor so that an opaque target stays opaque: alpha 0.5 over 1
    // gives 0.5 + 0.5 = 1, where the colour's factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Depth stays that of the opaque scene, which is what later passes such as the outline read.
    glDepthMask(GL_FALSE);
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);  // the normals stay those of what shows through
    glActiveTexture(GL_TEXTURE0);
    for (const TranslucentDraw& draw : _translucent) {
        const Material& material = *draw.Material;
        // Properties the material lacks fall back to a white tint, full opacity and colour
        // retention, and no rim. All are set for each draw, or a ghost would inherit the values of
        // the one before.
        const Vec4 tint = material.GetColor("_Tint").value_or(Vec4(1.0f));
        glUniform1f(_ghost.Uniform("_Opacity"), material.GetFloat("_Opacity").value_or(1.0f));
        glUniform4fv(_ghost.Uniform("_Tint"), 1, glm::value_ptr(tint));
        glUniform1f(_ghost.Uniform("_ColorRetention"), material.GetFloat("_ColorRetention").value_or(1.0f));
        glUniform1f(_ghost.Uniform("_RimStrength"), material.GetFloat("_RimStrength").value_or(0.0f));
        glUniform1i(_ghost.Uniform("u_Textured"), draw.Texture != 0 ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, draw.Texture);
        glBindVertexArray(draw.Mesh->Vao);
        BindInstances(draw.Instance);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(draw.Range.second), GL_UNSIGNED_INT,
                                Offset(static_cast<std::size_t>(draw.Range.first) * sizeof(std::uint32_t)), 1);
        ++_stats.DrawCalls;
        ++_stats.Translucent;
    }
    // The masks also limit glClear, so leaving them off would keep the next clear from resetting
    // normals and depth.
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
