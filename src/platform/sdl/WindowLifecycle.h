// What the desktop window's events mean for the game: losing focus or being minimised pauses it and
// stores the settings, coming back resumes it, closing stores everything before the run ends.
#pragma once

union SDL_Event;

namespace mp {

class World;
struct Options;

class WindowLifecycle {
public:
    enum class Action { None, Pause, Resume, Close };
    // The meaning of one event for the lifecycle (pointer and other events: None).
    static Action Classify(const SDL_Event& e);

    // Applies an event to the world; false when the run is to end (the settings are stored by then).
    // A scripted run keeps playing through focus changes, so its timeline stays the one it was written for.
    bool Apply(const SDL_Event& e, World& world, bool scripted);
    // Whether the last change paused the game (cleared by the next resume).
    bool Paused() const { return m_paused; }
    // True once after a resume: the frame clock should forget the time spent away.
    bool TakeResumed();

    // A run that ends by itself (a script, a frame or time limit, a screenshot, the built-in player) is
    // watched by no one: it plays through focus changes, or a test's window left behind another never ends.
    static bool Unattended(const Options& options);

private:
    bool m_paused = false;
    bool m_resumed = false;
};

} // namespace mp
