/*
 * Swaps a file for a new version written beside it, and returns an empty string or the reason for
 * stopping. ReplaceFile resolves the links, then works by name relative to one open folder
 * descriptor: it compares the old file with the caller's stamp, creates a temporary file, sets its
 * owner, mode and contents in that order, compares again and renames. Until the rename the old
 * file is only read. On an early return, Descriptor and TemporaryName close what was opened and
 * remove the temporary file.
 */
#include "engine/FileReplace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace keyhole {

namespace {

constexpr const char* kChanged = "it changed since it was read";

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    // Two copies would close the same number twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes now, reporting what close reports (a write error may only show here).
    int Close() {
        // Ownership is given up even if close fails: on Linux the number is released either way,
        // and a second close could hit another file.
        const int f = fd;
        fd = -1;
        return ::close(f);
    }
};

// The new file until it has taken the old one's place.
struct TemporaryName {
    // Borrowed from a Descriptor, which must be declared before this object so that it is
    // destroyed after it and is still open when unlinkat runs.
    int folder = -1;
    // Set only once the file has been created, and emptied after the rename; while it is empty,
    // nothing is removed.
    std::string name;
    ~TemporaryName() {
        if (!name.empty())
            ::unlinkat(folder, name.c_str(), 0);
    }
};

// Reads errno, so it has to be called before anything else can change it.
std::string Reason(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

// Eighteen hex digits from the kernel's random source.
std::string RandomSuffix() {
    unsigned char bytes[9];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // The fallback fills all nine bytes anew, including those getrandom had already delivered.
    if (got < sizeof bytes) {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Compares identity and metadata only. A file put in place by a rename has another inode and
// differs here even when its bytes are equal.
bool SameFile(const struct stat& st, const FileStamp& stamp) {
    return static_cast<uint64_t>(st.st_dev) == stamp.device &&
           static_cast<uint64_t>(st.st_ino) == stamp.inode &&
           static_cast<uint64_t>(st.st_size) == stamp.size &&
           static_cast<int64_t>(st.st_mtim.tv_sec) == stamp.modifiedSeconds &&
           static_cast<int64_t>(st.st_mtim.tv_nsec) == stamp.modifiedNanoseconds;
}

// Whether the open file still holds the bytes that were read.
bool SameContent(int fd, const FileStamp& stamp) {
    // One byte of room beyond the stamped size shows growth: for a stamp of 10 bytes, a longer
    // file gives `got` 11 and fails the comparison. Reading starts at the descriptor's current
    // position, so it must be freshly opened. A read error counts as changed.
    std::string bytes(static_cast<size_t>(stamp.size) + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got == stamp.size && ContentHash(std::string_view(bytes.data(), got)) == stamp.contentHash;
}

bool WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string ReplaceFile(const std::filesystem::path& path, std::string_view text,
                        const FileStamp& readStamp) {
    // The file its links lead to is the one that was read; the links stay as they are.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec == std::errc::no_such_file_or_directory)
        return kChanged;
    if (ec)
        return "it cannot be found (" + ec.message() + ")";
    const std::string name = target.filename().string();
    Descriptor folder;
    // The later steps name the file relative to this descriptor, so a folder renamed on the path
    // meanwhile cannot lead them elsewhere.
    folder.fd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0)
        return Reason("its folder cannot be opened");
    Descriptor old;
    old.fd = ::openat(folder.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // canonical has just found this name and left no link in it, so a link or nothing here means
    // that somebody changed it.
    if (old.fd < 0)
        return errno == ELOOP || errno == ENOENT ? kChanged : Reason("it cannot be opened");
    struct stat st {};
    if (::fstat(old.fd, &st) != 0)
        return Reason("it cannot be read");
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    // The metadata goes first: it is cheap, and it ensures that the buffer SameContent allocates
    // matches the size of the file now open.
    if (!SameFile(st, readStamp) || !SameContent(old.fd, readStamp))
        return kChanged;
    if (st.st_nlink > 1) {
        return "it has " + std::to_string(st.st_nlink) +
               " hard links: a new file would split them, and writing it in place could leave every name "
               "with a half-written file";
    }
    // A rename needs write permission on the folder, not on the file, so the file's own must be
    // asked for. The mode bits are tested as well because faccessat grants root write access even
    // to a file without any.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(folder.fd, name.c_str(), W_OK, AT_EACCESS) != 0)
        return "it is read-only";

    // Created exclusively under a fresh name: nothing planted there is followed or reused.
    Descriptor fresh;
    TemporaryName temporary;
    temporary.folder = folder.fd;
    for (int attempt = 0; attempt < 64 && fresh.fd < 0; ++attempt) {
        // At most 1 + 200 + 1 + 18 + 4 = 224 bytes, below the usual limit of 255 for a file name.
        const std::string candidate = "." + name.substr(0, 200) + "." + RandomSuffix() + ".tmp";
        fresh.fd = ::openat(folder.fd, candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name that is already taken is worth another try; other errors end the loop.
        if (fresh.fd >= 0)
            temporary.name = candidate;
        else if (errno != EEXIST)
            return Reason("the new file cannot be created beside it");
    }
    if (fresh.fd < 0)
        return "the new file cannot be created beside it (every name tried was taken)";
    // The owner first: changing it may clear the set-id bits that the mode then restores.
    if (::fchown(fresh.fd, st.st_uid, st.st_gid) != 0) {
        // A failed fchown is accepted if the new file has the right owner and group anyway.
        struct stat made {};
        if (::fstat(fresh.fd, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid)
            return Reason("its owner cannot be kept");
    }
    // The mask drops the file type bits. Unlike the mode given to openat, this one is not reduced
    // by the umask.
    if (::fchmod(fresh.fd, st.st_mode & 07777) != 0)
        return Reason("its mode cannot be kept");
    // The sync comes before the rename, or a crash could leave the name on a file whose contents
    // never reached the disk. The chain stops at the first failure, so Reason reports that one's
    // errno.
    if (!WriteAll(fresh.fd, text) || ::fsync(fresh.fd) != 0 || fresh.Close() != 0)
        return Reason("the new contents cannot be written");

    // Once more just before the rename, which narrows the window to the rename itself.
    struct stat now {};
    if (::fstatat(folder.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, readStamp))
        return kChanged;
    if (::renameat(folder.fd, temporary.name.c_str(), folder.fd, name.c_str()) != 0)
        return Reason("the new file cannot take its place");
    // The temporary name no longer exists, so the destructor has nothing to remove.
    temporary.name.clear();
    ::fsync(folder.fd);  // the rename itself; some file systems cannot sync a folder
    return {};
}

}  // namespace keyhole
