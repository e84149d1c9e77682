#pragma once
// Runs the built program from outside, as a user or a script would: a child
// process with a private settings folder, a working folder, its own
// environment and standard input, killed when it outlives its time.
// Every child runs in its own process group and dies with the test process,
// so nothing is left running when a test fails or crashes.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The built program (build/bin/orvanepro).
const std::string& OrvProgramPath();
// A path under the tree's examples/ folder; read it, never write into it.
std::string OrvExamplesPath(const std::string& relative = "");
// Copies the files of `from` (not its subfolders) into the folder `to`,
// which is made when missing. False when a file could not be copied.
bool CopyFolderFiles(const std::string& from, const std::string& to);
// Writes `text` to `path` as it stands; false on failure.
bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Every time limit of the harness is multiplied by this factor:
// ORV_TEST_TIMEOUT_SCALE when set, else 4 when built with AddressSanitizer, else 1.
double TimeoutScale();
int ScaledMs(int ms);
// Polls `done` every few milliseconds until it holds or `timeoutMs` (scaled) passed.
// Returns whether it held.
template <class Pred>
bool WaitUntil(Pred done, int timeoutMs);
bool WaitUntilFn(bool (*done)(void*), void* context, int timeoutMs);

// Whether an outside tool the harness needs (Xvfb, dbus-daemon, a window
// manager) that is missing fails a test rather than skipping it: on CI
// (CI=true), where scripts/install-deps installs them, or with ORV_REQUIRE_TOOLS=1.
bool OrvToolsRequired();
// Whether `name` is an executable in PATH.
bool ToolPresent(const std::string& name);

// A fresh private folder under the test program's temporary folder.
std::string NewRunFolder(const std::string& tag = "run");

using EnvList = std::vector<std::pair<std::string, std::string>>;

struct RunOptions {
    // The run's private folder (settings, registry, output files); empty: a new one.
    std::string folder;
    // The program's current folder; empty: <folder>/work.
    std::string workDir;
    // XDG_CONFIG_HOME and ORVANE_REGISTRY; empty: <folder>/config and <folder>/registry.txt.
    std::string configHome;
    std::string registry;
    // Empty: headless (QT_QPA_PLATFORM=offscreen, no DISPLAY). ":N": under that
    // X display with the xcb platform (XDesk::Display()).
    std::string display;
    // DBUS_SESSION_BUS_ADDRESS; empty: a socket that does not exist, so a run
    // never reaches the user's own bus.
    std::string busAddress;
    // Set last, over everything above; an empty value removes the variable.
    EnvList env;
    // Standard input of the program.
    std::string stdinText;
    // RunProgram kills the program after this long (scaled by TimeoutScale()).
    int timeoutMs = 20000;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // the exit status when the program exited
    int signal = 0;     // the signal that ended it
    std::string out, err;
    std::string folder;  // the run's private folder
    std::string why;     // why it did not start
    bool Succeeded() const { return started && !timedOut && signal == 0 && exitCode == 0; }
    // The status, standard output and error, for failure messages.
    std::string Describe() const;
};

// Runs the program with `args` (without the program's own name) and waits
// for it to end.
RunResult RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});
// The three header lines a workspace file begins with; without them the
// program refuses the file. Line 1 of a body after it is line 4 of the file.
inline constexpr const char* kWorkspaceHeader = "!Workspace\n!Version 780\n!Charset WindowsLatin1\n";

// Runs an outside tool (gdal_translate, opj_compress, a checker script) with
// `argv` in the folder `dir` and waits for it, killing it after `timeoutMs`
// (scaled); its status and what it printed.
RunResult RunTool(const std::vector<std::string>& argv, const std::string& dir, int timeoutMs = 60000);

// Writes `text` as `fileName` into the run's working folder and runs
// `orvanepro <that file>` headless.
RunResult RunStatements(const std::string& text, RunOptions options = {},
                        const std::string& fileName = "test.kws");

// The whole environment a run of the program gets (NAME=VALUE each), with the
// private folders of `options` made. `options.folder` must be set.
std::vector<std::string> ProgramEnvironment(const RunOptions& options);
// Fills the empty folders of `options` (folder, workDir, configHome, registry)
// and makes them.
void PrepareRunFolders(RunOptions* options);

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] is run as given, or looked up in PATH without a '/'
    std::vector<std::string> env;   // the whole environment; empty: the test's own
    std::string dir;                // current folder; empty: the test's own
    std::string stdinFile;          // empty: /dev/null
    std::string outFile, errFile;   // empty: /dev/null
    std::vector<int> keepFds;       // descriptors the child keeps (all others close)
};

// One child process in its own process group. The destructor kills the
// group and reaps the child, so a failing test leaves nothing behind.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;

    bool Start(const ChildSpec& spec, std::string* why);
    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    // Whether it still runs (reaps it once it has ended).
    bool Running();
    // Waits at most `timeoutMs` (not scaled) for it to end; whether it ended.
    bool WaitExit(int timeoutMs);
    // SIGTERM to the group, SIGKILL after `graceMs` (not scaled); reaps it.
    void Stop(int graceMs);
    // SIGKILL to the group; reaps it.
    void Kill();
    bool Ended() const { return ended_; }
    int ExitCode() const { return exitCode_; }  // -1 unless it exited
    int Signal() const { return signal_; }      // 0 unless a signal ended it
    // User plus system CPU time it has used, in milliseconds (-1 when it is gone).
    long CpuTimeMs() const;

  private:
    void Reap();
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
};

// The program started and left running (automation, the desktop): its
// output goes to files in the run's folder and can be read while it runs.
class RunningProgram {
  public:
    bool Start(const std::vector<std::string>& args, const RunOptions& options, std::string* why);
    const RunOptions& Options() const { return options_; }
    ChildProcess& Process() { return child_; }
    pid_t Pid() const { return child_.Pid(); }
    bool Running() { return child_.Running(); }
    std::string Out() const;
    std::string Err() const;
    // Waits at most `timeoutMs` (scaled) for it to end, then stops it
    // (SIGTERM, SIGKILL); what it did.
    RunResult Finish(int timeoutMs);

  private:
    RunOptions options_;
    ChildProcess child_;
};

// User plus system CPU time of a running process, in milliseconds, from
// /proc/<pid>/stat; -1 when it cannot be read.
long ProcessCpuTimeMs(pid_t pid);

template <class Pred>
bool WaitUntil(Pred done, int timeoutMs) {
    return WaitUntilFn([](void* c) { return static_cast<bool>((*static_cast<Pred*>(c))()); }, &done,
                       timeoutMs);
}
