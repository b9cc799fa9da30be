// PNG decoding, premultiplication and upload of texture and sprite pictures.
#include "platform/sdl/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace mp {
namespace {
// Halves a premultiplied RGBA picture with a box filter (odd edges repeat their last row or column).
std::vector<uint8_t> Halve(const std::vector<uint8_t>& src, int w, int h, int& outW, int& outH) {
    // A side never drops below 1, so a 5x1 picture becomes 2x1 and then 1x1.
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<uint8_t> dst(static_cast<size_t>(outW) * outH * 4);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // The clamps matter once a side is down to one pixel: both samples then read index 0,
            // and the average is taken along the other side alone.
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int c = 0; c < 4; ++c) {
                const unsigned sum = src[(static_cast<size_t>(y0) * w + x0) * 4 + c] + src[(static_cast<size_t>(y0) * w + x1) * 4 + c] +
                                     src[(static_cast<size_t>(y1) * w + x0) * 4 + c] + src[(static_cast<size_t>(y1) * w + x1) * 4 + c];
                // Adding 2 rounds to the nearest value; four samples of 255 give 1022 / 4 = 255,
                // so full white stays full. Because colours are premultiplied, transparent pixels
                // add no colour of their own to the average.
                dst[(static_cast<size_t>(y) * outW + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    return dst;
}

// The mipmap chain of a picture, made here rather than by the driver, whose mipmap path is slow to
// start on software GL.
void MakeMipmaps(DecodedPicture& picture) {
    // Expects the full-size picture as level 0 and its size as the first entry. Levels and sizes
    // grow together, down to 1x1: 8x4 adds 4x2, 2x1 and 1x1.
    int w = picture.sizes[0].first, h = picture.sizes[0].second;
    while (w > 1 || h > 1) {
        int nw = 0, nh = 0;
        picture.levels.push_back(Halve(picture.levels.back(), w, h, nw, nh));
        picture.sizes.emplace_back(nw, nh);
        w = nw, h = nh;
    }
}

// Needs a current GL context and a picture with at least one level. The new texture is left bound,
// and the caller owns its id.
GlTexture Upload(const DecodedPicture& picture, bool repeat) {
    GlTexture t;
    t.width = picture.sizes[0].first;
    t.height = picture.sizes[0].second;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < picture.levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, picture.sizes[i].first, picture.sizes[i].second, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, picture.levels[i].data());
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Tells GL where the chain ends, so the texture counts as complete with just the levels
    // supplied; a 128x64 picture has 8 levels, and the last is 7.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(picture.levels.size()) - 1);
    // Interface art is drawn at a fraction of its size on small windows; mipmaps keep it smooth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, picture.levels.size() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    return t;
}

// Wraps pixels made in code as a decoded picture. They must be w * h * 4 bytes, already
// premultiplied.
DecodedPicture Generated(int w, int h, std::vector<uint8_t> rgba, bool mipmaps) {
    DecodedPicture p;
    p.levels.push_back(std::move(rgba));
    p.sizes.emplace_back(w, h);
    if (mipmaps) MakeMipmaps(p);
    p.ok = true;
    return p;
}
} // namespace

// Entries of files that failed to load share the white texture's id, so the loop passes over it
// and it is deleted once, afterwards. The GL context must still be current here.
TextureCache::~TextureCache() {
    for (auto& [key, t] : m_textures)
        if (t.id && t.id != m_white.id) glDeleteTextures(1, &t.id);
    if (m_white.id) glDeleteTextures(1, &m_white.id);
    if (m_disc.id) glDeleteTextures(1, &m_disc.id);
}

const GlTexture& TextureCache::White() {
    if (!m_white.id) m_white = Upload(Generated(1, 1, {255, 255, 255, 255}, false), true);
    return m_white;
}

const GlTexture& TextureCache::SoftDisc() {
    if (!m_disc.id) {
        const int n = 64;
        std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Takes the distance at pixel centres, mapped to -1..1: column 0 lies at about
                // -0.98 and column 63 at about 0.98, so the disc is symmetric.
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float r = std::sqrt(dx * dx + dy * dy);
                // Solid core, soft rim.
                const float a = std::clamp((1.0f - r) / 0.45f, 0.0f, 1.0f);
                // Smoothstep over the rim: full up to a radius of 0.55, about half at 0.775 and
                // zero from 1 outwards, with no visible edge at either end.
                const auto v = static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255));
                uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
                // White premultiplied by its alpha has the same value in all four channels.
                p[0] = p[1] = p[2] = p[3] = v;
            }
        m_disc = Upload(Generated(n, n, std::move(px), true), false);
    }
    return m_disc;
}

const GlTexture& TextureCache::Get(const Texture& texture) { return Load(texture.file, true); }

const GlTexture& TextureCache::Get(const Sprite& sprite) { return Load(sprite.file, false); }

// Touches no GL. Failed pictures are kept too, so that Load reports them instead of decoding the
// file a second time.
void TextureCache::Adopt(std::vector<DecodedPicture> pictures) {
    for (DecodedPicture& p : pictures) {
        // The key is built before the picture is moved from. A file that already has its texture
        // is skipped, and its pixels are freed with the vector.
        const Key key{p.file.string(), p.repeat};
        if (!m_textures.count(key)) m_decoded[key] = std::move(p);
    }
}

// Looks for an uploaded texture first, then an adopted picture, and decodes on the spot only when
// there is neither. The wrap mode belongs to the GL texture, so a file used both repeating and
// clamped gets two entries. The returned reference survives later loads, since map insertions
// don't move existing entries.
const GlTexture& TextureCache::Load(const std::filesystem::path& file, bool repeat) {
    const Key key{file.string(), repeat};
    if (auto it = m_textures.find(key); it != m_textures.end()) return it->second;
    DecodedPicture picture;
    if (auto it = m_decoded.find(key); it != m_decoded.end()) {
        picture = std::move(it->second);
        // The waiting copy goes as soon as it is used; its pixels live on in the local picture
        // until the upload is done.
        m_decoded.erase(it);
    } else {
        picture = DecodePicture(file, repeat);
    }
    if (!picture.ok) {
        Log::Warning("texture " + file.string() + " does not load (" + picture.error + "); drawn white");
        // Storing white under this key makes the next request a plain lookup, with no new decode
        // and no second warning.
        return m_textures[key] = White();
    }
    ++m_loads;
    return m_textures[key] = Upload(picture, repeat);
}

// On failure ok stays false and there are no levels, so callers must check ok before uploading.
DecodedPicture DecodePicture(const std::filesystem::path& file, bool repeat) {
    DecodedPicture out;
    out.file = file;
    out.repeat = repeat;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    // RGBA32 means the bytes lie in the order R, G, B, A on any byte order, which the loop below
    // relies on.
    SDL_Surface* surface = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!surface) {
        out.error = IMG_GetError();
        return out;
    }
    const int w = surface->w, h = surface->h;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    SDL_LockSurface(surface);
    for (int y = 0; y < h; ++y) {
        // Reads the source from its last row up, to store the bottom row first: with h = 4, row 0
        // comes from source row 3. Rows are stepped by pitch, since a surface may pad them.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(h - 1 - y) * surface->pitch;
        uint8_t* px = &rgba[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            const unsigned a = p[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
            // leaves a colour unchanged and alpha 0 makes it 0.
            px[x * 4 + 0] = static_cast<uint8_t>((p[0] * a + 127) / 255);
            px[x * 4 + 1] = static_cast<uint8_t>((p[1] * a + 127) / 255);
            px[x * 4 + 2] = static_cast<uint8_t>((p[2] * a + 127) / 255);
            px[x * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    out.levels.push_back(std::move(rgba));
    out.sizes.emplace_back(w, h);
    // The chain is built here, so it is made on the decoding thread and the GL thread has only
    // uploads left.
    MakeMipmaps(out);
    out.ok = true;
    return out;
}

PictureFiles ScenePictureFiles(const World& world, size_t* shown) {
    // Sets drop duplicates, so a picture shared by many objects is listed once for each wrap mode.
    std::set<std::pair<std::string, bool>> now, later;
    // A lambda can't name itself, so it receives itself as an argument in order to walk the
    // children.
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        for (const auto& c : o.Components()) {
            auto& files = c->IsActiveAndEnabled() ? now : later;
            if (const auto* image = dynamic_cast<const Image*>(c.get())) {
                for (const auto* sprite : {image->sprite.get(), image->overrideSprite.get()})
                    if (sprite) files.emplace(sprite->file.string(), false);
            } else if (const auto* renderer = dynamic_cast<const Renderer*>(c.get())) {
                for (const auto* list : {&renderer->SharedMaterials(), &renderer->DrawMaterials()})
                    for (const auto& m : *list)
                        if (m)
                            for (const TextureSlot& slot : m->Textures())
                                if (slot.texture) files.emplace(slot.texture->file.string(), true);
            }
        }
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : world.Roots()) visit(visit, *root);
    PictureFiles out(now.begin(), now.end());
    // Counted before the hidden pictures are appended, so the first `shown` entries are exactly
    // the visible ones.
    if (shown) *shown = out.size();
    // A picture used by both a visible and a hidden component stays in the first group alone.
    for (const auto& f : later)
        if (!now.count(f)) out.emplace_back(f);
    return out;
}

std::vector<DecodedPicture> DecodePictures(const PictureFiles& files) {
#ifdef MP_WEB
    // A page has no threads: one after the other.
    std::vector<DecodedPicture> out(files.size());
    for (size_t i = 0; i < files.size(); ++i) out[i] = DecodePicture(files[i].first, files[i].second);
    return out;
#else
    PictureDecoder decoder(files);
    return decoder.Take(files);
#endif
}

#ifndef MP_WEB
PictureDecoder::PictureDecoder(PictureFiles files)
    : m_files(std::move(files)), m_pictures(m_files.size()), m_done(m_files.size(), 0), m_taken(m_files.size(), 0) {
    // Half the hardware threads, from 1 to 4, and no more than there are files: 8 hardware threads
    // and 3 files give 3 workers. An unknown count is reported as 0 and becomes 1; an empty list
    // starts none.
    const size_t threads = std::min(std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4), m_files.size());
    for (size_t t = 0; t < threads; ++t) {
        SDL_Thread* worker = SDL_CreateThread(&PictureDecoder::RunWorker, "pictures", this);
        if (worker) m_workers.push_back(worker);
    }
    // Without this, Take would wait forever for pictures that no worker decodes.
    if (m_workers.empty()) Work();  // no thread to be had: decode them all here
}

int PictureDecoder::RunWorker(void* decoder) {
    static_cast<PictureDecoder*>(decoder)->Work();
    return 0;
}

// The workers use this object's members, so they are joined before those go. A picture already
// being decoded is finished first, so this can block for that long.
PictureDecoder::~PictureDecoder() {
    m_stop = true;
    for (SDL_Thread* w : m_workers) SDL_WaitThread(w, nullptr);
}

void PictureDecoder::Work() {
    // The atomic increment hands each index to a single worker, in list order, without taking the
    // lock.
    for (size_t i = m_next++; i < m_files.size() && !m_stop; i = m_next++) {
        // Decoded outside the lock, so that workers run side by side and TakeReady is not held up
        // by a slow file.
        DecodedPicture picture = DecodePicture(m_files[i].first, m_files[i].second);
        const std::lock_guard lock(m_mutex);
        m_pictures[i] = std::move(picture);
        // Set under the mutex that the waiting condition in Take also holds, so a wake-up can't be
        // missed.
        m_done[i] = 1;
        m_decodedOne.notify_all();
    }
}

std::vector<DecodedPicture> PictureDecoder::Take(const PictureFiles& needed) {
    std::vector<size_t> wanted;
    // Matches path and repeat flag together. Files this decoder was never given are left out, as
    // waiting for them would never end; if none remain, Take returns at once.
    for (const auto& file : needed)
        if (auto it = std::find(m_files.begin(), m_files.end(), file); it != m_files.end()) wanted.push_back(static_cast<size_t>(it - m_files.begin()));
    std::unique_lock lock(m_mutex);
    m_decodedOne.wait(lock, [&] { return std::all_of(wanted.begin(), wanted.end(), [&](size_t i) { return m_done[i] != 0; }); });
    return TakeDone();
}

std::vector<DecodedPicture> PictureDecoder::TakeReady() {
    const std::lock_guard lock(m_mutex);
    return TakeDone();
}

// Failed pictures are handed over like the others and count here; for an empty list this is true
// from the start.
bool PictureDecoder::Finished() const {
    const std::lock_guard lock(m_mutex);
    return m_takenCount == m_files.size();
}

std::vector<DecodedPicture> PictureDecoder::TakeDone() {
    std::vector<DecodedPicture> out;
    // The caller must hold m_mutex. Marking a picture as taken keeps its moved-from remains from
    // being handed out again.
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_done[i] && !m_taken[i]) {
            out.push_back(std::move(m_pictures[i]));
            m_taken[i] = 1;
            ++m_takenCount;
        }
    return out;
}
#endif

} // namespace mp
