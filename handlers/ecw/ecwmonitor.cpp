/*
 * Passes a text to a separate monitor process, and starts that process. A send connects to the
 * monitor's local socket, places the text in a shared-memory object named after the sender's pid,
 * announces it with a short message and keeps the object alive until an answer arrives or the wait
 * ends. Starting and sending are independent: a send that finds nobody listening returns without
 * an error, so a started monitor gets texts only once its socket accepts connections.
 */
#include "handlers/ecw/ecwmonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "handlers/ecw/ecwprefs.h"

extern char** environ;

namespace {

// The monitor takes a text at once; an answer later than this is none.
constexpr int kMonitorAnswerMs = 5000;

int ConnectMonitor() {
    const std::string path = EcwMonitorSocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The test is >= because the terminating zero must fit too: with a 108-byte sun_path, 107
    // characters pass and 108 are refused.
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // SOCK_SEQPACKET keeps message boundaries, so one recv yields one whole answer.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string EcwMonitorSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/brightfold-print-watcher";
    return "/tmp/brightfold-print-watcher-" + std::to_string(getuid());
}

void EcwMonitorSend(const std::string& text) {
    int fd = ConnectMonitor();
    if (fd < 0) return;  // no monitor runs
    const unsigned pid = static_cast<unsigned>(getpid());
    const std::string name = "/BrightfoldMonitor" + std::to_string(pid);
    int shm = shm_open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // The extra byte holds the terminating zero, and keeps the length above zero for an empty
    // text, which mmap would refuse.
    if (shm < 0 || ftruncate(shm, static_cast<off_t>(text.size() + 1)) != 0) {
        EcwError(EcwFormat("BrightfoldMonitor: error in CreateFileMapping: %s (%s)", text.c_str(),
                           std::strerror(errno)));
        if (shm >= 0) close(shm), shm_unlink(name.c_str());
        close(fd);
        return;
    }
    void* block = mmap(nullptr, text.size() + 1, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    if (block == MAP_FAILED) {
        EcwError(EcwFormat("BrightfoldMonitor: error in MapViewOfFile : %s", text.c_str()));
        close(shm), shm_unlink(name.c_str());
        close(fd);
        return;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    const std::string message = "889 " + std::to_string(pid) + " 0";
    // Stays -1 on a failed send, a timeout or a closed connection, so each of these is reported
    // below.
    int rc = -1;
    if (send(fd, message.c_str(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
        pollfd p{fd, POLLIN, 0};
        char answer[32] = {};
        if (poll(&p, 1, kMonitorAnswerMs) == 1 && recv(fd, answer, sizeof answer - 1, 0) > 0)
            rc = std::atoi(answer);
    }
    if (rc != 0)
        EcwError(EcwFormat("BrightfoldMonitor: error in SendMessage: %s, (rc = %d)", text.c_str(), rc));
    // Released only after the wait, since the monitor opens the block by its name.
    munmap(block, text.size() + 1);
    close(shm);
    shm_unlink(name.c_str());
    close(fd);
}

bool EcwStartPrintWatcher(const std::string& handlerFolder) {
    // The last monitor started, reaped once it has ended (it is never waited for).
    static pid_t started = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, and its pid is then kept.
    if (started > 0 && waitpid(started, nullptr, WNOHANG) == started) started = 0;
    const std::string command = handlerFolder + "/bin/PrintWatcher";
    char* argv[] = {const_cast<char*>(command.c_str()), const_cast<char*>(""), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    // posix_spawn returns the error number itself, hence strerror(rc) and not errno.
    const int rc = posix_spawn(&child, command.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        EcwError(
            EcwFormat("StartPrintWatcher: problem executing '%s' (%s)", command.c_str(), std::strerror(rc)));
        return false;
    }
    started = child;
    return true;
}
