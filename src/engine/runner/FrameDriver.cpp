// The frame loop shared by the headless and the windowed builds.
#include "engine/runner/FrameDriver.h"

#include "engine/core/Log.h"
#include "engine/runner/GameHost.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>

namespace mp {

long FrameDriver::FrameBudget(const Options& options, Build build) {
    if (options.frames) return *options.frames;
    // The last frame is the first whose start is at or past the asked time.
    if (options.seconds) return static_cast<long>(std::ceil(*options.seconds / options.dt - 1e-9));
    // A headless run with nothing to play shows one second; the autoplayer plays until it is done.
    if (build == Build::Headless && options.script.empty() && !options.autoplay) return static_cast<long>(std::ceil(1.0 / options.dt - 1e-9));
    return -1;
}

FrameDriver::FrameDriver(Build build, const Options& options, std::vector<ScriptEvent> events, std::ostream& out)
    : m_script(std::move(events)),
      m_out(out),
      m_dt(options.dt),
      m_budget(FrameBudget(options, build)),
      // Scripted and counted runs step by the fixed frame time, so every build plays them alike.
      m_fixed(build == Build::Headless || !options.script.empty() || options.frames || options.seconds || options.autoplay),
      m_scripted(!options.script.empty()) {}

bool FrameDriver::BeginFrame(World& world, const DeviceInput& device) {
    if (m_over || (m_budget >= 0 && m_frames >= m_budget)) return false;
    const World::Scope scope(world);
    Pointer& pointer = world.Input();
    pointer.down = pointer.up = false;
    if (device && !device(pointer)) {
        m_over = true;
        return false;
    }
    try {
        m_script.BeforeFrame(world, m_out);
    } catch (const ScriptError& e) {
        m_out.flush();
        Log::Error(e.what());
        m_exitCode = kExitScriptError;
        m_over = true;
        return false;
    }
    if (m_script.QuitRequested()) {
        m_over = true;
        return false;
    }
    return true;
}

float FrameDriver::FrameTime(double measured) const {
    return m_fixed ? m_dt : static_cast<float>(std::min(measured, kMaxFrameTime));
}

void FrameDriver::EndFrame(World& world) {
    world.EndOfFrame();
    ++m_frames;
    // A driver of its own (the autoplayer) may end the run; without a budget a script's run ends with its
    // last event unless such a driver holds it open.
    if (world.QuitRequested()) m_over = true;
    if (m_budget < 0 && m_scripted && m_script.Finished() && !world.RunsUntilQuit()) m_over = true;
    m_out.flush();
}

} // namespace mp
