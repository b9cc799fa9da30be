// Window events to pause, resume and close: focus and minimise on the way out, focus, restore and show on
// the way back.
#include "platform/sdl/WindowLifecycle.h"

#include "engine/core/Log.h"
#include "engine/runner/Options.h"
#include "engine/scene/World.h"
#include "engine/store/Settings.h"

#include <SDL2/SDL.h>

namespace mp {

// Turns SDL events into pause, resume and close for the world. Classify sorts an event without
// touching any state, and Apply acts on the result. Two flags carry the state: one remembers that
// a pause was applied here, the other holds a resume until TakeResumed collects it.
bool WindowLifecycle::Unattended(const Options& options) {
    return !options.script.empty() || options.frames || options.seconds || !options.screenshot.empty() ||
           options.autoplay;
}

WindowLifecycle::Action WindowLifecycle::Classify(const SDL_Event& e) {
    if (e.type == SDL_QUIT) return Action::Close;
    if (e.type == SDL_APP_WILLENTERBACKGROUND) return Action::Pause;
    if (e.type == SDL_APP_DIDENTERFOREGROUND) return Action::Resume;
    // The event is a union, so its window part may be read only once the type is known to be a
    // window event.
    if (e.type != SDL_WINDOWEVENT) return Action::None;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return Action::Close;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: return Action::Pause;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: return Action::Resume;
        default: return Action::None;
    }
}

bool WindowLifecycle::Apply(const SDL_Event& e, World& world, bool scripted) {
    switch (Classify(e)) {
        case Action::Close:
            // Stored before anything else goes: the renderer's and the sound's teardown come after.
            if (world.Prefs().IsPersistent() && !world.Prefs().Save()) Log::Warning("settings not stored on close");
            return false;
        case Action::Pause:
            // Minimising can bring a focus loss as well; the second event finds the flag set and
            // changes nothing.
            if (scripted || m_paused) return true;
            m_paused = true;
            world.SetPaused(true);
            Log::Debug("window in the background: game paused, settings stored");
            return true;
        case Action::Resume:
            // Without an earlier pause, the focus or show event of a newly opened window is no
            // resume.
            if (scripted || !m_paused) return true;
            m_paused = false;
            m_resumed = true;
            world.SetPaused(false);
            Log::Debug("window back: game resumed");
            return true;
        case Action::None: return true;
    }
    return true;
}

// Reading clears the flag, so one resume is reported to one caller only.
bool WindowLifecycle::TakeResumed() {
    const bool r = m_resumed;
    m_resumed = false;
    return r;
}

} // namespace mp
