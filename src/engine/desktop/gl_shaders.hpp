#pragma once

// The GLSL 330 core programs of the desktop renderer, by shader name.

namespace Quorvane::Pellowick::Engine::Desktop::Shaders {

inline constexpr const char* LitName = "Pellowick/Lit";
inline constexpr const char* UnlitName = "Pellowick/Unlit";

// Instanced: each instance brings its model matrix, the inverse transpose of
// its upper 3x3 (the normal matrix) and its material colour.
inline constexpr const char* MeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in mat4 a_Model;
layout(location = 7) in mat3 a_NormalMatrix;
layout(location = 10) in vec4 a_Color;
uniform mat4 u_View;
uniform mat4 u_Projection;
out vec3 v_WorldNormal;
out vec3 v_ViewNormal;
out vec2 v_Uv;
out float v_ViewDistance;
flat out vec4 v_Color;
void main() {
    v_WorldNormal = normalize(a_NormalMatrix * a_Normal);
    v_ViewNormal = normalize(mat3(u_View) * v_WorldNormal);
    v_Uv = a_Uv;
    v_Color = a_Color;
    vec4 viewPosition = u_View * a_Model * vec4(a_Position, 1.0);
    v_ViewDistance = length(viewPosition.xyz);
    gl_Position = u_Projection * viewPosition;
}
)";

// The lit and unlit fragment program, compiled in variants (LitVariant's bits
// as #defines after the version line), so a frame pays only for what it uses.
// Colour into attachment 0; with NORMALS, the view-space normal (0..1 encoded,
// alpha 1 where geometry is) into attachment 1 for the passes that read
// normals. LIT surfaces take the sun and the ambient light (one colour, or with
// TRILIGHT sky / equator / ground by the normal's height) and, with FOG,
// exponential-squared fog; TEXTURED multiplies the colour by the main texture.
inline constexpr const char* LitFragmentBody = R"(
in vec3 v_WorldNormal;
in vec3 v_ViewNormal;
in vec2 v_Uv;
in float v_ViewDistance;
flat in vec4 v_Color;
uniform sampler2D u_MainTex;
uniform vec3 u_LightDirection;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
uniform vec3 u_AmbientEquator;
uniform vec3 u_AmbientGround;
uniform vec3 u_FogColor;
uniform float u_FogDensity;
layout(location = 0) out vec4 o_Color;
#ifdef NORMALS
layout(location = 1) out vec4 o_Normal;
#endif
void main() {
    vec4 albedo = v_Color;
#ifdef TEXTURED
    albedo *= texture(u_MainTex, v_Uv);
#endif
#ifdef LIT
    vec3 n = normalize(v_WorldNormal);
#ifdef TRILIGHT
    vec3 ambient = n.y >= 0.0 ? mix(u_AmbientEquator, u_Ambient, n.y) : mix(u_AmbientEquator, u_AmbientGround, -n.y);
#else
    vec3 ambient = u_Ambient;
#endif
    vec3 color = albedo.rgb * (ambient + u_LightColor * max(dot(n, -u_LightDirection), 0.0));
#ifdef FOG
    float depth = u_FogDensity * v_ViewDistance;
    color = mix(u_FogColor, color, exp(-depth * depth));
#endif
#else
    vec3 color = albedo.rgb;
#endif
    o_Color = vec4(color, albedo.a);
#ifdef NORMALS
    o_Normal = vec4(normalize(v_ViewNormal) * 0.5 + 0.5, 1.0);
#endif
}
)";

// The bits of a lit-program variant.
enum LitVariant : unsigned {
    LitBit = 1,
    TexturedBit = 2,
    FogBit = 4,
    TrilightBit = 8,
    NormalsBit = 16,
    LitVariantCount = 32,
};

inline constexpr const char* FullScreenVertex = R"(#version 330 core
out vec2 v_Uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Ink lines where the depth bends (the second difference of inverse depth, which
// is zero across any flat surface, relative to the depth) or the normals turn
// apart, sampled `width` pixels around; faded out with distance. Inverse linear
// depth is affine in the stored depth, so the second difference is taken on the
// stored values and scaled once. The samples are whole texels (u_Steps: the
// offsets forwards and backwards a nearest-filtered read at `width` texels would
// land on), clamped to the edge. Drawn over the camera's colour with blending,
// or, with COMPOSITE, as the final copy to the window: the camera's colour read
// from u_Color and the ink blended over it in the program.
inline constexpr const char* OutlineFragmentBody = R"(
uniform sampler2D u_Depth;
uniform sampler2D u_Normal;
#ifdef COMPOSITE
uniform sampler2D u_Color;
#endif
uniform vec4 _InkColor;
uniform vec4 _EdgeSettings;
uniform vec4 _Fade;
uniform ivec2 u_Steps;
uniform vec2 u_Clip;
layout(location = 0) out vec4 o_Color;
float LinearDepth(float depth) {
    float z = depth * 2.0 - 1.0;
    return 2.0 * u_Clip.x * u_Clip.y / (u_Clip.y + u_Clip.x - z * (u_Clip.y - u_Clip.x));
}
vec3 Normal(vec4 encoded) { return normalize(encoded.xyz * 2.0 - 1.0); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_Depth, 0) - 1;
    ivec2 at[4] = ivec2[](p + ivec2(u_Steps.x, 0), p + ivec2(u_Steps.y, 0), p + ivec2(0, u_Steps.x),
                          p + ivec2(0, u_Steps.y));
    for (int i = 0; i < 4; ++i) at[i] = clamp(at[i], ivec2(0), last);
    float centreDepth = texelFetch(u_Depth, p, 0).r;
    float centre = LinearDepth(centreDepth);
    vec4 centreNormal = texelFetch(u_Normal, p, 0);
    vec3 centreTurn = Normal(centreNormal);
    // d(1 / linear depth) = -(far - near) / (near * far) * d(stored depth)
    float inverseScale = (u_Clip.y - u_Clip.x) / (u_Clip.x * u_Clip.y);
    float nearestDepth = centreDepth;
    float edge = 0.0;
    for (int i = 0; i < 2; ++i) {
        float a = texelFetch(u_Depth, at[2 * i], 0).r;
        float b = texelFetch(u_Depth, at[2 * i + 1], 0).r;
        nearestDepth = min(nearestDepth, min(a, b));
        if (abs(a + b - 2.0 * centreDepth) * inverseScale * centre > _EdgeSettings.y) edge = 1.0;
        for (int side = 0; side < 2; ++side) {
            vec4 n = texelFetch(u_Normal, at[2 * i + side], 0);
            if (n.a > 0.5 && centreNormal.a > 0.5 && dot(Normal(n), centreTurn) < _EdgeSettings.z) edge = 1.0;
        }
    }
    float fade = 1.0 - smoothstep(_Fade.x, _Fade.y, LinearDepth(nearestDepth));
    float ink = _InkColor.a * edge * fade;
#ifdef COMPOSITE
    vec4 scene = texelFetch(u_Color, p, 0);
    o_Color = vec4(mix(scene.rgb, _InkColor.rgb, ink), ink * ink + scene.a * (1.0 - ink));
#else
    o_Color = vec4(_InkColor.rgb, ink);
#endif
}
)";

}  // namespace Quorvane::Pellowick::Engine::Desktop::Shaders

namespace Quorvane::Pellowick::Engine::Desktop::Shaders {

// The highlight's three shaders: the mask marks the object's pixels in the
// stencil, the fills draw the object shifted by `_HighlightWidth` pixels along
// `_HighlightDirection` outside the mask (the outline), the interior tints it.
inline constexpr const char* HighlightMaskName = "Quorvane/Pellowick/Highlight/Mask";
inline constexpr const char* HighlightFillName = "Quorvane/Pellowick/Highlight/Fill";
inline constexpr const char* HighlightInteriorName = "Quorvane/Pellowick/Highlight/Interior";

inline constexpr const char* HighlightVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_View;
uniform mat4 u_Projection;
uniform vec2 u_Offset;
void main() {
    vec4 p = u_Projection * u_View * u_Model * vec4(a_Position, 1.0);
    p.xy += u_Offset * p.w;
    gl_Position = p;
}
)";

inline constexpr const char* HighlightFragment = R"(#version 330 core
uniform vec4 u_Color;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = u_Color; }
)";

}  // namespace Quorvane::Pellowick::Engine::Desktop::Shaders
