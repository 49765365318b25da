/*
 * Reads a file, or just its first bytes, under a byte limit, writes text with its system calls
 * checked, and tests whether one path lies under another. ReadFileBounded checks and reads through
 * a single descriptor; its failures go through Failed, as an error code plus a clause that starts
 * with "it". A whole read also yields a stamp, made from the fstat taken before reading and the
 * ContentHash of the bytes read, which ReplaceFile later compares.
 */
#include "engine/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keyhole {

namespace {

FileReadResult Failed(FileReadError error, std::string problem, size_t size = 0) {
    FileReadResult r;
    r.error = error;
    r.problem = std::move(problem);
    r.size = size;
    return r;
}

std::string TooLargeText(size_t size, size_t limit) {
    return "it is " + std::to_string(size) + " bytes, more than the limit of " + std::to_string(limit) +
           " bytes";
}

// Closes the descriptor on every way out of a function; -1 means there is nothing to close.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

uint64_t ContentHash(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // FNV-1a mixes the byte in before multiplying. The cast keeps a byte such as 0xE9 from
        // being sign-extended over the upper bits where char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

FileReadResult ReadFileBounded(const std::filesystem::path& path, const FileReadOptions& options) {
    // Non-blocking, so that opening a FIFO with no writer returns at once; the descriptor is
    // refused below anyway, since only regular files are read.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Only the last component is affected: open then fails with ELOOP, handled below, while links
    // among the folders above it are still followed.
    if (options.refuseSymlink)
        flags |= O_NOFOLLOW;
    Descriptor d;
    d.fd = ::open(path.c_str(), flags);
    if (d.fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return Failed(FileReadError::Missing, "it does not exist");
        if (e == ELOOP)
            return Failed(FileReadError::NotRegular, "it is a symbolic link");
        if (e == EISDIR)
            return Failed(FileReadError::NotRegular, "it is not a regular file");
        return Failed(FileReadError::Unreadable, std::string("it cannot be read (") + std::strerror(e) + ")");
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0)
        return Failed(FileReadError::Unreadable,
                      std::string("it cannot be read (") + std::strerror(errno) + ")");
    // A folder opens without error under O_RDONLY, so it is this test that refuses it.
    if (!S_ISREG(st.st_mode))
        return Failed(FileReadError::NotRegular, "it is not a regular file");
    const size_t size = static_cast<size_t>(st.st_size);
    if (size > options.maxBytes)
        return Failed(FileReadError::TooLarge, TooLargeText(size, options.maxBytes), size);
    FileReadResult r;
    r.size = size;
    const size_t most =
        options.prefixBytes > 0 ? std::min(options.prefixBytes, options.maxBytes) : options.maxBytes;
    r.text.resize(std::min(size, most));
    size_t got = 0;
    // One byte more than the size seen, to notice a file that grew meanwhile.
    while (true) {
        // The buffer is full. For a whole read with a limit of 100 and a file of 100 bytes it
        // grows to 101: the next read returns 0 and ends the loop, or brings a 101st byte, and the
        // file is refused below. A prefix read stops once it has `most` bytes.
        if (got == r.text.size()) {
            if (got >= most + 1 || (options.prefixBytes > 0 && got >= most))
                break;
            r.text.resize(std::min(most + 1, got + 4096));
        }
        const ssize_t n = ::read(d.fd, r.text.data() + got, r.text.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(FileReadError::Unreadable,
                          std::string("it cannot be read (") + std::strerror(errno) + ")");
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got > most)
        return Failed(FileReadError::TooLarge, TooLargeText(got, options.maxBytes), got);
    // Drops the unused end of the buffer; a file that shrank meanwhile gives the shorter text.
    r.text.resize(got);
    if (options.prefixBytes == 0) {
        r.size = got;
        // Size and time date from before the read, so a write during it that moves the
        // modification time no longer matches this stamp.
        r.stamp = {static_cast<uint64_t>(st.st_dev),         static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size),        static_cast<int64_t>(st.st_mtim.tv_sec),
                   static_cast<int64_t>(st.st_mtim.tv_nsec), ContentHash(r.text)};
    }
    return r;
}

std::string WriteFileChecked(const std::filesystem::path& path, const std::string& text) {
    Descriptor d;
    d.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (d.fd < 0)
        return std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`.
        const ssize_t n = ::write(d.fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        done += static_cast<size_t>(n);
    }
    // The destructor must not close this number again, since it could by then belong to another
    // file.
    const int fd = d.fd;
    d.fd = -1;
    if (::close(fd) != 0)
        return std::strerror(errno);
    return {};
}

// Compares whole components, so /a/bc is not inside /a/b, as a plain string prefix would suggest.
// The folder itself counts as inside, and a path that cannot be resolved counts as outside.
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    const std::filesystem::path f = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty() && std::next(fi) == f.end())
            break;  // a trailing separator
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}

}  // namespace keyhole
