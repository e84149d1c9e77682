// Mail through the desktop's mail program. xdg-email gives no delivery
// result: its exit status only tells whether a mail program took the file.
#include "frame/mail.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "frame/menus.h"
#include "kestrel/wsave.h"
#include "res/msgids.h"

extern char** environ;

namespace {

Flag16 gAvailable = 1;
std::string gProgram;            // the bound mail program
std::vector<std::string> gSent;  // files handed over, kept for the mail program until the end

std::string FindInPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0) return full;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

Flag16 IsMailInstalled() {
    gAvailable = FindInPath("xdg-email").empty() ? 0 : 1;
    // The same as "Alter Menu ID 1 Remove ID 30", on the frame's own menus.
    if (!gAvailable) MenuSetItemInMenus(1, 30, 1);
    return gAvailable;
}

Flag16 MailAvailable() {
    return gAvailable;
}

Flag16 SendDocumentsByMail() {
    if (!gProgram.empty()) return 1;
    gProgram = FindInPath("xdg-email");
    if (gProgram.empty()) {
        ReportError(kSevNotice, kMsgMailProgramMissing);
        return 0;
    }
    return 1;
}

std::string MailDisplayName(const char* tempPath, int mode) {
    std::string name = tempPath ? tempPath : "";
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (!name.empty()) name.erase(0, 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name + (mode == 0 ? ".WMF" : ".KWS");
}

int MailResultMessage(int status) {
    switch (status) {
        case 0:
            return 0;
        case 3:  // a tool it needs is missing: no mail program
            return kMsgMailNoClient;
        case 2:  // the file could not be attached
            return kMsgMailAttachmentFailed;
        default:
            return kMsgMailFailed;
    }
}

Flag16 MailSendDocument(PwlWindow*, int mode) {
    if (!SendDocumentsByMail()) return 0;
    char temp[kPathSize];
    if (!TempFileName(temp, nullptr)) return 0;
    if (mode == 0) {
        // Windows are not yet rendered to metafiles here.
        std::remove(temp);
        ReportError(kSevError, kMsgNotAvailable, "Send window by mail");
        return 0;
    }
    if (!SaveWorkspace(temp)) {
        std::remove(temp);
        return 0;
    }
    // The attachment carries the display name: a copy under that name beside the temporary file.
    std::string shown = temp;
    std::size_t slash = shown.rfind('/');
    shown = (slash == std::string::npos ? std::string() : shown.substr(0, slash + 1)) +
            MailDisplayName(temp, mode);
    if (std::rename(temp, shown.c_str()) != 0) {
        std::remove(temp);
        return 0;
    }
    // Spawned without a shell, so no name reaches a command line.
    std::vector<char*> argv = {const_cast<char*>(gProgram.c_str()), const_cast<char*>("--attach"),
                               const_cast<char*>(shown.c_str()), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, gProgram.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            status = WEXITSTATUS(status);
        else
            status = -1;
    } else {
        ReportError(kSevNotice, kMsgMailProgramUnusable);
        std::remove(shown.c_str());
        return 0;
    }
    if (int message = MailResultMessage(status)) ReportError(kSevNotice, static_cast<MessageId>(message));
    // The mail program may read the file after xdg-email returns: it is deleted at the end of the run.
    if (status == 0)
        gSent.push_back(shown);
    else
        std::remove(shown.c_str());
    return 1;
}

void MailUnload() {
    gProgram.clear();
    for (const std::string& f : gSent) std::remove(f.c_str());
    gSent.clear();
}
