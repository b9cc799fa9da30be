// FileTools: file and directory operations over POSIX calls, text encodings through iconv, MD5 through libcrypto.
#include "util/FileTools.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <iconv.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The caller hands over err by value because building the path and message below could change
// errno. The generic category matches POSIX error numbers, so callers can compare the code with
// std::errc values.
[[noreturn]] void ThrowErrno(const char* what, const std::string& path, int err) {
    throw fs::filesystem_error(what, fs::path(path), std::error_code(err, std::generic_category()));
}

// An open file descriptor that is closed on every path out; Close() reports a failing close.
class FileHandle {
public:
    // Only regular files are opened: a FIFO, a device or a link to one would block or never end.
    // The open itself does not wait (a FIFO without a writer would); err is EINVAL for such a file.
    static std::optional<FileHandle> TryOpen(const std::string& path, int flags, int& err) {
        // O_CLOEXEC keeps the descriptor out of programs started later with exec, and an open
        // interrupted by a signal is simply tried again. The mode 0666 is used only when O_CREAT
        // makes a new file, and the umask narrows it.
        int fd;
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            err = errno;
            return std::nullopt;
        }
        // The check runs on the open descriptor and not on the path, so the file that was tested
        // is the very file that will be used, even if the name is replaced meanwhile.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // A directory can be opened for reading without an error, so it has to be refused
            // here. It gets its own code, which the throwing constructor reports as "cannot open
            // file" and not as "not a regular file".
            err = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            return std::nullopt;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return FileHandle(Adopt{}, path, fd);
    }

    // Throwing form of TryOpen. The swap takes over the descriptor and leaves -1 in the temporary,
    // whose destructor then closes nothing; without the swap the file would be closed as the
    // constructor returns.
    FileHandle(const std::string& path, int flags) : m_path(path) {
        int err = 0;
        auto opened = TryOpen(path, flags, err);
        if (!opened) ThrowErrno(err == EINVAL ? "not a regular file" : "cannot open file", path, err);
        std::swap(m_fd, opened->m_fd);
    }
    // The source is left with -1, so exactly one object closes the descriptor. TryOpen needs this
    // move to put the handle into its optional.
    FileHandle(FileHandle&& other) noexcept : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle& operator=(FileHandle&&) = delete;
    // Errors are dropped here, since a destructor must not throw. Code that writes therefore calls
    // Close() as its last step, and this covers the paths left by an exception.
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }

    // write(2) may take fewer bytes than asked, so the loop moves on by what was accepted. If it
    // accepts 4096 of 10000 bytes, the next call starts at offset 4096 with 5904 left. An empty
    // span writes nothing.
    void WriteAll(std::span<const std::uint8_t> data) {
        const std::uint8_t* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno("cannot write file", m_path, errno);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    // Bytes read, 0 at the end of the file.
    std::size_t Read(std::uint8_t* buffer, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) ThrowErrno("cannot read file", m_path, errno);
        }
    }

    // Reads until size bytes arrived or the file ended; one call to read(2) is capped near 2 GiB.
    std::size_t ReadFull(std::uint8_t* buffer, std::size_t size) {
        // A result below size means the file ended early, because Read gives 0 only at the end and
        // throws on a failure.
        std::size_t got = 0;
        while (got < size) {
            const std::size_t n = Read(buffer + got, size - got);
            if (n == 0) break;
            got += n;
        }
        return got;
    }

    void Close() {
        // The member is set to -1 before closing, so the destructor cannot close the same number
        // again, even when the error below is thrown. Call this at most once: a second call would
        // close -1 and throw.
        const int fd = std::exchange(m_fd, -1);
        // After EINTR the descriptor is gone on Linux; only a real failure is worth reporting.
        if (::close(fd) != 0 && errno != EINTR) ThrowErrno("cannot close file", m_path, errno);
    }

private:
    // A private tag that tells the constructor taking a ready descriptor apart from the public one
    // taking open flags, as both have a string and an int.
    struct Adopt {};
    FileHandle(Adopt, const std::string& path, int fd) : m_path(path), m_fd(fd) {}
    std::string m_path;
    int m_fd = -1;
};

// The result only views the string's memory, so the string must outlive it.
std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// ---- Wildcards ----

std::size_t Utf8Length(std::string_view s, std::size_t i) {
    // The lead byte alone gives the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE4 >> 4 is 0xE, so 3.
    // ASCII and stray continuation bytes count as 1. The result is at least 1 and never passes the
    // end of s, provided i < s.size().
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if ((c >> 5) == 0x6) n = 2;
    else if ((c >> 4) == 0xE) n = 3;
    else if ((c >> 3) == 0x1E) n = 4;
    return std::min(n, s.size() - i);
}

// '?' takes one character, not one byte, so names in UTF-8 match as they read.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Greedy match that remembers just the latest '*': starP is its place in the pattern, starT
    // the place in the text where the part after it is being tried. With "*.txt" and "a.txt.txt"
    // the first ".txt" fits but text remains, so the star grows until the second ".txt" ends both.
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        // The star is tested before the literal comparison; otherwise a '*' that also occurs in
        // the text would be matched as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += Utf8Length(text, t);
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            // Mismatch after a star: let the star swallow one more whole character and retry the
            // rest of the pattern from there. Going back to an earlier star is not needed, since
            // the latest one can absorb the same text.
            p = starP + 1;
            starT += Utf8Length(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // With the text used up, only stars may be left over: "a*" matches "a", but "a?" does not, as
    // '?' needs a character.
    return p == pattern.size();
}

// ---- Listings ----

bool IsDirectoryEntry(const fs::directory_entry& entry) {
    // With an error code in place of exceptions, an entry that cannot be examined counts as not a
    // directory, and so as a file in the listings below. A link to a directory counts as a
    // directory.
    std::error_code ec;
    return entry.is_directory(ec);
}

// Calls visit on each entry, top level or whole tree; visit returns false to stop early.
template <typename Visit>
void ForEachEntry(const std::string& directoryPath, bool recursive, Visit visit) {
    // Both iterators throw when the directory is missing or cannot be opened, and neither promises
    // an order. The recursive one lists links to directories but does not enter them.
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(directoryPath))
            if (!visit(entry)) return;
    } else {
        for (const auto& entry : fs::directory_iterator(directoryPath))
            if (!visit(entry)) return;
    }
}

// Common base of the file and directory listings. A null searchPattern accepts every name;
// otherwise the pattern is held against the last path component only, while the full path is
// returned.
std::vector<std::string> Collect(const std::string& directoryPath, bool wantDirectories, const std::string* searchPattern,
                                 bool recursive) {
    std::vector<std::string> found;
    ForEachEntry(directoryPath, recursive, [&](const fs::directory_entry& entry) {
        if (IsDirectoryEntry(entry) == wantDirectories &&
            (!searchPattern || WildcardMatch(*searchPattern, entry.path().filename().string())))
            found.push_back(entry.path().string());
        return true;
    });
    // The iterators give entries in no fixed order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool AnyFileMatches(const std::string& directoryPath, const std::string& searchPattern, bool recursive) {
    bool found = false;
    ForEachEntry(directoryPath, recursive, [&](const fs::directory_entry& entry) {
        // Each visit overwrites found, which is sound because the walk stops at the first true
        // value.
        found = !IsDirectoryEntry(entry) && WildcardMatch(searchPattern, entry.path().filename().string());
        return !found;
    });
    return found;
}

// Reads the whole listing before the caller starts to delete or copy, so that changes to the
// directory cannot disturb a running iteration.
std::vector<fs::directory_entry> SortedEntries(const std::string& directoryPath) {
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(directoryPath)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
}

// ---- Encodings ----

struct Encoding {
    // The byte order is spelled out in the UTF-16 and UTF-32 names because iconv then adds no mark
    // of its own; the mark comes from the bom field, where the caller wants it.
    const char* iconvName;
    std::string_view bom;
    std::size_t unit; // bytes per code unit, so a bad unit is skipped whole
    bool bigEndian;
};

constexpr Encoding UTF8{"UTF-8", std::string_view("\xEF\xBB\xBF", 3), 1, false};
constexpr Encoding UTF16LE{"UTF-16LE", std::string_view("\xFF\xFE", 2), 2, false};
constexpr Encoding UTF16BE{"UTF-16BE", std::string_view("\xFE\xFF", 2), 2, true};
// The explicit length matters in both UTF-32 marks: they contain zero bytes, at which a view built
// from a plain C string would stop. The big-endian mark would then be empty and match every input.
constexpr Encoding UTF32LE{"UTF-32LE", std::string_view("\xFF\xFE\x00\x00", 4), 4, false};
constexpr Encoding UTF32BE{"UTF-32BE", std::string_view("\x00\x00\xFE\xFF", 4), 4, true};
constexpr Encoding ASCII{"ASCII", {}, 1, false};
constexpr Encoding LATIN1{"ISO-8859-1", {}, 1, false};
// GBK characters can take two bytes, but the unit is 1, so after a bad byte decoding resumes at
// the very next one.
constexpr Encoding GBK{"GBK", {}, 1, false};

const Encoding& LookupEncoding(const std::string& name) {
    // Keys must be in lower case, as the lookup folds the name first. Names without a byte order,
    // such as "utf-16", mean little endian.
    static const std::unordered_map<std::string, const Encoding*> table = {
        {"utf-8", &UTF8},        {"utf8", &UTF8},
        {"utf-16", &UTF16LE},    {"utf16", &UTF16LE},       {"unicode", &UTF16LE},
        {"utf-16le", &UTF16LE},  {"utf16le", &UTF16LE},
        {"utf-16be", &UTF16BE},  {"utf16be", &UTF16BE},     {"unicodefffe", &UTF16BE},
        {"utf-32", &UTF32LE},    {"utf32", &UTF32LE},
        {"utf-32le", &UTF32LE},  {"utf32le", &UTF32LE},
        {"utf-32be", &UTF32BE},  {"utf32be", &UTF32BE},
        {"ascii", &ASCII},       {"us-ascii", &ASCII},
        {"iso-8859-1", &LATIN1}, {"iso8859-1", &LATIN1},    {"iso_8859-1", &LATIN1},
        {"latin1", &LATIN1},     {"latin-1", &LATIN1},      {"l1", &LATIN1},          {"cp819", &LATIN1},
        {"gbk", &GBK},           {"cp936", &GBK},           {"windows-936", &GBK},
        // Files labelled GB2312 usually hold GBK characters too; GBK reads them all and writes the same bytes.
        {"gb2312", &GBK},        {"gb_2312-80", &GBK},      {"euc-cn", &GBK},
    };
    std::string key = name;
    // Only A to Z are folded, by hand, so the result does not depend on the process locale.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    const auto it = table.find(key);
    if (it == table.end()) throw std::invalid_argument("unknown text encoding: " + name);
    return *it->second;
}

// The byte-order marks a reader recognises; UTF-32 LE is tried before UTF-16 LE, whose mark it starts with.
const Encoding* DetectBom(std::span<const std::uint8_t> bytes) {
    for (const Encoding* e : {&UTF32LE, &UTF8, &UTF32BE, &UTF16LE, &UTF16BE}) {
        // The size test comes first, so short input is never read past its end. The cast is needed
        // where char is signed: there '\xFF' is -1 and would not equal the byte 255.
        if (bytes.size() >= e->bom.size() && std::equal(e->bom.begin(), e->bom.end(), bytes.begin(),
                                                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return e;
    }
    return nullptr;
}

// Builds '?' as one code unit of the target, since the converter inserts its replacement as raw
// bytes: 3F 00 for UTF-16LE, 00 3F for UTF-16BE.
std::string QuestionMark(const Encoding& e) {
    std::string mark(e.unit, '\0');
    mark[e.bigEndian ? e.unit - 1 : 0] = '?';
    return mark;
}

// Owns one iconv descriptor. Copying is forbidden because two owners would close it twice, and a
// failed iconv_open throws from the constructor, so the destructor never meets the invalid value.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::invalid_argument(std::string("text encoding not available: ") + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(m_cd); }

    // Converts all of input; input that does not convert becomes replacement and is skipped by skip(bytes left).
    template <typename Skip>
    std::string Run(std::string_view input, std::string_view replacement, Skip skip) {
        // A first guess at the size: 10 input bytes get 36 bytes of room. The constant leaves
        // space even for empty input, and grow() handles anything larger.
        std::string out(input.size() * 2 + 16, '\0');
        // iconv asks for a non-const pointer but does not modify the input.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        auto grow = [&] {
            // resize may move the buffer, so the write position is kept as an offset and turned
            // back into a pointer afterwards.
            const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
            out.resize(out.size() * 2 + 16);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        };
        auto put = [&](std::string_view bytes) {
            while (outLeft < bytes.size()) grow();
            std::memcpy(outPtr, bytes.data(), bytes.size());
            outPtr += bytes.size();
            outLeft -= bytes.size();
        };
        while (inLeft > 0) {
            // Any result but -1 means that all input was consumed. On failure iconv has already
            // moved the pointers and counts past what it converted, so each branch below continues
            // from that point without losing or repeating output.
            if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                grow();
            } else if (errno == EILSEQ) {
                put(replacement);
                // in now points at the offending sequence. skip has to return at least 1, or the
                // loop would stand still; the minimum keeps a 4-byte unit from running past a
                // shorter rest.
                const std::size_t n = std::min(inLeft, skip(std::string_view(in, inLeft)));
                in += n;
                inLeft -= n;
            } else if (errno == EINVAL) { // cut off in the middle of a character
                // A single replacement stands for the whole incomplete tail, and clearing inLeft
                // ends the loop.
                put(replacement);
                inLeft = 0;
            } else {
                throw std::system_error(errno, std::generic_category(), "text conversion failed");
            }
        }
        while (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1) && errno == E2BIG) grow();
        // The call with null input has by now written out whatever the conversion still held back,
        // so the unused end of the buffer can be cut off.
        out.resize(static_cast<std::size_t>(outPtr - out.data()));
        return out;
    }

private:
    iconv_t m_cd;
};

// Adds no byte-order mark; a caller that wants one puts it in front. A character the target cannot
// express, or invalid UTF-8, becomes '?'.
std::string EncodeText(std::string_view utf8, const Encoding& to) {
    Converter converter(to.iconvName, "UTF-8");
    return converter.Run(utf8, QuestionMark(to), [](std::string_view rest) {
        // Skip a whole character only if its continuation bytes are really there. A well-formed
        // 3-byte character missing from ASCII yields one '?' and not three, while E4 41 42 loses
        // only E4, so that "AB" survives.
        const std::size_t n = Utf8Length(rest, 0);
        for (std::size_t i = 1; i < n; ++i)
            if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return std::size_t{1};
        return n;
    });
}

// Bad input becomes U+FFFD, written here as its three UTF-8 bytes. Skipping one full unit keeps
// UTF-16 and UTF-32 aligned; a single byte would shift everything after it.
std::string DecodeText(std::string_view bytes, const Encoding& from) {
    Converter converter("UTF-8", from.iconvName);
    return converter.Run(bytes, "\xEF\xBF\xBD", [&from](std::string_view) { return from.unit; });
}

// ---- Directory preparation for the CreateFile forms ----

void PrepareDirectory(const std::string& filePath) {
    // Only the part before the last separator is created: "out/log/a.txt" makes "out/log". A bare
    // name or a separator at position 0, as in "/a.txt", needs no directory.
    const std::size_t slash = filePath.rfind('/');
    if (slash != std::string::npos && slash > 0) FileTools::CreateDirectory(filePath.substr(0, slash));
    const std::size_t backslash = filePath.rfind('\\');
    if (backslash != std::string::npos && backslash > 0) FileTools::CreateDirectory(filePath.substr(0, backslash));
}

} // namespace

// ---- Tests and listings ----

bool FileTools::IsExistDirectory(const std::string& directoryPath) {
    std::error_code ec;
    return fs::is_directory(directoryPath, ec);
}

bool FileTools::IsExistFile(const std::string& filePath) {
    std::error_code ec;
    // Anything that exists and is not a directory counts, including devices and pipes. Links are
    // followed, so a dangling one does not exist here.
    const fs::file_status status = fs::status(filePath, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

// Only entries that are not directories count, and only at the top level, so a directory holding
// nothing but subdirectories is reported as empty. A failed listing is logged and also gives true.
bool FileTools::IseEmptyDirectory(const std::string& directoryPath) {
    try {
        bool anyFile = false;
        ForEachEntry(directoryPath, false, [&](const fs::directory_entry& entry) {
            anyFile = !IsDirectoryEntry(entry);
            return !anyFile;
        });
        return !anyFile;
    } catch (const std::exception& e) {
        mp::Log::Error(std::string("FileUtil:IsEmptyDirectory;Common") + e.what());
        return true;
    }
}

bool FileTools::Contains(const std::string& directoryPath, const std::string& searchPattern) {
    try {
        return AnyFileMatches(directoryPath, searchPattern, false);
    } catch (const std::exception& e) {
        mp::Log::Error(std::string("FileUtil:Contains;Common") + e.what());
        return true;
    }
}

// A failed listing is logged and answered with false here, whereas the two-argument form answers
// true.
bool FileTools::Contains(const std::string& directoryPath, const std::string& searchPattern, bool isSearchChild) {
    try {
        return AnyFileMatches(directoryPath, searchPattern, isSearchChild);
    } catch (const std::exception& e) {
        mp::Log::Error(std::string("FileUtil:Contains;Common") + e.what());
        return false;
    }
}

// Unlike Contains, the listing functions catch nothing: a missing or unreadable directory reaches
// the caller as an exception.
std::vector<std::string> FileTools::GetFileNames(const std::string& directoryPath) {
    return Collect(directoryPath, false, nullptr, false);
}

std::vector<std::string> FileTools::GetFileNames(const std::string& directoryPath, const std::string& searchPattern,
                                                 bool isSearchChild) {
    return Collect(directoryPath, false, &searchPattern, isSearchChild);
}

std::vector<std::string> FileTools::GetDirectories(const std::string& directoryPath) {
    return Collect(directoryPath, true, nullptr, false);
}

std::vector<std::string> FileTools::GetDirectories(const std::string& directoryPath, const std::string& searchPattern,
                                                   bool isSearchChild) {
    return Collect(directoryPath, true, &searchPattern, isSearchChild);
}

// Counts through the whole tree. Links to directories are neither counted nor entered.
int FileTools::GetFilesCount(const fs::directory_entry& dirInfo) {
    int count = 0;
    ForEachEntry(dirInfo.path().string(), true, [&](const fs::directory_entry& entry) {
        count += IsDirectoryEntry(entry) ? 0 : 1;
        return true;
    });
    return count;
}

// Counts lines in one pass without loading the file. CR, LF and CRLF each end a line, and a last
// line without a break still counts: "a\r\nb" gives 1 from the break plus 1 for "b", "a\n" gives
// 1, and an empty file 0.
int FileTools::GetLineCount(const std::string& filePath) {
    FileHandle file(filePath, O_RDONLY);
    std::vector<std::uint8_t> chunk(1 << 16);
    // Bytes read but not yet decoded; it carries a code unit split between two reads over to the
    // next round.
    std::vector<std::uint8_t> pending;
    const Encoding* encoding = nullptr;
    int lines = 0;
    bool inLine = false; // characters seen since the last break
    // Lives outside the read loop so that a CRLF cut apart by a chunk border is still counted
    // once.
    bool afterCr = false;
    auto feed = [&](std::uint32_t c) {
        if (c == '\n' && afterCr) {
            afterCr = false;
            return;
        }
        afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            ++lines;
            inLine = false;
        } else {
            inLine = true;
        }
    };
    for (;;) {
        const std::size_t n = file.Read(chunk.data(), chunk.size());
        pending.insert(pending.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (!encoding) {
            // The longest mark has four bytes, so the decision waits for that many. At the end of
            // the file (n is 0) it is made with whatever has arrived.
            if (n > 0 && pending.size() < 4) continue;
            const Encoding* bom = DetectBom(pending);
            // Plain UTF-8 can be scanned byte by byte, because the values of CR and LF never occur
            // inside a longer character.
            encoding = bom ? bom : &UTF8;
            if (bom) pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(bom->bom.size()));
        }
        const std::size_t unit = encoding->unit;
        // Rounds down to full units: 5 pending bytes with unit 2 give 4, and the odd byte waits.
        const std::size_t whole = pending.size() / unit * unit;
        for (std::size_t i = 0; i < whole; i += unit) {
            std::uint32_t c = 0;
            for (std::size_t k = 0; k < unit; ++k) {
                // Takes the most significant byte first in either order. For little endian 0A 00
                // it reads index 1, then index 0, and gets 0x000A.
                const std::size_t at = encoding->bigEndian ? i + k : i + unit - 1 - k;
                c = (c << 8) | pending[at];
            }
            feed(c);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
        // Tested only after decoding, since a very short file is still waiting in pending when the
        // end is seen.
        if (n == 0) break;
    }
    // A cut-off unit at the end is no break, so it counts as text on the last line.
    if (!pending.empty()) inLine = true;
    return lines + (inLine ? 1 : 0);
}

std::int64_t FileTools::GetFileSize(const std::string& filePath) {
    return static_cast<std::int64_t>(fs::file_size(filePath));
}

double FileTools::GetFileSizeByKB(const std::string& filePath) {
    return static_cast<double>(GetFileSize(filePath)) / 1024;
}

double FileTools::GetFileSizeByMB(const std::string& filePath) {
    return static_cast<double>(GetFileSize(filePath)) / 1024 / 1024;
}

// ---- Creating and writing ----

void FileTools::CreateDirectory(const std::string& directoryPath) {
    // Missing parents are created as well; a failure throws.
    if (!IsExistDirectory(directoryPath)) fs::create_directories(directoryPath);
}

void FileTools::CreateFile(const std::string& filePath) {
    if (IsExistFile(filePath)) return;
    PrepareDirectory(filePath);
    // Opened without O_TRUNC, so a file that appears after the test above keeps its content.
    FileHandle file(filePath, O_WRONLY | O_CREAT);
    // Closed by hand because the destructor would hide an error.
    file.Close();
}

void FileTools::CreateFile(const std::string& filePath, std::span<const std::uint8_t> buffer) {
    if (IsExistFile(filePath)) return;
    PrepareDirectory(filePath);
    int err = 0;
    // Exclusive, so a file that appeared meanwhile is still left untouched.
    auto file = FileHandle::TryOpen(filePath, O_WRONLY | O_CREAT | O_EXCL, err);
    if (!file) {
        // Losing the race to another creator is treated like the early return above. The second
        // test matters for a dangling link: O_EXCL reports EEXIST for it although no file is
        // there, and that is thrown.
        if (err == EEXIST && IsExistFile(filePath)) return;
        ThrowErrno("cannot create file", filePath, err);
    }
    file->WriteAll(buffer);
    file->Close();
}

void FileTools::WriteFile(const std::string& filePath, std::span<const std::uint8_t> buffer) {
    if (!IsExistFile(filePath)) {
        CreateFile(filePath, buffer);
        return;
    }
    FileHandle file(filePath, O_WRONLY);
    file.WriteAll(buffer);
    file.Close();
}

bool FileTools::CreateFile(const std::string& filePath, const std::string& s, const std::string& encode) {
    // Everything that can fail on the encoding happens before the disk is touched.
    const Encoding& encoding = LookupEncoding(encode);
    // The mark goes in front for each encoding that has one: "hi" as "utf-16" becomes FF FE 68 00
    // 69 00. Unlike the other CreateFile forms, this one replaces the content of an existing file.
    std::string bytes(encoding.bom);
    bytes += EncodeText(s, encoding);
    if (!IsExistFile(filePath)) PrepareDirectory(filePath);
    FileHandle file(filePath, O_WRONLY | O_CREAT | O_TRUNC);
    file.WriteAll(AsBytes(bytes));
    file.Close();
    return true;
}

// Writes the bytes as they are, with no mark and no conversion. It does not create directories, so
// a missing parent throws.
void FileTools::WriteText(const std::string& filePath, const std::string& content) {
    FileHandle file(filePath, O_WRONLY | O_CREAT | O_TRUNC);
    file.WriteAll(AsBytes(content));
    file.Close();
}

void FileTools::AppendText(const std::string& filePath, const std::string& content) {
    // With O_APPEND each write goes to the current end of the file, even if another process has
    // extended it since the open.
    FileHandle file(filePath, O_WRONLY | O_CREAT | O_APPEND);
    file.WriteAll(AsBytes(content));
    file.Close();
}

// No value at all means delete the file, while an empty span means keep it with no content.
bool FileTools::Save(const std::string& path, std::optional<std::span<const std::uint8_t>> bytes) {
    if (!bytes) {
        DeleteFile(path);
        return true;
    }
    if (!IsExistFile(path)) {
        CreateFile(path, *bytes);
        return true;
    }
    // Only a failure to open an existing file is logged and answered with false. Errors while
    // writing or closing, and those from creating a new file, are thrown.
    int err = 0;
    auto file = FileHandle::TryOpen(path, O_WRONLY | O_CREAT | O_TRUNC, err);
    if (!file) {
        mp::Log::Info(fs::filesystem_error("cannot create file", fs::path(path),
                                           std::error_code(err, std::generic_category())).what());
        return false;
    }
    file->WriteAll(*bytes);
    file->Close();
    return true;
}

// The file is replaced, not truncated: the new one gets default permissions, and a link at this
// path gives way to a regular file.
void FileTools::ClearFile(const std::string& filePath) {
    DeleteFile(filePath);
    CreateFile(filePath);
}

// ---- Copying, moving and deleting ----

void FileTools::Copy(const std::string& sourceFilePath, const std::string& destFilePath) {
    fs::copy_file(sourceFilePath, destFilePath, fs::copy_options::overwrite_existing);
}

void FileTools::Move(const std::string& sourceFilePath, const std::string& descDirectoryPath) {
    const std::string name = GetFileName(sourceFilePath);
    // Without the target directory nothing happens and the source stays where it is; the caller is
    // not told.
    if (!IsExistDirectory(descDirectoryPath)) return;
    const fs::path target = fs::path(descDirectoryPath) / name;
    // rename replaces the target in one step: a missing source, or a source that is the target, costs nothing.
    std::error_code ec;
    fs::rename(sourceFilePath, target, ec);
    if (!ec) return;
    // rename cannot cross file systems. Only that error leads to the copy below; any other is
    // thrown with the source still in place.
    if (ec != std::errc::cross_device_link)
        throw fs::filesystem_error("cannot move file", fs::path(sourceFilePath), target, ec);
    // The order protects the data: a failing copy throws before the source is removed.
    fs::copy_file(sourceFilePath, target, fs::copy_options::overwrite_existing);
    fs::remove(sourceFilePath);
}

// Each level of the recursion catches its own errors. A failure ends the copying of the directory
// it occurs in, is logged, and the level above goes on with its next entry; the caller sees no
// exception.
void FileTools::CopyDirectroy(const std::string& from, std::string to) {
    try {
        // An empty destination would otherwise become the root directory.
        if (to.empty()) throw std::invalid_argument("empty destination directory");
        if (to.back() != '/') to += '/';
        // A destination inside the source would be copied into itself without end.
        std::error_code ec;
        // Links and ".." are resolved first, even where the end of the path does not exist yet, so
        // the comparison sees real locations.
        const fs::path source = fs::weakly_canonical(from, ec);
        const fs::path target = fs::weakly_canonical(to, ec);
        // Compares whole path components: for source "/a/b" the target "/a/b/c" uses up the source
        // and is refused, while "/a/bc" differs at the second name and passes. Copying a directory
        // onto itself is refused too.
        const auto [end, rest] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
        if (!source.empty() && end == source.end())
            throw fs::filesystem_error("destination lies inside the source", fs::path(from), fs::path(to),
                                       std::make_error_code(std::errc::invalid_argument));
        CreateDirectory(to);
        for (const auto& entry : SortedEntries(from)) {
            const std::string destination = to + entry.path().filename().string();
            // Looks at the entry itself without following links. Otherwise a link would be taken
            // for the file or directory behind it.
            const fs::file_status status = entry.symlink_status();
            if (fs::is_symlink(status)) {
                // Links are copied as links: following one could leave the tree or loop back into it.
                if (fs::is_symlink(fs::symlink_status(destination, ec)) || fs::is_regular_file(fs::symlink_status(destination, ec)))
                    fs::remove(destination);
                // copy_symlink fails if the name is taken, which is why an old link or regular
                // file is removed first. A directory of that name is left alone and makes this
                // throw.
                fs::copy_symlink(entry.path(), destination);
            } else if (fs::is_directory(status)) {
                CopyDirectroy(entry.path().string(), destination);
            } else if (fs::is_regular_file(status)) {
                fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing);
            } else {
                throw fs::filesystem_error("not a regular file", entry.path(), std::make_error_code(std::errc::invalid_argument));
            }
        }
    } catch (const std::exception& e) {
        mp::Log::Error(std::string("Copy Directory Error") + e.what());
    }
}

void FileTools::DeleteFile(const std::string& filePath) {
    // The link itself is what goes, so a dangling link can be deleted too.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(filePath, ec);
    // A missing path and a directory are both ignored silently. A link to a directory is not a
    // directory here, so it is removed.
    if (ec || !fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(filePath);
}

// Deletes depth first: the entries that are not directories, then each subdirectory by recursion,
// then the directory itself. The callback runs once after each such entry in the tree and not for
// directories, so its calls add up to the count of deleted files and links.
void FileTools::DeleteDirectory(const std::string& directoryPath, const std::function<void()>& deleteCallBack) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(directoryPath, ec);
    if (ec) return;
    if (fs::is_symlink(status)) {
        // Never delete through a link into a tree that lies elsewhere.
        if (IsExistDirectory(directoryPath)) fs::remove(directoryPath);
        // Only a link to an existing directory was removed above; other links are left, and the
        // callback is not called.
        return;
    }
    if (!fs::is_directory(status)) return;

    std::vector<fs::path> files;
    std::vector<fs::path> directories;
    for (const auto& entry : SortedEntries(directoryPath)) {
        // Links to directories go with the files, so that only the link is deleted and its target
        // is not entered.
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            directories.push_back(entry.path());
        else
            files.push_back(entry.path());
    }
    for (const auto& file : files) {
        // Deleting needs no write permission on the file itself, but clear "read-only" as asked; a file owned by
        // someone else may refuse, which does not stop its deletion.
        if (fs::is_regular_file(fs::symlink_status(file, ec)))
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(file);
        if (deleteCallBack) deleteCallBack();
    }
    for (const auto& directory : directories) DeleteDirectory(directory.string(), deleteCallBack);
    // remove takes only an empty directory, so this must come last. If something appeared in it
    // meanwhile, it throws.
    fs::remove(directoryPath);
}

void FileTools::ClearDirectory(const std::string& directoryPath) {
    // The directory itself is kept, and a missing one is no error.
    if (!IsExistDirectory(directoryPath)) return;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    for (const auto& entry : SortedEntries(directoryPath))
        (IsDirectoryEntry(entry) ? directories : files).push_back(entry.path().string());
    // A link to a directory was sorted among the directories above, and DeleteDirectory removes
    // just the link.
    for (const auto& file : files) DeleteFile(file);
    for (const auto& directory : directories) DeleteDirectory(directory);
}

// ---- Reading ----

std::vector<std::uint8_t> FileTools::StreamToBytes(std::ifstream& stream) {
    // Closes the caller's stream on every way out, including the exceptions below, so the caller
    // cannot go on using it.
    struct Closer {
        std::ifstream& stream;
        ~Closer() {
            try {
                stream.close();
            } catch (...) { // a caller's exception mask must not escape a destructor
            }
        }
    } closer{stream};

    if (!stream.is_open() || !stream.good()) throw std::ios_base::failure("stream is not open for reading");
    // Reads from the current position, not from the start: the end is found by seeking, then the
    // position is restored. tellg gives -1 on failure, which the check below catches.
    const std::streamoff start = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(start);
    if (start < 0 || end < start || !stream) throw std::ios_base::failure("cannot find the stream's length");
    // Read in pieces up to the length the stream claims: a directory claims an absurd one and then
    // fails its first read, which must not first cost an allocation of that size.
    const std::size_t length = static_cast<std::size_t>(end - start);
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < length) {
        const std::size_t at = bytes.size();
        // For 2.5 MiB this asks for 1 MiB, 1 MiB and then 0.5 MiB.
        const std::size_t want = std::min(kPiece, length - at);
        bytes.resize(at + want);
        stream.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(want));
        if (stream.bad()) throw std::ios_base::failure("cannot read the stream");
        // Drops the part of the piece that was not filled; a short read means the data ended
        // before the expected length, and what arrived is returned.
        bytes.resize(at + static_cast<std::size_t>(stream.gcount()));
        if (static_cast<std::size_t>(stream.gcount()) < want) break;
    }
    return bytes;
}

std::vector<std::uint8_t> FileTools::FileToBytes(const std::string& filePath) {
    // The size is taken before the open. If the file shrinks in between, the resize below cuts the
    // buffer to the bytes read; anything added later is not read.
    const std::int64_t size = GetFileSize(filePath);
    FileHandle file(filePath, O_RDONLY);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    bytes.resize(file.ReadFull(bytes.data(), bytes.size()));
    return bytes;
}

std::optional<std::string> FileTools::FileToString(const std::string& filePath) {
    return FileToString(filePath, "utf-8");
}

std::optional<std::string> FileTools::FileToString(const std::string& filePath, const std::string& encoding) {
    // The name is checked before the file, so an unknown encoding throws even when the file is
    // missing, which alone would give nullopt.
    const Encoding* chosen = &LookupEncoding(encoding);
    if (!IsExistFile(filePath)) return std::nullopt;
    const std::vector<std::uint8_t> bytes = FileToBytes(filePath);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A mark in the file outranks the encoding asked for: a file starting with FF FE is read as
    // UTF-16LE even for "utf-8". The mark is dropped from the text, and the result is UTF-8 in
    // every case.
    if (const Encoding* bom = DetectBom(bytes)) {
        chosen = bom;
        text.remove_prefix(bom->bom.size());
    }
    return DecodeText(text, *chosen);
}

std::string FileTools::GetMD5HashFromFile(const std::string& fileName) {
    try {
        FileHandle file(fileName, O_RDONLY);
        // Frees the digest context on each exit, including the throws.
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 digest is not available");
        // Hashing in pieces of 1 MiB keeps memory use constant whatever the file size.
        std::vector<std::uint8_t> chunk(1 << 20);
        for (std::size_t n; (n = file.Read(chunk.data(), chunk.size())) > 0;)
            if (EVP_DigestUpdate(context.get(), chunk.data(), n) != 1) throw std::runtime_error("MD5 update failed");
        // The buffer fits the largest digest the library knows; length then gives the real size,
        // 16 bytes for MD5, hence 32 hex digits.
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) throw std::runtime_error("MD5 final failed");
        file.Close();
        static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
        std::string hex;
        hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            // High half first: the byte 0xAF gives 'A' and then 'F'. The letters are upper case,
            // which matters when comparing with hashes from other tools.
            hex += HEX_DIGITS[digest[i] >> 4];
            hex += HEX_DIGITS[digest[i] & 0xF];
        }
        return hex;
    } catch (const std::exception& e) {
        // Every failure, such as a missing file, leaves as a runtime_error with this prefix, so
        // callers cannot read the original error code.
        throw std::runtime_error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
    }
}

// ---- Path parts ----

std::string FileTools::GetFileName(const std::string& filePath) {
    // A path ending in a slash gives an empty name: "a/" becomes "".
    const std::size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? filePath : filePath.substr(slash + 1);
}

std::string FileTools::GetFileNameNoExtension(const std::string& filePath) {
    const std::string name = GetFileName(filePath);
    // Cuts at the first dot, so "a.tar.gz" gives "a" and ".profile" gives an empty string.
    return name.substr(0, name.find('.'));
}

std::string FileTools::GetExtension(const std::string& filePath) {
    const std::string name = GetFileName(filePath);
    // Cuts at the last dot and keeps it: "a.tar.gz" gives ".gz". Searching the name alone keeps a
    // dot in a directory name from counting.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileTools::GetDirectoryName(const std::string& filePath) {
    // Returns the last component with trailing slashes ignored, not the parent: "/a/b//" is cut to
    // "/a/b" and gives "b". A path of slashes only gives "/".
    const std::size_t last = filePath.find_last_not_of('/');
    if (last == std::string::npos) return filePath.empty() ? std::string() : std::string("/");
    return GetFileName(filePath.substr(0, last + 1));
}
