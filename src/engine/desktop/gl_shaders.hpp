#pragma once

// The GLSL 330 core programs of the desktop renderer, by shader name.

namespace Quorvane::Pellowick::Engine::Desktop::Shaders {

inline constexpr const char* LitName = "Pellowick/Lit";
inline constexpr const char* UnlitName = "Pellowick/Unlit";
// Translucent ghosts (drawn after the opaque geometry, back to front, blended, without depth writes).
inline constexpr const char* GhostName = "Pellowick/Ghost";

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
out vec3 v_WorldPosition;
out vec3 v_ViewNormal;
out vec2 v_Uv;
out float v_ViewDistance;
flat out vec4 v_Color;
void main() {
    v_WorldNormal = normalize(a_NormalMatrix * a_Normal);
    v_ViewNormal = normalize(mat3(u_View) * v_WorldNormal);
    v_Uv = a_Uv;
    v_Color = a_Color;
    vec4 worldPosition = a_Model * vec4(a_Position, 1.0);
    v_WorldPosition = worldPosition.xyz;
    vec4 viewPosition = u_View * worldPosition;
    v_ViewDistance = length(viewPosition.xyz);
    gl_Position = u_Projection * viewPosition;
}
)";

// What the mesh fragment programs read, after their version line (and defines): MeshVertex's outputs and the
// indoor box, with Indoors saying how far a point is inside it (0 a quarter metre outside its faces, 1 as far in).
inline constexpr const char* MeshFragmentInputs = R"(
in vec3 v_WorldNormal;
in vec3 v_WorldPosition;
in vec3 v_ViewNormal;
in vec2 v_Uv;
in float v_ViewDistance;
flat in vec4 v_Color;
uniform vec3 u_IndoorMin;
uniform vec3 u_IndoorMax;
uniform vec3 u_Indoor;
float Indoors(vec3 p) {
    vec3 inside = min(p - u_IndoorMin, u_IndoorMax - p);
    return smoothstep(-0.25, 0.25, min(inside.x, min(inside.y, inside.z)));
}
)";

// The lit and unlit fragment program, compiled in variants (LitVariant's bits
// as #defines after the version line), so a frame pays only for what it uses.
// Colour into attachment 0; with NORMALS, the view-space normal (0..1 encoded,
// alpha 1 where geometry is) into attachment 1 for the passes that read
// normals. LIT surfaces take the sun and the ambient light (one colour, or with
// TRILIGHT sky / equator / ground by the normal's height), up to MostPointLights
// point lights (PointLightAttenuation's falloff, facing the light) and, with FOG,
// exponential-squared fog; TEXTURED multiplies the colour by the main texture.
// Inside the indoor box (u_Indoor.z 1; blended over half a metre across its
// faces) the sun gives only u_Indoor.x of its light and the point lights
// u_Indoor.y of theirs, eased towards 1 (p / (1 + p)) so lamps near a wall
// light it without washing it white.
inline constexpr const char* LitFragmentBody = R"(
uniform sampler2D u_MainTex;
uniform int u_PointCount;
uniform vec4 u_PointPosition[8];  // xyz the light, w its range
uniform vec3 u_PointColor[8];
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
    vec3 points = vec3(0.0);
    for (int i = 0; i < u_PointCount; ++i) {
        vec3 toLight = u_PointPosition[i].xyz - v_WorldPosition;
        float d = length(toLight);
        float x = d / u_PointPosition[i].w;
        float window = max(1.0 - x * x, 0.0);
        float facing = max(dot(n, toLight / max(d, 1e-4)), 0.0);
        points += u_PointColor[i] * (facing * window * window / (1.0 + 25.0 * x * x));
    }
    float sunShare = 1.0;
    if (u_Indoor.z > 0.5) {
        float indoors = Indoors(v_WorldPosition);
        sunShare = mix(1.0, u_Indoor.x, indoors);
        vec3 indoorPoints = points * u_Indoor.y;
        points = mix(points, indoorPoints / (1.0 + indoorPoints), indoors);
    }
    vec3 color = albedo.rgb * (ambient + u_LightColor * (sunShare * max(dot(n, -u_LightDirection), 0.0)) + points);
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

// A translucent ghost over MeshVertex (the instance colour is the material's "_BaseColor"): the base colour, times
// "_BaseMap" when u_Textured, kept in colour by "_ColorRetention" (0 grey, 1 full colour) and tinted by "_Tint", lit
// by the ambient light and the sun (its indoor share inside the indoor box); a rim of the tint's light where the
// surface turns away from the eye ("_RimStrength"), which shines in the dark and is more opaque. Alpha is
// "_Opacity" times the tint's alpha, raised by the rim; fogged like the lit surfaces (u_FogDensity 0: none). After
// the version line and MeshFragmentInputs.
inline constexpr const char* GhostFragmentBody = R"(
uniform sampler2D u_BaseMap;
uniform int u_Textured;
uniform vec3 u_Eye;
uniform vec3 u_LightDirection;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
uniform vec3 u_FogColor;
uniform float u_FogDensity;
uniform float _Opacity;
uniform vec4 _Tint;
uniform float _ColorRetention;
uniform float _RimStrength;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 base = v_Color;
    if (u_Textured != 0) base *= texture(u_BaseMap, v_Uv);
    float grey = dot(base.rgb, vec3(0.299, 0.587, 0.114));
    vec3 albedo = mix(vec3(grey), base.rgb, clamp(_ColorRetention, 0.0, 1.0)) * _Tint.rgb;
    vec3 n = normalize(v_WorldNormal);
    vec3 toEye = normalize(u_Eye - v_WorldPosition);
    if (dot(n, toEye) < 0.0) n = -n;  // both faces of a thin part
    float sunShare = 1.0;
    if (u_Indoor.z > 0.5) {
        sunShare = mix(1.0, u_Indoor.x, Indoors(v_WorldPosition));
    }
    vec3 color = albedo * (u_Ambient + u_LightColor * (sunShare * max(dot(n, -u_LightDirection), 0.0)));
    float edge = 1.0 - max(dot(n, toEye), 0.0);
    float rim = max(_RimStrength, 0.0) * edge * edge;
    color += _Tint.rgb * rim * 0.6;
    float depth = u_FogDensity * v_ViewDistance;
    color = mix(u_FogColor, color, exp(-depth * depth));
    o_Color = vec4(color, clamp(_Opacity * _Tint.a * base.a * (1.0 + rim), 0.0, 1.0));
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

// FullScreenVertex on the far plane (depth 1): drawn with the depth test after the opaque scene, it shades only
// the pixels no geometry covers.
inline constexpr const char* FarScreenVertex = R"(#version 330 core
out vec2 v_Uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The sky behind a camera's scene, drawn over FarScreenVertex after its opaque geometry (where none is): each
// pixel's view ray (u_Ray: clip space back to a world direction) takes the six
// face colours weighted by the squares of its components, then the sun's disc
// and glow (u_SunDirection towards it, faded by u_SunVisibility) and, with
// u_Aurora above 0, green to violet curtains high over the horizon.
inline constexpr const char* SkyFragment = R"(#version 330 core
in vec2 v_Uv;
uniform mat4 u_Ray;
uniform vec3 u_Faces[6];  // +Z, -Z, +X, -X, +Y, -Y
uniform vec3 u_SunColor;
uniform float u_SunVisibility;
uniform vec3 u_SunDirection;
uniform float u_Aurora;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 far = u_Ray * vec4(v_Uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w);
    vec3 w = d * d;
    vec3 color = w.x * (d.x >= 0.0 ? u_Faces[2] : u_Faces[3]) + w.y * (d.y >= 0.0 ? u_Faces[4] : u_Faces[5]) +
                 w.z * (d.z >= 0.0 ? u_Faces[0] : u_Faces[1]);
    float s = max(dot(d, u_SunDirection), 0.0);
    color += u_SunColor * (u_SunVisibility * (pow(s, 600.0) * 1.5 + pow(s, 12.0) * 0.2));
    if (u_Aurora > 0.0 && d.y > 0.0) {
        float angle = atan(d.x, d.z);
        float ribbon = 0.5 + 0.5 * sin(angle * 7.0 + 2.0 * sin(angle * 3.0) + 6.0 * d.y);
        float band = smoothstep(0.1, 0.28, d.y) * (1.0 - smoothstep(0.5, 0.85, d.y));
        vec3 tint = mix(vec3(0.1, 0.95, 0.55), vec3(0.6, 0.25, 0.9), smoothstep(0.25, 0.65, d.y));
        color += tint * (band * (0.3 + 0.7 * ribbon * ribbon) * min(u_Aurora, 2.0) * 0.6);
    }
    o_Color = vec4(color, 1.0);
}
)";

// The ink of the outline, found at half the target's resolution into its ink
// texture (one texel for each 2 x 2 block of pixels; a quarter of the pixels to
// test), then blended over the camera's colour at full resolution through
// linear filtering. Ink lies where the depth bends (the second difference of
// inverse depth, which is zero across any flat surface, relative to the depth)
// or the normals turn apart, sampled `width` pixels around the block's first
// pixel; faded out with distance. Every boundary between two pixels lies within
// one block's samples, so no edge is missed at the lower resolution. Inverse
// linear depth is affine in the stored depth, so the second difference is taken
// on the stored values and scaled once. The samples are whole texels (u_Steps:
// the offsets forwards and backwards a nearest-filtered read at `width` texels
// would land on), clamped to the edge. Writes the ink's strength (the ink
// colour's alpha, faded) in red.
inline constexpr const char* OutlineEdgesFragment = R"(#version 330 core
uniform sampler2D u_Depth;
uniform sampler2D u_Normal;
uniform vec4 _InkColor;
uniform vec4 _EdgeSettings;
uniform vec4 _Fade;
uniform ivec2 u_Steps;
uniform vec2 u_Clip;
layout(location = 0) out vec4 o_Ink;
float LinearDepth(float depth) {
    float z = depth * 2.0 - 1.0;
    return 2.0 * u_Clip.x * u_Clip.y / (u_Clip.y + u_Clip.x - z * (u_Clip.y - u_Clip.x));
}
vec3 Normal(vec4 encoded) { return normalize(encoded.xyz * 2.0 - 1.0); }
void main() {
    ivec2 last = textureSize(u_Depth, 0) - 1;
    ivec2 p = min(ivec2(gl_FragCoord.xy) * 2, last);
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
    o_Ink = vec4(_InkColor.a * edge * fade, 0.0, 0.0, 0.0);
}
)";

// The ink texture (u_Ink, linearly filtered) in the ink colour: drawn over the
// camera's colour with blending, or, with COMPOSITE, as the final copy to the
// window: the camera's colour read from u_Color and the ink blended over it in
// the program, as the blending would.
inline constexpr const char* OutlineInkBody = R"(
in vec2 v_Uv;
uniform sampler2D u_Ink;
#ifdef COMPOSITE
uniform sampler2D u_Color;
#endif
uniform vec4 _InkColor;
layout(location = 0) out vec4 o_Color;
void main() {
    float ink = texture(u_Ink, v_Uv).r;
#ifdef COMPOSITE
    vec4 scene = texelFetch(u_Color, ivec2(gl_FragCoord.xy), 0);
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
