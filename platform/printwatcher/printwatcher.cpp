// PrintWatcher, the hard-copy monitor of the ECW handler (a stand-in of ours
// for the outside program): a window titled "Brightfold Print Watcher" that
// lists the progress texts of large draws as the handler sends them, each
// also written to standard output, and a Cancel button that asks the
// running draw to stop ("Monitor Cancel Job" in the settings).
//
// The handler reaches it through its socket (the path the handler uses):
// a message "889 <pid> 0" names the shared-memory block
// "/BrightfoldMonitor<pid>" that holds the text; the answer 0 says it was taken.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"

namespace {

std::string WatcherSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/brightfold-print-watcher";
    return "/tmp/brightfold-print-watcher-" + std::to_string(getuid());
}

// The text of the block a sender names, or empty.
std::string TakeText(unsigned pid) {
    const std::string name = "/BrightfoldMonitor" + std::to_string(pid);
    int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return {};
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1 << 20)) {
        void* block = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (block != MAP_FAILED) {
            text.assign(static_cast<const char*>(block),
                        strnlen(static_cast<const char*>(block), st.st_size));
            munmap(block, static_cast<std::size_t>(st.st_size));
        }
    }
    close(fd);
    return text;
}

void StopOnSignal(int) {
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string path = WatcherSocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return 2;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int server = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (server < 0) return 2;
    // One watcher at a time: a socket that answers belongs to a running one.
    if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 0;
    close(server);
    server = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    const mode_t old = umask(077);
    const bool bound =
        bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(server, 8) == 0;
    umask(old);
    if (!bound) return 2;
    std::signal(SIGTERM, StopOnSignal);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Brightfold Print Watcher"));
    auto* texts = new QListWidget(&window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel Job"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(texts);
    layout->addWidget(cancel);
    window.resize(420, 240);
    QObject::connect(cancel, &QPushButton::clicked, [] {
        RegValue v;
        v.type = kRegDword;
        v.data = std::string("\1\0\0\0", 4);
        RegStoreSet("HKEY_CURRENT_USER\\Software\\ZQT\\Brightfold", "Monitor Cancel Job", v);
    });
    QSocketNotifier accepting(server, QSocketNotifier::Read);
    QObject::connect(&accepting, &QSocketNotifier::activated, [&] {
        int peer = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        auto* reading = new QSocketNotifier(peer, QSocketNotifier::Read, &window);
        QObject::connect(reading, &QSocketNotifier::activated, [reading, peer, texts] {
            char message[64] = {};
            const ssize_t n = recv(peer, message, sizeof message - 1, 0);
            unsigned code = 0, pid = 0, second = 0;
            if (n <= 0 || std::sscanf(message, "%u %u %u", &code, &pid, &second) != 3 || code != 889) {
                reading->setEnabled(false);
                reading->deleteLater();
                close(peer);
                return;
            }
            const std::string text = TakeText(pid);
            if (!text.empty()) {
                texts->addItem(QString::fromLocal8Bit(text.c_str()));
                texts->scrollToBottom();
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
            }
            const char* answer = text.empty() ? "1" : "0";
            send(peer, answer, 1, MSG_NOSIGNAL);
        });
    });
    window.show();
    const int status = app.exec();
    close(server);
    unlink(path.c_str());
    return status;
}
