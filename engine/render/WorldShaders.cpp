/*
 * Turns GLSL text held in string constants into linked programs and records where their uniforms
 * are. The Build methods put any defines in front of a source and pass it to the file's own Build
 * function, which names the program in the error text. They then look up locations and tie
 * samplers to fixed texture units. Surface variants come one at a time through
 * SurfaceShaders::Ensure, which relies on the settings that SurfaceShaders::Build stored before
 * it; the other programs are built as soon as their Build is called. All of it needs a current GL
 * context.
 */
#include "engine/render/WorldShaders.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/render/FullScreenTriangle.h"

namespace engine {

namespace {

// The surface program's variants are this source with some of SUN_SHADOW, UNLIT and TEXTURED
// defined, and POINT_LIGHTS the number of lights it adds up: a software rasteriser runs every
// branch of a shader, so code a draw does not need is left out of its variant rather than
// skipped at run time.
constexpr const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
#ifdef TEXTURED
uniform vec4 uUvTransform;   // scale, offset
#endif
#ifdef SUN_SHADOW
uniform mat4 uShadowMatrix;  // world to shadow-map texture space
// Texel size, strength, 1 / the length of the fade where the map ends, normal offset.
uniform vec4 uShadowParams;
out vec3 vShadowPosition;
#endif

out vec3 vWorldPosition;
out vec3 vNormal;
#ifdef TEXTURED
out vec2 vUv;
#endif
out vec4 vColor;  // the vertex's colour times the material's

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = normalize(uNormalMatrix * aNormal);
    vWorldPosition = world.xyz;
    vNormal = normal;
#ifdef TEXTURED
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
#endif
    vColor = aColor * uColor;
#ifdef SUN_SHADOW
    // Looked up a little out along the normal: no self-shadowing speckles on lit faces.
    vShadowPosition = (uShadowMatrix * vec4(world.xyz + normal * uShadowParams.w, 1.0)).xyz;
#endif
    gl_Position = uViewProjection * world;
}
)";

// Adds ambient, sun and the object's lights, then emission, then fog, so that fog covers glowing
// surfaces too. The normal is normalised again because interpolation shortens it, and turned round
// on back faces. The wrapped sun term gives 0.15 / 1.15 = 0.13 at a right angle and reaches 0 at a
// cosine of -0.15. A light of range 10 at distance 5 keeps (1 - 25 / 100)² = 0.56 of its strength.
// A cone slope of 0 with an offset of 1 shines equally in all directions. Opaque surfaces write
// alpha 1 whatever their texture holds.
constexpr const char* kSurfaceFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;

#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uMainTexture;
#endif
uniform vec3 uEmission;
uniform vec4 uSurface;  // smoothness, unlit, receives shadows, transparent
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;  // toward the sun
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;  // start, 1 / length

layout(location = 0) out vec4 fragColor;

#ifdef SUN_SHADOW
in vec3 vShadowPosition;
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uShadowParams;

float SunShadow(float distanceToCamera) {
    vec3 p = vShadowPosition;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#ifdef ONE_SHADOW_TAP
    // One filtered comparison (four texels): a software rasteriser pays for every read.
    float lit = texture(uShadowMap, p);
#else
    // Four filtered comparisons a texel apart: soft edges from a small map.
    float t = uShadowParams.x;
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(t, -t), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-t, t), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(t, t), p.z));
    lit *= 0.25;
#endif
    // Shadows end softly where the map ends, not in a line.
    // Over the last 15 % of the shadow distance D: (D - d) / (0.15 D), without a division.
    float fade = clamp(6.6666667 - distanceToCamera * uShadowParams.z, 0.0, 1.0);
    return mix(1.0, lit, uShadowParams.y * fade);
}
#endif

#if POINT_LIGHTS > 0
// The object's own lights, nearest first: indexed by the loop's counter only, so a software
// rasteriser reads them as constants rather than fetching them pixel by pixel.
uniform vec4 uLightPositionRange[MAX_OBJECT_LIGHTS];  // position, 1 / range²
// Colour × intensity; then the cone as a line over the cosine of the angle off the light's
// axis, 0 at the outer cone and 1 at the inner: the offset (w) here, the slope in uLightSpot.
uniform vec4 uLightColor[MAX_OBJECT_LIGHTS];
uniform vec4 uLightSpot[MAX_OBJECT_LIGHTS];  // direction, the cone's slope
#endif

void main() {
#ifdef TEXTURED
    vec4 albedo = vColor * texture(uMainTexture, vUv);
#else
    vec4 albedo = vColor;  // the texture would be plain white
#endif
    vec3 toCamera = uCameraPosition - vWorldPosition;
    float distanceToCamera = length(toCamera);
    vec3 color = albedo.rgb;
#ifndef UNLIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 view = toCamera / max(distanceToCamera, 0.0001);
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    float shininess = mix(8.0, 96.0, uSurface.x);
    float specularStrength = uSurface.x * 0.6;

    float facing = dot(n, uSunDirection);
    // Wrapped a little: faces just past the terminator fall off softly.
    float diffuse = clamp((facing + 0.15) / 1.15, 0.0, 1.0);
#ifdef SUN_SHADOW
    float shadow = SunShadow(distanceToCamera);
#else
    float shadow = 1.0;
#endif
    float highlight = facing > 0.0
        ? pow(max(dot(n, normalize(uSunDirection + view)), 0.0), shininess) * specularStrength
        : 0.0;
    light += uSunColor * (diffuse * shadow);
    vec3 specular = uSunColor * (highlight * shadow);

#if POINT_LIGHTS > 0
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 toLight = uLightPositionRange[i].xyz - vWorldPosition;
        float d2 = dot(toLight, toLight);
        vec3 l = toLight * inversesqrt(max(d2, 1e-8));
        float falloff = clamp(1.0 - d2 * uLightPositionRange[i].w, 0.0, 1.0);
        falloff *= falloff;
        vec4 spot = uLightSpot[i];
        float cone = clamp(dot(-l, spot.xyz) * spot.w + uLightColor[i].w, 0.0, 1.0);
        cone = cone * cone * (3.0 - 2.0 * cone);
        float nl = max(dot(n, l), 0.0);
        vec3 radiance = uLightColor[i].rgb * (falloff * cone);
        light += radiance * nl;
        if (nl > 0.0) {
            specular += radiance *
                (pow(max(dot(n, normalize(l + view)), 0.0), shininess) * specularStrength);
        }
    }
#endif
    color = albedo.rgb * light + specular;
#endif
    color += uEmission;
    float fog = clamp((distanceToCamera - uFogRange.x) * uFogRange.y, 0.0, 1.0);
    color = mix(color, uFogColor, fog);
    fragColor = vec4(color, uSurface.w > 0.5 ? albedo.a : 1.0);
}
)";

// Reads the position alone, from location 0 as in the surface program, so a mesh laid out for that
// one can be drawn here with its other attributes ignored.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModelViewProjection;  // one product per caster, not per vertex
void main() {
    gl_Position = uModelViewProjection * vec4(aPosition, 1.0);
}
)";

// Depth is written by the rasteriser without any help from here, but OpenGL ES does not link a
// program that has no fragment shader. No texture is read, so the transparent parts of a caster's
// texture block the sun like the rest of it.
constexpr const char* kDepthFragment = R"(
void main() {
}
)";

// The sky's view ray per corner of the full-screen triangle: for a perspective (or
// orthographic) camera it changes linearly across the screen, so it is interpolated exactly
// and the pixels need no matrix of their own.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vec4 nearPoint = uInverseViewProjection * vec4(corner, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    vDirection = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// Halfway up (direction.y = 0.5) the height is 1 - 0.5^2.5 = 0.82, so most of the top colour is
// already there. Below the horizon the ground blend is complete at y = -0.25. The disc is full
// within about 1.3 degrees of the sun's direction and gone by 1.7. s32 and s256 only reach the
// powers they are named for after their last squaring; the exponents then add up as 256 + 32 + 8 +
// 4 = 300 and 8 + 4 = 12. The last smoothstep hides disc and glow below the horizon.
constexpr const char* kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform float uFogAmount;  // 1 with fog: the horizon melts into it
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
layout(location = 0) out vec4 fragColor;

void main() {
    vec3 direction = normalize(vDirection);
    float up = direction.y;
    // Warm only near the horizon: the top colour takes over within the lowest third.
    float below = 1.0 - clamp(up, 0.0, 1.0);
    float height = 1.0 - below * below * sqrt(below);  // 1 - below^2.5
    vec3 sky = mix(uSkyHorizon, uSkyTop, height);
    sky = mix(sky, mix(uSkyHorizon, uGround, 0.5), clamp(-up * 4.0, 0.0, 1.0));
    sky = mix(sky, uFogColor, uFogAmount * (1.0 - smoothstep(0.0, 0.12, up)));

    float toSun = dot(direction, uSunDirection);
    float disc = smoothstep(0.99955, 0.99975, toSun);
    // Powers 300 and 12 by squaring: a software rasteriser pays dearly for pow.
    float s = max(toSun, 0.0);
    float s4 = s * s;
    s4 *= s4;
    float s8 = s4 * s4;
    float s32 = s8 * s8;
    s32 *= s32;
    float s256 = s32 * s32;
    s256 *= s256;
    s256 *= s256;
    float glow = (s256 * s32 * s8 * s4) * 0.5 + (s8 * s4) * 0.18;
    sky += uSunColor * (disc * 1.5 + glow) * smoothstep(-0.02, 0.02, up);
    fragColor = vec4(sky, 1.0);
}
)";

// There is no model matrix: positions must arrive in world space, and they are passed on unchanged
// for the fog distance. Texture coordinates sit at location 1 and colours at 2, unlike in the
// surface program, so the two need different vertex layouts.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorldPosition = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The fog mode is a float, so it is compared at the halfway values 0.5 and 1.5. Additive quads
// fade through alpha, since mixing in the fog colour would add that colour's light to the picture
// once for every quad. The discard comes after the fog, so it also drops quads that mode 2 has
// faded out completely. With a start of 20 and a length of 80, a pixel 60 away gets (60 - 20) / 80
// = 0.5 fog.
constexpr const char* kQuadFragment = R"(
in vec3 vWorldPosition;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uMainTexture;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogMode;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 color = vColor * texture(uMainTexture, vUv);
    float fog = clamp((length(uCameraPosition - vWorldPosition) - uFogRange.x) * uFogRange.y,
                      0.0, 1.0);
    if (uFogMode > 1.5) {
        color.a *= 1.0 - fog;
    } else if (uFogMode > 0.5) {
        color.rgb = mix(color.rgb, uFogColor, fog);
    }
    if (color.a <= 0.002) discard;
    fragColor = color;
}
)";

// Alpha is set to 1, so whatever the scene's blending left in the source's alpha does not reach
// the target.
constexpr const char* kCopyFragment = R"(
in vec2 vNdc;
in vec2 vUv;
uniform sampler2D uSource;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uSource, vUv).rgb, 1.0);
}
)";

// Edge smoothing of the finished picture in the manner of FXAA's fast variant: where the four
// diagonal neighbours differ, the colour is averaged with two points a little way along the
// edge (across the luma gradient), further apart where the edge is nearly level with the pixel
// rows or columns, whose staircase steps are longest. Along a straight edge or a one-pixel line
// both points see the same colour, so those stay sharp. The two points are worked out from
// whole pixels instead of filtered reads: each lies between the centre, its neighbour along the
// edge's main axis and the diagonal neighbour on its side (already read), so the pass reads
// seven texels where filtered reads took thirteen. No branches: a software renderer runs every
// branch anyway, and this pass must stay cheap there.
constexpr const char* kSmoothFunction = R"(
const float kSpan = 6.0;  // pixels: the points lie within a sixth of it either side
const float kReduceShare = 1.0 / 8.0;
const float kReduceLeast = 1.0 / 128.0;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);

vec3 Smoothed(vec2 uv) {
    // Unfiltered reads of whole pixels, the cheapest there are.
    ivec2 size = textureSize(uSource, 0);
    ivec2 pixel = ivec2(uv * vec2(size));
    vec3 centre = texelFetch(uSource, pixel, 0).rgb;
    vec3 cnw = texelFetchOffset(uSource, pixel, 0, ivec2(-1, 1)).rgb;
    vec3 cne = texelFetchOffset(uSource, pixel, 0, ivec2(1, 1)).rgb;
    vec3 csw = texelFetchOffset(uSource, pixel, 0, ivec2(-1, -1)).rgb;
    vec3 cse = texelFetchOffset(uSource, pixel, 0, ivec2(1, -1)).rgb;
    float nw = dot(cnw, kLuma), ne = dot(cne, kLuma), sw = dot(csw, kLuma), se = dot(cse, kLuma);
    float m = dot(centre, kLuma);
    float lowest = min(m, min(min(nw, ne), min(sw, se)));
    float highest = max(m, max(max(nw, ne), max(sw, se)));

    // Along the edge: perpendicular to the luma gradient of the diagonal neighbours.
    vec2 direction = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.25 * kReduceShare, kReduceLeast);
    float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
    vec2 offset = clamp(direction * scale, -kSpan, kSpan) / 6.0;  // pixels, at most one

    // The point at +offset lies in the square of the centre, the neighbour along the main axis
    // and the diagonal one on its side; the point at -offset in the mirrored square.
    bool alongX = abs(offset.x) >= abs(offset.y);
    vec2 signs = vec2(offset.x < 0.0 ? -1.0 : 1.0, offset.y < 0.0 ? -1.0 : 1.0);
    ivec2 axis = alongX ? ivec2(int(signs.x), 0) : ivec2(0, int(signs.y));
    vec3 ahead = texelFetch(uSource, clamp(pixel + axis, ivec2(0), size - 1), 0).rgb;
    vec3 behind = texelFetch(uSource, clamp(pixel - axis, ivec2(0), size - 1), 0).rgb;
    vec3 diagonalAhead = signs.y > 0.0 ? (signs.x > 0.0 ? cne : cnw) : (signs.x > 0.0 ? cse : csw);
    vec3 diagonalBehind = signs.y > 0.0 ? (signs.x > 0.0 ? csw : cse) : (signs.x > 0.0 ? cnw : cne);
    float along = alongX ? abs(offset.x) : abs(offset.y);
    float across = alongX ? abs(offset.y) : abs(offset.x);
    // Bilinear weights, the one neighbour not read standing in for by the centre.
    vec3 pointAhead = mix(mix(centre, ahead, along), mix(centre, diagonalAhead, along), across);
    vec3 pointBehind = mix(mix(centre, behind, along), mix(centre, diagonalBehind, along), across);
    vec3 smoothed = 0.5 * (pointAhead + pointBehind);
    // Flat surroundings keep their own colour exactly.
    return (highest - lowest) < max(0.0312, highest * 0.125) ? centre : smoothed;
}
)";

// Works only after kScreenInputs and kSmoothFunction, which declare everything it uses. As an
// example of Smoothed, take white above and black below: direction is (-2, 0), reduce is 0.5 / 8 =
// 0.0625, and the scaled -32 is clamped to -6, an offset of one pixel to the left. The result
// averages the left and right neighbours in the same row, so a level edge stays as it was. With a
// highest luma of 0.8, differences under 0.1 leave the centre untouched.
constexpr const char* kSmoothFragment = R"(
void main() {
    fragColor = vec4(Smoothed(vUv), 1.0);
}
)";

// Nine taps of a Gaussian in five bilinear reads. With BRIGHT it reads the scene itself and
// keeps only what glows (a soft knee over the threshold), so the bright pass and the first blur
// are one pass.
constexpr const char* kBlurFragment = R"(
in vec2 vNdc;
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // one texel along the blur's direction
layout(location = 0) out vec4 fragColor;
#ifdef BRIGHT
uniform float uThreshold;
vec3 Read(vec2 uv) {
    vec3 color = texture(uSource, uv).rgb;
    float brightness = max(color.r, max(color.g, color.b));
    // Just over the threshold glows a little, not all at once.
    float share = clamp((brightness - uThreshold) / max(1.0 - uThreshold, 0.05), 0.0, 1.0);
    return color * share;
}
#else
vec3 Read(vec2 uv) {
    return texture(uSource, uv).rgb;
}
#endif
void main() {
    vec3 sum = Read(vUv) * 0.2270270;
    sum += Read(vUv + uStep * 1.3846154) * 0.3162162;
    sum += Read(vUv - uStep * 1.3846154) * 0.3162162;
    sum += Read(vUv + uStep * 3.2307692) * 0.0702703;
    sum += Read(vUv - uStep * 3.2307692) * 0.0702703;
    fragColor = vec4(sum, 1.0);
}
)";

// What the screen passes over the scene colour have in common; the smoothing function follows.
constexpr const char* kScreenInputs = R"(
in vec2 vNdc;
in vec2 vUv;
uniform sampler2D uSource;
layout(location = 0) out vec4 fragColor;
)";

// The order matters: bloom is added first so that it is graded with the scene, and the vignette
// comes last so that contrast does not alter its darkening. Saturation 1, contrast 1, vignette 0
// and bloom 0 leave the colour as read, apart from the clamp. Contrast turns around mid-grey: at
// 1.2, a value of 0.7 becomes 0.2 * 1.2 + 0.5 = 0.74. The factor 0.7071068 makes the edge distance
// 1 in the corners, where vNdc is (±1, ±1); within 0.4 nothing is darkened.
constexpr const char* kGradeFragment = R"(
uniform sampler2D uBloom;
uniform float uBloomStrength;
uniform float uVignette;
uniform float uSaturation;
uniform float uContrast;
void main() {
#ifdef SMOOTH_EDGES
    vec3 color = Smoothed(vUv);
#else
    vec3 color = texture(uSource, vUv).rgb;
#endif
    if (uBloomStrength > 0.0) color += texture(uBloom, vUv).rgb * uBloomStrength;
    float luma = dot(color, vec3(0.299, 0.587, 0.114));
    color = mix(vec3(luma), color, uSaturation);
    color = (color - 0.5) * uContrast + 0.5;
    float edge = length(vNdc) * 0.7071068;
    color *= 1.0 - uVignette * smoothstep(0.4, 1.0, edge);
    fragColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
)";

// Returns null on failure, with the name put before the message so that a log line tells which
// program it was. The structs' methods must call it as engine::Build, because inside them a plain
// Build finds the member function first.
std::unique_ptr<ShaderProgram> Build(GlApi api, const char* what, std::string_view vertex,
                                     std::string_view fragment, std::string& error) {
    auto program = ShaderProgram::Build(api, vertex, fragment, error);
    if (!program) error = std::string(what) + " " + error;
    return program;
}

// A sampler's unit is stored in the program itself, so setting it once after linking lasts for the
// program's lifetime. glUniform1i acts on the current program, hence the Use before it. Afterwards
// no program is current, whichever one was before the call.
void SetSampler(const ShaderProgram& program, const char* name, int unit) {
    program.Use();
    glUniform1i(program.UniformLocation(name), unit);
    glUseProgram(0);
}

}  // namespace

// Packs a draw's needs into an index. Lit with shadows, two lights and a texture gives 1 | (2 <<
// 3) | 4 = 21.
int SurfaceShader::VariantFor(bool unlit, bool shadows, int lights, bool textured) {
    const int texture = textured ? kTextured : 0;
    // Shadows and lights are dropped here, whatever was passed, because Exists accepts kUnlit only
    // alone or with kTextured. The possible results are therefore 2 and 6.
    if (unlit) return kUnlit | texture;
    // The clamp keeps the index within the array: seven lights count as four, and the largest
    // result is 1 | 32 | 4 = 37, below kVariants = 40. A negative count becomes 0.
    return (shadows ? kSunShadow : 0) | (std::clamp(lights, 0, kMaxObjectLights) << kLightShift) |
           texture;
}

// Expects a variant that Exists accepts. On failure the program is null, error holds the reason
// and the locations are not touched.
bool SurfaceShader::Build(GlApi api, int variant, bool oneShadowTap, std::string& error) {
    std::string defines;
    if (variant & kUnlit) defines += "#define UNLIT 1\n";
    if (variant & kSunShadow) defines += "#define SUN_SHADOW 1\n";
    if (oneShadowTap) defines += "#define ONE_SHADOW_TAP 1\n";
    // Defined even when it is 0, because GLSL, unlike C, treats an unknown name in an #if as an
    // error. The other switches are tested with #ifdef, so they can simply be absent.
    defines += "#define POINT_LIGHTS " + std::to_string(LightsOf(variant)) + "\n";
    // The light arrays are declared at full length in every lit variant that has lights; only the
    // loop's length differs between them.
    defines += "#define MAX_OBJECT_LIGHTS " + std::to_string(kMaxObjectLights) + "\n";
    if (variant & kTextured) defines += "#define TEXTURED 1\n";

    const std::string name = "surface variant " + std::to_string(variant);
    // Both stages get the same defines. If only one had SUN_SHADOW or TEXTURED, the fragment stage
    // could read an input that the vertex stage does not write, and linking would fail.
    program = engine::Build(api, name.c_str(), defines + kSurfaceVertex, defines + kSurfaceFragment,
                            error);
    if (!program) return false;
    const ShaderProgram& p = *program;
    // Uniforms that this variant leaves out have no location. GL reports -1 for those and ignores
    // writes to -1, so one piece of drawing code can set the values for lit and unlit variants
    // alike.
    viewProjection = p.UniformLocation("uViewProjection");
    shadowMatrix = p.UniformLocation("uShadowMatrix");
    shadowParams = p.UniformLocation("uShadowParams");
    cameraPosition = p.UniformLocation("uCameraPosition");
    sunDirection = p.UniformLocation("uSunDirection");
    sunColor = p.UniformLocation("uSunColor");
    skyAmbient = p.UniformLocation("uSkyAmbient");
    groundAmbient = p.UniformLocation("uGroundAmbient");
    fogColor = p.UniformLocation("uFogColor");
    fogRange = p.UniformLocation("uFogRange");
    lightPositionRange = p.UniformLocation("uLightPositionRange");
    lightColor = p.UniformLocation("uLightColor");
    lightSpot = p.UniformLocation("uLightSpot");
    model = p.UniformLocation("uModel");
    normalMatrix = p.UniformLocation("uNormalMatrix");
    color = p.UniformLocation("uColor");
    emission = p.UniformLocation("uEmission");
    surface = p.UniformLocation("uSurface");
    uvTransform = p.UniformLocation("uUvTransform");
    if (variant & kTextured) SetSampler(p, "uMainTexture", 0);
    // The shadow map needs a unit of its own: samplers start at unit 0, and GL refuses to draw
    // when a sampler2D and a sampler2DShadow in one program point to the same unit.
    if (variant & kSunShadow) SetSampler(p, "uShadowMap", 1);
    return true;
}

// Must run before Ensure, which builds later variants with the two settings kept here. Variant 0
// has no shadows, lights or texture, so mistakes in code behind those defines show only when
// Ensure first asks for such a variant. A failure here is handed to the caller and not entered in
// failed_.
bool SurfaceShaders::Build(GlApi api, bool oneShadowTap, std::string& error) {
    api_ = api;
    oneShadowTap_ = oneShadowTap;
    return variants[0].Build(api, 0, oneShadowTap, error);
}

// Call this before indexing a variant for drawing, since operator[] checks neither the range nor
// whether the program was built. False means that the draw has to be skipped.
bool SurfaceShaders::Ensure(int variant) {
    // Comes first because the number is used as an array index below; it also turns away unlit
    // variants combined with shadows or lights, without logging.
    if (!SurfaceShader::Exists(variant)) return false;
    const auto v = static_cast<size_t>(variant);
    if (variants[v].program) return true;
    // Without this, a variant that does not build would be compiled and logged again each time a
    // draw asked for it.
    if (failed_[v]) return false;
    std::string error;
    // Building a variant with a texture or shadows ends with no program current, through
    // SetSampler, so bind the program for drawing after this call.
    if (variants[v].Build(api_, variant, oneShadowTap_, error)) return true;
    failed_[v] = true;
    Log::Error("render: " + error + "; its surfaces are left out");
    return false;
}

// The single matrix has to be set again for each caster, as it already contains the caster's model
// matrix.
bool DepthShader::Build(GlApi api, std::string& error) {
    program = engine::Build(api, "shadow depth", kDepthVertex, kDepthFragment, error);
    if (!program) return false;
    modelViewProjection = program->UniformLocation("uModelViewProjection");
    return true;
}

// The vertex shader takes no attributes: vertex numbers 0, 1 and 2 give the corners (-1, -1), (3,
// -1) and (-1, 3), a triangle that covers the whole screen. Its depth is exactly 1, the far plane,
// so over a depth buffer cleared to 1 the depth test has to accept equal values for the sky to
// appear.
bool SkyShader::Build(GlApi api, std::string& error) {
    program = engine::Build(api, "sky dome", kSkyVertex, kSkyFragment, error);
    if (!program) return false;
    const ShaderProgram& p = *program;
    inverseViewProjection = p.UniformLocation("uInverseViewProjection");
    skyTop = p.UniformLocation("uSkyTop");
    skyHorizon = p.UniformLocation("uSkyHorizon");
    ground = p.UniformLocation("uGround");
    fogColor = p.UniformLocation("uFogColor");
    fogAmount = p.UniformLocation("uFogAmount");
    sunDirection = p.UniformLocation("uSunDirection");
    sunColor = p.UniformLocation("uSunColor");
    return true;
}

// There is one program for all three fog modes, so fogMode has to be set to match the blending
// before the quads are drawn.
bool QuadShader::Build(GlApi api, std::string& error) {
    program = engine::Build(api, "world quad", kQuadVertex, kQuadFragment, error);
    if (!program) return false;
    const ShaderProgram& p = *program;
    viewProjection = p.UniformLocation("uViewProjection");
    cameraPosition = p.UniformLocation("uCameraPosition");
    fogColor = p.UniformLocation("uFogColor");
    fogRange = p.UniformLocation("uFogRange");
    fogMode = p.UniformLocation("uFogMode");
    SetSampler(p, "uMainTexture", 0);
    return true;
}

bool GradeShader::Build(GlApi api, bool smoothEdges, std::string& error) {
    // The parts depend on this order: the define has to stand before the #ifdef in the grading
    // source, and Smoothed reads uSource, which kScreenInputs declares. The plain variant carries
    // the function too but does not call it.
    const std::string source = std::string(smoothEdges ? "#define SMOOTH_EDGES 1\n" : "") +
                               kScreenInputs + kSmoothFunction + kGradeFragment;
    program = engine::Build(api, smoothEdges ? "grading with edge smoothing" : "grading",
                            kFullScreenVertex, source, error);
    if (!program) return false;
    const ShaderProgram& p = *program;
    bloomStrength = p.UniformLocation("uBloomStrength");
    vignette = p.UniformLocation("uVignette");
    saturation = p.UniformLocation("uSaturation");
    contrast = p.UniformLocation("uContrast");
    SetSampler(p, "uSource", 0);
    // Unit 2 leaves the shadow map on unit 1 alone. At a bloom strength of 0 the shader skips this
    // read.
    SetSampler(p, "uBloom", 2);
    return true;
}

// Stops at the first program that fails and leaves the earlier ones built, with the step and
// threshold locations still -1. Use the struct only after it has returned true.
bool ScreenShaders::Build(GlApi api, std::string& error) {
    copy = engine::Build(api, "copy", kFullScreenVertex, kCopyFragment, error);
    if (!copy) return false;
    smooth = engine::Build(api, "edge smoothing", kFullScreenVertex,
                           std::string(kScreenInputs) + kSmoothFunction + kSmoothFragment, error);
    if (!smooth) return false;
    // The define selects the Read that weighs by brightness: at a threshold of 0.8, a brightest
    // channel of 0.9 keeps (0.9 - 0.8) / 0.2 = half of its colour. The floor of 0.05 avoids a
    // division by zero at a threshold of 1.
    bright = engine::Build(api, "bloom bright pass", kFullScreenVertex,
                           std::string("#define BRIGHT 1\n") + kBlurFragment, error);
    if (!bright) return false;
    // The five weights add up to 1, so blurring does not change the overall brightness. The
    // offsets 1.38 and 3.23 fall between texels so that one read blends two of them, which needs
    // linear filtering on the source.
    blur = engine::Build(api, "bloom blur", kFullScreenVertex, kBlurFragment, error);
    if (!blur) return false;
    if (!grade.Build(api, false, error) || !smoothGrade.Build(api, true, error)) return false;
    // The bright pass and the blur are separate programs with separate uniform values, so each
    // needs its own step set, along its own direction.
    brightThreshold = bright->UniformLocation("uThreshold");
    brightStep = bright->UniformLocation("uStep");
    blurStep = blur->UniformLocation("uStep");
    // Plain pointers, because an initialiser list copies its elements and a unique_ptr cannot be
    // copied. The two grading programs have already set their samplers in their own Build.
    for (const auto* program : {copy.get(), smooth.get(), bright.get(), blur.get()}) {
        SetSampler(*program, "uSource", 0);
    }
    return true;
}

}  // namespace engine
