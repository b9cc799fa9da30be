// GLSL sources, kept to what both GLSL 3.30 and GLSL ES 3.00 accept.
#include "platform/sdl/Shaders.h"

namespace mp::shaders {

// Light is worked out per vertex: exact on the flat faces of low-poly meshes and much cheaper to fill;
// fog per pixel, since big faces span much of its range.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;  // offset xy, scale zw
uniform int uLit;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec3 vLight;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
#ifdef WORLD_SPACE
    // Static batches are merged in world space already.
    vec4 world = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
#else
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Inverse transpose of rotation times scale: the columns divided by their squared lengths.
    vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz), dot(model[2].xyz, model[2].xyz));
    vec3 normal = mat3(model) * (aNormal / max(s2, vec3(1e-12)));
#endif
    vLight = vec3(1.0);
    if (uLit != 0) {
        vec3 n = normalize(normal);
        float sun = max(dot(n, uSunDirection), 0.0);
        vLight = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uSunColor * sun;
    }
    vColor = aColor;
    vUv = aUv * uUvTransform.zw + uUvTransform.xy;
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// Colours stay premultiplied throughout: the texture already is, the tint is multiplied by its own
// alpha, and the fog colour by the final alpha, so a transparent pixel takes on no more fog than
// it covers. Squaring keeps near fog thin: with fog from 10 to 50, a point 30 away gives 0.5, and
// so a quarter fog. The 1e-3 avoids dividing by zero when start and end are equal.
const char* const kMeshFragment = R"(
in vec3 vLight;
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
uniform vec4 uColor;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, end
layout(location = 0) out vec4 fragColor;
void main() {
    // Most materials have no texture: their program has no fetch at all (a branch on a uniform still
    // samples on software GL).
#ifdef TEXTURED
    vec4 tex = texture(uTexture, vUv);  // premultiplied
#else
    vec4 tex = vec4(1.0);
#endif
    vec4 tint = vColor * uColor;
    float alpha = tex.a * tint.a;
    vec3 rgb = tex.rgb * tint.rgb * tint.a * vLight;
    float fog = clamp((distance(vWorld, uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    rgb = mix(rgb, uFogColor * alpha, fog * fog);
    fragColor = vec4(rgb, alpha);
}
)";

// Builds one triangle, (-1,-1), (3,-1), (-1,3), that covers the whole screen without a vertex
// buffer. With z equal to w its depth is the far plane, so the depth test has to let equal values
// pass over a cleared buffer.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Takes the pixel back to world space on the near and far planes; the difference is the direction
// of sight. Its height picks the colour: 0 is the horizon, 1 the top. Looking down at -0.25 gives
// pow(0.25, 0.5) = 0.5, halfway to the colour below.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBelow;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 nearPoint = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 direction = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    float up = direction.y;
    vec3 rgb = up >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(up, 0.7)) : mix(uSkyHorizon, uSkyBelow, pow(-up, 0.5));
    fragColor = vec4(rgb, 1.0);
}
)";

// Fog weakens the shadow here and does not tint it: at half the fog range the strength is
// multiplied by 0.75, and at the end it is 0, so no dark disc shows on fully fogged ground.
const char* const kBlobVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aDisc;  // position in the disc (-1..1), strength
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec2 uFog;
out vec3 vDisc;
void main() {
    float fog = clamp((distance(aPosition, uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    vDisc = vec3(aDisc.xy, aDisc.z * (1.0 - fog * fog));
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Full strength out to radius 0.45, half at 0.725, nothing from 1 on, so the corners of a square
// around the disc stay clear.
const char* const kBlobFragment = R"(
in vec3 vDisc;
layout(location = 0) out vec4 fragColor;
void main() {
    float r = length(vDisc.xy);
    float a = vDisc.z * (1.0 - smoothstep(0.45, 1.0, r));
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Reads nothing from the vertex stage, so it can be paired with vertex shaders that have different
// outputs.
const char* const kShadeFragment = R"(
uniform vec3 uShadowColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(uShadowColor, 1.0);
}
)";

// There is no model matrix: corners arrive already placed, so quads from different objects can
// share one draw.
const char* const kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;  // premultiplied
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// With a premultiplied texture the plain product is premultiplied too: a half-covered white texel
// (0.5, 0.5, 0.5, 0.5) times opaque red gives (0.5, 0, 0, 0.5).
const char* const kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

} // namespace mp::shaders
