// Tests of FileTools over a temporary directory tree.
#include "util/FileTools.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Byte strings from literals that may hold NUL bytes.
template <std::size_t N>
std::string B(const char (&literal)[N]) {
    // N counts the NUL that the compiler appends to a literal, so N - 1 drops that one byte and
    // keeps the NULs written inside: B("ab\0cd") has N = 6 and gives 5 bytes. Building from a
    // plain char pointer would stop after "ab".
    return std::string(literal, N - 1);
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Gets a digest from the system's md5sum tool, so that the result under test is compared with an
// independent implementation. If the pipe cannot be opened or the tool prints nothing, the result
// is empty and the comparison in the caller fails instead of passing by accident.
std::string Md5Sum(const std::string& path) {
    const std::string command = "/usr/bin/md5sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char digest[33] = {};
    // md5sum prints 32 hex digits, then the file name; reading 32 bytes leaves the name out. n may
    // be smaller when the command fails, so the string is built from n and not from the buffer
    // size.
    const std::size_t n = std::fread(digest, 1, 32, pipe);
    ::pclose(pipe);
    std::string hex(digest, n);
    // md5sum prints lower case while GetMD5HashFromFile is expected to give upper case. The cast
    // to unsigned char comes first because toupper is undefined for negative values other than
    // EOF.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

class FileToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // string, and afterwards the same string holds the name of the directory made.
        std::string pattern = (fs::temp_directory_path() / "filetools-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set only once the directory exists: after a failed SetUp the root is still empty, so
        // TearDown has nothing to remove.
        m_root = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown. remove_all
        // deletes symbolic links without following them, which matters for the tests that link to
        // /dev/zero or to other directories.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // The argument must be relative: operator/ drops the left side when the right side is an
    // absolute path, and the test would then work outside its temporary directory.
    std::string P(const std::string& relative) const { return (m_root / relative).string(); }

    // Makes missing parent directories and replaces earlier content. A failed ASSERT_TRUE returns
    // from Put alone; the calling test records the failure but runs on.
    void Put(const std::string& relative, std::string_view content) const {
        const fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        ASSERT_TRUE(out.good());
    }

    // A missing file reads as an empty string, the same as an empty file. Tests that expect ""
    // therefore need Exists as well to tell the two apart.
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_root / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing. Following links would hide leftovers in the deletion tests.
    bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(m_root / relative)); }

    // d/a.txt, d/b.log, d/é.txt, d/sub/c.txt, d/sub/deep/e.txt and an empty d/emptydir.
    void MakeListingTree() const {
        Put("d/a.txt", "a");
        Put("d/b.log", "b");
        // The name starts with byte 0xC3, which is above every ASCII letter. In byte order it
        // therefore comes last, after "sub/...", and the expected listings depend on that.
        Put("d/\xC3\xA9.txt", "e");
        Put("d/sub/c.txt", "c");
        Put("d/sub/deep/e.txt", "e");
        fs::create_directories(m_root / "d/emptydir");
    }

    fs::path m_root;
};

// ---- Tests and listings ----

TEST_F(FileToolsTest, ExistenceTellsFilesFromDirectories) {
    Put("file.txt", "x");
    fs::create_directory(m_root / "dir");
    struct Case { const char* path; bool isDirectory; bool isFile; };
    const Case cases[] = {{"file.txt", false, true}, {"dir", true, false}, {"missing", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileTools::IsExistDirectory(P(c.path)), c.isDirectory);
        EXPECT_EQ(FileTools::IsExistFile(P(c.path)), c.isFile);
    }
}

TEST_F(FileToolsTest, IseEmptyDirectoryLooksAtTopLevelFilesAndLogsFailures) {
    fs::create_directories(m_root / "onlyDirs/inner");
    Put("onlyDirs/inner/deep.txt", "x");
    Put("withFile/f.txt", "x");
    Put("plainFile", "x");
    struct Case { const char* path; bool expected; bool logs; };
    // Only files directly inside count: onlyDirs holds a file one level further down and is still
    // reported empty. A path that cannot be listed, because it is missing or is a plain file, also
    // answers true but leaves an error in the log.
    const Case cases[] = {
        {"missing", true, true},
        {"onlyDirs", true, false},
        {"withFile", false, false},
        {"plainFile", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case, so that an error logged by one path is not counted for the
        // next.
        mp::LogCapture capture;
        EXPECT_EQ(FileTools::IseEmptyDirectory(P(c.path)), c.expected);
        EXPECT_EQ(capture.Contains("FileUtil:IsEmptyDirectory;Common", mp::LogLevel::Error), c.logs);
    }
}

TEST_F(FileToolsTest, ContainsMatchesWildcardsOnFileNames) {
    MakeListingTree();
    struct Case { const char* pattern; bool isSearchChild; bool expected; };
    const Case cases[] = {
        {"*.txt", false, true},  {"*.log", false, true},  {"?.log", false, true},  {"??.log", false, false},
        {"c.txt", false, false}, {"c.txt", true, true},   {"*.dat", true, false},  {"e*", true, true},
        {"sub", true, false},    {"\xC3\xA9.txt", false, true}, {"?.txt", false, true}, {"A.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + (c.isSearchChild ? " (tree)" : " (top)"));
        mp::LogCapture capture;
        EXPECT_EQ(FileTools::Contains(P("d"), c.pattern, c.isSearchChild), c.expected);
        if (!c.isSearchChild) {
            // The form without the flag must give the same answer as a search of the top level
            // only.
            EXPECT_EQ(FileTools::Contains(P("d"), c.pattern), c.expected);
        }
        EXPECT_EQ(capture.Count(mp::LogLevel::Error), 0);
    }
}

TEST_F(FileToolsTest, ContainsOnMissingDirectoryLogsAndAnswersPerForm) {
    mp::LogCapture capture;
    // On a directory that cannot be read the two forms differ: without the flag the answer is
    // true, with the flag it is false. Both log the same error, so a caller of the short form
    // cannot take true as proof of a match.
    EXPECT_TRUE(FileTools::Contains(P("missing"), "*"));
    EXPECT_TRUE(capture.Contains("FileUtil:Contains;Common", mp::LogLevel::Error));
    // Emptied before each further call; otherwise the record of the previous call would satisfy
    // the next check.
    capture.lines.clear();
    for (bool isSearchChild : {false, true}) {
        EXPECT_FALSE(FileTools::Contains(P("missing"), "*", isSearchChild));
        EXPECT_TRUE(capture.Contains("FileUtil:Contains;Common", mp::LogLevel::Error));
        capture.lines.clear();
    }
}

TEST_F(FileToolsTest, GetFileNamesJoinsDirectoryAndNames) {
    MakeListingTree();
    const std::string d = P("d");
    // The vectors are compared element by element, so the order is part of the contract as well as
    // the content.
    EXPECT_EQ(FileTools::GetFileNames(d), (std::vector<std::string>{d + "/a.txt", d + "/b.log", d + "/\xC3\xA9.txt"}));
    // A trailing separator is not doubled.
    EXPECT_EQ(FileTools::GetFileNames(d + "/").front(), d + "/a.txt");

    struct Case { const char* pattern; bool isSearchChild; std::vector<std::string> expected; };
    // Results of a tree search are sorted as whole paths, not level by level: d/sub/c.txt stands
    // between d/a.txt and d/é.txt. The pattern is held against the file name alone, so "sub" does
    // not bring in the files below that directory.
    const Case cases[] = {
        {"*.txt", false, {d + "/a.txt", d + "/\xC3\xA9.txt"}},
        {"*.txt", true, {d + "/a.txt", d + "/sub/c.txt", d + "/sub/deep/e.txt", d + "/\xC3\xA9.txt"}},
        {"?.log", true, {d + "/b.log"}},
        {"*", false, {d + "/a.txt", d + "/b.log", d + "/\xC3\xA9.txt"}},
        {"sub", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FileTools::GetFileNames(d, c.pattern, c.isSearchChild), c.expected);
    }
}

TEST_F(FileToolsTest, GetDirectoriesListsOnlyDirectories) {
    MakeListingTree();
    const std::string d = P("d");
    EXPECT_EQ(FileTools::GetDirectories(d), (std::vector<std::string>{d + "/emptydir", d + "/sub"}));
    struct Case { const char* pattern; bool isSearchChild; std::vector<std::string> expected; };
    // The directory searched is not part of its own listing: "d*" over the tree finds d/sub/deep
    // but not d, although that name matches too.
    const Case cases[] = {
        {"*", true, {d + "/emptydir", d + "/sub", d + "/sub/deep"}},
        {"d*", true, {d + "/sub/deep"}},
        {"d*", false, {}},
        {"s?b", false, {d + "/sub"}},
        {"*.txt", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FileTools::GetDirectories(d, c.pattern, c.isSearchChild), c.expected);
    }
}

TEST_F(FileToolsTest, ListingsOfMissingDirectoryThrowNotFound) {
    const std::string missing = P("missing");
    // Catches by hand because EXPECT_THROW checks the type but not the error code. ADD_FAILURE
    // does not end the test, so the remaining forms are still tried after one of them fails to
    // throw.
    auto expectNotFound = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no failure raised";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        }
    };
    expectNotFound([&] { FileTools::GetFileNames(missing); });
    expectNotFound([&] { FileTools::GetFileNames(missing, "*", true); });
    expectNotFound([&] { FileTools::GetDirectories(missing); });
    expectNotFound([&] { FileTools::GetDirectories(missing, "*", false); });
    expectNotFound([&] { FileTools::GetFilesCount(fs::directory_entry(missing)); });
}

TEST_F(FileToolsTest, GetFilesCountCountsTheWholeTree) {
    MakeListingTree();
    // Five files on three levels; the directories emptydir, sub and sub/deep are not counted.
    EXPECT_EQ(FileTools::GetFilesCount(fs::directory_entry(m_root / "d")), 5);
    EXPECT_EQ(FileTools::GetFilesCount(fs::directory_entry(m_root / "d/emptydir")), 0);
}

TEST_F(FileToolsTest, GetLineCountIgnoresTrailingBreak) {
    struct Case { std::string content; int expected; };
    // CR, LF and CR LF each end one line, and text after the last break adds one more: "a\nb" is
    // 2, "a\n\n" is 2, "\n" is 1. For UTF-16 and UTF-32 the breaks have to be sought in whole code
    // units, since a search for the byte 0x0A would count U+0A0A twice.
    const Case cases[] = {
        {"", 0},
        {"a", 1},
        {"a\n", 1},
        {"a\nb", 2},
        {"a\r\nb\r\n", 2},
        {"a\rb\r", 2},
        {"a\n\n", 2},
        {"\n", 1},
        {"\r\n\r\n", 2},
        {B("\xFF\xFE" "a\0\n\0b\0"), 2},           // UTF-16 LE
        {B("\xFE\xFF" "\0a\0\r\0\n\0b"), 2},       // UTF-16 BE
        {B("\xFF\xFE" "\x0A\x0A"), 1},             // U+0A0A is one character, not two breaks
        {B("\xFF\xFE\0\0" "a\0\0\0\n\0\0\0"), 1},  // UTF-32 LE
    };
    int index = 0;
    for (const auto& c : cases) {
        // The index names the case because several contents hold unprintable bytes.
        SCOPED_TRACE(index++);
        Put("lines.txt", c.content);
        EXPECT_EQ(FileTools::GetLineCount(P("lines.txt")), c.expected);
    }
    EXPECT_THROW(FileTools::GetLineCount(P("missing.txt")), fs::filesystem_error);
}

TEST_F(FileToolsTest, SizesInBytesKilobytesAndMegabytes) {
    // 1536 is 1.5 times 1024, which a double holds exactly; an integer division on the way would
    // show up as 1.
    Put("f.bin", std::string(1536, 'x'));
    EXPECT_EQ(FileTools::GetFileSize(P("f.bin")), 1536);
    EXPECT_DOUBLE_EQ(FileTools::GetFileSizeByKB(P("f.bin")), 1.5);
    EXPECT_DOUBLE_EQ(FileTools::GetFileSizeByMB(P("f.bin")), 1536.0 / 1024 / 1024);
    EXPECT_THROW(FileTools::GetFileSize(P("missing")), fs::filesystem_error);
    // A directory has no file size here and must throw just as a missing path does.
    EXPECT_THROW(FileTools::GetFileSize(m_root.string()), fs::filesystem_error);
}

TEST_F(FileToolsTest, SizeOfFileBeyondTwoGigabytes) {
    // resize_file needs an existing file, so an empty one is made first and then stretched.
    Put("big.bin", "");
    // 5 * 2^30 + 7 = 5368709127, too large for 32 bits: cut down to them it would read 1073741831.
    // The shift is done on uintmax_t because 5 << 30 does not fit an int.
    const std::uintmax_t size = (std::uintmax_t{5} << 30) + 7; // sparse, so it costs no disk
    fs::resize_file(m_root / "big.bin", size);
    EXPECT_EQ(FileTools::GetFileSize(P("big.bin")), static_cast<std::int64_t>(size));
    EXPECT_DOUBLE_EQ(FileTools::GetFileSizeByKB(P("big.bin")), static_cast<double>(size) / 1024);
    // 5 GB is exactly 5120 MB, so the strict comparison holds only if the 7 extra bytes survive
    // the division as a fraction.
    EXPECT_GT(FileTools::GetFileSizeByMB(P("big.bin")), 5120.0);
}

// ---- Creating and writing ----

TEST_F(FileToolsTest, CreateDirectoryMakesMissingParents) {
    FileTools::CreateDirectory(P("x/y/z"));
    EXPECT_TRUE(fs::is_directory(m_root / "x/y/z"));
    // Repeating the call must not throw, so callers need no existence check first.
    FileTools::CreateDirectory(P("x/y/z")); // already there
    Put("occupied", "x");
    // A regular file stands where a parent directory is needed, so the path cannot be made.
    EXPECT_THROW(FileTools::CreateDirectory(P("occupied/sub")), fs::filesystem_error);
}

// One overload of CreateFile behind a common signature, with the content the new file must have.
// This lets the parent directory tests run the same checks over the three overloads.
struct CreateForm {
    const char* name;
    std::function<void(const std::string&)> create;
    std::string expected;
};

std::vector<CreateForm> CreateForms() {
    return {
        {"empty", [](const std::string& p) { FileTools::CreateFile(p); }, ""},
        {"buffer", [](const std::string& p) { FileTools::CreateFile(p, Bytes("buf")); }, "buf"},
        {"text", [](const std::string& p) { FileTools::CreateFile(p, "txt", "ascii"); }, "txt"},
    };
}

TEST_F(FileToolsTest, CreateFileFormsMakeMissingParentDirectories) {
    for (const auto& form : CreateForms()) {
        SCOPED_TRACE(form.name);
        // Each form gets its own subdirectory; with a shared one, the first form would already
        // have made the parent for the others.
        const std::string relative = std::string("new/") + form.name + "/f.bin";
        form.create(P(relative));
        EXPECT_EQ(Read(relative), form.expected);
    }
}

TEST_F(FileToolsTest, CreateFileFormsKeepBackslashParentStep) {
    // A backslash is part of a name here: the directory before the last one is made, the file lands beside it.
    for (const auto& form : CreateForms()) {
        SCOPED_TRACE(form.name);
        // For the form "text" the path becomes text\inner\f.bin. That leaves two entries side by
        // side in the root: a directory named text\inner and a file named text\inner\f.bin.
        const std::string relative = std::string(form.name) + "\\inner\\f.bin";
        form.create(P(relative));
        EXPECT_TRUE(fs::is_directory(m_root / (std::string(form.name) + "\\inner")));
        EXPECT_EQ(Read(relative), form.expected);
    }
}

TEST_F(FileToolsTest, CreateFileLeavesExistingFileUntouched) {
    Put("f.bin", "old content");
    // The empty form and the buffer form leave an existing file alone and raise nothing. The text
    // form differs: it replaces the content, as the encoding test below shows.
    FileTools::CreateFile(P("f.bin"));
    EXPECT_EQ(Read("f.bin"), "old content");
    FileTools::CreateFile(P("f.bin"), Bytes("new"));
    EXPECT_EQ(Read("f.bin"), "old content");
}

TEST_F(FileToolsTest, CreateFileOverDirectoryThrows) {
    fs::create_directory(m_root / "dir");
    EXPECT_THROW(FileTools::CreateFile(P("dir")), fs::filesystem_error);
    // A directory at the path is not taken for an existing file that can be left alone; both forms
    // throw.
    EXPECT_THROW(FileTools::CreateFile(P("dir"), Bytes("x")), fs::filesystem_error);
}

TEST_F(FileToolsTest, WriteFileOverwritesStartWithoutTruncating) {
    Put("f.bin", "0123456789");
    FileTools::WriteFile(P("f.bin"), Bytes("XYZ"));
    // Three bytes replace the first three of ten and the other seven stay. A caller who wants the
    // old tail gone has to use Save or clear the file first.
    EXPECT_EQ(Read("f.bin"), "XYZ3456789");
    // A missing file is created together with its parent directory.
    FileTools::WriteFile(P("sub/new.bin"), Bytes("abc"));
    EXPECT_EQ(Read("sub/new.bin"), "abc");
}

// One text in two shapes, used in both directions: text must be written as bytes, and bytes must
// be read back as text.
struct EncodingCase {
    const char* encoding;
    std::string text;  // UTF-8
    std::string bytes; // on disk
    // Selects the rows whose bytes identify their encoding without help from the caller.
    bool marked;       // starts with a byte-order mark
};

// The row outside the basic plane is U+1F600. Less 0x10000 that leaves 0xF600; its upper ten bits
// 0x3D give the surrogate D83D and its lower ten bits 0x200 give DE00, stored low byte first as 3D
// D8 00 DE. Literals are split after a hex escape where the next character is itself a hex digit,
// as in "\xBF" "A"; joined, the escape would swallow the A.
const std::vector<EncodingCase>& EncodingCases() {
    static const std::vector<EncodingCase> cases = {
        {"utf-8", "A\xC3\xA9", B("\xEF\xBB\xBF" "A\xC3\xA9"), true},
        {"UTF8", "A\xC3\xA9", B("\xEF\xBB\xBF" "A\xC3\xA9"), true},
        {"utf-16", "A\xC3\xA9", B("\xFF\xFE" "A\0\xE9\0"), true},
        {"Unicode", "A\xC3\xA9", B("\xFF\xFE" "A\0\xE9\0"), true},
        {"utf-16", "\xF0\x9F\x98\x80", B("\xFF\xFE" "\x3D\xD8\x00\xDE"), true}, // outside the basic plane
        {"UTF-16BE", "A\xC3\xA9", B("\xFE\xFF" "\0A\0\xE9"), true},
        {"utf-32", "A\xC3\xA9", B("\xFF\xFE\0\0" "A\0\0\0\xE9\0\0\0"), true},
        {"utf-32be", "A", B("\0\0\xFE\xFF" "\0\0\0A"), true},
        {"ascii", "Az", "Az", false},
        {"US-ASCII", "A", "A", false},
        {"iso-8859-1", "A\xC3\xA9", "A\xE9", false},
        {"Latin1", "A\xC3\xA9", "A\xE9", false},
        {"gbk", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", false},
        {"GB2312", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", false},
        {"cp936", "\xE4\xB8\xAD", "\xD6\xD0", false},
    };
    return cases;
}

TEST_F(FileToolsTest, CreateFileWritesEncodingWithByteOrderMarkAndReadsItBack) {
    for (const auto& c : EncodingCases()) {
        SCOPED_TRACE(c.encoding);
        // Longer than the expected bytes of each case, so a write that failed to truncate would
        // leave a visible tail.
        Put("enc.txt", "earlier content that is longer than any case");
        EXPECT_TRUE(FileTools::CreateFile(P("enc.txt"), c.text, c.encoding));
        EXPECT_EQ(Read("enc.txt"), c.bytes);
        EXPECT_EQ(FileTools::FileToString(P("enc.txt"), c.encoding), c.text);
    }
}

TEST_F(FileToolsTest, ByteOrderMarkOverridesGivenEncoding) {
    for (const auto& c : EncodingCases()) {
        // Without a mark the bytes do not tell their encoding, so these rows cannot be read
        // without naming it.
        if (!c.marked) continue;
        SCOPED_TRACE(c.encoding);
        Put("bom.txt", c.bytes);
        EXPECT_EQ(FileTools::FileToString(P("bom.txt")), c.text);
        // ISO-8859-1 has a character for every byte, so ignoring the mark would not raise an error
        // but return wrong text; comparing with c.text catches that.
        EXPECT_EQ(FileTools::FileToString(P("bom.txt"), "iso-8859-1"), c.text);
    }
}

TEST_F(FileToolsTest, UnconvertibleTextIsReplaced) {
    FileTools::CreateFile(P("a.txt"), "A\xE2\x82\xAC", "ascii"); // the euro sign has no ASCII byte
    // The euro sign takes three bytes in UTF-8 but is one character, so it becomes one question
    // mark and not three.
    EXPECT_EQ(Read("a.txt"), "A?");
    FileTools::CreateFile(P("w.txt"), "\xE2\x82\xAC", "utf-16be");
    EXPECT_EQ(Read("w.txt"), B("\xFE\xFF" "\x20\xAC"));
    // The byte 0xFF cannot occur in UTF-8. It is read as U+FFFD, the bytes EF BF BD, and the
    // letters on both sides are kept.
    Put("bad.txt", "A\xFF" "B");
    EXPECT_EQ(FileTools::FileToString(P("bad.txt")), "A\xEF\xBF\xBD" "B");
}

TEST_F(FileToolsTest, UnknownEncodingFailsBeforeDiskIsTouched) {
    EXPECT_THROW(FileTools::CreateFile(P("new/dir/f.txt"), "x", "klingon"), std::invalid_argument);
    // Not even the first parent directory may exist, so the encoding name has to be resolved
    // before directories are made.
    EXPECT_FALSE(Exists("new"));
    Put("kept.txt", "kept");
    // The text form truncates existing files, so opening the file before checking the name would
    // cost its content.
    EXPECT_THROW(FileTools::CreateFile(P("kept.txt"), "x", "utf-7000"), std::invalid_argument);
    EXPECT_EQ(Read("kept.txt"), "kept");
    EXPECT_THROW(FileTools::FileToString(P("kept.txt"), "klingon"), std::invalid_argument);
}

TEST_F(FileToolsTest, FileToStringOfMissingFileIsNoString) {
    // A missing file gives nullopt, an empty file an engaged empty string; callers can tell the
    // two apart without a separate existence check.
    EXPECT_EQ(FileTools::FileToString(P("missing.txt")), std::nullopt);
    Put("empty.txt", "");
    EXPECT_EQ(FileTools::FileToString(P("empty.txt")), std::optional<std::string>(""));
    Put("plain.txt", "line1\r\nline2");
    // Line breaks pass through unchanged, with CR LF not turned into LF.
    EXPECT_EQ(FileTools::FileToString(P("plain.txt")), "line1\r\nline2");
}

TEST_F(FileToolsTest, WriteTextAndAppendTextUseUtf8WithoutMark) {
    Put("t.txt", "much longer earlier content");
    FileTools::WriteText(P("t.txt"), "caf\xC3\xA9");
    EXPECT_EQ(Read("t.txt"), "caf\xC3\xA9");
    // The file does not exist yet, so the first append creates it. The second must add its two
    // bytes alone, as a byte-order mark would land in the middle of the text.
    FileTools::AppendText(P("log.txt"), "one;");
    FileTools::AppendText(P("log.txt"), "\xC3\xA9");
    EXPECT_EQ(Read("log.txt"), "one;\xC3\xA9");
    // WriteText does not make parent directories, unlike CreateFile and WriteFile.
    EXPECT_THROW(FileTools::WriteText(P("missingDir/t.txt"), "x"), fs::filesystem_error);
}

TEST_F(FileToolsTest, SaveWithAndWithoutBytes) {
    // No array and an empty array mean different things: the first deletes the file, the second
    // leaves a file of length zero. That is why both the input and the expected file are optional
    // strings.
    struct Case {
        const char* name;
        std::optional<std::string> existing;
        std::optional<std::string> bytes;
        std::optional<std::string> expectedFile; // nullopt: no file afterwards
    };
    const Case cases[] = {
        {"no array deletes existing", "old", std::nullopt, std::nullopt},
        {"no array on missing file", std::nullopt, std::nullopt, std::nullopt},
        {"replaces longer file", "old content", "new", "new"},
        {"creates missing file and directory", std::nullopt, "new", "new"},
        {"empty array leaves empty file", "old", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removes the directory as well as the file, so that the cases without existing content
        // really start with no parent directory.
        fs::remove_all(m_root / "save", ec);
        if (c.existing) Put("save/s.bin", *c.existing);
        std::optional<std::span<const std::uint8_t>> bytes;
        // The span does not own its bytes, so this vector must live until Save has returned.
        const std::vector<std::uint8_t> storage = c.bytes ? Bytes(*c.bytes) : std::vector<std::uint8_t>{};
        if (c.bytes) bytes = std::span<const std::uint8_t>(storage);
        EXPECT_TRUE(FileTools::Save(P("save/s.bin"), bytes));
        EXPECT_EQ(Exists("save/s.bin"), c.expectedFile.has_value());
        if (c.expectedFile) {
            EXPECT_EQ(Read("save/s.bin"), *c.expectedFile);
        }
    }
}

TEST_F(FileToolsTest, SaveReportsFalseWhenExistingFileCannotBeRecreated) {
    // A socket is an existing non-directory that no one can open for writing, not even root.
    const std::string path = P("sock");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array and the copy below takes the closing NUL too, hence strictly less.
    // A long temporary directory path stops the test here instead of writing past the array.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // bind creates the entry in the file system, and closing the descriptor does not remove it, so
    // the path is still a socket when Save is called.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    mp::LogCapture capture;
    const auto bytes = Bytes("data");
    EXPECT_FALSE(FileTools::Save(path, std::span<const std::uint8_t>(bytes)));
    // This failure is reported through the return value and an Info record naming the path, not by
    // an exception or an Error record.
    EXPECT_TRUE(capture.Contains("sock", mp::LogLevel::Info));
    EXPECT_EQ(capture.Count(mp::LogLevel::Error), 0);
}

TEST_F(FileToolsTest, ClearFileLeavesEmptyFile) {
    Put("c.txt", "content");
    FileTools::ClearFile(P("c.txt"));
    // Checked before the content because Read also gives "" for a missing file.
    EXPECT_TRUE(Exists("c.txt"));
    EXPECT_EQ(Read("c.txt"), "");
    // Clearing a missing file creates it empty, parent directory included.
    FileTools::ClearFile(P("newDir/c.txt"));
    EXPECT_TRUE(Exists("newDir/c.txt"));
}

// ---- Copying, moving and deleting ----

TEST_F(FileToolsTest, CopyOverwritesAndPassesFailuresOn) {
    Put("src.txt", "new");
    Put("dst.txt", "old and longer");
    FileTools::Copy(P("src.txt"), P("dst.txt"));
    EXPECT_EQ(Read("dst.txt"), "new");
    EXPECT_THROW(FileTools::Copy(P("missing.txt"), P("dst.txt")), fs::filesystem_error);
    EXPECT_THROW(FileTools::Copy(P("src.txt"), P("noDir/dst.txt")), fs::filesystem_error);
    // Neither failed copy may have touched the existing destination.
    EXPECT_EQ(Read("dst.txt"), "new");
}

TEST_F(FileToolsTest, MoveReplacesTargetInDirectory) {
    Put("src/f.txt", "new");
    Put("dst/f.txt", "old");
    // The second argument is a directory; the target name is taken from the source, here
    // dst/f.txt.
    FileTools::Move(P("src/f.txt"), P("dst"));
    EXPECT_FALSE(Exists("src/f.txt"));
    EXPECT_EQ(Read("dst/f.txt"), "new");
}

TEST_F(FileToolsTest, MoveToMissingDirectoryDoesNothing) {
    Put("src/f.txt", "kept");
    // A missing destination is not an error: nothing is thrown, the directory is not made, and the
    // file is not renamed to "missing".
    FileTools::Move(P("src/f.txt"), P("missing"));
    EXPECT_EQ(Read("src/f.txt"), "kept");
    EXPECT_FALSE(Exists("missing"));
}

TEST_F(FileToolsTest, FailedMoveNeverCostsTheTarget) {
    Put("dst/f.txt", "old");
    // The source does not exist. Deleting the target first to make room would lose "old" before
    // the failure is noticed.
    EXPECT_THROW(FileTools::Move(P("src/f.txt"), P("dst")), fs::filesystem_error);
    EXPECT_EQ(Read("dst/f.txt"), "old");
    // Moving a file into its own directory keeps it.
    FileTools::Move(P("dst/f.txt"), P("dst"));
    EXPECT_EQ(Read("dst/f.txt"), "old");
    // A directory where the file should go stops the move; the source stays.
    Put("src/g.txt", "g");
    // The inner directory keeps dst/g.txt from being empty, so it could not be cleared away by
    // removing a single entry either.
    fs::create_directories(m_root / "dst/g.txt/inner");
    EXPECT_THROW(FileTools::Move(P("src/g.txt"), P("dst")), fs::filesystem_error);
    EXPECT_EQ(Read("src/g.txt"), "g");
}

TEST_F(FileToolsTest, CopyDirectroyCopiesTreeAndOverwrites) {
    // A trailing separator on the destination must make no difference, so the whole test runs once
    // without and once with it.
    for (const std::string suffix : {"", "/"}) {
        SCOPED_TRACE("destination '" + suffix + "'");
        std::error_code ec;
        fs::remove_all(m_root / "to", ec);
        Put("from/a.txt", "A");
        Put("from/sub/b.txt", "B");
        Put("from/sub/deep/c.txt", "C");
        fs::create_directories(m_root / "from/empty");
        // Longer than the new content, so overwriting without truncation would be seen.
        Put("to/a.txt", "old and longer");
        mp::LogCapture capture;
        FileTools::CopyDirectroy(P("from"), P("to") + suffix);
        EXPECT_EQ(capture.Count(mp::LogLevel::Error), 0);
        EXPECT_EQ(Read("to/a.txt"), "A");
        EXPECT_EQ(Read("to/sub/b.txt"), "B");
        EXPECT_EQ(Read("to/sub/deep/c.txt"), "C");
        EXPECT_TRUE(fs::is_directory(m_root / "to/empty"));
        EXPECT_EQ(Read("from/a.txt"), "A");
    }
}

TEST_F(FileToolsTest, CopyDirectroyLogsFailureAndCarriesOnAtCallingLevel) {
    for (const std::string suffix : {"", "/"}) {
        SCOPED_TRACE("destination '" + suffix + "'");
        std::error_code ec;
        fs::remove_all(m_root / "to", ec);
        Put("from/a.txt", "A");
        Put("from/sub/1.txt", "1");
        Put("from/sub/2.txt", "2");
        Put("from/sub/3.txt", "3");
        Put("from/z.txt", "Z");
        // Entries are taken in name order. In sub, 1.txt is copied, 2.txt fails against this
        // directory and 3.txt is not reached; the level above still goes on to z.txt. A different
        // order would break the checks at the end.
        fs::create_directories(m_root / "to/sub/2.txt"); // a file must go where this directory is
        mp::LogCapture capture;
        FileTools::CopyDirectroy(P("from"), P("to") + suffix);

        // Fatal on purpose, as the next line takes the first captured record. The count of one
        // also shows that the failure is logged at its own level and not again by the caller.
        ASSERT_EQ(capture.Count(mp::LogLevel::Error), 1);
        const std::string& line = capture.lines.front().text;
        const std::string prefix = "Copy Directory Error";
        EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0);
        ASSERT_GT(line.size(), prefix.size());
        // The detail follows the fixed text directly, with no space in between.
        EXPECT_NE(line[prefix.size()], ' ');
        EXPECT_NE(line.find(P("to/sub/2.txt")), std::string::npos) << line; // one separator at each join
        // The failing level stopped; entries before it stay, the calling level went on.
        EXPECT_EQ(Read("to/sub/1.txt"), "1");
        EXPECT_FALSE(Exists("to/sub/3.txt"));
        EXPECT_EQ(Read("to/a.txt"), "A");
        EXPECT_EQ(Read("to/z.txt"), "Z");
    }
}

TEST_F(FileToolsTest, CopyDirectroyFromMissingSourceLogsAndReturns) {
    mp::LogCapture capture;
    FileTools::CopyDirectroy(P("missing"), P("to"));
    EXPECT_TRUE(capture.Contains("Copy Directory Error", mp::LogLevel::Error));
    // The destination is made before the source is found to be missing, so an empty directory
    // stays behind.
    EXPECT_TRUE(fs::is_directory(m_root / "to"));
}

TEST_F(FileToolsTest, DeleteFileIgnoresMissingFiles) {
    Put("f.txt", "x");
    FileTools::DeleteFile(P("f.txt"));
    EXPECT_FALSE(Exists("f.txt"));
    FileTools::DeleteFile(P("f.txt"));
    fs::create_directory(m_root / "dir");
    // A directory is left in place and no exception is raised.
    FileTools::DeleteFile(P("dir"));
    EXPECT_TRUE(Exists("dir"));
}

TEST_F(FileToolsTest, DeleteDirectoryCallsBackOncePerFile) {
    Put("tree/1.txt", "1");
    Put("tree/2.txt", "2");
    Put("tree/a/3.txt", "3");
    Put("tree/a/b/4.txt", "4");
    Put("tree/c/5.txt", "5");
    fs::create_directories(m_root / "tree/empty");
    // On POSIX, removing a file needs write permission on its directory and not on the file, so
    // the read-only file must go and be counted like the others.
    fs::permissions(m_root / "tree/a/3.txt", fs::perms::owner_read); // read-only
    int calls = 0;
    FileTools::DeleteDirectory(P("tree"), [&] { ++calls; });
    // One call for each of the five files; the directories, including the empty one, cause none.
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(Exists("tree"));

    Put("plain/x.txt", "x");
    FileTools::DeleteDirectory(P("plain"));
    EXPECT_FALSE(Exists("plain"));

    FileTools::DeleteDirectory(P("missing"), [&] { ++calls; });
    // The counter is not reset, so 5 means that the missing directory caused no further call and
    // no exception.
    EXPECT_EQ(calls, 5);
}

TEST_F(FileToolsTest, DeleteDirectoryDoesNotFollowLinksOutOfTheTree) {
    Put("outside/keep.txt", "keep");
    Put("tree/own.txt", "own");
    fs::create_directory_symlink(m_root / "outside", m_root / "tree/link");
    // Only the link itself may go. Descending through it would delete keep.txt, which lies outside
    // the tree.
    FileTools::DeleteDirectory(P("tree"));
    EXPECT_FALSE(Exists("tree"));
    EXPECT_EQ(Read("outside/keep.txt"), "keep");

    fs::create_directory_symlink(m_root / "outside", m_root / "direct");
    // Here the path given is itself a link: the link is removed and the directory it points to
    // stays whole.
    FileTools::DeleteDirectory(P("direct"));
    EXPECT_FALSE(Exists("direct"));
    EXPECT_EQ(Read("outside/keep.txt"), "keep");
}

TEST_F(FileToolsTest, ClearDirectoryEmptiesButKeepsDirectory) {
    Put("c/1.txt", "1");
    Put("c/sub/2.txt", "2");
    fs::create_directories(m_root / "c/empty");
    FileTools::ClearDirectory(P("c"));
    EXPECT_TRUE(fs::is_directory(m_root / "c"));
    EXPECT_TRUE(fs::is_empty(m_root / "c"));
    // A missing directory is neither created nor reported as an error.
    FileTools::ClearDirectory(P("missing"));
    EXPECT_FALSE(Exists("missing"));
}

// ---- Hostile trees and special files ----

// Fails the whole test program instead of hanging it if an operation blocks.
class Watchdog {
public:
    // When the time runs out SIGALRM arrives, and its default action ends the process. A process
    // has a single alarm timer, so a second Watchdog alive at the same time would replace the
    // first one's deadline.
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    // alarm(0) cancels the pending signal. In the destructor this also happens when an ASSERT
    // leaves the test early, so later tests are not killed.
    ~Watchdog() { ::alarm(0); }
};

TEST_F(FileToolsTest, SpecialFilesAreRefusedInsteadOfBlocking) {
    Watchdog watchdog(20);
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here.
    ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0644), 0);
    // /dev/zero opens at once but has no end, so reading the whole file would never finish.
    // Reaching it through a link means the type check has to look at the target.
    fs::create_symlink("/dev/zero", m_root / "zero");
    fs::create_directory(m_root / "dir");
    const std::vector<std::uint8_t> three{1, 2, 3};
    for (const char* name : {"fifo", "zero", "dir"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(FileTools::GetLineCount(P(name)), fs::filesystem_error);
        EXPECT_THROW(FileTools::FileToBytes(P(name)), fs::filesystem_error);
        try {
            FileTools::GetMD5HashFromFile(P(name));
            ADD_FAILURE() << "digested";
        } catch (const std::runtime_error& e) {
            // filesystem_error is itself a runtime_error, so the type alone proves little; rfind
            // from position 0 checks that the message starts with the function's own prefix.
            EXPECT_EQ(std::string(e.what()).rfind("GetMD5HashFromFile() fail,error:", 0), 0u) << e.what();
        }
    }
    for (const char* name : {"fifo", "zero"}) {
        SCOPED_TRACE(name);
        // Writing to a FIFO without a reader would block on opening, and /dev/zero would accept
        // the bytes and drop them, so both must be refused by file type.
        EXPECT_THROW(FileTools::WriteFile(P(name), three), fs::filesystem_error);
        EXPECT_THROW(FileTools::AppendText(P(name), "x"), fs::filesystem_error);
    }
    // A directory read through a stream fails as a stream does, not with an allocation failure.
    std::ifstream directory(P("dir"), std::ios::binary);
    // Whether a directory can be opened as a stream depends on the standard library, so the check
    // runs only where it can.
    if (directory.is_open()) {
        EXPECT_THROW(FileTools::StreamToBytes(directory), std::ios_base::failure);
    }
}

TEST_F(FileToolsTest, CopyDirectroyCopiesLinksAsLinksAndRefusesSpecialFiles) {
    Watchdog watchdog(20);
    Put("outside/secret.txt", "far");
    Put("tree/a.txt", "a");
    Put("tree/sub/b.txt", "b");
    fs::create_directory_symlink(".", m_root / "tree/loop");             // x -> . : a loop back into the tree
    fs::create_directory_symlink(m_root / "outside", m_root / "tree/out");  // a way out of the tree
    fs::create_symlink("a.txt", m_root / "tree/alias.txt");
    // Following tree/loop would find the same tree again below itself, level after level, and
    // following tree/out would copy files from elsewhere.
    FileTools::CopyDirectroy(P("tree"), P("copy"));
    EXPECT_EQ(Read("copy/a.txt"), "a");
    EXPECT_EQ(Read("copy/sub/b.txt"), "b");
    for (const char* link : {"copy/loop", "copy/out", "copy/alias.txt"})
        EXPECT_TRUE(fs::is_symlink(m_root / link)) << link;
    // The link text is copied as it stands. Being relative, "." now points into the copy and not
    // back to the source tree.
    EXPECT_EQ(fs::read_symlink(m_root / "copy/loop"), fs::path("."));

    // A FIFO stops its level with the documented message; entries before it stay copied.
    Put("pipes/0.txt", "0");
    // The name sorts after 0.txt, so one file is already copied when the FIFO stops the level.
    ASSERT_EQ(::mkfifo(P("pipes/1.fifo").c_str(), 0644), 0);
    {
        mp::LogCapture capture;
        FileTools::CopyDirectroy(P("pipes"), P("pipes-copy"));
        EXPECT_TRUE(capture.Contains("Copy Directory Error", mp::LogLevel::Error));
        EXPECT_TRUE(capture.Contains("not a regular file", mp::LogLevel::Error));
    }
    EXPECT_EQ(Read("pipes-copy/0.txt"), "0");
    EXPECT_FALSE(Exists("pipes-copy/1.fifo"));

    // Into itself: refused before anything is made.
    {
        mp::LogCapture capture;
        // Once made, tree/inner would be an entry of the directory being copied, and the copy
        // would keep descending into its own output.
        FileTools::CopyDirectroy(P("tree"), P("tree/inner"));
        EXPECT_TRUE(capture.Contains("destination lies inside the source", mp::LogLevel::Error));
    }
    EXPECT_FALSE(Exists("tree/inner"));
}

// ---- Reading ----

TEST_F(FileToolsTest, StreamToBytesReadsFromPositionAndCloses) {
    // The literal is split after \0 because "\056" would be read as one octal escape. The content
    // is ten bytes with a NUL in the middle.
    Put("s.bin", B("0123\0" "56789"));
    std::ifstream whole(P("s.bin"), std::ios::binary);
    EXPECT_EQ(FileTools::StreamToBytes(whole), Bytes(B("0123\0" "56789")));
    // The function closes the caller's stream, so it cannot be used for further reads afterwards.
    EXPECT_FALSE(whole.is_open());

    std::ifstream later(P("s.bin"), std::ios::binary);
    later.seekg(3);
    // From position 3 of ten bytes seven remain. A buffer sized by the whole length would end in
    // three extra zero bytes.
    EXPECT_EQ(FileTools::StreamToBytes(later), Bytes(B("3\0" "56789"))); // no zero padding
    EXPECT_FALSE(later.is_open());
}

TEST_F(FileToolsTest, StreamToBytesFailsAndStillCloses) {
    Put("s.bin", "data");
    std::ifstream failed(P("s.bin"), std::ios::binary);
    // The file is open but the stream is already in a failed state: the call must throw and must
    // still close it.
    failed.setstate(std::ios::failbit);
    EXPECT_THROW(FileTools::StreamToBytes(failed), std::ios_base::failure);
    EXPECT_FALSE(failed.is_open());

    std::ifstream never(P("missing.bin"), std::ios::binary);
    EXPECT_THROW(FileTools::StreamToBytes(never), std::ios_base::failure);
}

TEST_F(FileToolsTest, FileToBytesReadsWholeFile) {
    // A NUL in the middle shows that the length comes from the file and not from a string
    // terminator.
    Put("f.bin", B("ab\0cd"));
    EXPECT_EQ(FileTools::FileToBytes(P("f.bin")), Bytes(B("ab\0cd")));
    Put("empty.bin", "");
    // An empty file is a valid result, while a missing file and a directory throw.
    EXPECT_TRUE(FileTools::FileToBytes(P("empty.bin")).empty());
    EXPECT_THROW(FileTools::FileToBytes(P("missing.bin")), fs::filesystem_error);
    EXPECT_THROW(FileTools::FileToBytes(m_root.string()), fs::filesystem_error);
}

TEST_F(FileToolsTest, Md5MatchesSystemDigest) {
    // The fixed seed makes the content the same on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::string big(10 * 1024 * 1024, '\0');
    for (char& c : big) c = static_cast<char>(random());
    struct Case { const char* name; std::string content; };
    const Case cases[] = {{"empty", ""}, {"small", "abc"}, {"ten megabytes", big}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("m.bin", c.content);
        const std::string digest = FileTools::GetMD5HashFromFile(P("m.bin"));
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest, Md5Sum(P("m.bin")));
    }
    Put("m.bin", "abc");
    // A fixed known digest, which checks the value and the upper case without relying on the
    // external tool.
    EXPECT_EQ(FileTools::GetMD5HashFromFile(P("m.bin")), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(FileToolsTest, Md5FailureCarriesItsOwnText) {
    try {
        FileTools::GetMD5HashFromFile(P("missing.bin"));
        ADD_FAILURE() << "no failure raised";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        const std::string prefix = "GetMD5HashFromFile() fail,error:";
        EXPECT_EQ(what.compare(0, prefix.size(), prefix), 0) << what;
        // The prefix alone is not enough; the cause of the failure has to follow it.
        EXPECT_GT(what.size(), prefix.size());
    }
}

// ---- Path parts ----

TEST(FileToolsPathTest, PartsComeFromTheTextOfThePath) {
    struct Case { const char* path; const char* fileName; const char* noExtension; const char* extension; const char* directoryName; };
    // The name without extension ends at the first dot but the extension starts at the last, so
    // archive.tar.gz gives "archive" and ".gz" and the two do not add up to the name. Dots in
    // directories are ignored, as in dir.v2/README. The directory name is the last non-empty part
    // of the text: "day1" for logs/day1/, but "a.txt" for logs/day1/a.txt, as the disk is not
    // consulted.
    const Case cases[] = {
        {"archive.tar.gz", "archive.tar.gz", "archive", ".gz", "archive.tar.gz"},
        {"logs/day1/a.txt", "a.txt", "a", ".txt", "a.txt"},
        {"/abs/dir.v2/README", "README", "README", "", "README"},
        {".bashrc", ".bashrc", "", ".bashrc", ".bashrc"},
        {"logs/day1/", "", "", "", "day1"},
        {"name.", "name.", "name", ".", "name."},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileTools::GetFileName(c.path), c.fileName);
        EXPECT_EQ(FileTools::GetFileNameNoExtension(c.path), c.noExtension);
        EXPECT_EQ(FileTools::GetExtension(c.path), c.extension);
        EXPECT_EQ(FileTools::GetDirectoryName(c.path), c.directoryName);
    }
}

// Fixed to CR LF, also on systems whose own line break is LF.
TEST(FileToolsPathTest, NewLineIsCarriageReturnLineFeed) { EXPECT_EQ(FileTools::NewLine, "\r\n"); }

} // namespace
