// FileTools: static file and directory operations (tests, listings, reading, writing, copying, sizes, path parts, MD5).
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Conventions shared by every operation:
// - Paths are plain strings handed to the file system; relative ones are relative to the current directory.
// - Text is UTF-8 in memory. Byte arrays are std::vector<std::uint8_t>; buffers to write are byte spans.
// - "Throws" means the failure is passed on to the caller: file-system and file I/O failures are
//   std::filesystem::filesystem_error (carrying the platform's error code and the path), stream failures are
//   std::ios_base::failure, an unknown encoding name is std::invalid_argument.
// - A "file" is any directory entry that is not a directory (directory links count as directories).
// - Operations that open a file to read or write it open regular files only: a FIFO, a device or a link
//   to one (which would block or never end) fails with filesystem_error "not a regular file" (EINVAL).
// - Listings come back sorted by path so that callers see the same order on every file system.
// - Search patterns are wildcards matched against the entry's name: '*' any run of characters, '?' one character.
// - Encoding names (case-insensitive): utf-8/utf8; utf-16/utf16/unicode/utf-16le (little-endian);
//   utf-16be; utf-32/utf32/utf-32le (little-endian); utf-32be; ascii/us-ascii; iso-8859-1/latin1/l1/cp819;
//   gbk/cp936/windows-936; gb2312/euc-cn (read and written as GBK, its superset).
//   Characters an encoding cannot hold are written as '?'; bytes that do not decode read as U+FFFD.
class FileTools {
public:
    // "\r\n". Kept for callers; no operation here reads it.
    static inline std::string NewLine = "\r\n";

    FileTools() = delete;

    // ---- Tests and listings ----

    // True if a directory exists at the path (never throws).
    static bool IsExistDirectory(const std::string& directoryPath);
    // True if a non-directory entry exists at the path (never throws).
    static bool IsExistFile(const std::string& filePath);
    // True if the directory holds no files at its top level; subdirectories are not looked at.
    // If listing fails (missing directory or any other failure) logs "FileUtil:IsEmptyDirectory;Common"<message>
    // to the error log and answers true. Never throws.
    static bool IseEmptyDirectory(const std::string& directoryPath);
    // True if a top-level file matches the pattern. On failure logs "FileUtil:Contains;Common"<message> to the
    // error log and answers true. Never throws.
    static bool Contains(const std::string& directoryPath, const std::string& searchPattern);
    // As above, searching the whole tree when isSearchChild is true. On failure logs the same text and answers false.
    static bool Contains(const std::string& directoryPath, const std::string& searchPattern, bool isSearchChild);
    // Paths of the top-level files, each directoryPath joined with the file name.
    // Throws filesystem_error (no_such_file_or_directory) if the directory does not exist, or on any listing failure.
    static std::vector<std::string> GetFileNames(const std::string& directoryPath);
    // Paths of the matching files, top level only or in the whole tree. Throws as above.
    static std::vector<std::string> GetFileNames(const std::string& directoryPath, const std::string& searchPattern,
                                                 bool isSearchChild);
    // Paths of the top-level subdirectories. Throws filesystem_error on any listing failure.
    static std::vector<std::string> GetDirectories(const std::string& directoryPath);
    // Paths of the matching subdirectories, top level only or in the whole tree. Throws as above.
    static std::vector<std::string> GetDirectories(const std::string& directoryPath, const std::string& searchPattern,
                                                   bool isSearchChild);
    // Number of files in the directory and, recursively, in all its subdirectories (directory links are not
    // entered). dirInfo is a directory handle, e.g. std::filesystem::directory_entry(path).
    // Throws filesystem_error on any listing failure.
    static int GetFilesCount(const std::filesystem::directory_entry& dirInfo);
    // Number of lines of the text file; "\n", "\r\n" and "\r" end a line, and a break at the very end does not
    // start another line. A UTF-16/UTF-32 byte-order mark is honoured, otherwise the text is taken as UTF-8.
    // Throws filesystem_error if the file cannot be opened or read.
    static int GetLineCount(const std::string& filePath);
    // The file's length in bytes. 64-bit so that files of 2 GiB and more report their true size.
    // Throws filesystem_error if the file is missing or is a directory.
    static std::int64_t GetFileSize(const std::string& filePath);
    // GetFileSize / 1024, not rounded. Throws as GetFileSize.
    static double GetFileSizeByKB(const std::string& filePath);
    // GetFileSize / 1024 / 1024, not rounded. Throws as GetFileSize.
    static double GetFileSizeByMB(const std::string& filePath);

    // ---- Creating and writing ----
    //
    // The CreateFile forms first prepare the file's directory: the parent named by the text before the last '/'
    // is created when missing, so forward-slash paths work. A path that holds backslashes keeps the older
    // behaviour too: the directory named by the text before the last backslash is created when missing (on this
    // platform a backslash is part of a name, so the file then lands beside that directory).

    // Creates the directory, with missing parents, if it does not exist.
    // Throws filesystem_error if it cannot (e.g. a file occupies the path or a parent).
    static void CreateDirectory(const std::string& directoryPath);
    // Creates the file empty (preparing its directory) if it does not exist; an existing file is left untouched.
    // Throws filesystem_error on failure.
    static void CreateFile(const std::string& filePath);
    // Creates the file holding exactly buffer (preparing its directory) if it does not exist; an existing file is
    // left untouched and nothing is written. Throws filesystem_error on failure.
    static void CreateFile(const std::string& filePath, std::span<const std::uint8_t> buffer);
    // Writes buffer over the start of an existing file without truncating it (later bytes keep their values);
    // a missing file is created as by CreateFile(filePath, buffer). Throws filesystem_error on failure.
    static void WriteFile(const std::string& filePath, std::span<const std::uint8_t> buffer);
    // Writes the text s in the named encoding as the whole file (created or replaced), byte-order mark first where
    // the encoding has one: utf-8 EF BB BF, utf-16 FF FE, utf-16be FE FF, utf-32 FF FE 00 00, utf-32be 00 00 FE FF.
    // Returns true. Throws std::invalid_argument for an unknown encoding before anything on disk is touched,
    // and filesystem_error for a failure to create the directory, open, write or close the file.
    static bool CreateFile(const std::string& filePath, const std::string& s, const std::string& encode);
    // Writes content as the whole file (created or replaced), UTF-8 without a byte-order mark.
    // The directory must exist. Throws filesystem_error on failure.
    static void WriteText(const std::string& filePath, const std::string& content);
    // Appends content (UTF-8 without a byte-order mark), creating the file if missing. Throws filesystem_error.
    static void AppendText(const std::string& filePath, const std::string& content);
    // No array (std::nullopt): deletes the file if it exists and returns true.
    // Existing file: re-creates it (truncating) and writes bytes; if re-creating fails, logs the failure to the
    // ordinary log and returns false; a failure while writing or closing throws filesystem_error.
    // Missing file: CreateFile(path, bytes), returns true (its failures throw).
    // An empty but present array leaves an empty file.
    static bool Save(const std::string& path, std::optional<std::span<const std::uint8_t>> bytes);
    // Deletes the file (no error if absent), then CreateFile(filePath): the result is an empty file.
    static void ClearFile(const std::string& filePath);

    // ---- Copying, moving and deleting ----

    // Copies the file, overwriting an existing destination. Throws filesystem_error (e.g. missing source,
    // missing destination directory, a directory at the destination).
    static void Copy(const std::string& sourceFilePath, const std::string& destFilePath);
    // Moves the file into the directory under its own name, replacing a file of that name there. Does nothing if
    // the directory does not exist. The target is joined with '/'. An existing target is only replaced once the
    // source is known to move, so a failed move never costs the target. Works across file systems.
    // Throws filesystem_error (e.g. missing source, a directory at the target).
    static void Move(const std::string& sourceFilePath, const std::string& descDirectoryPath);
    // Copies the tree under from into to (created if missing), overwriting existing files. Links are copied as
    // links and never followed (no loops, nothing from outside the tree); a special file (FIFO, device,
    // socket) is a failure, and so is a destination inside the source. A failure stops the copy at the level
    // where it happens: "Copy Directory Error"<message> goes to the error log and that level returns; the
    // calling level goes on with its next entry. Entries copied so far stay. Never throws.
    static void CopyDirectroy(const std::string& from, std::string to);
    // Deletes the file if it exists; otherwise does nothing. Throws filesystem_error if deletion fails.
    static void DeleteFile(const std::string& filePath);
    // Deletes the directory and everything in it, calling deleteCallBack once after each file deleted anywhere in
    // the tree. Does nothing if the directory does not exist. A link found in the tree is removed itself; its
    // target is never entered. Throws filesystem_error if an entry cannot be deleted (entries already deleted stay
    // deleted).
    static void DeleteDirectory(const std::string& directoryPath, const std::function<void()>& deleteCallBack = {});
    // If the directory exists, deletes each top-level file and then each top-level subdirectory; the directory
    // itself stays. Throws as DeleteFile / DeleteDirectory.
    static void ClearDirectory(const std::string& directoryPath);

    // ---- Reading ----

    // The bytes from the stream's current position to its end, read in one go; the stream is closed afterwards
    // in every case. Only bytes actually read are returned (no zero padding when the stream was not at its start).
    // Throws std::ios_base::failure if the stream is not open, not in a good state, cannot seek, or fails to read.
    static std::vector<std::uint8_t> StreamToBytes(std::ifstream& stream);
    // The whole file, GetFileSize(filePath) bytes (64-bit, so files of 2 GiB and more are read whole given the
    // memory). The file is closed in every case. Throws filesystem_error if it cannot be opened or read.
    static std::vector<std::uint8_t> FileToBytes(const std::string& filePath);
    // FileToString(filePath, "utf-8").
    static std::optional<std::string> FileToString(const std::string& filePath);
    // The whole text of the file decoded from the named encoding into UTF-8; a byte-order mark at the start
    // (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) overrides the encoding and is not part of the text.
    // std::nullopt if the file does not exist. Throws std::invalid_argument for an unknown encoding and
    // filesystem_error if the file cannot be read.
    static std::optional<std::string> FileToString(const std::string& filePath, const std::string& encoding);
    // MD5 digest of the file's bytes as 32 upper-case hexadecimal digits. On any failure throws
    // std::runtime_error("GetMD5HashFromFile() fail,error:" + <the failure's message>).
    static std::string GetMD5HashFromFile(const std::string& fileName);

    // ---- Path parts (from the text only; '/' separates components; nothing need exist) ----

    // The last component, extension included ("" for a path ending in '/').
    static std::string GetFileName(const std::string& filePath);
    // The last component cut at its first '.': "archive.tar.gz" gives "archive", ".bashrc" gives "";
    // a name without a dot is returned whole.
    static std::string GetFileNameNoExtension(const std::string& filePath);
    // The last component's extension from its last '.' on, dot included; "" if it has no dot.
    static std::string GetExtension(const std::string& filePath);
    // The name a directory at the path would have: the last component, trailing '/' ignored
    // ("logs/day1/a.txt" gives "a.txt", "logs/day1/" gives "day1").
    static std::string GetDirectoryName(const std::string& filePath);
};
