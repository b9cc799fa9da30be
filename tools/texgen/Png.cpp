// PNG container, row filters and a greedy LZ77 deflate with the fixed Huffman code.
#include "Png.h"

#include "util/Checksums.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace mp::texgen {
namespace {

// Turns packed pixels into a complete PNG in memory and can write it to disk. The encoder checks
// the buffer size, picks a filter for each row and passes all filtered rows as one buffer to
// zlibCompress, whose result becomes the single IDAT chunk. The compressor finds repeats through
// hash chains and emits them as fixed Huffman codes through BitWriter. The bit writer and the byte
// helpers append to the same vector, so pending bits must be flushed before whole bytes follow.
constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Extra bits hold the offset above the base: length 20 takes index 12 (base 19) and sends 1 in two
// bits.
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase{1,   2,   3,   4,    5,    7,    9,    13,   17,    25,
                                        33,  49,  65,  97,   129,  193,  257,  385,  513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Works like the length table: distance 100 takes index 13 (base 97) and sends 3 in five bits.
constexpr std::array<int, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kWindow = 32768;
constexpr int kMaxMatch = 258;
// Caps the candidates tried per position; changing it trades speed against size, while the stream
// stays valid.
constexpr int kMaxChain = 96;

// Deflate packs bits from the least significant end; Huffman codes go in most significant bit first.
class BitWriter {
public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
  // At most 7 bits stay pending between calls, which leaves room for 25 more in the accumulator.
  // The value must fit in count bits, since higher ones would be ORed into whatever comes next.
  void bits(std::uint32_t value, int count) {
    m_acc |= value << m_count;
    m_count += count;
    while (m_count >= 8) {
      m_out.push_back(static_cast<std::uint8_t>(m_acc & 0xFF));
      m_acc >>= 8;
      m_count -= 8;
    }
  }
  // Reverses the code so that its top bit leaves first: 110 in binary is passed on as 011.
  void code(std::uint32_t value, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed = (reversed << 1) | ((value >> i) & 1U);
    bits(reversed, length);
  }
  // Pads the last partial byte with zero bits.
  void flush() {
    if (m_count > 0) m_out.push_back(static_cast<std::uint8_t>(m_acc & 0xFF));
    m_acc = 0;
    m_count = 0;
  }

private:
  std::vector<std::uint8_t>& m_out;
  std::uint32_t m_acc = 0;
  int m_count = 0;
};

// Takes any literal/length symbol, not just byte values: 65 becomes 0x71 in 8 bits, and 256, the
// end of block, seven zero bits.
void literal(BitWriter& w, int symbol) {
  if (symbol < 144) w.code(0x30 + symbol, 8);
  else if (symbol < 256) w.code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.code(symbol - 256, 7);
  else w.code(0xC0 + symbol - 280, 8);
}

// Needs a length of 3 to 258 and a distance of 1 to 32768. The searches run down from the largest
// base, so 258 gets its own symbol with no extra bits.
void match(BitWriter& w, int length, int distance) {
  int li = 28;
  while (kLengthBase[li] > length) --li;
  literal(w, 257 + li);
  w.bits(length - kLengthBase[li], kLengthExtra[li]);
  int di = 29;
  while (kDistBase[di] > distance) --di;
  w.code(di, 5);
  w.bits(distance - kDistBase[di], kDistExtra[di]);
}

// The 15-bit result indexes the head table directly. Different triples can collide, so the caller
// still compares bytes.
std::uint32_t hash3(const std::uint8_t* p) { return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & 0x7FFF; }

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the body alone, while the CRC covers the type and the body.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  put32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, Crc32(out.data() + start, out.size() - start));
}

// The tie order a, b, c is fixed by the PNG format, as decoders repeat it. With a=10, b=20, c=12
// the estimate is 18, so b wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out{0x78, 0x01};
  BitWriter w(out);
  w.bits(1, 1);  // last block
  w.bits(1, 2);  // fixed Huffman codes
  const int n = static_cast<int>(data.size());
  // The head table holds the newest position for each hash and prev links to the next older one;
  // -1 ends a chain.
  std::vector<int> head(1 << 15, -1), prev(data.size(), -1);
  auto insert = [&](int pos) {
    if (pos + 3 > n) return;
    const std::uint32_t h = hash3(&data[pos]);
    prev[pos] = head[h];
    head[h] = pos;
  };
  int pos = 0;
  while (pos < n) {
    int bestLen = 0, bestDist = 0;
    if (pos + 3 <= n) {
      int cand = head[hash3(&data[pos])];
      const int limit = std::min(kMaxMatch, n - pos);
      // Chains run from newest to oldest, so distances only grow and the first one beyond the
      // window ends the search. The strict comparison below keeps the nearest of equally long
      // matches.
      for (int chain = 0; cand >= 0 && pos - cand <= kWindow && chain < kMaxChain; ++chain, cand = prev[cand]) {
        // A match may run past pos into its own output: for "aaaaaa", one literal is followed by
        // length 5 at distance 1.
        int len = 0;
        while (len < limit && data[cand + len] == data[pos + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = pos - cand;
          if (len == limit) break;
        }
      }
    }
    if (bestLen >= 3) {
      match(w, bestLen, bestDist);
      // Positions inside the match are indexed too, so later data can refer to them.
      for (int i = 0; i < bestLen; ++i) insert(pos + i);
      pos += bestLen;
    } else {
      literal(w, data[pos]);
      insert(pos);
      ++pos;
    }
  }
  // Empty input skips the loop and still gets this end marker, giving a valid empty block.
  literal(w, 256);
  w.flush();
  put32(out, Adler32(data.data(), data.size()));
  return out;
}

namespace {
// `channels` 3 (RGB) or 4 (RGBA, straight alpha).
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgb, int channels) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * channels)
    throw std::invalid_argument("pixel count does not match the image size");
  const int stride = width * channels;
  // Each row takes the filter whose output has the smallest sum of magnitudes, the usual heuristic.
  std::vector<std::uint8_t> filtered;
  filtered.reserve(static_cast<std::size_t>(height) * (stride + 1));
  std::vector<std::uint8_t> candidate(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &rgb[static_cast<std::size_t>(y) * stride];
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    int bestFilter = 0;
    long bestScore = -1;
    std::vector<std::uint8_t> best;
    for (int f = 0; f < 5; ++f) {
      long score = 0;
      for (int i = 0; i < stride; ++i) {
        // Neighbours outside the image count as zero, as the PNG filters require.
        const int a = i >= channels ? row[i - channels] : 0;
        const int b = up ? up[i] : 0;
        const int c = (up && i >= channels) ? up[i - channels] : 0;
        int predicted = 0;
        if (f == 1) predicted = a;
        else if (f == 2) predicted = b;
        else if (f == 3) predicted = (a + b) / 2;
        else if (f == 4) predicted = paeth(a, b, c);
        // The difference wraps modulo 256 and is scored as a signed size, so 250 counts as 6.
        const auto v = static_cast<std::uint8_t>(row[i] - predicted);
        candidate[i] = v;
        score += v < 128 ? v : 256 - v;
      }
      // On a tie the lower filter number stays.
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        bestFilter = f;
        best = candidate;
      }
    }
    filtered.push_back(static_cast<std::uint8_t>(bestFilter));
    filtered.insert(filtered.end(), best.begin(), best.end());
  }
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
  // 8-bit truecolour (2) or truecolour with alpha (6), no interlace.
  ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", zlibCompress(filtered));
  chunk(out, "IEND", {});
  return out;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this check covers opening as well
  // as writing.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}
}  // namespace

std::vector<std::uint8_t> encodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb) {
  return encodePng(width, height, rgb, 3);
}

std::vector<std::uint8_t> encodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
  return encodePng(width, height, rgba, 4);
}

void writePngRgb(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  writeFile(path, encodePngRgb(width, height, rgb));
}

void writePngRgba(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  writeFile(path, encodePngRgba(width, height, rgba));
}

}  // namespace mp::texgen
