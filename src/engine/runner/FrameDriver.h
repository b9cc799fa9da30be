// The frame loop every build runs: the pointer's one-frame flags, script events, quit, screenshots, the
// frame budget and the fixed frame time of scripted runs. Builds add only their window, pacing and drawing.
#pragma once
#include "engine/runner/Options.h"
#include "engine/runner/Script.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mp {

class World;
struct Pointer;

// One frame goes: BeginFrame, world.Step(FrameTime(measured)), the build draws and saves TakeScreenshots(),
// EndFrame. BeginFrame says when the run is over; ExitCode() then says how it ended.
class FrameDriver {
public:
    // A windowed run without a budget or script lasts until the window closes, at the measured frame time;
    // a headless one lasts as long as its script (one second without one), always at the fixed frame time.
    enum class Build { Headless, Window };
    FrameDriver(Build build, const Options& options, std::vector<ScriptEvent> events, std::ostream& out);

    // The device's input for a frame: applies its events to the pointer; false when the window closed.
    using DeviceInput = std::function<bool(Pointer&)>;
    // Starts a frame: clears the pointer's went-down and went-up flags, applies the device's input, runs
    // the script events that are due. False when the run ends here (budget used, quit, window closed,
    // script over or failed); the frame is then not stepped.
    bool BeginFrame(World& world, const DeviceInput& device = {});
    // What the frame steps by: the fixed frame time of the options for headless, scripted and counted
    // runs; otherwise the measured time, at most kMaxFrameTime so a stall cannot fling the game forward.
    float FrameTime(double measured) const;
    // Screenshots the script asked for this frame; saved after the frame is drawn.
    std::vector<std::string> TakeScreenshots() { return m_script.TakeScreenshotRequests(); }
    // Ends a stepped frame: the world's end of frame, then the frame counts against the budget.
    void EndFrame(World& world);

    int ExitCode() const { return m_exitCode; }
    long FramesDone() const { return m_frames; }
    bool FixedFrameTime() const { return m_fixed; }

    static constexpr double kMaxFrameTime = 0.1;
    // How many frames a run of these options lasts; -1: until the script quits or runs out, or the window closes.
    static long FrameBudget(const Options& options, Build build);

private:
    ScriptPlayer m_script;
    std::ostream& m_out;
    float m_dt;
    long m_budget;
    bool m_fixed;
    bool m_scripted;
    bool m_over = false;
    long m_frames = 0;
    int m_exitCode = 0;
};

} // namespace mp
