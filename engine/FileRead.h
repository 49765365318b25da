#pragma once
// Reading a whole file that came from outside: opened once, checked on the open
// descriptor (a regular file, not larger than the limit) and read to at most the limit, so
// that a device, a FIFO or a file swapped after a check is refused instead of read for ever.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace keyhole {

/// Why a bounded read gave no text.
enum class FileReadError {
    None,
    /// Nothing at the path (or a folder on the way is missing).
    Missing,
    /// It exists but is not a regular file (folder, device, FIFO, socket), or a symbolic link
    /// where links are refused.
    NotRegular,
    /// Larger than the limit (also a file that grew past it while being read).
    TooLarge,
    /// Exists but cannot be opened or read (permissions, I/O error).
    Unreadable,
};

struct FileReadOptions {
    /// Most bytes read; a larger file is refused with `TooLarge`.
    size_t maxBytes = 0;
    /// Refuse a path whose last component is a symbolic link.
    bool refuseSymlink = false;
    /// When non-zero, read only the first this many bytes (the size is still checked against
    /// `maxBytes`): enough to look at a file's header.
    size_t prefixBytes = 0;
};

/// What a file was when it was read, for a writer that must not overwrite a later change
/// (engine/FileReplace.h): which file (device and inode, whatever path led there), its
/// size, its modification time and a hash of the bytes read.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t contentHash = 0;
    bool operator==(const FileStamp&) const = default;
};

/// A 64-bit FNV-1a hash of `bytes`: the content part of a FileStamp.
uint64_t ContentHash(std::string_view bytes);

struct FileReadResult {
    FileReadError error = FileReadError::None;
    std::string text;
    /// Size of the file as opened (TooLarge: the size that was refused).
    size_t size = 0;
    /// The file as it was read (a whole read only; the hash is of `text`).
    FileStamp stamp;
    bool Ok() const { return error == FileReadError::None; }
    /// "it does not exist", "it is not a regular file", "it is 5000000 bytes, more than the
    /// limit of 4194304 bytes", "it cannot be read (Permission denied)".
    std::string problem;
};

/// Reads the whole file at `path` within `options.maxBytes`.
FileReadResult ReadFileBounded(const std::filesystem::path& path, const FileReadOptions& options);

/// Writes `text` to `path` (created or truncated), checking every write and the close.
/// Returns an empty string, or what went wrong ("No space left on device").
std::string WriteFileChecked(const std::filesystem::path& path, const std::string& text);

/// True when `path`, with every symbolic link resolved, lies inside `folder` (also resolved).
/// Paths that do not exist are resolved as far as they exist.
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace keyhole
