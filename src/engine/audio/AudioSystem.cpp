// Voice ids, the backend swap, and the dump sections of what was heard.
#include "engine/audio/AudioSystem.h"

#include "engine/audio/HeadlessAudioBackend.h"

#include <nlohmann/json.hpp>

namespace mp {

// Hands out rising voice ids and forwards control calls to the backend, with id 0 standing for no
// voice. Beside the backend it keeps the name and loop flag of each tracked voice, from which
// "music" is answered, and a list of non-looping starts, which "sounds" drains. AfterSequences
// updates the backend first and then drops the voices it reports as stopped. The callbacks hold
// the world by reference and this object by pointer, so both must be alive whenever they run.
AudioSystem::AudioSystem(World& world)
    : m_backend(std::make_unique<HeadlessAudioBackend>([&world] { return world.Time().unscaledTime; })) {
    // Reading "sounds" empties the list, so each dump line holds what was started since the one before.
    world.SetDumpSection("sounds", [this] { return nlohmann::json(TakeSounds()); });
    world.SetDumpSection("music", [this] {
        const auto music = Music();
        return music ? nlohmann::json(*music) : nlohmann::json(nullptr);
    });
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    m_backend = std::move(backend);
    // m_nextId is not reset, so an id that a source still holds from the old backend is not handed
    // out again.
    m_voices.clear();
}

HeadlessAudioBackend* AudioSystem::Headless() { return dynamic_cast<HeadlessAudioBackend*>(m_backend.get()); }

VoiceId AudioSystem::Start(const VoiceParams& params) {
    if (!params.clip) return 0;
    const VoiceId id = m_nextId++;
    m_backend->Start(id, params);
    m_voices[id] = Tracked{params.clip->name, params.loop};
    if (!params.loop) {
        // Nobody may read the dump for hours; keep the latest names only.
        if (m_sounds.size() >= kSoundsLimit) m_sounds.erase(m_sounds.begin(), m_sounds.begin() + kSoundsLimit / 2);
        // At 1024 names the oldest 512 go first, leaving 513 after this push; dropping half at
        // once keeps the costly erase at the front rare.
        m_sounds.push_back(params.clip->name);
    }
    return id;
}

void AudioSystem::Stop(VoiceId id) {
    if (!id) return;
    m_backend->Stop(id);
    m_voices.erase(id);
}

void AudioSystem::SetPaused(VoiceId id, bool paused) {
    if (id) m_backend->SetPaused(id, paused);
}

void AudioSystem::SetVolume(VoiceId id, float volume) {
    if (id) m_backend->SetVolume(id, volume);
}

void AudioSystem::SetMute(VoiceId id, bool mute) {
    if (id) m_backend->SetMute(id, mute);
}

void AudioSystem::SetPitch(VoiceId id, float pitch) {
    if (id) m_backend->SetPitch(id, pitch);
}

void AudioSystem::SetLoop(VoiceId id, bool loop) {
    if (!id) return;
    m_backend->SetLoop(id, loop);
    // Music reads this copy of the flag, so it has to follow the backend's.
    if (auto it = m_voices.find(id); it != m_voices.end()) it->second.loop = loop;
}

void AudioSystem::Seek(VoiceId id, double seconds) {
    if (id) m_backend->Seek(id, seconds);
}

VoiceState AudioSystem::State(VoiceId id) const { return id ? m_backend->State(id) : VoiceState::Stopped; }

double AudioSystem::Position(VoiceId id) const { return id ? m_backend->Position(id) : 0; }

std::vector<std::string> AudioSystem::TakeSounds() {
    std::vector<std::string> out;
    out.swap(m_sounds);
    return out;
}

std::optional<std::string> AudioSystem::Music() const {
    // Ids only rise and the map is sorted by id, so walking backwards meets the newest voice
    // first. A paused loop is passed over in favour of an older one still playing.
    for (auto it = m_voices.rbegin(); it != m_voices.rend(); ++it)
        if (it->second.loop && m_backend->State(it->first) == VoiceState::Playing) return it->second.name;
    return std::nullopt;
}

void AudioSystem::AfterSequences() {
    m_backend->Update();
    for (auto it = m_voices.begin(); it != m_voices.end();)
        it = m_backend->State(it->first) == VoiceState::Stopped ? m_voices.erase(it) : std::next(it);
}

} // namespace mp
