// A tween's settings, control calls, its per-frame step (delay, loops, easing, callbacks) and handles.
#include "engine/tween/Tween.h"

#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mp {
namespace {
// Frame times summed in float land a hair short of the end; this much short counts as arrived.
constexpr float kTimeEpsilon = 1e-5f;

// Values of every kind are held as Vec4; rotations must be unpacked before they can be multiplied
// or inverted.
Quat AsQuat(const Vec4& v) { return detail::UnpackTweenValue<Quat>(v); }
} // namespace

Tween::~Tween() = default;

// Returns the tween to its defaults so that the object can serve again. A field added to the class
// with per-tween meaning needs a line here, or it leaks into the next use. m_manager, m_slot and
// m_version keep their values.
void Tween::Clear() {
    m_kind = Kind::None;
    m_access = std::monostate{};
    m_targetLife.reset();
    m_hasTarget = false;
    m_ownerLife.reset();
    m_alive = false;
    m_playing = true;
    m_started = false;
    m_complete = false;
    m_relative = false;
    m_hasFixedStart = false;
    m_autoKill = true;
    m_unscaled = false;
    m_snapping = false;
    m_path = false;
    m_start = m_end = m_change = m_loopBase = m_fixedStart = Vec4(0);
    m_startEuler = Vec3(0);
    m_points.clear();  // keeps its capacity for the next punch or shake
    m_segments.clear();
    m_duration = m_delay = m_elapsedDelay = m_position = 0;
    m_timeScale = 1;
    m_loops = 1;
    m_completedLoops = 0;
    m_loopType = LoopType::Restart;
    m_ease = Ease::OutQuad;
    m_customEase = nullptr;
    m_id.clear();
    // Assigning null also destroys whatever the callbacks had captured.
    m_onStart = m_onUpdate = m_onStepComplete = m_onComplete = nullptr;
    m_onStartup = nullptr;
}

// ---- settings ---------------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
    m_ease = ease;
    // EaseAt prefers the custom curve, so a leftover one would hide the curve chosen here.
    m_customEase = nullptr;
    return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve) {
    // An empty function brings back the curve in m_ease, which stays as it was.
    m_customEase = std::move(curve);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Once started, the delay is spent; a longer one set then would make Step hold a running tween
    // again.
    if (!m_started) m_delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    // Any negative count means endless and is stored as -1; 0 is raised to 1, so a tween plays at
    // least once.
    m_loops = loops < 0 ? -1 : std::max(1, loops);
    m_loopType = type;
    return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    m_unscaled = ignoreTimeScale;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    // Startup turns a relative end into an absolute one, and From() has already made the end
    // absolute, so a later switch would come too late. Only an attempt to turn it on is worth a
    // warning.
    if (m_started || m_hasFixedStart) {
        if (relative && m_manager) m_manager->LogWarning("SetRelative after From() or after the start is ignored");
        return *this;
    }
    m_relative = relative;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    m_autoKill = autoKill;
    return *this;
}

Tween& Tween::SetId(std::string id) {
    m_id = std::move(id);
    return *this;
}

Tween& Tween::SetLink(const Object& owner) {
    m_ownerLife = owner.Life();
    return *this;
}

// Must run before the accessors are used. On true the tween has been ended and the caller has to
// return at once. The owner is tested first, so it decides when both are gone.
bool Tween::EndIfOrphaned() {
    if (OwnerGone()) {
        m_manager->EndWithOwner(*this);
        return true;
    }
    if (TargetGone()) {
        m_manager->EndOnDestroyedTarget(*this);
        return true;
    }
    return false;
}

Tween& Tween::SetTimeScale(float scale) {
    // Zero holds the tween in place, though Step still applies its value and fires OnUpdate.
    // Negative scales count as zero.
    m_timeScale = std::max(0.0f, scale);
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    m_snapping = snapping;
    return *this;
}

Tween& Tween::From(bool isRelative) {
    if (m_alive) m_manager->Guard(*this, [&] { FromNow(isRelative); });
    return *this;
}

// Swaps the ends: the goal becomes the start and the present value the goal. With the property at
// 10 and an end of 4, it runs from 4 to 10; with isRelative, from 14 to 10.
void Tween::FromNow(bool isRelative) {
    if (m_kind == Kind::None || m_path || m_started) {
        m_manager->LogWarning("From() needs a value tween that has not started; ignored");
        return;
    }
    if (TargetGone()) return;
    const Vec4 current = Get();
    const Vec4 from = isRelative ? Relative(current, m_end) : m_end;
    m_end = current;
    // The end is now absolute; left relative, Startup would add the start to it (14 + 10 in the
    // example).
    m_relative = false;
    m_fixedStart = from;
    m_hasFixedStart = true;
    // The property jumps now, so the starting value already shows during the delay.
    Set(from);
}

// Unlike From(), this keeps the end and the relative flag: from 2 with a relative end of 5, the
// tween runs to 7.
void Tween::FromValue(Kind kind, const Vec4& value, bool setImmediately) {
    if (!m_alive) return;
    if (kind != m_kind || m_path || m_started) {
        m_manager->LogWarning("From(value) needs a value of the tween's own type, before it starts; ignored");
        return;
    }
    m_fixedStart = value;
    m_hasFixedStart = true;
    if (setImmediately && !TargetGone()) m_manager->Guard(*this, [&] { Set(value); });
}

Tween& Tween::OnStart(std::function<void()> callback) {
    m_onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    m_onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    m_onStepComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    m_onComplete = std::move(callback);
    return *this;
}

// ---- control ----------------------------------------------------------------------------------------

void Tween::Pause() { m_playing = false; }

void Tween::Play() { m_playing = true; }

void Tween::TogglePause() { m_playing = !m_playing; }

void Tween::Restart(bool includeDelay) {
    if (m_alive) m_manager->Guard(*this, [&] { RestartNow(includeDelay); });
}

void Tween::RestartNow(bool includeDelay) {
    if (EndIfOrphaned()) return;
    // If a callback asked for the restart, the Step or CompleteNow that fired it sees the changed
    // version and returns, instead of finishing the old run over the new one.
    ++m_version;
    m_complete = false;
    m_playing = true;
    m_completedLoops = 0;
    m_position = 0;
    // Counting the delay as already spent lets the next Step pass straight through.
    m_elapsedDelay = includeDelay ? 0 : m_delay;
    // A started tween returns to the start value it captured; that value is not read again and
    // OnStart does not fire twice. One that has not started leaves this to Startup.
    if (m_started) {
        m_loopBase = m_start;
        ApplyAt(0);
    }
}

void Tween::Complete() {
    // An endless tween has no final value to jump to, so it is left alone; Kill(true) then just
    // retires it.
    if (m_alive && !m_complete && m_loops >= 0) m_manager->Guard(*this, [&] { CompleteNow(); });
}

// Jumps to the end of the last loop, firing OnUpdate and OnComplete but not OnStepComplete for the
// loops skipped.
void Tween::CompleteNow() {
    if (EndIfOrphaned()) return;
    const uint32_t version = ++m_version;
    if (!m_started) {
        // The start, change and relative end are unknown until Startup has run, and ApplyFinal
        // needs them.
        Startup();
        if (version != m_version) return;
    }
    m_elapsedDelay = m_delay;
    m_complete = true;
    m_completedLoops = m_loops;
    m_position = m_duration;
    ApplyFinal();
    Fire(m_onUpdate);
    if (version != m_version) return;
    Fire(m_onComplete);
    if (version != m_version) return;
    // Without auto-kill the finished tween stays and can be restarted.
    if (m_autoKill) m_manager->Retire(*this);
}

void Tween::Kill(bool complete) {
    if (!m_alive) return;
    if (complete) {
        Complete();
        // Auto-kill or a callback may have ended it already, and it must not be retired twice.
        if (!m_alive) return;
    }
    m_manager->Retire(*this);
}

// ---- state ------------------------------------------------------------------------------------------

float Tween::Elapsed(bool includeLoops) const {
    if (!includeLoops) return m_position;
    // On completion the position stays at the full duration while all loops are counted, so the
    // sum below would be one loop too long: 8 instead of 6 for three loops of 2 seconds.
    if (m_complete) return m_duration * static_cast<float>(m_loops);
    return m_duration * static_cast<float>(m_completedLoops) + m_position;
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return m_duration;
    if (m_loops < 0) return std::numeric_limits<float>::infinity();
    return m_duration * static_cast<float>(m_loops);
}

// ---- the step ---------------------------------------------------------------------------------------

void Tween::Fire(std::function<void()>& callback) {
    // An earlier callback of the same step may have destroyed the owner.
    if (callback && !OwnerGone()) callback();
}

// Runs when the delay is over, so the start is what the property holds then, not at creation.
// m_onStartup goes first because it may change what is read below.
void Tween::Startup() {
    m_started = true;
    if (m_onStartup) m_onStartup(*this);
    if (m_kind != Kind::None) {
        m_start = m_hasFixedStart ? m_fixedStart : Get();
        if (m_relative) m_end = Relative(m_start, m_end);
        // Path offsets for rotations are added as Euler angles, so the start is needed in that
        // form too.
        if (m_path && m_kind == Kind::Quat) m_startEuler = QuatToEuler(AsQuat(m_start));
    }
    m_change = Change(m_start, m_end);
    m_loopBase = m_start;
    Fire(m_onStart);
}

// Plays one frame in a fixed order: delay, startup, position and loops, value, callbacks. The
// value is written before the callbacks, so they see the new one.
void Tween::Step(float dt) {
    if (!m_alive || !m_playing || m_complete) return;
    if (EndIfOrphaned()) return;
    dt *= m_timeScale;
    // Written as a negation so that NaN also becomes 0; time never runs backward.
    if (!(dt > 0)) dt = 0;
    if (m_elapsedDelay < m_delay) {
        m_elapsedDelay += dt;
        if (m_elapsedDelay < m_delay) return;
        // The part of the frame beyond the delay is played: with a delay of 0.5, 0.45 elapsed and
        // a frame of 0.1, 0.05 remains.
        dt = m_elapsedDelay - m_delay;
        m_elapsedDelay = m_delay;
    }
    // Taken before the first callback; each later comparison tells whether a callback restarted or
    // completed this tween.
    const uint32_t version = m_version;
    if (!m_started) {
        Startup();
        if (version != m_version || !m_alive) return;
    }

    m_position += dt;
    int newSteps = 0;
    bool done = false;
    if (m_duration <= 0) {
        // Nothing to play: a zero-length tween completes at once, looping or not.
        newSteps = m_loops > 0 ? m_loops - m_completedLoops : 1;
        m_completedLoops = std::max(m_loops, 1);
        done = true;
    } else if (m_position + kTimeEpsilon >= m_duration) {
        // A long frame can finish several loops: at position 1.3 with a duration of 0.5, two are
        // done and 0.3 remains.
        const double passed = std::floor((static_cast<double>(m_position) + kTimeEpsilon) / m_duration);
        // Capped first, because converting a double too large for int is undefined.
        int k = static_cast<int>(std::min(passed, 1e9));
        if (m_loops >= 0 && m_completedLoops + k >= m_loops) {
            newSteps = m_loops - m_completedLoops;
            m_completedLoops = m_loops;
            m_position = m_duration;
            done = true;
        } else {
            newSteps = k;
            m_completedLoops += k;
            // The tolerance can count a loop slightly early, which leaves a tiny negative
            // remainder; it is raised to 0.
            m_position = std::max(0.0f, static_cast<float>(m_position - static_cast<double>(k) * m_duration));
            if (m_loopType == LoopType::Incremental) {
                if (m_kind == Kind::Quat) {
                    Quat base = AsQuat(m_loopBase);
                    const Quat change = AsQuat(m_change);
                    // Rotations add up by multiplication, so each loop is applied in turn,
                    // normalized to stop rounding errors from growing.
                    for (int i = 0; i < k; ++i) base = glm::normalize(base * change);
                    m_loopBase = detail::PackTweenValue(base);
                } else {
                    m_loopBase += m_change * static_cast<float>(k);
                }
            }
        }
    }

    if (done) {
        m_complete = true;
        ApplyFinal();
    } else {
        // Odd loops run back: after one finished loop, a fraction of 0.25 is eased as 0.75.
        const bool backward = m_loopType == LoopType::Yoyo && (m_completedLoops % 2) == 1;
        const float fraction = std::clamp(m_position / m_duration, 0.0f, 1.0f);
        ApplyAt(backward ? 1.0f - fraction : fraction);
    }
    Fire(m_onUpdate);
    if (version != m_version) return;
    // Fires once for each loop finished in this frame, not once per frame.
    for (int i = 0; i < newSteps; ++i) {
        Fire(m_onStepComplete);
        if (version != m_version) return;
    }
    if (!done) return;
    Fire(m_onComplete);
    if (version != m_version) return;
    if (m_autoKill) m_manager->Retire(*this);
}

// ---- values -----------------------------------------------------------------------------------------

float Tween::EaseAt(float t) const {
    // A custom curve need not return 1 at the end, since ApplyFinal does not consult it.
    if (m_customEase) return m_customEase(std::clamp(t, 0.0f, 1.0f));
    return EaseValue(m_ease, t);
}

Vec4 Tween::Get() const {
    // m_kind must match the accessor held in m_access; std::get throws otherwise.
    switch (m_kind) {
    case Kind::None: break;
    case Kind::Float: return detail::PackTweenValue(std::get<detail::TweenAccessor<float>>(m_access).get());
    case Kind::Vec2: return detail::PackTweenValue(std::get<detail::TweenAccessor<Vec2>>(m_access).get());
    case Kind::Vec3: return detail::PackTweenValue(std::get<detail::TweenAccessor<Vec3>>(m_access).get());
    case Kind::Color: return detail::PackTweenValue(std::get<detail::TweenAccessor<Color>>(m_access).get());
    case Kind::Quat: return detail::PackTweenValue(std::get<detail::TweenAccessor<Quat>>(m_access).get());
    }
    return Vec4(0);
}

void Tween::Set(Vec4 v) {
    // Rounding the components of a quaternion would destroy the rotation, so those are exempt.
    if (m_snapping && m_kind != Kind::Quat) v = glm::round(v);
    switch (m_kind) {
    case Kind::None: break;
    case Kind::Float: std::get<detail::TweenAccessor<float>>(m_access).set(v.x); break;
    case Kind::Vec2: std::get<detail::TweenAccessor<Vec2>>(m_access).set(detail::UnpackTweenValue<Vec2>(v)); break;
    case Kind::Vec3: std::get<detail::TweenAccessor<Vec3>>(m_access).set(detail::UnpackTweenValue<Vec3>(v)); break;
    case Kind::Color: std::get<detail::TweenAccessor<Color>>(m_access).set(detail::UnpackTweenValue<Color>(v)); break;
    case Kind::Quat: std::get<detail::TweenAccessor<Quat>>(m_access).set(AsQuat(v)); break;
    }
}

Vec4 Tween::Relative(const Vec4& base, const Vec4& offset) const {
    if (m_kind == Kind::Quat) return detail::PackTweenValue(glm::normalize(AsQuat(base) * AsQuat(offset)));
    return base + offset;
}

Vec4 Tween::Change(const Vec4& from, const Vec4& to) const {
    if (m_kind == Kind::None) return Vec4(0);
    // Solves from * change = to. The change stands on the right, as it does wherever loops apply
    // it.
    if (m_kind == Kind::Quat) return detail::PackTweenValue(glm::normalize(glm::inverse(AsQuat(from)) * AsQuat(to)));
    return to - from;
}

Vec4 Tween::Interpolate(const Vec4& a, const Vec4& b, float e) const {
    // The ends are returned as they are, so a tween lands on its end value bit for bit.
    if (e == 0.0f) return a;
    if (e == 1.0f) return b;
    if (m_kind == Kind::Quat) return detail::PackTweenValue(glm::slerp(AsQuat(a), AsQuat(b), e));  // shortest path
    // Fractions beyond 0..1 extrapolate: from 10 to 20, 1.1 gives 21.
    return a + (b - a) * e;
}

// Finds the segment that holds this time and eases within it, so the curve starts afresh in each.
// With segments of 0.2 and 0.3, time 0.35 is halfway from the first point to the second.
// m_segments needs an entry for every point.
Vec3 Tween::PathOffset(float time) const {
    Vec3 previous(0);
    float segmentStart = 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const float length = m_segments[i];
        if (time < segmentStart + length && length > 0) {
            const float e = EaseAt((time - segmentStart) / length);
            if (e == 0.0f) return previous;
            return previous + (m_points[i] - previous) * e;
        }
        segmentStart += length;
        previous = m_points[i];
    }
    return previous;
}

void Tween::ApplyAt(float fraction) {
    if (m_kind == Kind::None) return;
    if (m_path) {
        // A path ends exactly where it began, whatever its last point is.
        const Vec3 offset = fraction >= 1.0f ? Vec3(0) : PathOffset(fraction * m_duration);
        if (m_kind == Kind::Quat)
            Set(offset == Vec3(0) ? m_start : detail::PackTweenValue(EulerToQuat(m_startEuler + offset)));
        else
            Set(m_start + Vec4(offset, 0));
        return;
    }
    Vec4 from = m_start, to = m_end;
    // Later incremental loops start from the accumulated base: from 0 to 5 with two loops done,
    // this one runs from 10 to 15. The first loop uses the given end itself.
    if (m_loopType == LoopType::Incremental && m_completedLoops > 0) {
        from = m_loopBase;
        to = m_kind == Kind::Quat ? detail::PackTweenValue(glm::normalize(AsQuat(m_loopBase) * AsQuat(m_change)))
                                  : m_loopBase + m_change;
    }
    Set(Interpolate(from, to, EaseAt(fraction)));
}

void Tween::ApplyFinal() {
    if (m_kind == Kind::None) return;
    if (m_path) {
        ApplyAt(1.0f);
        return;
    }
    // An endless tween gets here when its duration is zero; it counts as one loop.
    const int loops = std::max(m_loops, 1);
    switch (m_loopType) {
    case LoopType::Restart: Set(m_end); return;
    // An even number of loops ends on the way back, at the start.
    case LoopType::Yoyo: Set(loops % 2 == 0 ? m_start : m_end); return;
    case LoopType::Incremental:
        if (loops == 1) {
            Set(m_end);
        } else if (m_kind == Kind::Quat) {
            Quat q = AsQuat(m_start);
            const Quat change = AsQuat(m_change);
            for (int i = 0; i < loops; ++i) q = glm::normalize(q * change);
            Set(detail::PackTweenValue(q));
        } else {
            // Computed from the start rather than the running base: 0 with a change of 5 over
            // three loops gives 15.
            Set(m_start + m_change * static_cast<float>(loops));
        }
        return;
    }
}

// ---- handles ----------------------------------------------------------------------------------------

TweenHandle::TweenHandle(Tween& tween)
    : m_anchor(tween.m_manager ? tween.m_manager->m_anchor : nullptr), m_slot(tween.m_slot),
      m_generation(tween.m_manager && tween.m_alive ? tween.m_manager->m_slots[tween.m_slot].generation : 0) {}

// Looks the tween up anew on each call, so the handle's methods do nothing once this gives null.
// Generation 0 marks a handle that was reset or made from a tween not alive.
Tween* TweenHandle::Get() const {
    if (!m_anchor || !m_anchor->manager || m_generation == 0) return nullptr;
    return m_anchor->manager->Resolve(m_slot, m_generation);
}

bool TweenHandle::IsPlaying() const {
    const Tween* t = Get();
    return t && t->IsPlaying();
}

void TweenHandle::Pause() const {
    if (Tween* t = Get()) t->Pause();
}

void TweenHandle::Play() const {
    if (Tween* t = Get()) t->Play();
}

void TweenHandle::Restart(bool includeDelay) const {
    if (Tween* t = Get()) t->Restart(includeDelay);
}

void TweenHandle::Complete() const {
    if (Tween* t = Get()) t->Complete();
}

void TweenHandle::Kill(bool complete) const {
    if (Tween* t = Get()) t->Kill(complete);
}

// Lets go of the tween without stopping it. The slot may keep its number, since Get stops at the
// missing anchor.
void TweenHandle::Reset() {
    m_anchor.reset();
    m_generation = 0;
}

} // namespace mp
