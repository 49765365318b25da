// `keyhole test`: every playthrough found, each in a worker process of its own.
//
// The engine keeps process-wide state (the object table behind every Ref), so two
// engines must never run on two threads of one process; each playthrough runs in a fresh
// `keyhole play --quiet` process instead, as many at once as there are cores.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/Commands.h"
#include "engine/FileRead.h"
#include "engine/TextEscape.h"
#include "playthrough/Runner.h"

namespace keyhole {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Failed means that the worker ran and reported problems through kExitProblems. Broken covers each
// other ending except success: a usage error, a signal, a timeout or a worker that did not start.
enum class Verdict { Passed, Failed, Broken };

// One per playthrough, at the same index as its file. It starts as Broken, so a worker that cannot
// be started needs no verdict set.
struct Outcome {
    fs::path file;
    Verdict verdict = Verdict::Broken;
    /// What the worker printed (the result line, the failure report or the problems).
    std::string output;
    // Wall time from the start of the worker until its end was noticed; it stays 0 if none was
    // started.
    double seconds = 0.0;
};

// A running process. The index leads back to its Outcome, since workers finish in any order.
struct Worker {
    pid_t pid = -1;
    size_t index = 0;
    fs::path outputFile;
    Clock::time_point started;
};

// What a worker printed, within a bound; the text holds no more memory than it needs, so
// that the parent stays flat however many playthroughs it runs.
std::string ReadWorkerOutput(const fs::path& p) {
    constexpr size_t kMost = 1u << 20;
    FileReadResult read = ReadFileBounded(p, {.maxBytes = kMost, .refuseSymlink = true});
    if (read.error == FileReadError::TooLarge)
        read = ReadFileBounded(
            p, {.maxBytes = std::numeric_limits<size_t>::max(), .refuseSymlink = true, .prefixBytes = kMost});
    if (!read.Ok())
        return "cannot read what the worker printed: " + read.problem;
    read.text.shrink_to_fit();
    return std::move(read.text);
}

// The path as given or relative to the current folder, not yet escaped.
std::string RawShown(const fs::path& p) {
    std::error_code ec;
    const fs::path rel = fs::relative(p, fs::current_path(ec), ec);
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0)
        return rel.string();
    return p.string();
}

// The path for the terminal: control characters and bytes that are not UTF-8 escaped.
std::string Shown(const fs::path& p) {
    return EscapeText(RawShown(p));
}

// Starts `binary play --quiet --playthrough file [--scenes dir]` with its output in a file.
pid_t Spawn(const std::string& binary, const fs::path& file, const std::string& scenes,
            const fs::path& output) {
    std::vector<std::string> args = {binary, "play", "--quiet", "--playthrough", file.string()};
    if (!scenes.empty()) {
        args.push_back("--scenes");
        args.push_back(scenes);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child: output to a file made afresh in the private scratch folder (nothing there
    // is followed or reused), then the binary itself.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "cannot create the worker's output file\n");
        ::_exit(127);
    }
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0)
        ::dup2(devnull, STDIN_FILENO);
    ::execv(binary.c_str(), argv.data());
    std::fprintf(stderr, "cannot start %s\n", binary.c_str());
    ::_exit(127);
}

// Removes line breaks at the end only; spaces and the breaks between lines stay.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

void PrintOutcome(const Outcome& o, std::ostream& out) {
    const char* tag = o.verdict == Verdict::Passed   ? "PASS "
                      : o.verdict == Verdict::Failed ? "FAIL "
                                                     : "ERROR";
    out << tag << " " << Shown(o.file) << " (" << Seconds(o.seconds) << ")\n";
    if (o.verdict == Verdict::Passed)
        return;
    // The worker's lines as they are, each escaped: a control character in what it printed
    // can neither start a line of its own nor drive the terminal.
    std::istringstream lines(Trimmed(o.output));
    for (std::string line; std::getline(lines, line);)
        out << "      " << EscapeText(line) << "\n";
}

// Text for XML 1.0 in UTF-8: first escaped as for the terminal (EscapeText: controls and
// bytes that are not UTF-8 become visible escapes, so the report stays valid UTF-8 and keeps
// what a name held), the two non-characters XML forbids likewise, then the markup
// characters as entities. Tabs and newlines are kept.
std::string XmlEscaped(const std::string& s) {
    std::string out;
    std::istringstream lines(s.substr(0, s.find_last_not_of('\n') + 1));
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false) {
        if (!first)
            out += '\n';
        std::string text;
        size_t start = 0;
        for (size_t tab = line.find('\t'); start <= line.size(); tab = line.find('\t', start)) {
            const size_t end = tab == std::string::npos ? line.size() : tab;
            text += EscapeText(std::string_view(line).substr(start, end - start));
            if (tab == std::string::npos)
                break;
            text += '\t';
            start = tab + 1;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
                out += text[i + 2] == '\xBE' ? "\\uFFFE" : "\\uFFFF";
                i += 2;
                continue;
            }
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                default:
                    out += c;
            }
        }
    }
    out.append(s.size() - std::min(s.size(), s.find_last_not_of('\n') + 1), '\n');
    return out;
}

// An attribute value: every character on one line (a line break is shown as "\n").
std::string XmlAttribute(const std::string& s) {
    return XmlEscaped(EscapeText(s));
}

std::string FirstLine(const std::string& s) {
    const std::string t = Trimmed(s);
    // Without a line break find returns npos, and substr then gives the whole text.
    return t.substr(0, t.find('\n'));
}

bool WriteJUnit(const std::string& path, const std::vector<Outcome>& outcomes, double seconds,
                std::ostream& err) {
    size_t failures = 0, errors = 0;
    for (const Outcome& o : outcomes) {
        failures += o.verdict == Verdict::Failed;
        errors += o.verdict == Verdict::Broken;
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x << "<testsuites name=\"keyhole test\" tests=\"" << outcomes.size() << "\" failures=\"" << failures
      << "\" errors=\"" << errors << "\" time=\"" << time << "\">\n";
    x << "  <testsuite name=\"playthroughs\" tests=\"" << outcomes.size() << "\" failures=\"" << failures
      << "\" errors=\"" << errors << "\" time=\"" << time << "\">\n";
    for (const Outcome& o : outcomes) {
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", o.seconds);
        x << "    <testcase classname=\"" << XmlAttribute(RawShown(o.file.parent_path())) << "\" name=\""
          << XmlAttribute(o.file.stem().string()) << "\" file=\"" << XmlAttribute(RawShown(o.file))
          << "\" time=\"" << t << "\"";
        if (o.verdict == Verdict::Passed) {
            x << ">\n      <system-out>" << XmlEscaped(Trimmed(o.output))
              << "</system-out>\n    </testcase>\n";
            continue;
        }
        const char* element = o.verdict == Verdict::Failed ? "failure" : "error";
        x << ">\n      <" << element << " message=\"" << XmlAttribute(FirstLine(o.output)) << "\">"
          << XmlEscaped(Trimmed(o.output)) << "</" << element << ">\n    </testcase>\n";
    }
    x << "  </testsuite>\n</testsuites>\n";
    if (const std::string problem = WriteFileChecked(path, x.str()); !problem.empty()) {
        err << "keyhole test: " << EscapeText(path) << ": cannot write the JUnit report (" << problem
            << ")\n";
        return false;
    }
    return true;
}

}  // namespace

std::vector<fs::path> FindPlaythroughs(const std::vector<std::string>& paths,
                                       std::vector<std::string>& missing) {
    std::vector<fs::path> out;
    for (const std::string& given : paths) {
        std::error_code ec;
        const fs::path p(given);
        if (fs::is_regular_file(p, ec)) {
            out.push_back(p);
            continue;
        }
        if (!fs::is_directory(p, ec)) {
            missing.push_back(given);
            continue;
        }
        std::vector<fs::path> found;
        // Only what lies in a "playthroughs" folder: scene and project files sit beside them.
        // By the folder's real name, so that "." inside a playthroughs folder counts.
        const fs::path named = fs::weakly_canonical(fs::absolute(p, ec), ec);
        const bool inside =
            named.filename() == "playthroughs" || named.parent_path().filename() == "playthroughs";
        for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json")
                continue;
            bool underPlaythroughs = inside;
            for (fs::path d = it->path().parent_path(); !underPlaythroughs && d != p && d.has_relative_path();
                 d = d.parent_path())
                underPlaythroughs = d.filename() == "playthroughs";
            if (underPlaythroughs)
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

int RunTests(const TestOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<std::string> paths = options.paths;
    if (paths.empty())
        paths.push_back(DefaultScenesFolder(options.scenes).string());
    std::vector<std::string> missing;
    const std::vector<fs::path> files = FindPlaythroughs(paths, missing);
    for (const std::string& m : missing)
        err << "keyhole test: " << EscapeText(m) << ": no such file or folder\n";
    if (!missing.empty())
        return kExitUsage;
    if (files.empty()) {
        err << "keyhole test: no playthroughs found (they are the .json files in a folder named "
               "\"playthroughs\")\n";
        return kExitUsage;
    }
    const std::string binary = options.binary.empty() ? OwnProgramPath() : options.binary;
    if (binary.empty()) {
        err << "keyhole test: cannot find the keyhole binary to run the playthroughs with\n";
        return kExitUsage;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t jobs =
        std::min<size_t>(options.jobs > 0 ? static_cast<size_t>(options.jobs) : cores, files.size());

    // A private scratch folder under a name nobody can guess or plant beforehand.
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "keyhole-test-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
        err << "keyhole test: cannot create a scratch folder for the workers' output ("
            << std::strerror(errno) << ")\n";
        return kExitUsage;
    }
    const fs::path scratch = pattern;

    const auto started = Clock::now();
    std::vector<Outcome> outcomes(files.size());
    std::vector<bool> done(files.size(), false);
    std::map<pid_t, Worker> running;
    size_t next = 0, printed = 0;
    const auto timeout = std::chrono::seconds(options.timeoutSeconds);
    while (printed < files.size()) {
        while (running.size() < jobs && next < files.size()) {
            Worker w;
            w.index = next;
            w.outputFile = scratch / (std::to_string(next) + ".txt");
            w.started = Clock::now();
            outcomes[next].file = files[next];
            w.pid = Spawn(binary, files[next], options.scenes, w.outputFile);
            if (w.pid < 0) {
                outcomes[next].output = "cannot start a worker process";
                done[next] = true;
            } else {
                running[w.pid] = w;
            }
            ++next;
        }
        int status = 0;
        const pid_t pid = running.empty() ? 0 : ::waitpid(-1, &status, WNOHANG);
        if (pid > 0 && running.count(pid)) {
            const Worker w = running[pid];
            running.erase(pid);
            Outcome& o = outcomes[w.index];
            o.seconds = std::chrono::duration<double>(Clock::now() - w.started).count();
            o.output = ReadWorkerOutput(w.outputFile);
            fs::remove(w.outputFile, ec);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) {
                o.verdict = Verdict::Passed;
            } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitProblems) {
                o.verdict = Verdict::Failed;
            } else {
                o.verdict = Verdict::Broken;
                if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && o.seconds >= options.timeoutSeconds)
                    o.output +=
                        "\nstopped after " + std::to_string(options.timeoutSeconds) + " s (--timeout)";
                else if (WIFSIGNALED(status))
                    o.output += "\nthe worker ended with signal " + std::to_string(WTERMSIG(status));
            }
            // A passed playthrough's output is kept only for the report.
            if (o.verdict == Verdict::Passed && options.junit.empty())
                std::string().swap(o.output);
            done[w.index] = true;
        } else if (pid <= 0) {
            for (auto& [p, w] : running) {
                if (Clock::now() - w.started > timeout)
                    ::kill(p, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Printed in file order, each as soon as it and every one before it are done.
        while (printed < files.size() && done[printed])
            PrintOutcome(outcomes[printed++], out);
        out.flush();
    }
    fs::remove_all(scratch, ec);

    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    size_t passed = 0, failed = 0, broken = 0;
    for (const Outcome& o : outcomes) {
        passed += o.verdict == Verdict::Passed;
        failed += o.verdict == Verdict::Failed;
        broken += o.verdict == Verdict::Broken;
    }
    out << files.size() << (files.size() == 1 ? " playthrough: " : " playthroughs: ") << passed << " passed, "
        << failed << " failed, " << broken << " could not run (" << Seconds(seconds) << ", " << jobs
        << (jobs == 1 ? " worker" : " workers") << ")\n";
    bool reportOk = true;
    if (!options.junit.empty())
        reportOk = WriteJUnit(options.junit, outcomes, seconds, err);
    if (failed + broken > 0 || !reportOk)
        return kExitProblems;
    return kExitOk;
}

void RegisterTestCommand(CLI::App& app) {
    auto options = std::make_shared<TestOptions>();
    CLI::App* cmd = app.add_subcommand(
        "test",
        "Run every playthrough found under the given files and folders (default: the bundled scenes), "
        "each in a worker process of its own, in parallel; exits 1 if any fails");
    cmd->add_option("paths", options->paths,
                    "Playthrough files, or folders whose \"playthroughs\" folders are searched");
    cmd->add_option("--junit", options->junit, "Also write a JUnit XML report to this file");
    AddWholeNumberOption(*cmd, "-j,--jobs", options->jobs, 1, 1024,
                         "Playthroughs run at once (default: one per core)");
    // A limit of at least 1 second means that a worker always has some time before it is stopped.
    AddWholeNumberOption(*cmd, "--timeout", options->timeoutSeconds, 1, 86400,
                         "Seconds one playthrough may take before it is stopped (default 600)");
    cmd->add_option(
        "--scenes", options->scenes,
        "Scenes folder for scenes named by logical name (default: $KEYHOLE_SCENES, else the source "
        "tree's scenes)");
    // Holds its own share of the options until the command runs during parsing.
    cmd->callback([options] { SetExitCode(RunTests(*options, std::cout, std::cerr)); });
}

}  // namespace keyhole
