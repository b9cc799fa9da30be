// Script parsing and playback, and the dump line.
#include "engine/runner/Script.h"

#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <cmath>

namespace mp {
namespace {
// Event times are compared with the frame clock with a little slack for float drift.
constexpr double kTimeSlack = 1e-6;

// The result stays in viewport units; BeforeFrame scales it by the screen size of the frame in
// which the event runs.
Vec2 ReadPoint(const nlohmann::json& v, const std::string& where) {
    // The array and size tests come first because indexing a const JSON value past its end is
    // undefined.
    if (!v.is_array() || v.size() != 2 || !IsSaneNumber(v[0]) || !IsSaneNumber(v[1]))
        throw ScriptError(where + ": expected [x, y] in viewport units");
    return {v[0].get<float>(), v[1].get<float>()};
}
} // namespace

// Stops at the first bad event by throwing, so a caller never gets part of a script. The list is
// returned sorted by time because BeforeFrame walks it from the front and stops at the first event
// that is not yet due.
std::vector<ScriptEvent> ParseScript(const std::string& text, const std::string& file) {
    std::string error;
    nlohmann::json j = ParseJsonText(text, error);
    // Tested before the array check so that the parser's own message reaches the user; a discarded
    // value is no array either and would get the vaguer message below.
    if (j.is_discarded()) throw ScriptError(file + ": " + error);
    if (!j.is_array()) throw ScriptError(file + ": a script is a JSON array of events");
    std::vector<ScriptEvent> events;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        const std::string where = file + ": event " + std::to_string(i);
        // Each test guards the ones after it: get<double>() throws a JSON type error on a value
        // that is not a number. With infinities and NaN refused, the sort below has a consistent
        // order to work with.
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !std::isfinite(e["t"].get<double>()) || e["t"].get<double>() < 0)
            throw ScriptError(where + ": needs \"t\", seconds since start-up");
        ScriptEvent ev;
        ev.t = e["t"].get<double>();
        // Every key besides "t" counts as an action, whatever the order of keys. {"t": 1} ends
        // with 0 and {"t": 1, "press": "A", "quit": true} with 2, and both are refused after the
        // loop.
        int actions = 0;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& key = it.key();
            if (key == "t") continue;
            ++actions;
            if (key == "press") {
                if (!it->is_string()) throw ScriptError(where + ": \"press\" wants an object name");
                ev.kind = ScriptEvent::Kind::Press;
                ev.target = it->get<std::string>();
            } else if (key == "down" || key == "move" || key == "up") {
                ev.kind = key == "down" ? ScriptEvent::Kind::Down : key == "move" ? ScriptEvent::Kind::Move : ScriptEvent::Kind::Up;
                ev.point = ReadPoint(*it, where);
            } else if (key == "dump") {
                // For dump and quit the key alone matters; the value is not read.
                ev.kind = ScriptEvent::Kind::Dump;
            } else if (key == "screenshot") {
                if (!it->is_string() || it->get<std::string>().empty()) throw ScriptError(where + ": \"screenshot\" wants a file name");
                ev.kind = ScriptEvent::Kind::Screenshot;
                ev.target = it->get<std::string>();
            } else if (key == "quit") {
                ev.kind = ScriptEvent::Kind::Quit;
            } else {
                throw ScriptError(where + ": unknown action \"" + key + "\"");
            }
        }
        if (actions != 1) throw ScriptError(where + ": needs exactly one action besides \"t\"");
        events.push_back(ev);
    }
    // Events keep file order among equal times.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    return events;
}

void ScriptPlayer::BeforeFrame(World& world, std::ostream& out) {
    Pointer& pointer = world.Input();
    const Vec2 screen = world.ScreenSize();
    // The release owed by the last frame's press goes out before new events, so a press due now
    // still ends with held true. This method only raises down and up; it does not clear them.
    if (m_releasePending) {
        pointer.up = true;
        pointer.held = false;
        pointer.position = m_releaseAt;
        m_releasePending = false;
    }
    const double now = world.Time().unscaledTime;
    // All due events run in this one call, in list order. With the slack, an event at 0.5 s runs
    // on a frame whose clock reads 0.4999995 instead of waiting one frame more.
    while (m_next < m_events.size() && m_events[m_next].t <= now + kTimeSlack) {
        // The index moves on before the event is handled, so a press that throws is not tried
        // again by a later call.
        const ScriptEvent& ev = m_events[m_next++];
        switch (ev.kind) {
        case ScriptEvent::Kind::Press: {
            UiEventSystem& ui = world.System<UiEventSystem>();
            const std::optional<Vec2> at = ui.PressPoint(ev.target);
            if (!at) {
                std::string names;
                for (const std::string& name : ui.ControlNames()) names += (names.empty() ? "" : ", ") + name;
                throw ScriptError("press: no widget on an object named \"" + ev.target + "\"; the controls are: " +
                                  (names.empty() ? "none" : names));
            }
            pointer.down = true;
            pointer.held = true;
            // PressPoint's answer is stored as it is, unlike the scripted points below, which are
            // scaled by the screen size.
            pointer.position = *at;
            // The release waits for the next call, which gives the world one step with the pointer
            // held. Finished() stays false until it has been delivered.
            m_releasePending = true;
            m_releaseAt = *at;
            break;
        }
        case ScriptEvent::Kind::Down:
            pointer.down = true;
            pointer.held = true;
            // Viewport units become screen units per axis: (0.5, 0.25) on a 540 by 960 screen
            // gives (270, 240).
            pointer.position = ev.point * screen;
            break;
        // Moves the pointer without touching held, so a drag needs a down event before it and an
        // up event after it.
        case ScriptEvent::Kind::Move: pointer.position = ev.point * screen; break;
        case ScriptEvent::Kind::Up:
            pointer.up = true;
            pointer.held = false;
            pointer.position = ev.point * screen;
            break;
        // Written before this frame's step, so the line does not yet show the effect of pointer
        // changes made in this call.
        case ScriptEvent::Kind::Dump: out << MakeDump(world).dump() << '\n'; break;
        case ScriptEvent::Kind::Screenshot: m_screenshots.push_back(ev.target); break;
        case ScriptEvent::Kind::Quit: m_quit = true; break;
        }
        // The break inside the switch leaves only the switch. This one ends the loop, so events
        // sorted after the quit stay unplayed even when they are due now.
        if (m_quit) break;
    }
}

nlohmann::json MakeDump(World& world) {
    nlohmann::json line = nlohmann::json::object();
    // Rounded so that the line reads well; the frame number is exact.
    line["t"] = std::round(world.Time().unscaledTime * 1e6) / 1e6;
    line["frame"] = world.Time().frameCount;
    // Sections are added after t and frame, so a section with either of those names would replace
    // the value set above.
    for (const auto& [name, section] : world.DumpSections()) line[name] = section();
    return line;
}

} // namespace mp
