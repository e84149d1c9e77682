/*
 * Starts programs as child processes in private folders, waits for them with time limits and
 * collects their output and exit state. A run of the built program goes from RunStatements or
 * RunProgram to RunningProgram, which fills in the folders, builds a cleaned environment and hands
 * a ChildSpec to ChildProcess; RunTool uses ChildProcess directly for other programs. Output
 * travels through files in the run folder, which are read back once the child has ended. Each
 * child leads its own process group, and that group is killed before the child is reaped, so
 * helpers it left there go with it.
 */
#include "tests/support/progrun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/testsupport.h"

extern char** environ;

#ifndef ORV_PROGRAM_PATH
#error "ORV_PROGRAM_PATH names the built program (tests/CMakeLists.txt sets it)"
#endif
#ifndef ORV_EXAMPLES_DIR
#error "ORV_EXAMPLES_DIR names the tree's examples folder"
#endif

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// A build with the address sanitizer runs slower, so a limit of 30000 ms becomes 120000 ms.
constexpr double kBuildScale = 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested because a compiler without __has_feature could not parse the call in the
// outer condition.
constexpr double kBuildScale = 4.0;
#else
constexpr double kBuildScale = 1.0;
#endif
#else
constexpr double kBuildScale = 1.0;
#endif

// Variables that tie a run to the user's desktop, bus or settings (a run sets
// its own), and those that change how Qt draws, so pictures are the same
// on every machine.
const char* const kDropped[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "DBUS_SESSION_BUS_ADDRESS",
    "QT_QPA_PLATFORM",
    "XDG_RUNTIME_DIR",
    "ORVANE_REGISTRY",
    "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME",
    "XDG_DATA_HOME",
    "XDG_STATE_HOME",
    "SESSION_MANAGER",
    "XDG_SESSION_TYPE",
    "DESKTOP_SESSION",
    "XDG_CURRENT_DESKTOP",
    "DESKTOP_STARTUP_ID",
    "QT_STYLE_OVERRIDE",
    "QT_QPA_PLATFORMTHEME",
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_FONT_DPI",
    "QT_DEVICE_PIXEL_RATIO",
    "QT_IM_MODULE",
    "XMODIFIERS",
    "GTK_IM_MODULE",
    "QT_ACCESSIBILITY",
    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
};

// An entry without '=' counts as a name as a whole.
std::string NameOf(const std::string& entry) {
    std::size_t eq = entry.find('=');
    return eq == std::string::npos ? entry : entry.substr(0, eq);
}

// Every entry of that name goes first, so the result never holds it twice. An empty value only
// removes: a variable cannot be set to an empty text this way.
void SetVar(std::vector<std::string>* env, const std::string& name, const std::string& value) {
    env->erase(
        std::remove_if(env->begin(), env->end(), [&](const std::string& e) { return NameOf(e) == name; }),
        env->end());
    if (!value.empty()) env->push_back(name + "=" + value);
}

// Success means that the folder is there at the end, whether it was made now or before. The chmod
// gives an existing folder the mode too and makes the result independent of the umask; parents
// made on the way keep the default mode.
bool MakeFolder(const std::string& path, mode_t mode = 0700) {
    std::error_code ec;
    fs::create_directories(path, ec);
    chmod(path.c_str(), mode);
    return fs::is_directory(path, ec);
}

// The executable argv[0] names: as given with a '/', else looked up in PATH.
std::string FindExecutable(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::stringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':')) {
        // An empty PATH entry, which a shell takes as the current folder, is passed over.
        if (dir.empty()) continue;
        std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return std::string();
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

const std::string& OrvProgramPath() {
    static const std::string path = ORV_PROGRAM_PATH;
    return path;
}

std::string OrvExamplesPath(const std::string& relative) {
    std::string dir = ORV_EXAMPLES_DIR;
    return relative.empty() ? dir : dir + "/" + relative;
}

bool CopyFolderFiles(const std::string& from, const std::string& to) {
    if (!MakeFolder(to)) return false;
    std::error_code ec;
    bool ok = true;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        // Only the files directly in the folder are copied; subfolders are left out.
        if (!e.is_regular_file()) continue;
        fs::path target = fs::path(to) / e.path().filename();
        if (!fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec)) ok = false;
        // The tree's files may be read-only; the copies belong to the test.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    return ok && !ec;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush pushes buffered text out now, so a full disk shows in the result and not unnoticed
    // in the destructor.
    return static_cast<bool>(out.flush());
}

// A file that is missing or cannot be read gives an empty text, the same as an empty file.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool OrvToolsRequired() {
    const char* ci = std::getenv("CI");
    const char* req = std::getenv("ORV_REQUIRE_TOOLS");
    return (ci && std::strcmp(ci, "true") == 0) || (req && std::strcmp(req, "1") == 0);
}

bool ToolPresent(const std::string& name) {
    return !FindExecutable(name).empty();
}

double TimeoutScale() {
    // Worked out once per process, so later changes of the variable have no effect. A value above
    // 0 replaces the build's own factor and is not multiplied with it; unset, empty, zero,
    // negative or non-numeric text falls back to kBuildScale.
    static const double scale = [] {
        const char* s = std::getenv("ORV_TEST_TIMEOUT_SCALE");
        double f = s && *s ? std::atof(s) : 0;
        return f > 0 ? f : kBuildScale;
    }();
    return scale;
}

int ScaledMs(int ms) {
    return static_cast<int>(ms * TimeoutScale());
}

// Polls with pauses of 2, 4, 8, 16 and then 25 ms, so quick conditions are seen quickly and slow
// ones cost little. The limit is scaled here, so callers pass plain milliseconds.
bool WaitUntilFn(bool (*done)(void*), void* context, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(timeoutMs));
    int pause = 2;
    for (;;) {
        if (done(context)) return true;
        // One last look: the condition may have come true during the final pause.
        if (std::chrono::steady_clock::now() >= end) return done(context);
        Pause(pause);
        pause = std::min(pause * 2, 25);
    }
}

std::string NewRunFolder(const std::string& tag) {
    // The counter is shared by all tags and atomic, so names differ within the process even across
    // threads: "mapserver-1", then "tool-2".
    static std::atomic<int> counter{0};
    std::string root = OrvTestTempDir() + "/runs";
    MakeFolder(root);
    std::string path = root + "/" + tag + "-" + std::to_string(++counter);
    MakeFolder(path);
    return path;
}

// Only empty paths are filled in, so a second call keeps the first one's folders. RunStatements
// relies on this: it prepares the options, writes its file, and RunningProgram::Start prepares
// them again.
void PrepareRunFolders(RunOptions* o) {
    if (o->folder.empty()) o->folder = NewRunFolder();
    MakeFolder(o->folder);
    if (o->workDir.empty()) o->workDir = o->folder + "/work";
    if (o->configHome.empty()) o->configHome = o->folder + "/config";
    if (o->registry.empty()) o->registry = o->folder + "/registry.txt";
    MakeFolder(o->workDir);
    MakeFolder(o->configHome);
    // Qt wants a runtime folder only its owner can enter.
    MakeFolder(o->folder + "/runtime", 0700);
}

std::vector<std::string> ProgramEnvironment(const RunOptions& o) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.push_back(*e);
    // The order matters: inherited variables are dropped first, then the run's own are set, and
    // the caller's come last so that a test can override any of them.
    for (const char* name : kDropped) SetVar(&env, name, "");
    SetVar(&env, "XDG_CONFIG_HOME", o.configHome);
    SetVar(&env, "ORVANE_REGISTRY", o.registry);
    SetVar(&env, "XDG_RUNTIME_DIR", o.folder + "/runtime");
    SetVar(&env, "XDG_CACHE_HOME", o.folder + "/cache");
    SetVar(&env, "XDG_DATA_HOME", o.folder + "/data");
    SetVar(&env, "XDG_STATE_HOME", o.folder + "/state");
    // Without an address, D-Bus libraries search for a bus by other means and might find the
    // user's; a path where this code makes no socket prevents that.
    SetVar(&env, "DBUS_SESSION_BUS_ADDRESS",
           o.busAddress.empty() ? "unix:path=" + o.folder + "/runtime/no-bus" : o.busAddress);
    if (o.display.empty()) {
        SetVar(&env, "QT_QPA_PLATFORM", "offscreen");
    } else {
        SetVar(&env, "QT_QPA_PLATFORM", "xcb");
        SetVar(&env, "DISPLAY", o.display);
    }
    for (const auto& [name, value] : o.env) SetVar(&env, name, value);
    return env;
}

// ---- ChildProcess ---------------------------------------------------------------------

ChildProcess::~ChildProcess() {
    Kill();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    // Assigning an object to itself would otherwise kill its own child.
    if (this != &other) {
        Kill();
        pid_ = other.pid_;
        ended_ = other.ended_;
        exitCode_ = other.exitCode_;
        signal_ = other.signal_;
        // The source forgets the pid, so its destructor does not kill the child that now belongs
        // to this object.
        other.pid_ = -1;
        other.ended_ = false;
    }
    return *this;
}

bool ChildProcess::Start(const ChildSpec& spec, std::string* why) {
    // An earlier child of this object is ended first, since its pid is about to be overwritten.
    Kill();
    pid_ = -1;
    ended_ = false;
    exitCode_ = -1;
    signal_ = 0;
    if (spec.argv.empty()) {
        if (why) *why = "no program to start";
        return false;
    }
    // The path is resolved here because execve does not search PATH.
    std::string exe = FindExecutable(spec.argv[0]);
    if (exe.empty()) {
        if (why) *why = spec.argv[0] + " is not installed (or not executable)";
        return false;
    }
    // Everything the child needs is made before the fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::string> envCopy = spec.env;
    // An empty environment in the spec means that the child inherits the test's.
    if (envCopy.empty())
        for (char** e = environ; e && *e; ++e) envCopy.push_back(*e);
    // These arrays only borrow the characters of spec.argv and envCopy, so neither may change
    // before the exec.
    std::vector<char*> argv, envp;
    for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envCopy) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string in = spec.stdinFile.empty() ? "/dev/null" : spec.stdinFile;
    std::string out = spec.outFile.empty() ? "/dev/null" : spec.outFile;
    std::string err = spec.errFile.empty() ? "/dev/null" : spec.errFile;
    std::vector<int> keep = spec.keepFds;
    // Sorted, so one upward pass can close the gaps: with 5 and 7 kept, it closes 3 and 4, then 6,
    // then 8 and up.
    std::sort(keep.begin(), keep.end());
    // A failed exec reports its errno through this pipe; a successful one closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (why) *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    long max = sysconf(_SC_OPEN_MAX);
    // The open-file limit can be unlimited (-1) or huge; the cap bounds the number of close calls
    // per start.
    if (max < 0 || max > 4096) max = 4096;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        if (why) *why = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        // A group of its own lets a kill of -pid reach the child's descendants as well, without
        // touching the test.
        setpgid(0, 0);
        // The child dies with the test, whatever way the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death signal would never come; a
        // changed parent pid shows that case.
        if (getppid() != parent) _exit(127);
        int fdIn = open(in.c_str(), O_RDONLY);
        // Appending keeps writers from overwriting each other when both streams name the same
        // file. It also keeps old content, so a caller that reuses a file must empty it first.
        int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int e = 0;
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) e = errno;
        if (!e && (dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0)) e = errno;
        if (!e) {
            // Only the standard streams, the kept descriptors and the report pipe stay open.
            int from = 3;
            for (int fd : keep) {
                // Skips the standard streams, which are already set up, and duplicates in the
                // list.
                if (fd < from) continue;
                for (int c = from; c < fd; ++c)
                    if (c != report[1]) close(c);
                // Clears close-on-exec, which would otherwise close the kept descriptor at the
                // exec.
                fcntl(fd, F_SETFD, 0);
                from = fd + 1;
            }
            for (int c = from; c < max; ++c)
                if (c != report[1]) close(c);
            // Signals the test blocked or ignored must not carry over.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            // The folder changes only after the stream files are open, so their relative paths
            // count from the test's folder.
            if (!spec.dir.empty() && chdir(spec.dir.c_str()) != 0) e = errno;
        }
        if (!e) {
            execve(exe.c_str(), argv.data(), envp.data());
            e = errno;
        }
        ssize_t w = write(report[1], &e, sizeof e);
        (void)w;
        // _exit skips the exit handlers and stream buffers copied from the test, which would
        // otherwise run or be written twice.
        _exit(127);
    }
    // Also set from here, so a kill of the group right after Start reaches it.
    setpgid(pid, pid);
    // With the parent's own write end still open, the read below would never see the end of the
    // pipe after a successful exec.
    close(report[1]);
    int e = 0;
    ssize_t n;
    do {
        // Blocks until the pipe closes or an errno arrives. Zero bytes means no error was
        // reported, so after a successful exec Start returns with the new program already in
        // place.
        n = read(report[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    pid_ = pid;
    if (n == static_cast<ssize_t>(sizeof e)) {
        // The failed child is reaped here, which needs pid_ to be set already; afterwards -1 marks
        // that there is no child.
        WaitExit(1000);
        if (why) *why = "cannot start " + exe + ": " + std::strerror(e);
        pid_ = -1;
        return false;
    }
    return true;
}

// Waits without a limit, so it may be called only when the child has exited or has just been sent
// SIGKILL.
void ChildProcess::Reap() {
    // The leader's pid stays reserved while it is unreaped, so its group is
    // still ours to end: whatever it left running goes before the reaping.
    // (Pids wrap quickly on a busy machine: after it a group of that number
    // may be another program's.)
    kill(-pid_, SIGKILL);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Set even when waitpid failed, so that no later call signals a pid that may have been given
    // away.
    ended_ = true;
    if (r == pid_) {
        // Only one of the two is filled in: a child ended by a signal keeps exit code -1, one that
        // exited keeps signal 0.
        if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    }
}

// More than a query: the call that first sees the child ended also kills the rest of its group and
// records the exit state.
bool ChildProcess::Running() {
    if (pid_ <= 0 || ended_) return false;
    siginfo_t info{};
    // Look without reaping: see Reap.
    int r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r < 0 && errno == EINTR) return true;
    // With WNOHANG, waitid also returns 0 when nothing has ended; si_pid then stays 0 from the
    // initialisation above.
    if (r < 0 || info.si_pid == pid_) {
        Reap();
        return false;
    }
    return true;
}

// The limit is taken as given, so callers scale it themselves. A child that was never started
// counts as ended.
bool ChildProcess::WaitExit(int timeoutMs) {
    if (pid_ <= 0) return true;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int pause = 1;
    while (Running()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Pause(pause);
        pause = std::min(pause * 2, 20);
    }
    return true;
}

void ChildProcess::Stop(int graceMs) {
    if (!Running()) return;
    // The leader too, should it have left its group.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    // What ignores SIGTERM is killed after the grace time. If the leader ends in time, Reap kills
    // whatever remains in its group.
    if (!WaitExit(graceMs)) Kill();
}

void ChildProcess::Kill() {
    // After the reaping the pid may belong to another process, so nothing is sent any more.
    if (pid_ <= 0 || ended_) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap();
}

long ChildProcess::CpuTimeMs() const {
    // The figure must be read while the child runs; afterwards its /proc entry is gone and the
    // answer is -1.
    if (pid_ <= 0 || ended_) return -1;
    return ProcessCpuTimeMs(pid_);
}

long ProcessCpuTimeMs(pid_t pid) {
    std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold spaces and parentheses: fields follow the last ')'.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(stat.substr(close + 1));
    std::string field;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        if (!(in >> field)) return -1;
    long long utime = 0, stime = 0;
    if (!(in >> utime >> stime)) return -1;
    long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0) ticks = 100;
    // Clock ticks to milliseconds: at 100 ticks a second, 25 user and 5 system ticks give 30 *
    // 1000 / 100 = 300.
    return static_cast<long>((utime + stime) * 1000 / ticks);
}

// ---- runs of the program ------------------------------------------------------------

std::string RunResult::Describe() const {
    std::ostringstream s;
    if (!started)
        s << "not started: " << why;
    else if (timedOut)
        s << "timed out and killed";
    else if (signal)
        s << "ended by signal " << signal;
    else
        s << "exit status " << exitCode;
    s << "\n--- stdout ---\n" << out << "\n--- stderr ---\n" << err << "\n--- end ---";
    return s.str();
}

bool RunningProgram::Start(const std::vector<std::string>& args, const RunOptions& options,
                           std::string* why) {
    // The copy keeps the folders filled in below, so Out, Err and Finish can find the files and a
    // failed start can still report its folder.
    options_ = options;
    PrepareRunFolders(&options_);
    if (access(OrvProgramPath().c_str(), X_OK) != 0) {
        if (why) *why = OrvProgramPath() + " is not built";
        return false;
    }
    ChildSpec spec;
    spec.argv.push_back(OrvProgramPath());
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = ProgramEnvironment(options_);
    spec.dir = options_.workDir;
    spec.stdinFile = options_.folder + "/stdin.txt";
    spec.outFile = options_.folder + "/stdout.txt";
    spec.errFile = options_.folder + "/stderr.txt";
    WriteTextFile(spec.stdinFile, options_.stdinText);
    // The child opens its output files for appending, so output left in a reused folder would
    // otherwise mix with this run's.
    WriteTextFile(spec.outFile, "");
    WriteTextFile(spec.errFile, "");
    return child_.Start(spec, why);
}

std::string RunningProgram::Out() const {
    return ReadTextFile(options_.folder + "/stdout.txt");
}

std::string RunningProgram::Err() const {
    return ReadTextFile(options_.folder + "/stderr.txt");
}

RunResult RunningProgram::Finish(int timeoutMs) {
    RunResult r;
    r.folder = options_.folder;
    r.started = child_.Started();
    if (r.started) {
        if (!child_.WaitExit(ScaledMs(timeoutMs))) {
            r.timedOut = true;
            // SIGTERM first so a sanitizer or Qt can say where it stood.
            child_.Stop(ScaledMs(2000));
        }
        // Read after WaitExit or Stop, since the exit state is recorded only when the child is
        // reaped.
        r.exitCode = child_.ExitCode();
        r.signal = child_.Signal();
    }
    r.out = Out();
    r.err = Err();
    return r;
}

RunResult RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
    RunningProgram program;
    std::string why;
    if (!program.Start(args, options, &why)) {
        RunResult r;
        r.why = why;
        // Taken from the program, not from `options`, whose folder may have been empty.
        r.folder = program.Options().folder;
        return r;
    }
    return program.Finish(options.timeoutMs);
}

// The tool gets the test's own environment and an empty standard input, because the spec leaves
// both unset.
RunResult RunTool(const std::vector<std::string>& argv, const std::string& dir, int timeoutMs) {
    ChildSpec spec;
    spec.argv = argv;
    spec.dir = dir;
    std::string folder = NewRunFolder("tool");
    spec.outFile = folder + "/out.txt";
    spec.errFile = folder + "/err.txt";
    RunResult r;
    ChildProcess child;
    r.started = child.Start(spec, &r.why);
    if (!r.started) return r;
    r.timedOut = !child.WaitExit(ScaledMs(timeoutMs));
    // A tool over its limit is killed at once, without the SIGTERM that Finish sends first.
    if (r.timedOut) child.Kill();
    r.exitCode = child.ExitCode();
    r.signal = child.Signal();
    r.out = ReadTextFile(spec.outFile);
    r.err = ReadTextFile(spec.errFile);
    return r;
}

RunResult RunStatements(const std::string& text, RunOptions options, const std::string& fileName) {
    // Must come before the write: it chooses and makes the working folder that the file goes into.
    PrepareRunFolders(&options);
    // An absolute name is used as it stands, a relative one is put in the working folder, and an
    // empty one becomes test.kws there.
    std::string path = !fileName.empty() && fileName[0] == '/'
                           ? fileName
                           : options.workDir + "/" + (fileName.empty() ? "test.kws" : fileName);
    if (!WriteTextFile(path, text)) {
        RunResult r;
        r.why = "cannot write " + path;
        r.folder = options.folder;
        return r;
    }
    return RunProgram({path}, options);
}
