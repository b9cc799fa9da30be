// Remains of smashed obstacles, floating food numbers, the board's bump and the bite of a pickup.
#include "character/RunFeedback.h"

#include "engine/core/Random.h"
#include "engine/fx/Debris.h"
#include "engine/fx/FloatingText.h"
#include "engine/fx/TextMesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace mp;

namespace feedback {

namespace {

// A seed from a place, so a smash looks the same every run and takes nothing from the world's draws.
uint32_t SeedAt(const Vec3& p) {
    uint32_t h = 2166136261u;
    for (float f : {p.x, p.y, p.z}) {
        // Rounding to hundredths gives 1.234 and 1.2341 the same 123, so tiny differences in
        // position do not change the seed. Going through a signed integer keeps negative
        // coordinates well defined.
        h ^= static_cast<uint32_t>(static_cast<int32_t>(std::lround(f * 100)));
        h *= 16777619u;
    }
    return h;
}

// An exact path match: a box-shaped mesh from another asset flies off as one piece.
bool IsPlainBox(const Mesh& mesh) { return mesh.path == "Meshes/Primitives/Box"; }

// The pieces a smash lasts: long enough to see them fly and land, short enough not to linger.
constexpr float kRemainsLife = 0.95f;

} // namespace

void ShowRemains(World& world, const SceneObject& broken, const Vec3& from, float groundY) {
    const Vec3 at = broken.GetTransform().Position();
    SceneObject* remains = world.CreateObject("Remains");
    remains->GetTransform().SetPosition(at);
    auto* debris = remains->AddComponent<Debris>();
    debris->count = 0;
    debris->lifetime = kRemainsLife;
    debris->gravity = 20;
    debris->bounce = 0.3f;
    // The ground is given relative to the remains: an obstacle at y 1.5 over ground at 0 gets
    // -1.5.
    debris->groundOffset = groundY - at.y;
    Random rng(SeedAt(at));
    Vec3 away = at - from;
    away.y = 0;
    // With the two points one above the other there is no horizontal direction, and normalising a
    // zero vector would give NaN, so +Z is used.
    away = glm::length(away) > 1e-3f ? glm::normalize(away) : Vec3(0, 0, 1);
    for (MeshRenderer* r : broken.GetComponentsInChildren<MeshRenderer>()) {
        // Only what was visible breaks apart; hidden model variants leave no pieces.
        if (!r->IsActiveAndEnabled() || !r->mesh || r->DrawMaterials().empty()) continue;
        const Transform& t = r->GetTransform();
        const Vec3 centre = t.Position();
        const Quat rot = t.Rotation();
        const Vec3 scale = t.LossyScale();
        auto throwPiece = [&](const Vec3& position, const Vec3& pieceScale, const Vec3& outward) {
            const float size = std::max({std::abs(pieceScale.x), std::abs(pieceScale.y), std::abs(pieceScale.z)});
            // Each piece gets a push away from the hit, an upward toss, a fixed 2 units of speed
            // outward from the middle and a little sideways scatter.
            const Vec3 velocity = away * rng.Range(2.5f, 4.5f) + Vec3(0, rng.Range(3.5f, 6.0f), 0) + outward * 2.0f +
                                  Vec3(rng.Range(-0.8f, 0.8f), 0, rng.Range(-0.8f, 0.8f));
            const Vec3 axis(rng.Range(-1.0f, 1.0f), rng.Range(-0.3f, 0.3f), rng.Range(-1.0f, 1.0f));
            // Bigger pieces turn more slowly: a largest side of 1 halves the drawn 300 to 620,
            // giving 150 to 310.
            debris->AddPiece(r->mesh, r->DrawMaterials(), position, rot, pieceScale, velocity, axis,
                             rng.Range(300.0f, 620.0f) / (1 + size));
        };
        if (IsPlainBox(*r->mesh)) {
            // A box breaks into its eight corners, each thrown out from the middle.
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose the signs, so k = 5 gives (0.25, -0.25, 0.25). For a
                // mesh of side 1 these are the centres of its eight octants, which the half-scale
                // pieces fill exactly.
                const Vec3 corner((k & 1) ? 0.25f : -0.25f, (k & 2) ? 0.25f : -0.25f, (k & 4) ? 0.25f : -0.25f);
                // Scale is applied before rotation, because the corners are laid out along the
                // box's own axes.
                const Vec3 offset = rot * (corner * scale);
                const float len = glm::length(offset);
                throwPiece(centre + offset, scale * 0.5f, len > 1e-4f ? offset / len : Vec3(0));
            }
        } else {
            // A part sitting right at the object's centre has no outward direction and gets a zero
            // vector instead of a division by zero.
            const Vec3 offset = centre - at;
            const float len = glm::length(offset);
            throwPiece(centre, scale, len > 1e-4f ? offset / len : Vec3(0));
        }
    }
}

void ShowFoodChange(SceneObject& runner, float bodyScale, int delta) {
    if (delta == 0) return;
    // Keeps the label clear of a very small body: a scale of 0.2 counts as 0.5 and puts it at
    // (0.575, 0.825, 0) in the runner's space.
    const float s = std::max(bodyScale, 0.5f);
    World& world = runner.GetWorld();
    SceneObject* label = world.CreateObject("FoodChange", &runner);
    label->GetTransform().SetLocalPosition({0.35f + 0.45f * s, 1.45f * s + 0.1f, 0});
    auto* text = label->AddComponent<TextMesh>();
    // std::to_string already writes the minus sign, so only gains need one added.
    text->text = (delta > 0 ? "+" : "") + std::to_string(delta);
    text->faceCamera = true;
    text->bold = true;
    if (delta > 0) {
        // A small warm number for each bite.
        text->characterSize = 0.42f;
        text->color = Color(1.0f, 0.86f, 0.25f, 1);
        text->outlineColor = Color(0.55f, 0.22f, 0.02f, 1);
    } else {
        // A loss is big and red: the player must see what the hit cost.
        text->characterSize = 0.62f;
        text->color = Color(1.0f, 0.28f, 0.24f, 1);
        text->outlineColor = Color(1, 1, 1, 1);
    }
    text->outlineWidth = text->characterSize * 0.14f;
    auto* floating = label->AddComponent<FloatingText>();
    floating->lifetime = delta > 0 ? 0.7f : 1.0f;
    floating->rise = delta > 0 ? 0.8f : 1.1f;
}

bool BumpBoard(SceneObject& board, SceneObject* hips, const Vec3& push) {
    // The children's positions are in the board's space, so the world push is turned into that
    // space first.
    Vec3 along = board.GetTransform().InverseTransformDirection(push);
    along = glm::length(along) > 1e-4f ? glm::normalize(along) : Vec3(0, 0, 1);
    // Only the board's drawn parts move: its collider stays exactly where it is.
    for (const auto& child : board.Children()) {
        Transform& t = child->GetTransform();
        // Punching a part that is still moving would start from a displaced position. A board
        // without children skips this loop and still counts as bumped.
        if (DOIsTweening(t)) return false;  // still shuddering from the last bump
        DOPunchPosition(t, along * 0.14f, 0.35f, 8, 0.6f);
    }
    // The hips have their own test, since they may still be squashed from a bump against another
    // board.
    if (hips && !DOIsTweening(hips->GetTransform())) DOPunchScale(hips->GetTransform(), {0.14f, -0.12f, -0.1f}, 0.3f, 6, 0.5f);
    return true;
}

void ShowBite(const SceneObject& food, SceneObject& runner, float bodyScale) {
    const MeshRenderer* shown = nullptr;
    for (const MeshRenderer* r : food.GetComponentsInChildren<MeshRenderer>())
        if (r->IsActiveAndEnabled() && r->mesh) {
            // The first visible mesh stands for the whole pickup; any further ones are not copied.
            shown = r;
            break;
        }
    if (!shown) return;
    World& world = runner.GetWorld();
    // As a child of the runner the copy keeps up with it while flying, and the mouth can be a
    // fixed local point.
    SceneObject* bite = world.CreateObject("Bite", &runner);
    Transform& t = bite->GetTransform();
    const Transform& from = shown->GetTransform();
    t.SetPosition(from.Position());
    t.SetRotation(from.Rotation());
    t.SetLocalScale(from.LossyScale());
    auto* r = bite->AddComponent<MeshRenderer>();
    r->mesh = shown->mesh;
    r->castShadow = false;
    r->SetSharedMaterials(shown->SharedMaterials());
    const float s = std::max(bodyScale, 0.5f);
    const Vec3 mouth(0, 1.38f * s, 0.3f * s);
    Ref<SceneObject> gone(bite);
    // The callback holds a Ref, not a raw pointer, because the copy may be gone before the move
    // ends, for instance along with the runner.
    DOLocalMove(t, mouth, 0.16f).SetEase(Ease::InQuad).OnComplete([gone] {
        if (SceneObject* o = gone.Get()) o->GetWorld().Destroy(o);
    });
    // Runs as long as the move, so the copy is at 15% of its size when it is destroyed.
    DOScale(t, from.LossyScale() * 0.15f, 0.16f).SetEase(Ease::InQuad);
}

} // namespace feedback
