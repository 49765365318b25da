#pragma once
// Small helpers of the tests that read files and run the keyhole command.
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace keyhole::testing {

/// The whole file as bytes (empty when it cannot be read).
inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A new empty folder under the temporary folder, named `prefix` and six random characters
/// (mkdtemp): never one that another run of the same test, here or in another checkout, uses
/// at the same time.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::filesystem::filesystem_error("cannot make a scratch folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    return pattern;
}

/// A folder made by MakeScratchFolder and removed, with everything in it, when this goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) : path_(MakeScratchFolder(prefix)) {}
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// What a command printed (stdout and stderr together) and how it exited (-1: no exit code).
struct CommandRun {
    int exitCode = -1;
    std::string output;
};

/// Runs `binary` with `args` (already quoted as a shell needs) and collects what it printed.
inline CommandRun RunCommand(const std::string& binary, const std::string& args) {
    CommandRun r;
    const std::string command = "'" + binary + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace keyhole::testing
