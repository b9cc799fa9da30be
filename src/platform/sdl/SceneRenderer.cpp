// The frame: gathering the drawables, the camera passes, the canvases.
#include "platform/sdl/SceneRenderer.h"

#include "engine/fx/ParticleEmitter.h"
#include "engine/fx/TextMesh.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiEventSystem.h"
#include "platform/sdl/BlobShadowPass.h"
#include "platform/sdl/MeshPass.h"
#include "platform/sdl/ParticlePass.h"
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/TextMeshPass.h"
#include "platform/sdl/UiPass.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace mp {

// Turns a world into a picture in a render target. Init has to succeed first, since it builds the
// passes that drawing walks. Render then collects the live components into m_scene, lets the
// passes prepare from it, clears the target and draws camera by camera, with one CameraView
// carrying the matrices, frustum and viewport to the passes. The passes share m_context, and the
// draw calls of a frame are counted in m_stats. m_sorted is scratch space, refilled for each
// camera.
SceneRenderer::SceneRenderer() = default;
// Defined here because the unique_ptr members need the complete pass types to delete them, and the
// header only forward-declares those.
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string& error, const SystemFaces* faces) {
    if (!m_context.Init(error, faces)) return false;
    m_meshPass = std::make_unique<MeshPass>(m_context);
    // The blob pass holds on to the mesh pass it is given, so the mesh pass has to be built first.
    m_blobPass = std::make_unique<BlobShadowPass>(m_context, *m_meshPass);
    m_uiPass = std::make_unique<UiPass>(m_context);
    // This replaces the whole list, so AddPass has its effect on drawing only after this line. The
    // UI pass stays out of the list because canvases are drawn by direct calls, after the blended
    // items or as overlays.
    m_passes = {m_meshPass.get(), m_blobPass.get()};
    AddPass(std::make_unique<ParticlePass>(m_context));
    AddPass(std::make_unique<TextMeshPass>(m_context));
    // Front faces wind clockwise on the screen: the world is left-handed, GL's window space is not.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    return true;
}

void SceneRenderer::AddPass(std::unique_ptr<ScenePass> pass) {
    // The raw pointer is taken before the move below empties `pass`. m_owned keeps the object
    // alive while m_passes gives its place in the drawing order.
    m_passes.push_back(pass.get());
    m_owned.push_back(std::move(pass));
}

// Takes a snapshot of the camera for one frame. The view keeps a pointer to the camera, so it must
// not outlive it, and the viewport can come out empty, which the caller has to check.
CameraView SceneRenderer::MakeView(const Camera& camera, int screenWidth, int screenHeight) {
    CameraView v;
    v.camera = &camera;
    v.view = camera.ViewMatrix();
    v.projection = camera.ProjectionMatrix();
    // Points are column vectors, so the view matrix on the right is applied first.
    v.viewProjection = v.projection * v.view;
    const Transform& t = camera.GetTransform();
    v.position = t.Position();
    v.rotation = t.Rotation();
    v.forward = t.Forward();
    v.frustum = Frustum::FromMatrix(v.viewProjection);
    v.cullingMask = camera.cullingMask;
    const Vec4 r = camera.PixelRect();
    // Whole pixels, clamped to the screen.
    const int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, screenWidth);
    const int y0 = std::clamp(static_cast<int>(std::lround(r.y)), 0, screenHeight);
    // The far edges are rounded, not the size, so neighbouring cameras meet without a gap or
    // overlap. On a screen 801 wide split at 400.5, the left one covers 0 to 401 and the right one
    // 401 to 801.
    const int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.z)), 0, screenWidth);
    const int y1 = std::clamp(static_cast<int>(std::lround(r.y + r.w)), 0, screenHeight);
    v.viewport[0] = x0, v.viewport[1] = y0, v.viewport[2] = x1 - x0, v.viewport[3] = y1 - y0;
    return v;
}

// Rebuilds the lists from nothing each frame, walking depth first with a parent before its
// children. The pointers are borrowed from the scene, so they hold only while its components live.
void SceneRenderer::Gather(World& world) {
    m_scene.world = &world;
    ++m_scene.frame;
    m_scene.renderers.clear();
    m_scene.emitters.clear();
    m_scene.textMeshes.clear();
    // Types are compared by the address of their descriptor, so only these exact types match; that
    // match is also what makes the static_casts below valid.
    const ComponentType* meshType = &TypeOf<MeshRenderer>();
    const ComponentType* skinnedType = &TypeOf<SkinnedMeshRenderer>();
    const ComponentType* emitterType = &TypeOf<ParticleEmitter>();
    const ComponentType* textType = &TypeOf<TextMesh>();
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    auto visit = [&](auto& self, SceneObject& o) -> void {
        // Returning here skips the children as well: a destroyed or inactive object hides its
        // whole subtree.
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
        for (const auto& c : o.Components()) {
            if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
            const ComponentType* type = &c->Type();
            if (type == meshType || type == skinnedType) m_scene.renderers.push_back(static_cast<Renderer*>(c.get()));
            else if (type == emitterType) m_scene.emitters.push_back(static_cast<ParticleEmitter*>(c.get()));
            else if (type == textType) m_scene.textMeshes.push_back(static_cast<TextMesh*>(c.get()));
        }
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : world.Roots()) visit(visit, *root);
}

void SceneRenderer::Render(World& world, RenderTarget& target) {
    m_stats = {};
    m_context.fonts.TrimIfFull();
    Gather(world);
    // Runs once per frame for all cameras, before the target is bound, so a pass that binds a
    // framebuffer of its own here does not redirect the drawing below.
    for (ScenePass* pass : m_passes) pass->Prepare(m_scene);

    target.Bind();
    const int width = target.Width(), height = target.Height();
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box and the write masks, so state left by earlier drawing would
    // leave parts of the target uncleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // Black is what remains wherever no camera's viewport reaches.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    std::vector<Canvas*> canvases;
    // Without a UI system or a camera list the vectors stay empty and that part of the frame is
    // simply not drawn.
    if (const UiEventSystem* ui = world.FindSystem<UiEventSystem>()) canvases = ui->SortedCanvases();
    std::vector<Camera*> cameras;
    if (const CameraList* list = world.FindSystem<CameraList>()) cameras = list->Sorted();
    for (Camera* camera : cameras) {
        CameraView view = MakeView(*camera, width, height);
        // At the end of the fog the mesh shader has blended a surface wholly into the fog colour,
        // so that distance serves as the culling limit. Other clear modes keep the default of
        // CameraView.
        if (camera->clearFlags == CameraClearFlags::Skybox) view.cullDistance = m_context.environment.fogEnd;
        // A camera wholly off the screen clamps to an empty rectangle; it is neither drawn nor
        // counted in the stats.
        if (view.viewport[2] <= 0 || view.viewport[3] <= 0) continue;
        DrawCamera(*camera, view, canvases);
    }

    // Overlays: over everything, in pixels of the whole screen.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    const CameraView overlay = UiPass::OverlayView(width, height);
    for (Canvas* canvas : canvases)
        if (!canvas->EventCamera()) m_uiPass->Draw(*canvas, overlay, m_stats);
    m_context.SetBlend(Blend::Off);
    glBindVertexArray(0);
}

void SceneRenderer::DrawSky(const CameraView& view) {
    // Drawn after the opaque scene and depth-tested at the far plane: only pixels nothing covers get sky.
    RenderContext& c = m_context;
    c.sky.Use();
    c.sky.Set("uInverseViewProjection", glm::inverse(view.viewProjection));
    c.sky.Set("uSkyTop", c.environment.skyTop);
    c.sky.Set("uSkyHorizon", c.environment.skyHorizon);
    c.sky.Set("uSkyBelow", c.environment.skyBelow);
    c.SetBlend(Blend::Off);
    c.SetDepth(true, false);
    // The sky triangle runs counter-clockwise on the screen, while front faces are clockwise here,
    // so culling would remove it.
    c.SetCull(false);
    // The vertex shader works from gl_VertexID alone, but a core profile still wants a vertex
    // array bound for a draw.
    glBindVertexArray(c.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_stats.drawCalls;
}

void SceneRenderer::WarmUp(bool texturedMeshes) {
    RenderTarget scratch;
    scratch.Resize(8, 8);
    scratch.Bind();
    glViewport(0, 0, 8, 8);
    glScissor(0, 0, 8, 8);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    CameraView view;
    // The eye looks down at the origin from about 4.2 units away, so the test quad below, two
    // units wide at height 0, lies inside the view.
    view.position = {0, 3, -3};
    view.forward = glm::normalize(-view.position);
    view.view = glm::lookAtLH(view.position, Vec3(0), axis::Up);
    view.projection = glm::perspectiveLH_NO(60 * kDegToRad, 1.0f, 0.3f, 100.0f);
    view.viewProjection = view.projection * view.view;
    view.rotation = glm::quatLookAtLH(view.forward, axis::Up);
    view.frustum = Frustum::FromMatrix(view.viewProjection);
    view.viewport[2] = view.viewport[3] = 8;
    RenderStats stats;
    // Set only for the length of this call; it is cleared again below so that real frames draw
    // normally.
    m_meshPass->warmUpTextured = texturedMeshes;
    if (texturedMeshes) m_meshPass->WarmUp(view, stats);
    else {
        for (ScenePass* pass : m_passes) pass->WarmUp(view, stats);
        DrawSky(view);
        // Quads with each kind of texture (a mipmapped picture, the plain white, glyph coverage), in the
        // scene and over it.
        QuadBatch batch;
        const std::array<Vec3, 4> corners{Vec3(-1, 0, -1), Vec3(-1, 0, 1), Vec3(1, 0, 1), Vec3(1, 0, -1)};
        const std::array<Vec2, 4> uv{Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)};
        const unsigned glyphs = m_context.fonts.GetGlyph(true, 24, 0, U'0').texture;
        for (bool depthTest : {true, false})
            for (unsigned texture : {m_context.textures.SoftDisc().id, m_context.textures.White().id, glyphs}) {
                // Texture name 0 means there is no texture to draw with, for instance when no
                // glyph was made.
                if (!texture) continue;
                batch.Add(texture, corners, uv, Color::White());
                m_context.DrawQuads(batch, view, depthTest, stats);
            }
    }
    m_meshPass->warmUpTextured = false;
    glDisable(GL_SCISSOR_TEST);
    scratch.BlitToWindow(8, 8);
    // DrawSky counts into m_stats and not into the local stats, so the warm-up's draw call is
    // wiped here.
    m_stats = {};
    // Waits until GL has carried out everything, so deferred work is paid for here and not in the
    // first frame.
    glFinish();
}

void SceneRenderer::DrawCamera(const Camera& camera, const CameraView& view, const std::vector<Canvas*>& canvases) {
    ++m_stats.cameras;
    RenderContext& c = m_context;
    glViewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    glScissor(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    // The viewport does not limit glClear, but the scissor does. Without it, one camera of a split
    // screen would clear the other's half.
    glEnable(GL_SCISSOR_TEST);
    // A pass may have left writes masked off, and then the clears below would do nothing.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        // The sky is drawn after the opaque scene, only where nothing covers it.
        case CameraClearFlags::Skybox: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::SolidColor: {
            const Color bg = camera.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Keeps the colours of earlier cameras but forgets their depth, so this camera draws over
        // them. With Nothing the old depth stays too, and can still hide what is drawn here.
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }

    for (ScenePass* pass : m_passes) pass->DrawOpaque(view, m_stats);
    if (camera.clearFlags == CameraClearFlags::Skybox) DrawSky(view);

    m_sorted.clear();
    for (ScenePass* pass : m_passes) pass->CollectBlended(view, m_sorted);
    // Farthest first; equal depths keep the order they were collected in.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const SortedItem& a, const SortedItem& b) { return a.depth > b.depth; });
    // Neighbouring items can belong to different passes, so DrawBlended cannot count on the GL
    // state of the item before it.
    for (const SortedItem& item : m_sorted) item.pass->DrawBlended(view, item, m_stats);

    for (Canvas* canvas : canvases)
        if (canvas->EventCamera() == &camera) m_uiPass->Draw(*canvas, view, m_stats);
    c.SetDepth(true, true);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace mp
