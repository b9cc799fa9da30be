// The tween manager: the pool of tweens, the frame update, punch and shake paths, and the calls by
// target and by id.
#include "engine/tween/TweenManager.h"

#include "engine/core/Log.h"
#include "engine/scene/Component.h"

#include <algorithm>
#include <cmath>

namespace mp {
namespace {

// A vector within the limit, or of zero length, comes back as it is; the length check also keeps
// the division below away from zero. `maxLength` must not be negative, or the scale would turn the
// vector around.
Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    const float length = glm::length(v);
    if (length <= maxLength || length <= 0) return v;
    return v * (maxLength / length);
}

// The product is truncated, so vibrato 10 over 0.35 s gives 3 steps. The floor of two leaves room
// for one real swing before the closing zero point: 10 over 0.1 s would otherwise give a single
// step, and the path would never leave the start.
int PathSteps(int vibrato, float duration) {
    const int steps = static_cast<int>(static_cast<float>(vibrato) * duration);
    return std::max(2, steps);
}

// Segment lengths: each in proportion to `weight(i)`, scaled so that they sum to `duration`.
template <class Weight>
void FillSegments(std::vector<float>& segments, int steps, float duration, Weight weight) {
    segments.resize(static_cast<size_t>(steps));
    float sum = 0;
    for (int i = 0; i < steps; ++i) sum += segments[static_cast<size_t>(i)] = weight(i);
    // With four steps over 1 s and weights 0.25, 0.5, 0.75 and 1, the sum is 2.5 and the scale
    // 0.4, so the segments last 0.1, 0.2, 0.3 and 0.4 s. A zero duration makes them all zero.
    const float scale = sum > 0 ? duration / sum : 0;
    for (float& s : segments) s *= scale;
}

// Way points of a punch: along the punch, back (by elasticity), forward... each smaller, then zero;
// later swings are slower.
void PunchPath(Vec3 punch, float duration, int vibrato, float elasticity, std::vector<Vec3>& points,
               std::vector<float>& segments) {
    elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    const int steps = PathSteps(vibrato, duration);
    float strength = glm::length(punch);
    // Strength falls by an equal share per step. A punch of length 8 with four steps and
    // elasticity 0.5 loses 2 each time, giving offsets of +8, -3 (6 x 0.5), +4 and 0 along the
    // punch.
    const float decay = strength / static_cast<float>(steps);
    FillSegments(segments, steps, duration, [&](int i) { return static_cast<float>(i + 1) / static_cast<float>(steps); });
    points.resize(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        Vec3& p = points[static_cast<size_t>(i)];
        // The last point is set to exactly zero, not left to the decay, so that rounding cannot
        // leave the target beside its start value.
        if (i == steps - 1) {
            p = Vec3(0);
            break;
        }
        if (i == 0) p = punch;
        else if (i % 2 != 0) p = -ClampMagnitude(punch, strength * elasticity);
        else p = ClampMagnitude(punch, strength);
        strength -= decay;
    }
}

Vec3 FromAngle(float degrees, float magnitude) {
    const float r = degrees * kDegToRad;
    return {magnitude * std::cos(r), magnitude * std::sin(r), 0};
}

// Way points of a shake: each roughly opposite the last (within `randomness` degrees), tilted at random
// about Y, shrinking when fadeOut, then zero.
void ShakePath(Random& rng, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut,
               bool vectorBased, std::vector<Vec3>& points, std::vector<float>& segments) {
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    const int steps = PathSteps(vibrato, duration);
    // Without vectorBased, only the x component of `strength` counts and y and z are ignored.
    float magnitude = vectorBased ? glm::length(strength) : strength.x;
    const float decay = magnitude / static_cast<float>(steps);
    FillSegments(segments, steps, duration, [&](int i) {
        return fadeOut ? static_cast<float>(i + 1) / static_cast<float>(steps) : 1.0f;
    });
    points.resize(static_cast<size_t>(steps));
    float angle = rng.Range(0.0f, 360.0f);
    for (int i = 0; i < steps; ++i) {
        Vec3& p = points[static_cast<size_t>(i)];
        if (i == steps - 1) {
            p = Vec3(0);
            break;
        }
        // Turning by 180 degrees gives the opposite direction and the draw strays from it: from
        // 90, a draw of +30 leads to -60 where the exact opposite is -90. The angle is not
        // wrapped, as sine and cosine don't need it. The number and order of draws here decide
        // what later users of the same random source get, so reordering them changes seeded
        // results.
        if (i > 0) angle = angle - 180.0f + rng.Range(-randomness, randomness);
        const Quat tilt = glm::angleAxis(rng.Range(-randomness, randomness) * kDegToRad, axis::Up);
        if (vectorBased) {
            Vec3 v = tilt * FromAngle(angle, magnitude);
            // Each axis is limited in turn by its own strength, and each clamp already sees the
            // components changed before it, so the order x, y, z affects the result. An axis with
            // strength 0 stays at 0.
            v.x = ClampMagnitude(v, strength.x).x;
            v.y = ClampMagnitude(v, strength.y).y;
            v.z = ClampMagnitude(v, strength.z).z;
            const float length = glm::length(v);
            // The limits above shape the direction; the length is then set back to the current
            // magnitude. If the limits removed the whole vector, the way point is zero, which
            // avoids dividing by zero.
            p = length > 0 ? v * (magnitude / length) : Vec3(0);
            if (fadeOut) magnitude -= decay;
            // The per-axis limits shrink along with the magnitude, so a fading shake keeps its
            // proportions between axes. The floor at zero keeps a negative limit out of
            // ClampMagnitude.
            strength = ClampMagnitude(strength, std::max(0.0f, magnitude));
        } else {
            p = tilt * FromAngle(angle, magnitude);
            if (fadeOut) magnitude -= decay;
        }
    }
}

} // namespace

TweenManager::TweenManager(World& world) : m_world(world), m_anchor(std::make_shared<TweenPoolAnchor>()) {
    m_anchor->manager = this;
}

TweenManager::~TweenManager() {
    m_anchor->manager = nullptr;  // handles read inactive from here on
    // The count is never lowered again, so a Compact reached from a destructor of some captured
    // object returns at once instead of working on containers that are being emptied.
    ++m_iterating;                // nothing is recycled while the tweens go
    m_active.clear();
    m_slots.clear();
}

void TweenManager::Init(bool recycle, bool safeMode, TweenLogBehaviour log) {
    m_recycle = recycle;
    m_safeMode = safeMode;
    m_log = log;
    // Only tweens already waiting in the pool are freed here. Their slots stay in the free list
    // with a null tween, which Create fills again. Live tweens are freed by Compact once they end,
    // since it reads m_recycle at that time.
    if (!m_recycle)
        for (uint32_t slot : m_freeSlots) m_slots[slot].tween.reset();
}

// ---- making -----------------------------------------------------------------------------------------

Tween& TweenManager::Create(const Object* target, float duration) {
    uint32_t slot;
    // The most recently freed slot is reused first. Its generation was raised when the earlier
    // tween was retired, so handles to that tween don't match the new one.
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    // Taken after the slot vector may have grown, because growth moves the slots. The tweens
    // themselves are separate heap objects, so the pointers in m_active and the returned reference
    // survive that growth.
    Slot& s = m_slots[slot];
    if (!s.tween) {
        // Plain `new` is needed because the constructor is private and std::make_unique is not a
        // friend of Tween.
        s.tween.reset(new Tween());
        ++m_allocations;
    }
    // Only the fields that differ from a blank tween are set below. A pooled tween relies on
    // Compact having called Clear before its slot became free.
    Tween& t = *s.tween;
    t.m_manager = this;
    t.m_slot = slot;
    t.m_alive = true;
    // A negative duration becomes zero. Punch and Shake build their paths from this stored value,
    // so that the segments sum to the length the tween really has.
    t.m_duration = std::max(0.0f, duration);
    t.m_ease = m_defaultEase;
    t.m_autoKill = m_defaultAutoKill;
    if (target) {
        t.m_targetLife = target->Life();
        t.m_hasTarget = true;
    }
    // Appending keeps m_active in creation order, which is also the order of the update. Advance
    // and the calls by target or id fix their count beforehand, so a tween added from a callback
    // is left out of the running pass.
    m_active.push_back(&t);
    return t;
}

// Nothing is bound here, so the tween has no getter or setter and its kind stays None. `target`
// may be null; the tween then can't be reached by the calls by target.
Tween& TweenManager::Delay(const Object* target, float duration) {
    Tween& t = Create(target, duration);
    t.m_ease = Ease::Linear;
    return t;
}

Tween& TweenManager::CreatePath(const Object& target, float duration) {
    Tween& t = Create(&target, duration);
    t.m_path = true;
    return t;
}

Tween& TweenManager::Punch(const Object& target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 punch,
                           float duration, int vibrato, float elasticity) {
    Tween& t = CreatePath(target, duration);
    t.Bind<Vec3>(std::move(get), std::move(set), Vec3(0));
    PunchPath(punch, t.m_duration, vibrato, elasticity, t.m_points, t.m_segments);
    return t;
}

Tween& TweenManager::PunchRotation(const Object& target, std::function<Quat()> get, std::function<void(Quat)> set,
                                   Vec3 punchDegrees, float duration, int vibrato, float elasticity) {
    Tween& t = CreatePath(target, duration);
    // The Quat constructor takes w first, so this is the identity rotation. The way points are
    // kept as Euler degrees, which is why the same PunchPath serves positions and rotations.
    t.Bind<Quat>(std::move(get), std::move(set), Quat(1, 0, 0, 0));
    PunchPath(punchDegrees, t.m_duration, vibrato, elasticity, t.m_points, t.m_segments);
    return t;
}

Tween& TweenManager::Shake(const Object& target, std::function<Vec3()> get, std::function<void(Vec3)> set,
                           float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut, bool vectorBased) {
    Tween& t = CreatePath(target, duration);
    t.Bind<Vec3>(std::move(get), std::move(set), Vec3(0));
    // The whole path is drawn now, not when the delay ends, so the creation order of shakes
    // decides which random numbers each one gets.
    ShakePath(m_world.Rng(), t.m_duration, strength, vibrato, randomness, fadeOut, vectorBased, t.m_points, t.m_segments);
    return t;
}

Tween& TweenManager::ShakeRotation(const Object& target, std::function<Quat()> get, std::function<void(Quat)> set,
                                   float duration, Vec3 strengthDegrees, int vibrato, float randomness, bool fadeOut,
                                   bool vectorBased) {
    Tween& t = CreatePath(target, duration);
    t.Bind<Quat>(std::move(get), std::move(set), Quat(1, 0, 0, 0));
    ShakePath(m_world.Rng(), t.m_duration, strengthDegrees, vibrato, randomness, fadeOut, vectorBased, t.m_points,
              t.m_segments);
    return t;
}

// ---- ending -----------------------------------------------------------------------------------------

void TweenManager::Retire(Tween& tween) {
    if (!tween.m_alive) return;
    tween.m_alive = false;
    ++tween.m_version;
    ++m_slots[tween.m_slot].generation;
    m_needsCompact = true;
}

// By now Target() is null, so Describe can name the tween only by its id; giving tweens an id
// makes these messages useful.
void TweenManager::EndOnDestroyedTarget(Tween& tween) {
    if (!m_safeMode) LogWarning(Describe(tween) + ": its target was destroyed; the tween was killed");
    else if (m_log == TweenLogBehaviour::Verbose) Log::Debug(Describe(tween) + ": target destroyed, tween ended");
    Retire(tween);
}

void TweenManager::EndWithOwner(Tween& tween) {
    if (m_log == TweenLogBehaviour::Verbose) Log::Debug(Describe(tween) + ": owner destroyed, tween ended");
    Retire(tween);
}

// Reached from the catch blocks of Guard, in safe mode only. The message is logged whatever the
// log behaviour is set to.
void TweenManager::Failed(Tween& tween, const char* what) {
    Log::Error(Describe(tween) + ": a callback threw (" + what + "); the tween was killed");
    Retire(tween);
}

std::string TweenManager::Describe(const Tween& tween) const {
    std::string text = "tween";
    if (!tween.m_id.empty()) text += " '" + tween.m_id + "'";
    if (const Object* target = tween.Target()) {
        if (const auto* object = dynamic_cast<const SceneObject*>(target)) text += " on " + object->Path();
        else if (const auto* component = dynamic_cast<const Component*>(target))
            text += " on " + component->Owner().Path() + " (" + component->Type().name + ")";
    }
    return text;
}

void TweenManager::LogWarning(std::string_view message) const {
    if (m_log != TweenLogBehaviour::ErrorsOnly) Log::Warning(message);
}

// Moves dead tweens out of m_active and hands their slots back. It does nothing while an iteration
// is open, because loops there hold indices and a count into m_active; the flag stays set, so a
// later call does the work.
void TweenManager::Compact() {
    if (!m_needsCompact || m_iterating > 0) return;
    // Cleared before the work starts, so a tween retired by a destructor further down sets it
    // again and is collected by the next Compact.
    m_needsCompact = false;
    std::vector<Tween*> dead;
    size_t kept = 0;
    for (Tween* t : m_active) {
        // Live tweens slide down over the dead ones in place, which keeps the creation order.
        if (t->m_alive) m_active[kept++] = t;
        else dead.push_back(t);
    }
    m_active.resize(kept);
    // Releasing captures may run destructors that make or kill tweens: no recycling inside this loop.
    IterationScope scope(*this);
    for (Tween* t : dead) {
        const uint32_t slot = t->m_slot;
        t->Clear();
        if (!m_recycle) m_slots[slot].tween.reset();
        // The slot is offered for reuse only after its tween was cleared. Earlier, a destructor
        // run by Clear could create a tween in the very slot being emptied.
        m_freeSlots.push_back(slot);
    }
}

// Slot generations start at 1 while a default handle carries 0, so an empty handle doesn't match a
// slot that was never reused.
Tween* TweenManager::Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= m_slots.size()) return nullptr;
    const Slot& s = m_slots[slot];
    if (s.generation != generation || !s.tween || !s.tween->m_alive) return nullptr;
    return s.tween.get();
}

// ---- the frame --------------------------------------------------------------------------------------

void TweenManager::AfterSequences() {
    const Clock& clock = m_world.Time();
    Advance(clock.deltaTime, clock.unscaledDeltaTime);
}

void TweenManager::Advance(float scaledDelta, float unscaledDelta) {
    {
        IterationScope scope(*this);
        // The loop goes by index because a callback that makes a tween may reallocate m_active,
        // which would break iterators. The fixed count stays within bounds since the open scope
        // stops Compact from shrinking the list.
        const size_t count = m_active.size();  // tweens made during the update wait for the next frame
        for (size_t i = 0; i < count; ++i) {
            Tween* t = m_active[i];
            // Checked at each tween's turn, so one killed or paused by an earlier tween's callback
            // in the same frame is not stepped.
            if (!t->m_alive || !t->m_playing || t->m_complete) continue;
            Guard(*t, [&] { t->Step(t->m_unscaled ? unscaledDelta : scaledDelta); });
        }
    }
    // Must come after the scope has closed, or Compact would return without doing anything. If an
    // exception leaves the loop with safe mode off, this is skipped and the dead tweens wait for
    // the next update.
    Compact();
}

// ---- by target and by id ----------------------------------------------------------------------------

template <class Fn>
int TweenManager::ForTarget(const LifeToken* life, Fn&& fn) {
    // Tweens are matched by the address of the target's life token. `fn` runs only on live
    // matches, and its result decides whether the tween counts as reached.
    int reached = 0;
    const size_t count = m_active.size();  // not the tweens that callbacks make meanwhile
    for (size_t i = 0; i < count; ++i) {
        Tween* t = m_active[i];
        if (t->m_alive && t->m_targetLife.get() == life && fn(*t)) ++reached;
    }
    return reached;
}

template <class Fn>
int TweenManager::ForId(std::string_view id, Fn&& fn) {
    int reached = 0;
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i) {
        Tween* t = m_active[i];
        if (t->m_alive && t->m_id == id && fn(*t)) ++reached;
    }
    return reached;
}

namespace {
auto KillFn(bool complete) {
    return [complete](Tween& t) {
        t.Kill(complete);
        return true;
    };
}
// Complete() would do nothing on a finished or endless tween, so these return false and stay out
// of the count given back by CompleteAll and CompleteById.
bool CompleteFn(Tween& t) {
    if (t.IsComplete() || t.Loops() < 0) return false;
    t.Complete();
    return true;
}
bool PauseFn(Tween& t) {
    t.Pause();
    return true;
}
bool PlayFn(Tween& t) {
    t.Play();
    return true;
}
} // namespace

int TweenManager::KillAll(const Object& target, bool complete) { return ForTarget(target.Life().get(), KillFn(complete)); }
int TweenManager::CompleteAll(const Object& target) { return ForTarget(target.Life().get(), CompleteFn); }
int TweenManager::PauseAll(const Object& target) { return ForTarget(target.Life().get(), PauseFn); }
int TweenManager::PlayAll(const Object& target) { return ForTarget(target.Life().get(), PlayFn); }

// A tween that completed with auto-kill off is still alive, so it counts here unless alsoPlaying
// is set. Paused tweens are treated the same way.
bool TweenManager::IsTweening(const Object& target, bool alsoPlaying) const {
    const LifeToken* life = target.Life().get();
    for (const Tween* t : m_active)
        if (t->m_alive && t->m_targetLife.get() == life && (!alsoPlaying || t->IsPlaying())) return true;
    return false;
}

int TweenManager::TweenCount(const Object& target) const {
    const LifeToken* life = target.Life().get();
    int n = 0;
    for (const Tween* t : m_active)
        if (t->m_alive && t->m_targetLife.get() == life) ++n;
    return n;
}

int TweenManager::KillById(std::string_view id, bool complete) { return ForId(id, KillFn(complete)); }
int TweenManager::CompleteById(std::string_view id) { return ForId(id, CompleteFn); }
int TweenManager::PauseById(std::string_view id) { return ForId(id, PauseFn); }
int TweenManager::PlayById(std::string_view id) { return ForId(id, PlayFn); }

int TweenManager::KillAllTweens(bool complete) {
    int reached = 0;
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i) {
        // A tween that an earlier one's callback already killed is passed over and not counted.
        // Tweens made by such callbacks lie beyond the fixed count and live on.
        if (!m_active[i]->m_alive) continue;
        m_active[i]->Kill(complete);
        ++reached;
    }
    return reached;
}

int TweenManager::PauseAllTweens() {
    int reached = 0;
    for (Tween* t : m_active)
        if (t->m_alive) t->Pause(), ++reached;
    return reached;
}

int TweenManager::PlayAllTweens() {
    int reached = 0;
    for (Tween* t : m_active)
        if (t->m_alive) t->Play(), ++reached;
    return reached;
}

size_t TweenManager::ActiveCount() const {
    // Tweens of a destroyed target are as good as gone (they end at their next update).
    return static_cast<size_t>(
        std::count_if(m_active.begin(), m_active.end(), [](const Tween* t) { return t->m_alive && !t->TargetGone() && !t->OwnerGone(); }));
}

size_t TweenManager::PlayingCount() const {
    return static_cast<size_t>(std::count_if(m_active.begin(), m_active.end(), [](const Tween* t) { return t->IsPlaying() && !t->TargetGone() && !t->OwnerGone(); }));
}

size_t TweenManager::PooledCount() const {
    size_t n = 0;
    // With recycling off, free slots hold no tween, so the free list may be longer than this
    // count.
    for (uint32_t slot : m_freeSlots)
        if (m_slots[slot].tween) ++n;
    return n;
}

} // namespace mp
