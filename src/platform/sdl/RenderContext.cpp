// Program set-up, shared GL state helpers and material binding.
#include "platform/sdl/RenderContext.h"

#include "engine/render/Material.h"
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/Shaders.h"

#include <epoxy/gl.h>

namespace mp {

// Builds the shader programs the passes share and switches GL state between draws. Init comes
// first, with a GL context current, and the same context is needed here to delete the vertex
// array. SetMeshCamera stores the camera and light values in the mesh programs, where they stay
// while UseMaterial switches from one material to another. The state helpers set GL's global state
// and do not restore what was there before.
RenderContext::~RenderContext() {
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
}

// Stops at the first program or font failure, before the vertex array and sampler set-up, so after
// false the context is only partly built.
bool RenderContext::Init(std::string& error, const SystemFaces* faces) {
    if (!mesh.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment, error)) return false;
    if (!meshTextured.Build("textured mesh", shaders::kMeshVertex, shaders::kMeshFragment, error, "#define TEXTURED\n")) return false;
    if (!worldMesh.Build("world mesh", shaders::kMeshVertex, shaders::kMeshFragment, error, "#define WORLD_SPACE\n")) return false;
    if (!worldMeshTextured.Build("textured world mesh", shaders::kMeshVertex, shaders::kMeshFragment, error,
                                 "#define WORLD_SPACE\n#define TEXTURED\n"))
        return false;
    if (!sky.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment, error)) return false;
    if (!blob.Build("blob", shaders::kBlobVertex, shaders::kBlobFragment, error)) return false;
    // The blobs' quads again, in one plain colour.
    if (!shade.Build("shade", shaders::kBlobVertex, shaders::kShadeFragment, error)) return false;
    if (!quad.Build("quad", shaders::kQuadVertex, shaders::kQuadFragment, error)) return false;
    if (!fonts.Open(error, faces)) return false;
    glGenVertexArrays(1, &emptyVao);
    // Sampler uniforms belong to a program and keep their value, so this is done once. Unit 0 is
    // where UseMaterial and QuadBatch::Draw bind their textures.
    for (GlProgram* textured : {&meshTextured, &worldMeshTextured}) {
        textured->Use();
        textured->Set("uTexture", 0);
    }
    quad.Use();
    quad.Set("uTexture", 0);
    return true;
}

void RenderContext::SetBlend(Blend blend) {
    if (blend == Blend::Off) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Expects colour already multiplied by alpha: a source of 0.25 at alpha 0.5 over 0.8 gives
    // 0.25 + 0.8 * 0.5 = 0.65.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void RenderContext::SetDepth(bool test, bool write) {
    if (test) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The mask also holds back glClear on the depth buffer, so writing must be on again before
    // depth is cleared.
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void RenderContext::SetCull(bool cull) {
    if (cull) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
}

GlProgram& RenderContext::MeshProgram(bool worldSpace, bool textured) {
    if (worldSpace) return textured ? worldMeshTextured : worldMesh;
    return textured ? meshTextured : mesh;
}

void RenderContext::SetMeshCamera(bool worldSpace, const CameraView& view) {
    const Environment& e = environment;
    // Both variants get the same values, since UseMaterial may pick either one for each material.
    // The untextured one comes last so that it is the one left in use.
    for (bool textured : {true, false}) {
        GlProgram& p = MeshProgram(worldSpace, textured);
        p.Use();
        p.Set("uViewProjection", view.viewProjection);
        // Normalised here, so the environment's direction may have any length except zero.
        p.Set("uSunDirection", glm::normalize(e.sunDirection));
        p.Set("uSunColor", e.sunColor);
        p.Set("uAmbientSky", e.ambientSky);
        p.Set("uAmbientGround", e.ambientGround);
        p.Set("uCameraPosition", view.position);
        p.Set("uFogColor", e.skyHorizon);
        p.Set("uFog", Vec2(e.fogStart, e.fogEnd));
    }
}

void RenderContext::DrawQuads(QuadBatch& batch, const CameraView& view, bool depthTest, RenderStats& stats) {
    if (batch.Empty()) return;
    quad.Use();
    quad.Set("uViewProjection", view.viewProjection);
    SetBlend(Blend::Premultiplied);
    // Depth writes stay off so that a see-through quad does not hide what is drawn behind it
    // later.
    SetDepth(depthTest, false);
    SetCull(false);
    batch.Draw(stats);
}

unsigned RenderContext::MainTexture(const Material& material) {
    const TextureSlot& main = material.Main();
    return main.texture ? textures.Get(*main.texture).id : textures.White().id;
}

void RenderContext::UseMaterial(bool worldSpace, const Material& material, bool textured) {
    const TextureSlot& main = material.Main();
    // A material's own texture wins over a false argument. With true and no texture, the textured
    // program runs with the white texture.
    textured = textured || main.texture;
    GlProgram& mesh = MeshProgram(worldSpace, textured);
    mesh.Use();
    const bool lit = material.shader == ShaderKind::Lit || material.shader == ShaderKind::Transparent;
    mesh.Set("uColor", Vec4(material.color.r, material.color.g, material.color.b, material.color.a));
    mesh.Set("uLit", lit ? 1 : 0);
    // Offset goes in x and y, scale in z and w.
    mesh.Set("uUvTransform", Vec4(main.offset, main.scale));
    if (textured) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, MainTexture(material));
    }
    // Lit and unlit surfaces write depth and hide what lies behind them. The blended kinds test
    // against that depth without writing their own, and sprites also show their back faces. Each
    // case sets all three states, so nothing carries over from the previous material.
    switch (material.shader) {
        case ShaderKind::Lit:
        case ShaderKind::Unlit:
            SetBlend(Blend::Off);
            SetDepth(true, true);
            SetCull(true);
            break;
        case ShaderKind::Transparent:
            SetBlend(Blend::Premultiplied);
            SetDepth(true, false);
            SetCull(true);
            break;
        case ShaderKind::Sprite:
            SetBlend(Blend::Premultiplied);
            SetDepth(true, false);
            SetCull(false);
            break;
    }
}

} // namespace mp
