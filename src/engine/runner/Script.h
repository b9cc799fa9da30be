// Scripted play: timed events (press, down, move, up, dump, screenshot, quit) applied at the first frame at
// or after their time, in unscaled seconds since start-up.
#pragma once
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mp {

class World;

struct ScriptEvent {
    enum class Kind { Press, Down, Move, Up, Dump, Screenshot, Quit };
    double t = 0;
    Kind kind = Kind::Dump;
    std::string target;  // press: object name; screenshot: file
    Vec2 point{0, 0};    // down/move/up: viewport units, (0,0) bottom left
};

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses a script file's text; throws ScriptError naming the event that is wrong.
std::vector<ScriptEvent> ParseScript(const std::string& text, const std::string& file);

class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : m_events(std::move(events)) {}

    // Called at the start of each frame, before the world steps: sets this frame's pointer and runs the
    // events that are due. Dump lines go to `out`. A press lands on the centre of the widget on the object
    // of that name, as a finger would; throws ScriptError naming the controls there are when none has it.
    void BeforeFrame(World& world, std::ostream& out);
    bool QuitRequested() const { return m_quit; }
    // Screenshot files asked for this frame; the desktop build saves them after rendering.
    std::vector<std::string> TakeScreenshotRequests() { return std::exchange(m_screenshots, {}); }
    bool Finished() const { return m_next >= m_events.size() && !m_releasePending; }

private:
    std::vector<ScriptEvent> m_events;
    size_t m_next = 0;
    bool m_quit = false;
    bool m_releasePending = false;  // a press goes down one frame and up the next
    Vec2 m_releaseAt{0, 0};
    std::vector<std::string> m_screenshots;
};

// One dump line: t, frame and every dump section of the world.
nlohmann::json MakeDump(World& world);

} // namespace mp
