// GL textures made from the PNG files of texture and sprite assets (through SDL2_image), one per file,
// kept for the life of the renderer. Pixels are stored with premultiplied alpha, bottom row first, so
// texture coordinates have v up and blending has no dark fringes. Decoding is separate from uploading,
// so pictures can be decoded on another thread while the GL starts.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct SDL_Thread;

namespace mp {

struct Texture;
struct Sprite;
class World;

struct GlTexture {
    unsigned id = 0;
    int width = 0;
    int height = 0;
};

// A decoded picture and its mipmaps (premultiplied RGBA, bottom row first), ready to upload.
struct DecodedPicture {
    std::filesystem::path file;
    bool repeat = false;
    std::vector<std::vector<uint8_t>> levels;
    std::vector<std::pair<int, int>> sizes;
    bool ok = false;
    std::string error;
};

// Decodes a PNG file; thread-safe (touches no GL).
DecodedPicture DecodePicture(const std::filesystem::path& file, bool repeat);
using PictureFiles = std::vector<std::pair<std::filesystem::path, bool>>;
// Every picture file the objects of a world (active or not) name, and whether it repeats: image sprites
// clamp, material textures repeat. Those that active objects' enabled images and renderers show now come
// first; `shown`, where given, gets their count.
PictureFiles ScenePictureFiles(const World& world, size_t* shown = nullptr);
// Decodes pictures on a few threads at once.
std::vector<DecodedPicture> DecodePictures(const PictureFiles& files);

#ifndef MP_WEB
// Decodes pictures on a few threads, in the order given, while its owner goes on; each is handed over
// once, when a caller takes what is ready.
class PictureDecoder {
public:
    explicit PictureDecoder(PictureFiles files);
    ~PictureDecoder();  // the pictures not started yet are dropped
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Waits until each of `needed` that this decoder has is decoded, then hands over every picture
    // decoded and not taken yet.
    std::vector<DecodedPicture> Take(const PictureFiles& needed);
    // Every picture decoded and not taken yet, without waiting.
    std::vector<DecodedPicture> TakeReady();
    // Every picture has been handed over.
    bool Finished() const;

private:
    static int RunWorker(void* decoder);
    void Work();
    std::vector<DecodedPicture> TakeDone();  // under the lock

    const PictureFiles m_files;
    std::vector<DecodedPicture> m_pictures;
    std::vector<char> m_done, m_taken;
    size_t m_takenCount = 0;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_decodedOne;
    // SDL threads, not std::thread: SDL frees the error text a failed decode leaves in a thread only
    // when the thread is its own. Last: they start once the members above exist.
    std::vector<SDL_Thread*> m_workers;
};
#endif

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Material textures repeat (scrolling floors move their offset); sprites clamp at the edges.
    // A file that does not load gives the white texture, and is logged once.
    const GlTexture& Get(const Texture& texture);
    const GlTexture& Get(const Sprite& sprite);
    // Takes pictures decoded elsewhere; each is uploaded when first drawn.
    void Adopt(std::vector<DecodedPicture> pictures);
    // 1x1 white: untextured materials and plain interface rectangles.
    const GlTexture& White();
    // A round spot fading to its rim, for particles.
    const GlTexture& SoftDisc();
    // How many files were decoded (a second ask for the same file is a lookup).
    int FilesLoaded() const { return m_loads; }

private:
    using Key = std::pair<std::string, bool>;
    const GlTexture& Load(const std::filesystem::path& file, bool repeat);

    std::map<Key, GlTexture> m_textures;
    std::map<Key, DecodedPicture> m_decoded;
    GlTexture m_white, m_disc;
    int m_loads = 0;
};

} // namespace mp
