// PNG decoding for the art tests; the inflate handles stored, fixed and dynamic Huffman blocks.
#include "art/PngFile.h"

#include "util/Checksums.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mp::arttest {
namespace {

// Turns the bytes of a PNG file into RGBA pixels and refuses damaged input with a reason.
// decodePng validates the header, walks the chunks while checking each CRC, and joins the IDAT
// data into one zlib stream. Inflater expands that stream, using Huffman tables for the compressed
// blocks, and the Adler-32 that follows is compared with the output. Only then are the row filters
// undone, top to bottom, since a row may depend on the one above. Multi-byte PNG numbers are
// big-endian, while deflate reads its bits from the low end.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Canonical Huffman decoding table: the count of codes per length and the symbols in code order.
struct Huffman {
  std::array<int, 16> count{};
  std::vector<int> symbol;
  // Sorts the symbols by code length, then by value, which is the order canonical codes are handed
  // out in. Lengths {2, 1, 2} give symbol = {1, 0, 2}, meaning codes 0, 10 and 11. A length of 0
  // marks an unused symbol. Lengths must be below 16.
  bool build(const int* lengths, int n) {
    count.fill(0);
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    std::array<int, 16> offset{};
    // offset[len] is where the symbols of that length start, so it sums the counts of all shorter
    // lengths.
    for (int len = 1; len < 15; ++len) offset[len + 1] = offset[len] + count[len];
    symbol.assign(n, 0);
    for (int i = 0; i < n; ++i)
      if (lengths[i] != 0) symbol[offset[lengths[i]]++] = i;
    int left = 1;  // over-subscribed code sets are invalid
    for (int len = 1; len < 16; ++len) {
      // Each extra bit doubles the free codes, and this length uses up count[len] of them. Three
      // codes of length 1 give 2 - 3 = -1 and are rejected. Codes left over at the end are
      // accepted, and decode fails if it meets one.
      left = (left << 1) - count[len];
      if (left < 0) return false;
    }
    return true;
  }
};

// Reads deflate blocks from a buffer it does not own, so the data must outlive it. Reading past
// the end sets m_overrun and yields zeros instead of stopping at once, so callers have to check
// the flag before trusting a result.
class Inflater {
public:
  Inflater(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool run(std::vector<std::uint8_t>& out, std::string& error) {
    int last = 0;
    do {
      last = bits(1);
      const int type = bits(2);
      bool ok = false;
      if (type == 0) ok = stored(out);
      else if (type == 1) ok = fixed(out);
      else if (type == 2) ok = dynamic(out);
      // A block can appear to succeed on the zeros supplied after the end of input, hence the
      // second condition. Block type 3 has no handler and leaves ok false.
      if (!ok || m_overrun) {
        error = "corrupt deflate data (block type " + std::to_string(type) + ")";
        return false;
      }
    } while (!last);
    return true;
  }
  // Counts a partly read byte as consumed, so after a successful run it points at the byte
  // following the deflate data.
  std::size_t consumed() const { return m_pos; }

private:
  // Returns the next need bits, first bit lowest. Bytes are fetched only when required, so fewer
  // than 8 bits stay buffered between calls. A need of 0 returns 0 and consumes nothing.
  int bits(int need) {
    std::uint32_t value = m_bitBuf;
    while (m_bitCount < need) {
      if (m_pos >= m_size) {
        m_overrun = true;
        return 0;
      }
      value |= std::uint32_t(m_data[m_pos++]) << m_bitCount;
      m_bitCount += 8;
    }
    m_bitBuf = value >> need;
    m_bitCount -= need;
    return static_cast<int>(value & ((1U << need) - 1));
  }

  // Walks the code one bit at a time. first is the smallest code of the current length and index
  // the position of its symbol. With lengths {2, 1, 2}, bits 1 1 miss at length 1, then at length
  // 2 code = 3 and first = 2 select symbol[1 + 1] = 2. Returns -1 if no code matches within 15
  // bits.
  int decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= bits(1);
      const int count = h.count[len];
      if (code - count < first) return h.symbol[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
      if (m_overrun) return -1;
    }
    return -1;
  }

  bool stored(std::vector<std::uint8_t>& out) {
    // Stored blocks start on a byte boundary. The buffered bits are the rest of the current byte,
    // so dropping them is all the alignment needed.
    m_bitBuf = 0;
    m_bitCount = 0;
    if (m_pos + 4 > m_size) return false;
    const unsigned len = m_data[m_pos] | (m_data[m_pos + 1] << 8);
    const unsigned nlen = m_data[m_pos + 2] | (m_data[m_pos + 3] << 8);
    m_pos += 4;
    // The length is followed by its complement; a mismatch means the block header is damaged.
    if (len != (~nlen & 0xFFFFU) || m_pos + len > m_size) return false;
    out.insert(out.end(), m_data + m_pos, m_data + m_pos + len);
    m_pos += len;
    return true;
  }

  // Expands one compressed block: symbols below 256 are literal bytes, 256 ends the block, and
  // higher ones start a copy. Length symbol 266 becomes index 9, base 13 with one extra bit, so 13
  // or 14 bytes.
  bool codes(std::vector<std::uint8_t>& out, const Huffman& lit, const Huffman& dist) {
    static constexpr std::array<int, 29> lbase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<int, 29> lext{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::array<int, 30> dbase{1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                               33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr std::array<int, 30> dext{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int sym = decode(lit);
      if (sym < 0) return false;
      if (sym < 256) {
        out.push_back(static_cast<std::uint8_t>(sym));
      } else if (sym == 256) {
        return true;
      } else {
        sym -= 257;
        // The fixed code also assigns symbols 286 and 287, which have no entry in the length
        // tables.
        if (sym >= 29) return false;
        const int len = lbase[sym] + bits(lext[sym]);
        const int ds = decode(dist);
        if (ds < 0 || ds >= 30) return false;
        const std::size_t d = dbase[ds] + bits(dext[ds]);
        if (d > out.size()) return false;
        // Must go byte by byte, because the source may overlap what is being written: distance 1
        // and length 5 repeats the last byte five times.
        for (int i = 0; i < len; ++i) out.push_back(out[out.size() - d]);
      }
      if (m_overrun) return false;
    }
  }

  bool fixed(std::vector<std::uint8_t>& out) {
    std::array<int, 288> l{};
    for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::array<int, 30> d{};
    // Only 30 of the 32 five-bit codes are assigned; decode returns -1 for the other two.
    d.fill(5);
    Huffman lit, dist;
    lit.build(l.data(), 288);
    dist.build(d.data(), 30);
    return codes(out, lit, dist);
  }

  bool dynamic(std::vector<std::uint8_t>& out) {
    // Code length lengths arrive in this order, and those not sent stay 0, so a block may stop
    // early when the trailing ones are unused.
    static constexpr std::array<int, 19> order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
    if (nlen > 286 || ndist > 30) return false;
    std::array<int, 320> lengths{};
    for (int i = 0; i < ncode; ++i) lengths[order[i]] = bits(3);
    Huffman lencode;
    if (!lencode.build(lengths.data(), 19)) return false;
    lengths.fill(0);
    int index = 0;
    // Literal and distance lengths form one run, so a repeat may cross from the first table into
    // the second. 16 repeats the previous length, 17 and 18 write zeros.
    while (index < nlen + ndist) {
      int sym = decode(lencode);
      if (sym < 0) return false;
      if (sym < 16) {
        lengths[index++] = sym;
        continue;
      }
      int len = 0, repeat = 0;
      if (sym == 16) {
        if (index == 0) return false;
        len = lengths[index - 1];
        repeat = 3 + bits(2);
      } else if (sym == 17) {
        repeat = 3 + bits(3);
      } else {
        repeat = 11 + bits(7);
      }
      if (index + repeat > nlen + ndist) return false;
      while (repeat--) lengths[index++] = len;
    }
    // Without a code for symbol 256 the block could never end.
    if (lengths[256] == 0) return false;
    Huffman lit, dist;
    if (!lit.build(lengths.data(), nlen)) return false;
    if (!dist.build(lengths.data() + nlen, ndist)) return false;
    return codes(out, lit, dist);
  }

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
  std::uint32_t m_bitBuf = 0;
  int m_bitCount = 0;
  bool m_overrun = false;
};

// Picks the neighbour closest to left + up - upLeft. Ties go to left, then up, and that order must
// match the encoder's or the pixels come out different.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

bool readPngHeader(const std::vector<std::uint8_t>& bytes, PngHeader& header, std::string& error) {
  // 33 bytes are the 8-byte signature plus an IHDR chunk: length 4, type 4, data 13, CRC 4. The
  // fixed offsets below rely on this check.
  if (bytes.size() < 33 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
    error = "not a PNG signature";
    return false;
  }
  if (be32(&bytes[8]) != 13 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") {
    error = "first chunk is not a 13-byte IHDR";
    return false;
  }
  // A chunk's CRC covers its type and data but not its length field, hence 4 + 13 = 17 bytes from
  // offset 12.
  if (Crc32(&bytes[12], 17) != be32(&bytes[29])) {
    error = "IHDR CRC mismatch";
    return false;
  }
  header.width = be32(&bytes[16]);
  header.height = be32(&bytes[20]);
  header.bitDepth = bytes[24];
  header.colorType = bytes[25];
  header.interlace = bytes[28];
  if (header.width == 0 || header.height == 0) {
    error = "zero image size";
    return false;
  }
  return true;
}

bool decodePng(const std::vector<std::uint8_t>& bytes, PngImage& image, std::string& error) {
  if (!readPngHeader(bytes, image.header, error)) return false;
  const PngHeader& h = image.header;
  if (h.bitDepth != 8 || (h.colorType != 2 && h.colorType != 6) || h.interlace != 0) {
    error = "only 8-bit RGB or RGBA without interlace is expected";
    return false;
  }
  std::vector<std::uint8_t> idat;
  bool sawEnd = false;
  for (std::size_t pos = 8; pos < bytes.size();) {
    if (pos + 12 > bytes.size()) {
      error = "truncated chunk header";
      return false;
    }
    const std::uint32_t len = be32(&bytes[pos]);
    // Widened before adding, so a huge length field cannot wrap on 64-bit builds and slip past the
    // check.
    if (pos + 12 + std::size_t(len) > bytes.size()) {
      error = "truncated chunk";
      return false;
    }
    const std::string type(bytes.begin() + pos + 4, bytes.begin() + pos + 8);
    if (Crc32(&bytes[pos + 4], len + 4) != be32(&bytes[pos + 8 + len])) {
      error = "CRC mismatch in chunk " + type;
      return false;
    }
    // Image data may be split over several IDAT chunks at arbitrary points, so it is joined before
    // inflating.
    if (type == "IDAT") idat.insert(idat.end(), bytes.begin() + pos + 8, bytes.begin() + pos + 8 + len);
    if (type == "IEND") {
      sawEnd = true;
      break;
    }
    pos += 12 + len;
  }
  if (!sawEnd) {
    error = "no IEND chunk";
    return false;
  }
  // Six bytes are the two-byte zlib header plus the four-byte checksum. The low nibble 8 means
  // deflate, and the two bytes as one number must divide by 31: 0x789C = 30876 = 31 * 996.
  if (idat.size() < 6 || (idat[0] & 0x0F) != 8 || ((idat[0] << 8) | idat[1]) % 31 != 0) {
    error = "bad zlib header";
    return false;
  }
  std::vector<std::uint8_t> raw;
  Inflater inflater(idat.data() + 2, idat.size() - 2);
  if (!inflater.run(raw, error)) return false;
  const std::size_t tail = 2 + inflater.consumed();
  if (tail + 4 > idat.size() || be32(&idat[tail]) != Adler32(raw.data(), raw.size())) {
    error = "zlib checksum mismatch";
    return false;
  }
  const int channels = h.colorType == 6 ? 4 : 3;
  const std::size_t stride = std::size_t(h.width) * channels;
  // Every row carries one filter byte ahead of its pixels. This check keeps the row indexing below
  // within raw.
  if (raw.size() != (stride + 1) * h.height) {
    error = "image data has the wrong length";
    return false;
  }
  // The row above the first one counts as all zeros, which prev supplies.
  std::vector<std::uint8_t> prev(stride, 0), row(stride);
  // Filling with 255 makes RGB images opaque, since their rows never write the alpha byte.
  image.rgba.assign(std::size_t(h.width) * h.height * 4, 255);
  for (std::uint32_t y = 0; y < h.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* src = &raw[y * (stride + 1) + 1];
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= std::size_t(channels) ? row[i - channels] : 0;
      const int up = prev[i];
      const int upLeft = i >= std::size_t(channels) ? prev[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case 4: predicted = paeth(left, up, upLeft); break;
        default: error = "unknown row filter"; return false;
      }
      // The sum wraps modulo 256 as the format requires: 200 + 100 is stored as 44.
      row[i] = static_cast<std::uint8_t>(src[i] + predicted);
    }
    for (std::uint32_t x = 0; x < h.width; ++x)
      for (int c = 0; c < channels; ++c) image.rgba[(std::size_t(y) * h.width + x) * 4 + c] = row[x * channels + c];
    prev = row;
  }
  return true;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace mp::arttest
